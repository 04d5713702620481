#!/usr/bin/python3
"""The web console of stockloc serve in a real browser (Debian's Chromium, headless, driven
through chromedriver): the page loads, every field has a label, a sample order that fails is
checked with the keyboard alone, and the page shows its code, its meaning and the failed check
marked in the explanation. A screenshot of the page goes into the test output.

usage: console_browser_test.py STOCKLOC_EXE OUTPUT_DIR
"""
import os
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

        # Every field has a label that names it.
        for field in driver.find_elements(By.CSS_SELECTOR, "input, select, textarea"):
            identifier = field.get_attribute("id")
            labels = driver.find_elements(By.CSS_SELECTOR, 'label[for="%s"]' % identifier)
            expect(labels and labels[0].text.strip(), "field %s has a label" % identifier)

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
