#!/usr/bin/python3
"""Markdown tables of the benchmark's CSV files (scripts/bench.sh writes them to bench/results).
Every column is read by its name in the file's header.

  scripts/bench-tables.py plan-costs plan-costs.csv   planning share per call and data set,
                                                      default statistics against the schema's
  scripts/bench-tables.py options options.csv         median µs per call with each set of
                                                      psqlODBC options, and against the first
  scripts/bench-tables.py throughput throughput.csv   orders per second against jobs
  scripts/bench-tables.py throughput-points throughput.csv  the medians as CSV, for the plot
  scripts/bench-tables.py latency-paths FRESH.csv CACHED.csv  median µs per call at the
                                                      largest size on both statement paths
  scripts/bench-tables.py floor floor.csv             each call against the replay of its
                                                      statements, per engine and data shape;
                                                      the cached path against its replay and
                                                      the engine limit
  scripts/bench-tables.py serve serve-throughput.csv  the service's orders per second, p50 and
                                                      p99 against concurrent clients
  scripts/bench-tables.py scaling latency.csv [BEFORE.csv]  median at the largest size over
                                                      the smallest, per call, engine and shape
                                                      (and the same of an earlier run; its label
                                                      from STOCKLOC_BENCH_BEFORE_LABEL)
  scripts/bench-tables.py callgrind callgrind.csv     instructions per call, all and our own
  scripts/bench-tables.py own-share RESULTS_DIR       LOCOCCUP "6" (and "3", the same rows
                                                      without NUMPARSE): our own share by
                                                      subtraction, by the floor, by callgrind
  scripts/bench-tables.py targets RESULTS_DIR         every target, what this run measured
  scripts/bench-tables.py overview RESULTS_DIR        the summary of docs/performance.md
"""
import csv
import os
import sys

ENGINES = ("sqlite", "postgresql")
SHAPES = ("uniform", "skewed")


def rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def number(text):
    """A field as a number; an empty or missing one is 0."""
    try:
        return float(text)
    except (TypeError, ValueError):
        return 0.0


def text(value):
    """A number as the tables write it in running text: 10, 0.5, 1e+06 never (6 digits)."""
    return str(int(value)) if value == int(value) else "%.6g" % value


def label(stock_rows):
    """10000 -> 10k, 1000000 -> 1M."""
    n = number(stock_rows)
    if n >= 1000000:
        return text(n / 1000000) + "M"
    if n >= 1000:
        return text(n / 1000) + "k"
    return text(n)


def call(row):
    """ "STKAVAIL 3", "RSVCHECK 10": the entry and its function (or order size)."""
    return row["entry"] + " " + row["function"]


def first_seen(values):
    return list(dict.fromkeys(values))


class Ends:
    """The medians of a latency CSV at its smallest and largest size, per engine, shape and call
    ("engine|shape|call"), in the order the calls first appear."""

    def __init__(self, path):
        data = rows(path)
        sizes = [int(number(r["stock_rows"])) for r in data]
        self.smallest = min(sizes) if sizes else -1
        self.largest = max(sizes) if sizes else -1
        at = {}
        for r in data:
            at[(self.key(r), int(number(r["stock_rows"])))] = number(r["median_us"])
        self.keys = first_seen(self.key(r) for r in data)
        self.lo = {k: at[(k, self.smallest)] for k in self.keys if (k, self.smallest) in at}
        self.hi = {k: at[(k, self.largest)] for k in self.keys if (k, self.largest) in at}

    @staticmethod
    def key(r):
        return r["engine"] + "|" + r["shape"] + "|" + call(r)

    def ratio(self, k):
        """Median at the largest size over the smallest; None when either is missing."""
        if k not in self.lo or k not in self.hi or self.lo[k] <= 0:
            return None
        return self.hi[k] / self.lo[k]


def plan_costs(path):
    data = rows(path)
    shapes = first_seen(r["shape"] for r in data)
    sizes = first_seen(r["stock_rows"] for r in data)
    cases = first_seen(call(r) for r in data)
    share, plan, execution, wall, statements = {}, {}, {}, {}, {}
    for r in data:
        key = (r["label"], r["shape"], r["stock_rows"], call(r))
        share[key] = number(r["plan_share_pct"])
        plan[key] = number(r["plan_us"])
        execution[key] = number(r["exec_us"])
        wall[key] = number(r["wall_us"])
        statements[call(r)] = number(r["statements_per_call"])
    out = []
    big = sizes[-1] if sizes else ""
    for shape in shapes:
        out.append(
            "### %s data: planning share of each call, default statistics -> the schema's\n\n"
            % shape
        )
        line = "| entry | function | statements |"
        line += "".join(" plan share %s |" % label(s) for s in sizes)
        line += " plan µs %s | execution µs %s | µs per call %s |\n|---|---|---:|" % (
            (label(big),) * 3
        )
        out.append(line + "---:|" * (len(sizes) + 3) + "\n")
        for c in cases:
            if statements[c] == 0:
                continue
            entry, function = c.split(" ", 1)
            line = "| %s | %s | %.0f |" % (entry, function, statements[c])
            for s in sizes:
                d, n = ("default", shape, s, c), ("shipped", shape, s, c)
                line += " %.0f -> %.0f %% |" % (share.get(d, 0), share.get(n, 0))
            d, n = ("default", shape, big, c), ("shipped", shape, big, c)
            line += " %.0f -> %.0f | %.0f -> %.0f | %.0f -> %.0f |\n" % (
                plan.get(d, 0),
                plan.get(n, 0),
                execution.get(d, 0),
                execution.get(n, 0),
                wall.get(d, 0),
                wall.get(n, 0),
            )
            out.append(line)
        out.append("\n")
    return "".join(out)


def shape_and_variant(r):
    """A connection variant's shape column: "uniform @UseServerSidePrepare0(host)"."""
    shape, _, variant = r["shape"].partition(" @")
    return shape, variant


def options(path):
    data = rows(path)
    shapes = first_seen(shape_and_variant(r)[0] for r in data)
    variants = first_seen(shape_and_variant(r)[1] for r in data)
    cases = first_seen(call(r) for r in data)
    median = {shape_and_variant(r) + (call(r),): number(r["median_us"]) for r in data}
    out = []
    for shape in shapes:
        out.append(
            "### %s data: median µs per call (and against %s)\n\n| call |" % (shape, variants[0])
        )
        out.append("".join(" %s |" % v for v in variants) + "\n|---|" + "---:|" * len(variants))
        out.append("\n")
        for c in cases:
            base = median.get((shape, variants[0], c), 0)
            line = "| %s |" % c
            for i, v in enumerate(variants):
                m = median.get((shape, v, c), 0)
                if i == 0:
                    line += " %.0f |" % m
                else:
                    line += " %.0f (%.2fx) |" % (m, m / base if base > 0 else 0)
            out.append(line + "\n")
        out.append("\n")
    return "".join(out)


PATHS = ("cached", "fresh")


def path_of(r):
    """The statement path of a throughput row: "cached" (prepared statements kept per
    connection, the CLI's default) or "fresh"; a file without the column measured the default."""
    return r.get("path") or "cached"


def median(values):
    v = sorted(values)
    n = len(v)
    return 0 if n == 0 else (v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2)


class Throughput:
    """Orders per second of a throughput CSV by (engine, shape, path, jobs), the median of its
    runs, with the jobs in the file's order."""

    def __init__(self, path):
        self.data = rows(path) if os.path.exists(path) else []
        self.jobs = first_seen(r["jobs"] for r in self.data)
        runs = {}
        for r in self.data:
            key = (r["engine"], r["shape"], path_of(r), r["jobs"])
            runs.setdefault(key, []).append(number(r["orders_per_s"]))
        self.runs = max((len(v) for v in runs.values()), default=0)
        self.rate = {k: median(v) for k, v in runs.items()}

    def __call__(self, engine, shape, path, jobs):
        return self.rate.get((engine, shape, path, str(jobs)), 0)

    def ratio(self, engine, shape, jobs):
        """Cached over fresh orders per second at `jobs`; 0 when either is missing."""
        fresh = self(engine, shape, "fresh", jobs)
        return self(engine, shape, "cached", jobs) / fresh if fresh > 0 else 0


def throughput(path):
    t = Throughput(path)
    data = t.data
    if not data:
        return "Not measured.\n"
    keys = first_seen((r["engine"], r["shape"]) for r in data)
    paths = [p for p in PATHS if any(path_of(r) == p for r in data)]
    jobs = t.jobs
    last = data[-1]
    per_job = text(number(last["orders"]) / number(last["jobs"]))
    failed = ""
    for r in data:
        if r.get("passed") not in (None, "") and number(r["passed"]) != number(r["orders"]):
            failed += " %s, %s, %s, %s jobs (%s of %s passed)" % (
                r["engine"],
                r["shape"],
                path_of(r),
                r["jobs"],
                r["passed"],
                r["orders"],
            )
    head = "".join(" %s jobs |" % j for j in jobs) + "\n|---|" + "---:|" * len(jobs) + "\n"
    out = [
        "%s orders of 10 rows per job (N jobs: %s N orders), %s stock rows: orders per second, "
        "the median of %d runs (and against one job); cached: the statement cache on "
        "(`--statement-cache on`, the default), fresh: off\n\n| engine, data, path |"
        % (per_job, per_job, last["stock_rows"], t.runs),
        head,
    ]
    for engine, shape in keys:
        for p in paths:
            one = t(engine, shape, p, jobs[0])
            line = "| %s, %s, %s |" % (engine, shape, p)
            for j in jobs:
                r = t(engine, shape, p, j)
                line += " %.0f (%.1fx) |" % (r, r / one if one > 0 else 0)
            out.append(line + "\n")
    if len(paths) == 2:
        out.append("\nCached over fresh orders per second (the medians; each pair ran one after the other)\n\n")
        out.append("| engine, data |" + head)
        for engine, shape in keys:
            out.append(
                "| %s, %s |" % (engine, shape)
                + "".join(" %.2fx |" % t.ratio(engine, shape, j) for j in jobs)
                + "\n"
            )
    if failed:
        out.append("\nNot every order answered 00000:%s\n" % failed)
    return "".join(out)


def latency_paths(fresh_path, cached_path):
    """The median of each call at the largest size, every statement afresh and with the
    statement cache, per engine and shape."""
    fresh, cached = Ends(fresh_path), Ends(cached_path)
    columns = first_seen(k.split("|", 2)[0] + ", " + k.split("|", 2)[1] for k in fresh.keys)
    calls = first_seen(k.split("|", 2)[2] for k in fresh.keys)
    out = [
        "Median µs per call at %s stock rows: fresh / with the statement cache (cached over "
        "fresh)\n\n| call |" % label(fresh.largest)
        + "".join(" %s |" % c for c in columns)
        + "\n|---|"
        + "---:|" * len(columns)
        + "\n"
    ]
    for c in calls:
        line = "| %s |" % c
        for col in columns:
            engine, shape = col.split(", ")
            k = "|".join((engine, shape, c))
            f, p = fresh.hi.get(k, 0), cached.hi.get(k, 0)
            line += " %.0f / %.0f (%.2f) |" % (f, p, p / f) if f > 0 and p > 0 else " - |"
        out.append(line + "\n")
    return "".join(out)


def throughput_points(path):
    """engine,shape,path,jobs,orders_per_s: the median of each point's runs, in the order of
    the jobs (bench/throughput.gp draws them)."""
    t = Throughput(path)
    out = []
    for engine, shape in first_seen((r["engine"], r["shape"]) for r in t.data):
        for p in PATHS:
            for j in t.jobs:
                if (engine, shape, p, j) in t.rate:
                    out.append("%s,%s,%s,%s,%.1f\n" % (engine, shape, p, j, t.rate[(engine, shape, p, j)]))
    return "".join(out)


def floor(path):
    data = rows(path)

    def column(r):
        return "%s, %s, %s" % (r["engine"], r["shape"], label(r["stock_rows"]))

    columns = first_seen(column(r) for r in data)
    cases = first_seen(call(r) for r in data)
    ratio = {(column(r), call(r)): number(r["ratio"]) for r in data}
    saving = {(column(r), call(r)): number(r["prepared_saving_pct"]) for r in data}
    statements = {call(r): number(r["statements_per_call"]) for r in data}
    out = [
        "Median of the call / median of the replay of its statements (in brackets: what a "
        "replay through prepared statements saves of the replay)\n\n| call | statements |"
    ]
    out.append("".join(" %s |" % c for c in columns) + "\n|---|---:|" + "---:|" * len(columns))
    out.append("\n")
    for c in cases:
        line = "| %s | %.0f |" % (c, statements[c])
        for col in columns:
            key = (col, c)
            line += " %.3f (%.0f %%) |" % (ratio[key], saving[key]) if key in ratio else " - |"
        out.append(line + "\n")
    out.append(engine_limit(data, column, os.path.join(os.path.dirname(path), "throughput.csv")))
    return "".join(out)


ENGINE_LIMIT_TARGET = 1.3


def engine_limit(data, column, throughput_path):
    """The cached path beside the floor's fresh one: the cached call against the replay of its
    statements as the cache sends them, and against the engine limit (the same statements
    through the engine's own API, in turn with them); the 10-row order in orders per second,
    and beside it `stockloc check-order` at 1 job where throughput.csv (beside floor.csv) has
    it on the cached path (the median of its runs)."""
    cached = [r for r in data if number(r.get("cached_us")) > 0]
    if not cached:
        return ""

    def limit_us(r):
        return number(r.get("engine_limit_us"))

    columns = first_seen(column(r) for r in cached)
    at = {(column(r), call(r)): r for r in cached}
    out = [
        "\nWith the statement cache declared: median of the cached call / median of the replay "
        "of its statements as the cache sends them (prepared once per connection, executed "
        "again); then the cached call / the engine limit, the same statements through the "
        "engine's own C API (sqlite3, libpq) prepared once per connection, timed in turn with "
        "the calls (bold: over %.1fx); in brackets the medians of the cached call and of the "
        "engine limit, µs\n\n| call |" % ENGINE_LIMIT_TARGET
    ]
    out.append("".join(" %s |" % c for c in columns) + "\n|---|" + "---:|" * len(columns) + "\n")
    for c in first_seen(call(r) for r in cached):
        line = "| %s |" % c
        for col in columns:
            r = at.get((col, c))
            if r is None:
                line += " - |"
                continue
            cell = "%.3f / " % number(r["cached_ratio"])
            us = limit_us(r)
            if us > 0:
                x = number(r["cached_us"]) / us
                cell += ("**%.2fx**" if x > ENGINE_LIMIT_TARGET + 0.005 else "%.2fx") % x
                cell += " (%.0f / %.0f)" % (number(r["cached_us"]), us)
            else:
                cell += "-"
            line += " %s |" % cell
        out.append(line + "\n")
    orders = [r for r in cached if call(r) == "RSVCHECK 10"]
    runs = {}  # the cached path's runs at 1 job, by data set
    if os.path.exists(throughput_path):
        for r in rows(throughput_path):
            if number(r["jobs"]) == 1 and r.get("path") == "cached":
                key = (r["engine"], r["shape"], int(number(r["stock_rows"])))
                runs.setdefault(key, []).append(number(r["orders_per_s"]))
    batch = {k: sorted(v)[len(v) // 2] for k, v in runs.items()}
    if orders:
        out.append(
            "\nThe 10-row order at 1 job, orders per second from the floor's medians (1 / the "
            "median call): every statement afresh, with the statement cache, the engine limit, "
            "the cached call against the engine limit; and `stockloc check-order` with the cache "
            "at 1 job (the throughput step, whole command)\n\n| data | fresh | cached | engine "
            "limit | cached / engine limit | check-order, 1 job |\n|---|---:|---:|---:|---:|---:|\n"
        )
        for r in orders:
            us = limit_us(r)
            cli = batch.get((r["engine"], r["shape"].split(" @")[0], int(number(r["stock_rows"]))))
            out.append(
                "| %s | %.0f | %.0f | %s | %s | %s |\n"
                % (
                    column(r),
                    1e6 / number(r["real_us"]) if number(r["real_us"]) > 0 else 0,
                    1e6 / number(r["cached_us"]),
                    "%.0f" % (1e6 / us) if us > 0 else "-",
                    "%.2fx" % (number(r["cached_us"]) / us) if us > 0 else "-",
                    "%.0f" % cli if cli else "-",
                )
            )
    return "".join(out)


def serve(path):
    data = rows(path)
    if not data:
        return "Not measured.\n"
    keys = first_seen(r["engine"] + ", " + r["shape"] for r in data)
    clients = first_seen(r["clients"] for r in data)
    at = {(r["engine"] + ", " + r["shape"], r["clients"]): r for r in data}
    out = [
        "stockloc serve, a pool of 16 connections, POST /v1/check-order with the same orders, "
        "%s stock rows: orders per second (p50 / p99 ms)\n\n| engine, data |"
        % data[-1]["stock_rows"]
    ]
    out.append("".join(" %s clients |" % c for c in clients))
    out.append(" errors or answers unlike the serial one |\n|---|" + "---:|" * len(clients))
    out.append("---:|\n")
    for k in keys:
        line = "| %s |" % k
        bad = 0.0
        for c in clients:
            r = at.get((k, c))
            if r is None:
                line += " - |"
                continue
            bad += number(r["errors"]) + number(r["mismatches"])
            line += " %.0f (%.1f / %.1f) |" % (
                number(r["requests_per_s"]),
                number(r["p50_ms"]),
                number(r["p99_ms"]),
            )
        out.append(line + " %d |\n" % int(bad))
    return "".join(out)


def scaling(path, before_path=None):
    now = Ends(path)
    before = Ends(before_path) if before_path else None
    calls = first_seen(k.split("|")[2] for k in now.keys if k.split("|")[2] != "LOCOCCUP 2")
    title = "Median at %s stock rows / median at %s, per call (bold: over the target, 1.5x; " % (
        label(now.largest),
        label(now.smallest),
    )
    title += "RSVCHECK 1.1x on SQLite)"
    if before:
        title += "; before: %s" % os.environ.get("STOCKLOC_BENCH_BEFORE_LABEL", "an earlier run")
    columns = []  # (engine, shape, the run's ends)
    header = "| call |"
    for engine in ENGINES:
        for shape in SHAPES:
            if before and engine == "sqlite":
                columns.append((engine, shape, before))
                header += " %s %s before |" % (engine, shape)
            columns.append((engine, shape, now))
            header += " %s %s |" % (engine, shape)
    out = [title + "\n\n" + header + "\n|---|" + "---:|" * len(columns) + "\n"]
    for c in calls:
        line = "| %s |" % c
        for engine, shape, ends in columns:
            r = ends.ratio(engine + "|" + shape + "|" + c)
            if r is None:
                line += " - |"
                continue
            limit = 1.1 if engine == "sqlite" and c.startswith("RSVCHECK") else 1.5
            line += (" **%.2f** |" if r > limit + 0.005 else " %.2f |") % r
        out.append(line + "\n")
    return "".join(out)


def callgrind(path):
    data = rows(path)
    keys = first_seen(call(r) for r in data)
    at = {(r["engine"], call(r)): r for r in data}
    empty = {"instructions_per_call": "", "own_instructions_per_call": "", "own_share_pct": ""}
    out = [
        "Instructions per call, %s stock rows, uniform data (own: our code alone)\n\n"
        % (data[-1]["stock_rows"] if data else ""),
        "| call | SQLite: all | SQLite: own | own share | PostgreSQL: all (client side) | own "
        "| own share |\n",
        "|---|---:|---:|---:|---:|---:|---:|\n",
    ]
    for k in keys:
        s, p = at.get(("sqlite", k), empty), at.get(("postgresql", k), empty)
        out.append(
            "| %s | %s | %s | %.2f %% | %s | %s | %.2f %% |\n"
            % (
                k,
                s["instructions_per_call"],
                s["own_instructions_per_call"],
                number(s["own_share_pct"]),
                p["instructions_per_call"],
                p["own_instructions_per_call"],
                number(p["own_share_pct"]),
            )
        )
    return "".join(out)


def floor_share(r):
    """Our own share by the floor: 1 - replay / call, in per cent."""
    ratio = number(r["ratio"])
    return 100 * (1 - 1 / ratio) if ratio > 0 else 0


def own_share(directory):
    latency = rows(os.path.join(directory, "latency.csv"))
    floors = rows(os.path.join(directory, "floor.csv"))
    instructions = rows(os.path.join(directory, "callgrind.csv"))
    by_subtraction = {
        (r["engine"], r["shape"], call(r), int(number(r["stock_rows"]))): number(
            r["own_share_pct"]
        )
        for r in latency
    }
    by_floor = {
        (r["engine"], r["shape"], call(r), int(number(r["stock_rows"]))): floor_share(r)
        for r in floors
    }
    by_instructions = {(r["engine"], call(r)): number(r["own_share_pct"]) for r in instructions}
    sizes = sorted({int(number(r["stock_rows"])) for r in latency + floors})
    out = [
        "Our own share of a call (target: under 2 %% on SQLite, 1 %% on PostgreSQL): by subtraction "
        "(wall time less the time inside ODBC, the latency step), by the floor (1 - replay / "
        "call), by instructions (callgrind, %s uniform)\n\n"
        % label(instructions[-1]["stock_rows"] if instructions else 0)
    ]
    out.append(
        "| call | engine, data |"
        + "".join(" subtraction %s | floor %s |" % (label(s), label(s)) for s in sizes)
        + " callgrind |\n|---|---|"
        + "---:|---:|" * len(sizes)
        + "---:|\n"
    )
    for c in ("LOCOCCUP 6", "LOCOCCUP 3"):
        for engine in ENGINES:
            for shape in SHAPES:
                line = "| %s | %s, %s |" % (c, engine, shape)
                for s in sizes:
                    a = (engine, shape, c, s)
                    line += " %.2f %% |" % by_subtraction[a] if a in by_subtraction else " - |"
                    line += " %.1f %% |" % by_floor[a] if a in by_floor else " - |"
                g = (engine, c)
                if shape == "uniform" and g in by_instructions:
                    line += " %.2f %% |\n" % by_instructions[g]
                else:
                    line += " - |\n"
                out.append(line)
    return "".join(out)


def engine_name(engine):
    return "SQLite" if engine == "sqlite" else "PostgreSQL"


def targets(directory):
    latency = rows(os.path.join(directory, "latency.csv"))
    floors = rows(os.path.join(directory, "floor.csv"))
    ends = Ends(os.path.join(directory, "latency.csv"))
    own = {}  # "engine|shape|call": the highest own share over the sizes
    for r in latency:
        k = r["engine"] + "|" + r["shape"] + "|" + call(r)
        if call(r) != "LOCOCCUP 2":
            own[k] = max(own.get(k, 0), number(r["own_share_pct"]))
    lococcup_6_floor = {}
    for r in floors:
        if call(r) == "LOCOCCUP 6":
            lococcup_6_floor.setdefault(r["engine"] + "|" + r["shape"], []).append(
                "%.1f %% at %s" % (floor_share(r), label(r["stock_rows"]))
            )
    out = ["| target | engine, data | measured | result |\n", "|---|---|---|---|\n"]
    for engine in ENGINES:
        for shape in SHAPES:
            over, worst, worst_call, rsvcheck, rsvcheck_worst = [], 0, "", [], 0
            for k in ends.keys:
                e, s, c = k.split("|")
                if e != engine or s != shape or c == "LOCOCCUP 2":
                    continue
                r = ends.ratio(k)
                if r is None:
                    continue
                # RSVCHECK on SQLite: its own target (1.1x), not this one.
                if not (c.startswith("RSVCHECK") and engine == "sqlite"):
                    if r > worst:
                        worst, worst_call = r, c
                    if r > 1.505:
                        over.append("%s %.2fx" % (c, r))
                if c.startswith("RSVCHECK"):
                    rsvcheck.append("%.2f" % r)
                    rsvcheck_worst = max(rsvcheck_worst, r)
            result = (
                "**missed** by up to %.0f %%" % (100 * (worst / 1.5 - 1)) if worst > 1.505 else "holds"
            )
            out.append(
                "| %s: every function within 1.5x from %s to %s | %s, %s | worst %s %.2fx%s | %s |\n"
                % (
                    engine_name(engine),
                    label(ends.smallest),
                    label(ends.largest),
                    engine,
                    shape,
                    worst_call,
                    worst,
                    "; over: " + ", ".join(over) if over else "",
                    result,
                )
            )
            if engine == "sqlite":
                result = (
                    "**missed** by up to %.0f %%" % (100 * (rsvcheck_worst / 1.1 - 1))
                    if rsvcheck_worst > 1.105
                    else "holds"
                )
                out.append(
                    "| SQLite: RSVCHECK within 1.1x | sqlite, %s | 1 / 10 / 100 / 1,000 rows: %s | %s |\n"
                    % (shape, " / ".join(rsvcheck), result)
                )
    for engine in ENGINES:
        for shape in SHAPES:
            limit = 2 if engine == "sqlite" else 1
            if engine == "sqlite":
                six = own.get(engine + "|" + shape + "|LOCOCCUP 6", 0)
                floor_text = ", ".join(lococcup_6_floor.get(engine + "|" + shape, [])) or "-"
                result = "**missed** by %.2f points" % (six - 2) if six > 2.005 else "holds"
                out.append(
                    '| LOCOCCUP "6" own share under 2 %% | sqlite, %s | %.2f %% (subtraction, '
                    "worst size); floor: %s | %s |\n" % (shape, six, floor_text, result)
                )
            worst, worst_call, n_over = 0, "", 0
            for k, share in own.items():
                e, s, c = k.split("|")
                if e != engine or s != shape:
                    continue
                if share > worst:
                    worst, worst_call = share, c
                if share > limit + 0.005:
                    n_over += 1
            result = (
                "**missed** by up to %.2f points" % (worst - limit)
                if worst > limit + 0.005
                else "holds"
            )
            out.append(
                "| own share under %d %% (every call) | %s, %s | worst %s %.2f %%; %d calls over | %s |\n"
                % (limit, engine, shape, worst_call, worst, n_over, result)
            )
    out.append(statement_cache_targets(directory))
    return "".join(out)


def statement_cache_targets(directory):
    """The statement cache's targets: cached over fresh orders per second at one job, the
    cached path's scaling on SQLite, and the fresh path's floor ratio."""
    t = Throughput(os.path.join(directory, "throughput.csv"))
    out = []
    if t.data:
        for engine, wanted in (("sqlite", 2.5), ("postgresql", 2.0)):
            for shape in SHAPES:
                r = t.ratio(engine, shape, 1)
                result = "**missed** by %.0f %%" % (100 * (1 - r / wanted)) if r < wanted else "holds"
                out.append(
                    "| %s: cached / fresh orders/s at 1 job at least %sx | %s, %s | %.0f / %.0f "
                    "orders/s: %.2fx | %s |\n"
                    % (
                        engine_name(engine),
                        text(wanted),
                        engine,
                        shape,
                        t(engine, shape, "cached", 1),
                        t(engine, shape, "fresh", 1),
                        r,
                        result if r > 0 else "not measured",
                    )
                )
        # 12 jobs, or the most this run had where the machine gave it fewer cores.
        most = max((int(number(j)) for j in t.jobs if int(number(j)) <= 12), default=0)
        for shape in SHAPES:
            one, at = t("sqlite", shape, "cached", 1), t("sqlite", shape, "cached", most)
            r = at / one if one > 0 else 0
            result = "**missed** by %.0f %%" % (100 * (1 - r / 8)) if r < 8 else "holds"
            if most != 12:
                result = "not measured (%d jobs at most)" % most
            out.append(
                "| SQLite with the cache: orders/s at 12 jobs at least 8x one job | sqlite, %s | "
                "%.0f at %d jobs / %.0f at 1: %.1fx | %s |\n" % (shape, at, most, one, r, result)
            )
    fresh = rows(os.path.join(directory, "floor.csv"))  # "ratio": the fresh path's
    largest = {}
    for r in fresh:
        largest[r["engine"]] = max(largest.get(r["engine"], 0), number(r["stock_rows"]))
    for engine in ENGINES:
        ratios = sorted(
            (number(r["ratio"]), call(r) + ", " + r["shape"])
            for r in fresh
            if r["engine"] == engine and number(r["stock_rows"]) == largest.get(engine)
        )
        if not ratios:
            continue
        worst, worst_call = ratios[-1]
        median = ratios[len(ratios) // 2][0]
        # The calls were 1.03x to 1.10x of their replays before the cache: the median call so.
        result = "**missed** by %.0f %%" % (100 * (median / 1.1 - 1)) if median > 1.105 else "holds"
        out.append(
            "| the fresh path unchanged: the median call within 1.10x of the replay of its "
            "statements, as before | %s, %s | median %.3f over %d calls and shapes; worst %s "
            "%.3f | %s |\n"
            % (engine, label(largest[engine]), median, len(ratios), worst_call, worst, result)
        )
    return "".join(out)


class Span:
    """The least and the greatest of the values of each name."""

    def __init__(self):
        self.lo, self.hi = {}, {}

    def widen(self, name, value):
        self.lo[name] = min(self.lo.get(name, value), value)
        self.hi[name] = max(self.hi.get(name, value), value)

    def __call__(self, name, fmt):
        if name not in self.lo:
            return "-"
        return (fmt + " to " + fmt) % (self.lo[name], self.hi[name])


def overview(directory):
    def read(name):
        return rows(os.path.join(directory, name))

    span = Span()
    for r in read("plan-costs.csv"):
        statements = number(r["statements_per_call"])
        what = "rsv" if r["entry"] == "RSVCHECK" else ("one" if 0 < statements <= 1.05 else "")
        if what:
            span.widen("plan %s %s" % (what, r["label"]), number(r["plan_share_pct"]))
    own_6, rsvcheck_at, rows_max = {}, {}, 0
    for r in read("latency.csv"):
        share = number(r["own_share_pct"])
        if call(r) != "LOCOCCUP 2":
            span.widen("own " + r["engine"], share)
        if call(r) == "LOCOCCUP 6":
            k = r["engine"] + "|" + r["shape"]
            own_6[k] = max(own_6.get(k, 0), share)
        if r["entry"] == "RSVCHECK" and r["shape"] == "uniform":
            stock_rows = int(number(r["stock_rows"]))
            rsvcheck_at[(r["engine"], stock_rows, r["function"])] = number(r["median_us"])
            rows_max = max(rows_max, stock_rows)
    floors = read("floor.csv")
    floor_rows = {}
    for r in floors:
        floor_rows[r["engine"]] = max(floor_rows.get(r["engine"], 0), number(r["stock_rows"]))
    for r in floors:
        if number(r["stock_rows"]) == floor_rows[r["engine"]]:
            span.widen("floor " + r["engine"], number(r["ratio"]))
            span.widen("prepared " + r["engine"], number(r["prepared_saving_pct"]))
    host_median, driver_median = {}, {}
    for r in read("options.csv"):
        shape, variant = shape_and_variant(r)
        k = (shape, call(r))
        if "(host)" in variant:
            host_median[k] = number(r["median_us"])
        if "(driver)" in variant:
            driver_median[k] = number(r["median_us"])
    for k, host in host_median.items():
        if k in driver_median and host > 0:
            span.widen("ssp", 100 * (driver_median[k] / host - 1))
    ends = Ends(os.path.join(directory, "latency.csv"))
    for k in ends.keys:
        engine, shape, c = k.split("|")
        r = ends.ratio(k)
        if c == "LOCOCCUP 2" or r is None:
            continue
        span.widen(("rsv " if c.startswith("RSVCHECK") else "fn ") + engine + " " + shape, r)

    def joined(name, key, value, fmt):
        """The values of `value` per engine and shape, " / "-joined in the file's order, and
        the list of `key` values (jobs, clients) first seen."""
        data = read(name)
        per = {}
        for r in data:
            per.setdefault(r["engine"] + "|" + r["shape"], []).append(fmt % number(r[value]))
        keys = " / ".join(first_seen(r[key] for r in data))
        return {k: " / ".join(v) for k, v in per.items()}, keys

    t = Throughput(os.path.join(directory, "throughput.csv"))
    jobs = " / ".join(t.jobs)
    jobs_rate = {
        e + "|" + s: " / ".join("%.0f" % t(e, s, "cached", j) for j in t.jobs)
        for e in ENGINES
        for s in SHAPES
    }
    serve_rate, clients = joined("serve-throughput.csv", "clients", "requests_per_s", "%.0f")
    small, large = label(ends.smallest), label(ends.largest)
    out = ["| what | SQLite | PostgreSQL |\n", "|---|---|---|\n"]
    out.append(
        "| planning share of a call, default statistics -> the schema's (statistics target 10 on "
        "the join columns) | - | RSVCHECK %s %% -> %s %%; one-statement calls %s %% -> %s %% |\n"
        % (
            span("plan rsv default", "%.0f"),
            span("plan rsv shipped", "%.0f"),
            span("plan one default", "%.0f"),
            span("plan one shipped", "%.0f"),
        )
    )
    out.append(
        "| psqlODBC `UseServerSidePrepare=0` (the host's default) against the driver's default: "
        "how much slower the default is | - | %s %% |\n" % span("ssp", "%.0f")
    )
    out.append(
        "| %s -> %s stock rows, every function but RSVCHECK (target 1.5x), uniform / skewed | "
        "%sx / %sx | %sx / %sx |\n"
        % (
            small,
            large,
            span("fn sqlite uniform", "%.2f"),
            span("fn sqlite skewed", "%.2f"),
            span("fn postgresql uniform", "%.2f"),
            span("fn postgresql skewed", "%.2f"),
        )
    )
    out.append(
        "| RSVCHECK %s -> %s (target 1.1x on SQLite), uniform / skewed | %sx / %sx | %sx / %sx |\n"
        % (
            small,
            large,
            span("rsv sqlite uniform", "%.2f"),
            span("rsv sqlite skewed", "%.2f"),
            span("rsv postgresql uniform", "%.2f"),
            span("rsv postgresql skewed", "%.2f"),
        )
    )
    out.append(
        "| call / replay of its own statements without our code (floor ratio), largest size | "
        "%s | %s |\n" % (span("floor sqlite", "%.2f"), span("floor postgresql", "%.2f"))
    )
    out.append(
        "| what preparing each text once would save of the replay (a figure only) | %s %% | "
        "%s %% |\n" % (span("prepared sqlite", "%.0f"), span("prepared postgresql", "%.0f"))
    )
    out.append(
        '| share of a call in our own code (target 2 %% SQLite, 1 %% PostgreSQL); LOCOCCUP "6" '
        "uniform / skewed | %s %%; %.1f %% / %.1f %% | %s %%; %.1f %% / %.1f %% |\n"
        % (
            span("own sqlite", "%.1f"),
            own_6.get("sqlite|uniform", 0),
            own_6.get("sqlite|skewed", 0),
            span("own postgresql", "%.1f"),
            own_6.get("postgresql|uniform", 0),
            own_6.get("postgresql|skewed", 0),
        )
    )
    line = "| RSVCHECK, 1 / 10 / 100 / 1,000 rows at %s, uniform (ms) |" % label(rows_max)
    for engine in ENGINES:
        at = [rsvcheck_at.get((engine, rows_max, n), 0) / 1000 for n in ("1", "10", "100", "1000")]
        line += " %.2f / %.1f / %.0f / %.0f |" % tuple(at)
    out.append(line + "\n")
    out.append(
        "| `check-order --orders --jobs %s` (the statement cache on), 10-row orders, %s, uniform; "
        "skewed (orders/s) | "
        "%s; %s | %s; %s |\n"
        % (
            jobs,
            large,
            jobs_rate.get("sqlite|uniform", ""),
            jobs_rate.get("sqlite|skewed", ""),
            jobs_rate.get("postgresql|uniform", ""),
            jobs_rate.get("postgresql|skewed", ""),
        )
    )
    out.append(
        "| `stockloc serve` (16 connections), %s clients, the same orders, uniform; skewed "
        "(orders/s) | %s; %s | %s; %s |\n"
        % (
            clients,
            serve_rate.get("sqlite|uniform", ""),
            serve_rate.get("sqlite|skewed", ""),
            serve_rate.get("postgresql|uniform", ""),
            serve_rate.get("postgresql|skewed", ""),
        )
    )
    return "".join(out)


TABLES = {
    "plan-costs": plan_costs,
    "options": options,
    "throughput": throughput,
    "throughput-points": throughput_points,
    "latency-paths": latency_paths,
    "floor": floor,
    "serve": serve,
    "scaling": scaling,
    "callgrind": callgrind,
    "own-share": own_share,
    "targets": targets,
    "overview": overview,
}


def main(argv):
    if len(argv) < 3 or argv[1] not in TABLES or (len(argv) > 3 and argv[1] not in ("scaling", "latency-paths")):
        sys.stderr.write("usage: %s %s FILE|RESULTS_DIR\n" % (argv[0], "|".join(TABLES)))
        return 2
    sys.stdout.write(TABLES[argv[1]](*argv[2:]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
