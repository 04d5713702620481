#!/usr/bin/python3
"""Load on /v1/check-order while PostgreSQL is restarted: CLIENTS threads ask without pause for
SECONDS seconds; after DOWN_AT seconds the server is stopped, and started again UP_AFTER seconds
later. Prints what was answered before the stop, while the server was down, and after it was
started again, by HTTP status, and the time from the start to the first answer 200.

usage: restart_load.py PORT CLIENTS SECONDS DOWN_AT UP_AFTER 'STOP COMMAND' 'START COMMAND'
"""
import collections
import http.client
import json
import subprocess
import sys
import threading
import time

port, clients, seconds, down_at, up_after = (int(a) for a in sys.argv[1:6])
stop_command, start_command = sys.argv[6], sys.argv[7]
answers = []  # (time, status, return code)
lock = threading.Lock()
begin = time.monotonic()
end = begin + seconds


def client(number):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    body = json.dumps({"order_number": str(number % 12 + 1), "employee_registration": "MAT-A"})
    while time.monotonic() < end:
        try:
            connection.request("POST", "/v1/check-order", body, {"Content-Type": "application/json"})
            response = connection.getresponse()
            data = response.read()
            code = json.loads(data).get("return_code", "") if response.status == 200 else ""
            status = response.status
        except (OSError, http.client.HTTPException, ValueError) as error:
            status, code = "error: %s" % type(error).__name__, ""
            connection.close()
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        with lock:
            answers.append((time.monotonic() - begin, status, code))


threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
for t in threads:
    t.start()
time.sleep(down_at)
stopped = time.monotonic() - begin
subprocess.run(stop_command, shell=True, check=True, stdout=subprocess.DEVNULL)
down = time.monotonic() - begin
time.sleep(up_after)
subprocess.run(start_command, shell=True, check=True, stdout=subprocess.DEVNULL)
up = time.monotonic() - begin
for t in threads:
    t.join()

phases = collections.OrderedDict(
    [("before the stop", (0, stopped)), ("while stopping and down", (stopped, up)),
     ("after the start", (up, seconds + 60))])
print("server stopped at %.2f s (down at %.2f s), started again at %.2f s" % (stopped, down, up))
for name, (start, finish) in phases.items():
    counts = collections.Counter(str(s) for t, s, c in answers if start <= t < finish)
    print("%-24s %s" % (name, ", ".join("%s: %d" % kv for kv in sorted(counts.items())) or "none"))
recovered = [t for t, s, c in answers if t >= up and s == 200]
if recovered:
    print("first 200 after the start: %.3f s after it" % (recovered[0] - up))
bad_after = [a for a in answers if a[0] >= up + 5 and a[1] != 200]
wrong = [a for a in answers if a[1] == 200 and not a[2]]
print("answers not 200 more than 5 s after the start: %d; 200 without a code: %d" %
      (len(bad_after), len(wrong)))
