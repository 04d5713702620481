#!/usr/bin/python3
"""The web console of stockloc serve in a real browser (Debian's Chromium, headless, driven
through chromedriver): the page loads, every field has a label, a sample order that fails is
checked with the keyboard alone, and the page shows its code, its meaning and the failed check
marked in the explanation. The company and unit fields of every form reach the service; a
draft under an order number that has stored rows answers for the draft alone; suggestions
stay within the location filter and a suggestion's button checks the draft again; a list's
summary gives each code's meaning; no maximum of 0 is shown; the page fits a phone's 390 px;
hints and problems are in words, not field names. Screenshots go into the test output.

usage: console_browser_test.py STOCKLOC_EXE OUTPUT_DIR
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support import expected_conditions as conditions
from selenium.webdriver.support.ui import WebDriverWait


def start_service(executable, home):
    service = subprocess.Popen(
        [executable, "serve", "--listen", "127.0.0.1:0"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        env=dict(os.environ, STOCKLOC_HOME=home))
    line = service.stdout.readline()
    marker = "listening on http://127.0.0.1:"
    if marker not in line:
        service.kill()
        raise SystemExit("stockloc serve did not start: " + line + service.stderr.read())
    return service, int(line.split(marker)[1].split()[0])


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                     "--disable-dev-shm-usage", "--window-size=1200,1400"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def main():
    executable, output = sys.argv[1], sys.argv[2]
    os.makedirs(output, exist_ok=True)
    home = tempfile.mkdtemp(prefix="stockloc-console-")
    service, port = start_service(executable, home)
    driver = None
    failures = []

    def expect(condition, message):
        if not condition:
            failures.append(message)
            print("FAILED:", message)

    try:
        driver = browser()
        wait = WebDriverWait(driver, 20, ignored_exceptions=(StaleElementReferenceException,))
        driver.get("http://127.0.0.1:%d/" % port)
        expect("stockloc" in driver.title, "the page's title names stockloc")

        # Every field has a label that names it (a draft row's cells, their aria-label).
        for field in driver.find_elements(By.CSS_SELECTOR, "input, select, textarea"):
            identifier = field.get_attribute("id")
            labels = driver.find_elements(By.CSS_SELECTOR, 'label[for="%s"]' % identifier) \
                if identifier else []
            named = (labels and labels[0].text.strip()) or field.get_attribute("aria-label")
            expect(named, "field %s has a label" % (identifier or field.get_attribute("name")))

        # Keyboard only: the skip link leads to the order form, the number is typed, Enter sends.
        body = driver.find_element(By.TAG_NAME, "body")
        body.send_keys(Keys.TAB)
        expect(driver.switch_to.active_element.get_attribute("class") == "skip",
               "the first Tab reaches the skip link")
        driver.switch_to.active_element.send_keys(Keys.ENTER)
        order = driver.find_element(By.ID, "order-number")
        order.click() if driver.switch_to.active_element != order else None
        order.send_keys("2")
        order.send_keys(Keys.ENTER)

        code = wait.until(conditions.visibility_of_element_located((By.ID, "order-answer-code")))
        expect(code.text == "00490", "order 2 answers 00490 (it answered %r)" % code.text)
        meaning = driver.find_element(By.ID, "order-answer-meaning").text
        expect("reserved quantity exceeds" in meaning, "the meaning is shown (%r)" % meaning)

        failed = driver.find_elements(By.CSS_SELECTOR, "#order-answer-explain tr.failed")
        expect(len(failed) == 1, "the explanation marks one failed check (%d)" % len(failed))
        if failed:
            row = failed[0].text
            expect("PECA-D" in row and "failed check" in row,
                   "the marked check is the stock of PECA-D (%r)" % row)
            print("marked check:", row)

        # A field that does not fit: the problem is shown and the field marked.
        order.clear()
        order.send_keys("12345678901")
        order.send_keys(Keys.ENTER)
        problem = wait.until(conditions.visibility_of_element_located(
            (By.ID, "order-answer-problem")))
        expect("Order number" in problem.text and "order_number" not in problem.text,
               "the problem names the field in words (%r)" % problem.text)
        expect(order.get_attribute("aria-invalid") == "true", "the field is marked invalid")

        # The company and unit of each form reach the service: order 13 has no rows in 01/NORTE,
        # one at PICK-01 (kind P) in 01/SUL, one of an item without stock in 02/NORTE.
        def fill(values):
            for identifier, value in values.items():
                field = driver.find_element(By.ID, identifier)
                field.clear()
                field.send_keys(value)

        def submit(form, answer):
            driver.find_element(By.CSS_SELECTOR, "#%s button[type=submit]" % form).click()
            return wait.until(lambda d: d.find_elements(
                By.CSS_SELECTOR, "#%s-code, #%s-problem" % (answer, answer)))[0].text

        for company, unit, expected, request in [("", "", "00000", "company 01, unit NORTE"),
                                                 ("01", "SUL", "01098", "company 01, unit SUL"),
                                                 ("02", "", "00490", "company 02, unit NORTE")]:
            fill({"order-number": "13", "order-company": company, "order-unit": unit})
            answered = submit("order-form", "order-answer")
            expect(answered == expected, "order 13 of %s answers %s (%r)" % (request, expected, answered))
            line = driver.find_element(By.ID, "order-answer-request").text
            expect(line == "Order 13, " + request, "the answer says whom it is for (%r)" % line)
        notes = driver.find_element(By.ID, "order-answer").text
        expect("the order has no reservations" not in notes, "no note for an order with rows")
        fill({"order-company": "", "order-unit": ""})
        submit("order-form", "order-answer")
        notes = driver.find_element(By.ID, "order-answer").text
        expect("the order has no reservations" in notes, "the note of an order without rows (%r)" % notes)

        # The list: three orders, one summary.
        driver.find_element(By.ID, "order-list").send_keys("1\n2\n# a comment\n3\n")
        driver.find_element(By.CSS_SELECTOR, "#list-form button").send_keys(Keys.ENTER)
        count = wait.until(conditions.visibility_of_element_located((By.ID, "list-count")))
        expect(count.text.startswith("3 orders"), "the list's summary counts 3 (%r)" % count.text)

        # The list's summary gives the meaning beside each code.
        summary = driver.find_element(By.CSS_SELECTOR, "#list-answer table").text
        expect("reserved quantity exceeds" in summary,
               "the summary gives each code's meaning (%r)" % summary)
        meanings = {"00000": "no check failed", "00490": "reserved quantity exceeds",
                    "01097": 'status "D"', "01098": 'kind "P"'}

        def summary_rows():
            rows = {}
            for line in driver.find_elements(By.CSS_SELECTOR, "#list-answer table:first-of-type tbody tr"):
                cells = [cell.text for cell in line.find_elements(By.TAG_NAME, "td")]
                rows[cells[0]] = cells
            return rows
        rows = summary_rows()
        expect(sorted(rows) == ["00000", "00490", "01097"], "three codes in the summary (%r)" % rows)
        for code, cells in rows.items():
            expect(meanings[code] in cells[1] and cells[2] == "1",
                   "code %s: its meaning beside it, one order (%r)" % (code, cells))
        # The list for another unit: orders 1 and 13 of 01/SUL stand at PICK-01.
        fill({"list-unit": "SUL", "order-list": "1\n13\n"})
        driver.find_element(By.CSS_SELECTOR, "#list-form button").click()
        wait.until(lambda d: d.find_element(By.ID, "list-count").text.startswith("2 orders"))
        rows = summary_rows()
        expect(list(rows) == ["01098"] and meanings["01098"] in rows["01098"][1]
               and rows["01098"][2] == "2", "every order of 01/SUL answers 01098 (%r)" % rows)
        fill({"list-unit": ""})

        # The failed check of an explanation in words: order 6 breaks the single-use rule of
        # U01, order 7 meets the stock already at U02.
        for number, expected, words in [("6", "01501", "single-use rule"),
                                        ("7", "00339", "stock already there")]:
            fill({"order-number": number})
            expect(submit("order-form", "order-answer") == expected, "order %s answers %s" % (number, expected))
            marked = driver.find_element(By.CSS_SELECTOR, "#order-answer-explain tr.failed").text
            expect(words in marked and "_" not in marked, "the failed check in words (%r)" % marked)

        # A draft: rows added and removed, checked; the heavy row does not fit R06, the
        # suggestions say where it would, and moving it there answers 00000.
        def draft_inputs(row):
            line = driver.find_elements(By.CSS_SELECTOR, "#draft-rows tbody tr")[row]
            return {name: line.find_element(By.CSS_SELECTOR, '[name="%s"]' % name)
                    for name in ("item", "lot", "location", "quantity")}
        driver.find_element(By.ID, "draft-add").click()
        driver.find_element(By.ID, "draft-add").click()
        expect(len(driver.find_elements(By.CSS_SELECTOR, "#draft-rows tbody tr")) == 3,
               "two rows added to the first")
        for row, values in enumerate([("PECA-B", "L1", "R02", "1"), ("X", "", "R01", "1"),
                                      ("PECA-A", "L1", "R06", "100")]):
            for name, value in zip(("item", "lot", "location", "quantity"), values):
                draft_inputs(row)[name].send_keys(value)
        driver.find_elements(By.CSS_SELECTOR, "#draft-rows .remove")[1].click()
        expect(len(driver.find_elements(By.CSS_SELECTOR, "#draft-rows tbody tr")) == 2,
               "a row removed")
        driver.find_element(By.CSS_SELECTOR, "#draft-form button[type=submit]").click()
        code = wait.until(conditions.visibility_of_element_located((By.ID, "draft-answer-code")))
        expect(code.text == "01494", "the draft answers 01494 (%r)" % code.text)

        # A 0 maximum reads as no maximum: R02 has none of any kind, R06 a weight of 100.
        def location_cells(location):
            for line in driver.find_elements(By.CSS_SELECTOR, "#draft-answer-explain tr"):
                cells = line.find_elements(By.TAG_NAME, "td")
                if cells and cells[0].text.split()[0] == location:
                    return {cell.get_attribute("data-label"): cell.text for cell in cells}
            return {}
        r02 = location_cells("R02")
        for label in ("items", "lots", "weight", "volume", "area"):
            expect(r02.get(label, "").endswith("no maximum") or
                   r02.get(label, "").endswith("(no maximum)"),
                   "R02's %s shows no maximum (%r)" % (label, r02.get(label)))
        r06 = location_cells("R06")
        expect(re.search(r"\(maximum 100(\.0+)?\)", r06.get("weight", "")),
               "R06's weight maximum is shown (%r)" % r06.get("weight"))
        expect("no maximum" in r06.get("volume", ""), "R06's volume has none (%r)" % r06)
        page = driver.find_element(By.TAG_NAME, "main").text
        expect(not re.search(r"(maximum|at most) 0(\.0+)?\b", page), "no maximum of 0 is shown")
        moves = wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#suggestions button.move"))
        expect(len(moves) > 0, "locations are suggested")
        suggested = moves[0].text.split()[-1]
        moves[0].click()
        wait.until(lambda d: d.find_element(By.ID, "draft-answer-code").text == "00000")
        expect(draft_inputs(1)["location"].get_attribute("value") == suggested,
               "the row moved to %s" % suggested)
        draft_inputs(0)["location"].clear()
        draft_inputs(0)["location"].send_keys("R0123456789")
        driver.find_element(By.CSS_SELECTOR, "#draft-form button[type=submit]").click()
        problem = wait.until(conditions.visibility_of_element_located(
            (By.ID, "draft-answer-problem")))
        expect("the location of row 1" in problem.text and "rows[0]" not in problem.text,
               "the problem names the row in words (%r)" % problem.text)
        expect(draft_inputs(0)["location"].get_attribute("aria-invalid") == "true",
               "the row's field is marked invalid")
        draft_inputs(0)["location"].clear()
        draft_inputs(0)["location"].send_keys("R02")
        draft_inputs(1)["location"].clear()
        draft_inputs(1)["location"].send_keys("R06")
        driver.find_element(By.CSS_SELECTOR, "#draft-form button[type=submit]").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#suggestions button.move"))

        # Suggestions within a location filter: without one some location suggested lies
        # outside "%1%"; with it every one lies within, and moving the row checks the draft
        # again with the filter.
        def suggested():
            return [button.text.split()[-1] for button in
                    driver.find_elements(By.CSS_SELECTOR, "#suggestions button.move")]
        everywhere = suggested()
        everywhere_tried = driver.find_element(By.CSS_SELECTOR, "#suggestions p").text
        expect(any("1" not in location for location in everywhere),
               "without a filter a location outside it is suggested (%r)" % everywhere)
        fill({"draft-location-filter": "%1%"})
        expect(submit("draft-form", "draft-answer") == "01494", "the filtered draft answers 01494")
        within = wait.until(lambda d: suggested())
        expect(all("1" in location for location in within),
               "every suggestion lies within the filter (%r)" % within)
        tried = driver.find_element(By.CSS_SELECTOR, "#suggestions p").text
        expect(re.search(r"[1-9][0-9]* of [1-9][0-9]* locations tried", tried) and
               tried.split(" of ")[-1] != everywhere_tried.split(" of ")[-1],
               "fewer locations tried within the filter (%r, %r)" % (tried, everywhere_tried))
        driver.find_elements(By.CSS_SELECTOR, "#suggestions button.move")[0].click()
        wait.until(lambda d: d.find_element(By.ID, "draft-answer-code").text == "00000")
        expect(draft_inputs(1)["location"].get_attribute("value") == within[0],
               "the row moved to %s" % within[0])
        line = driver.find_element(By.ID, "draft-answer-request").text
        expect(line.endswith("locations matching %1%"), "checked again within the filter (%r)" % line)
        fill({"draft-location-filter": ""})

        # A draft of order 2, whose stored rows answer 00490 (PECA-D at R-INAT): the draft's
        # one row fits, and only it is read.
        for remove in driver.find_elements(By.CSS_SELECTOR, "#draft-rows .remove")[1:]:
            remove.click()
        fill({"draft-order-number": "2"})
        for name, value in zip(("item", "lot", "location", "quantity"), ("PECA-A", "L1", "R09", "1")):
            draft_inputs(0)[name].clear()
            draft_inputs(0)[name].send_keys(value)
        expect(submit("draft-form", "draft-answer") == "00000", "the draft of order 2 answers 00000")
        line = driver.find_element(By.ID, "draft-answer-request").text
        expect(line == "Order 2, company 01, unit NORTE", "the draft is of order 2 (%r)" % line)
        items = [cells.text for cells in driver.find_elements(
            By.CSS_SELECTOR, "#draft-answer-explain table:first-of-type tbody td[data-label=item]")]
        expect(items == ["PECA-A"], "the draft's item alone is read (%r)" % items)
        expect("a draft of 1 row" in driver.find_element(By.ID, "draft-answer").text,
               "the answer says the draft was not stored")
        # The same row in 01/SUL, where R09 is no location: the draft of another unit.
        fill({"draft-unit": "SUL"})
        draft_inputs(0)["item"].clear()
        draft_inputs(0)["item"].send_keys("PECA-F")
        draft_inputs(0)["location"].clear()
        draft_inputs(0)["location"].send_keys("EXP-01")
        draft_inputs(0)["quantity"].clear()
        draft_inputs(0)["quantity"].send_keys("100")
        expect(submit("draft-form", "draft-answer") == "01099",
               "100 of PECA-F at EXP-01 of 01/SUL: stock enough, a location of kind E")
        fill({"draft-unit": ""})
        expect(submit("draft-form", "draft-answer") == "00490",
               "100 of PECA-F in 01/NORTE: 60 available")

        # The occupancy of EXP-01 in each unit: seven distinct items in NORTE, two in SUL.
        driver.find_element(By.CSS_SELECTOR, "#occupancy-function option[value='3']").click()
        for unit, items in [("", "7"), ("SUL", "2")]:
            fill({"occupancy-location": "EXP-01", "occupancy-unit": unit})
            submit("occupancy-form", "occupancy-answer")
            outputs = [cell.text for cell in
                       driver.find_elements(By.CSS_SELECTOR, "#occupancy-answer td")]
            expect(outputs == ["items", items],
                   "EXP-01 of unit %s holds %s items (%r)" % (unit or "NORTE", items, outputs))
        fill({"occupancy-unit": ""})
        # A list line that is no order number, in words.
        fill({"order-list": "1\nx\n"})
        driver.find_element(By.CSS_SELECTOR, "#list-form button").click()
        problem = wait.until(conditions.visibility_of_element_located((By.ID, "list-answer-problem")))
        expect("order 2 of the list" in problem.text and "_" not in problem.text,
               "the list's problem in words (%r)" % problem.text)
        fill({"order-list": "1\n2\n3\n"})
        driver.find_element(By.CSS_SELECTOR, "#list-form button").click()
        wait.until(conditions.visibility_of_element_located((By.ID, "list-count")))

        # Back to the failing order and the heavy draft, so that every kind of answer is on the
        # page for the checks of words and width and for the pictures.
        order.clear()
        order.send_keys("2")
        order.send_keys(Keys.ENTER)
        wait.until(conditions.visibility_of_element_located((By.ID, "order-answer-code")))
        fill({"draft-order-number": ""})
        for name, value in zip(("item", "lot", "location", "quantity"), ("PECA-A", "L1", "R06", "100")):
            draft_inputs(0)[name].clear()
            draft_inputs(0)[name].send_keys(value)
        submit("draft-form", "draft-answer")
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#suggestions button.move"))
        fill({"occupancy-location": "R06"})
        driver.find_element(By.ID, "occupancy-location").send_keys(Keys.ENTER)
        wait.until(conditions.visibility_of_element_located((By.ID, "occupancy-answer-code")))

        # Help in words: no hint or label shows a field's name (location_filter), nor any
        # answer on the page.
        for hint in driver.find_elements(By.CSS_SELECTOR, ".hint, label"):
            expect(not re.search(r"[a-z]+_[a-z]+", hint.text), "the hint %r is in words" % hint.text)
        page = driver.find_element(By.TAG_NAME, "main").text
        expect(not re.search(r"[a-z]+_[a-z]+", page),
               "the page shows no field name (%r)" % re.findall(r"\S*[a-z]+_[a-z]+\S*", page))
        expect(not re.search(r"(maximum|at most) 0(\.0+)?\b", page), "no maximum of 0 is shown")

        # A phone's width: nothing runs past 390 px, and each table cell is labelled.
        driver.set_window_size(390, 1400)
        width = driver.execute_script("return document.documentElement.scrollWidth")
        expect(width <= 390, "the page fits 390 px (%d)" % width)
        past = driver.execute_script(
            "const inner = document.documentElement.clientWidth;"
            "return [...document.querySelectorAll('main *')]"
            "  .filter((e) => e.getBoundingClientRect().right > inner + 0.5)"
            "  .map((e) => e.tagName + (e.id ? '#' + e.id : '') + ' ' + e.textContent.slice(0, 30));")
        expect(not past, "every element fits the screen (%r)" % past[:5])
        unlabelled = driver.execute_script(
            "return [...document.querySelectorAll('main table td')].filter((cell) =>"
            "  !(cell.children.length === 1 && cell.firstElementChild.tagName === 'BUTTON') &&"
            "  !getComputedStyle(cell, '::before').content.includes(cell.dataset.label + ':'))"
            "  .map((cell) => cell.textContent.slice(0, 30));")
        expect(not unlabelled, "every cell of a table names its column (%r)" % unlabelled[:5])
        tables = driver.execute_script("return document.querySelectorAll('main table td').length")
        expect(tables > 50, "the tables are on the page (%d cells)" % tables)
        driver.save_screenshot(os.path.join(output, "console-390.png"))
        driver.set_window_size(1200, 1400)
        driver.execute_script("window.scrollTo(0, 0)")
        screenshot = os.path.join(output, "console.png")
        driver.save_screenshot(screenshot)
        print("screenshot:", screenshot)
    finally:
        if driver:
            driver.quit()
        service.send_signal(signal.SIGTERM)
        status = service.wait(timeout=30)
        shutil.rmtree(home, ignore_errors=True)
    expect(status == 0, "the service exits 0 on SIGTERM (%d)" % status)
    if failures:
        raise SystemExit("%d check(s) failed" % len(failures))
    print("console: every check passed")


if __name__ == "__main__":
    main()
