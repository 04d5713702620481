#!/usr/bin/python3
"""The web console of stockloc serve in a real browser (Debian's Chromium, headless, driven
through chromedriver): the page loads, every field has a label, a sample order that fails is
checked with the keyboard alone, and the page shows its code, its meaning and the failed check
marked in the explanation. A screenshot of the page goes into the test output.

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
        wait = WebDriverWait(driver, 20)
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

        failed = driver.find_elements(By.CSS_SELECTOR, "#explain tr.failed")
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
        expect("order_number" in problem.text, "the problem names the field (%r)" % problem.text)
        expect(order.get_attribute("aria-invalid") == "true", "the field is marked invalid")

        # The list: three orders, one summary.
        driver.find_element(By.ID, "order-list").send_keys("1\n2\n# a comment\n3\n")
        driver.find_element(By.CSS_SELECTOR, "#list-form button").send_keys(Keys.ENTER)
        count = wait.until(conditions.visibility_of_element_located((By.ID, "list-count")))
        expect(count.text.startswith("3 orders"), "the list's summary counts 3 (%r)" % count.text)

        # The list's summary gives the meaning beside each code.
        summary = driver.find_element(By.CSS_SELECTOR, "#list-answer table").text
        expect("reserved quantity exceeds" in summary,
               "the summary gives each code's meaning (%r)" % summary)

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
        expect("rows[0].location" in problem.text, "the problem names the row (%r)" % problem.text)
        expect(draft_inputs(0)["location"].get_attribute("aria-invalid") == "true",
               "the row's field is marked invalid")
        draft_inputs(0)["location"].clear()
        draft_inputs(0)["location"].send_keys("R02")
        draft_inputs(1)["location"].clear()
        draft_inputs(1)["location"].send_keys("R06")
        driver.find_element(By.CSS_SELECTOR, "#draft-form button[type=submit]").click()
        wait.until(lambda d: d.find_elements(By.CSS_SELECTOR, "#suggestions button.move"))

        # Help in words: no hint shows a field's name (location_filter).
        for hint in driver.find_elements(By.CSS_SELECTOR, ".hint"):
            expect(not re.search(r"[a-z]+_[a-z]+", hint.text), "the hint %r is in words" % hint.text)
        # A 0 maximum reads as no maximum.
        page = driver.find_element(By.TAG_NAME, "main").text
        expect("maximum 0" not in page, "no maximum of 0 is shown")

        # A phone's width: nothing runs past 390 px.
        driver.set_window_size(390, 1400)
        width = driver.execute_script("return document.documentElement.scrollWidth")
        expect(width <= 390, "the page fits 390 px (%d)" % width)
        driver.save_screenshot(os.path.join(output, "console-390.png"))
        driver.set_window_size(1200, 1400)

        # Back to the failing order for the picture.
        order.clear()
        order.send_keys("2")
        order.send_keys(Keys.ENTER)
        wait.until(conditions.visibility_of_element_located((By.ID, "order-answer-code")))
        driver.find_element(By.ID, "occupancy-location").send_keys("R06")
        driver.find_element(By.ID, "occupancy-location").send_keys(Keys.ENTER)
        wait.until(conditions.visibility_of_element_located((By.ID, "occupancy-answer-code")))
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
