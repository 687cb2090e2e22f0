-- wrk script of the server benchmarks: a POST of the body in ZORV_BENCH_BODY when it is
-- set, or of the file that ZORV_BENCH_BODY_FILE names (a GET otherwise), and at the end one
-- line "figures {...}" in JSON for the table.
local body = os.getenv("ZORV_BENCH_BODY")
local bodyFile = os.getenv("ZORV_BENCH_BODY_FILE")
if bodyFile and bodyFile ~= "" then
  local file = assert(io.open(bodyFile, "rb"))
  body = file:read("*a")
  file:close()
end
if body and body ~= "" then
  wrk.method = "POST"
  wrk.body = body
  wrk.headers["Content-Type"] = "application/json"
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    'figures {"requests": %d, "duration_us": %d, "p99_us": %d, "non2xx": %d, ' ..
    '"connect": %d, "read": %d, "write": %d, "timeout": %d}\n',
    summary.requests, summary.duration, latency:percentile(99), e.status,
    e.connect, e.read, e.write, e.timeout))
end
