-- wrk script: POST /v1/check-order with the sample orders in turn, and every answer compared
-- with the code the same order answered when asked alone (EXPECTED: "order=code,order=code");
-- EMPLOYEE: the employee registration of the requests (none when empty).
-- done() prints one line: "answers N mismatches M non200 K".
local orders = {}
local expected = {}
for order, code in string.gmatch(os.getenv("EXPECTED") or "", "(%d+)=(%d+)") do
  orders[#orders + 1] = order
  expected[order] = code
end

local employee = os.getenv("EMPLOYEE") or ""
local employee_field = employee == "" and "" or (',"employee_registration":"' .. employee .. '"')

local threads = {}
function setup(thread)
  table.insert(threads, thread)
end

function init(args)
  answers, mismatches, non200, next_order = 0, 0, 0, 1
end

function request()
  local order = orders[next_order]
  next_order = next_order % #orders + 1
  return wrk.format("POST", "/v1/check-order", {["Content-Type"] = "application/json"},
                    '{"order_number":"' .. order .. '"' .. employee_field .. '}')
end

function response(status, headers, body)
  answers = answers + 1
  if status ~= 200 then
    non200 = non200 + 1
    return
  end
  local order = string.match(body, '"order_number":"(%d+)"')
  local code = string.match(body, '"return_code":"(%d+)"')
  if expected[order] ~= code then mismatches = mismatches + 1 end
end

function done(summary, latency, requests)
  local a, m, n = 0, 0, 0
  for _, thread in ipairs(threads) do
    a = a + thread:get("answers")
    m = m + thread:get("mismatches")
    n = n + thread:get("non200")
  end
  io.write(string.format("answers %d mismatches %d non200 %d\n", a, m, n))
end
