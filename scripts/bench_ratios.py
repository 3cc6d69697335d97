#!/usr/bin/env python3
"""Prints the ratio lines of benchmark results (Google Benchmark JSON files).

For every benchmark ours:<name> and every other side <side>:<name> (peer, mimalloc, rapidjson, box,
...) it prints `ratio <name> <ours/peer>` for the peer and `ratio <name>:<side> <ours/side>` for the
others, from the medians of the repetitions. Results of a file named *_system.json come from the
programs linked with the C library's allocator (*_system.passN.json from the passes of scripts/bench): a side is taken from there when it ran there, ours
always from the program as shipped. Benchmarks timed in wall time (UseRealTime) are compared by
their real time, the others by CPU time; those that also count bytes are printed as a throughput
ratio, `ratio <name>:throughput <ours/peer bytes per second>` (higher is better there, lower
everywhere else). A `spread` line per benchmark with repetitions gives its median, lowest and
highest figure."""
import json
import os
import re
import statistics
import sys

# (shipped or system, full name) -> list of runs
runs = {}
for path in sys.argv[1:]:
    variant = "system" if re.search(r"_system(\.pass[0-9]+)?\.json$", os.path.basename(path)) else "shipped"
    with open(path) as f:
        for b in json.load(f).get("benchmarks", []):
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            raw = b.get("run_name", b["name"])
            wall = "/real_time" in raw
            name = re.sub(r"/repeats:[0-9]+", "", raw).replace("/real_time", "")
            runs.setdefault((variant, name), []).append(
                {"time": b["real_time"] if wall else b["cpu_time"], "bps": b.get("bytes_per_second"),
                 "wall": wall, "unit": b.get("time_unit", "ns")})


def median(values):
    return statistics.median(values)


for (variant, name), rs in sorted(runs.items()):
    if len(rs) > 1:
        t = [r["time"] for r in rs]
        print(f"spread {name} [{variant}] median {median(t):.4g} {rs[0]['unit']} "
              f"min {min(t):.4g} max {max(t):.4g} ({len(rs)} runs, {100 * (max(t) - min(t)) / median(t):.1f}%)")

for (variant, name), ours in sorted(runs.items()):
    if variant != "shipped" or not name.startswith("ours:"):
        continue
    rest = name[len("ours:"):]
    sides = sorted({n.split(":", 1)[0] for (_, n) in runs if n.endswith(":" + rest) and n.split(":", 1)[1] == rest})
    for side in sides:
        if side == "ours":
            continue
        other = runs.get(("system", side + ":" + rest)) or runs.get(("shipped", side + ":" + rest))
        label = rest if side == "peer" else f"{rest}:{side}"
        if ours[0]["wall"] and ours[0]["bps"] and other[0]["bps"]:
            ratio = median([r["bps"] for r in ours]) / median([r["bps"] for r in other])
            print(f"ratio {label}:throughput {ratio:.3f}")
        else:
            print(f"ratio {label} {median([r['time'] for r in ours]) / median([r['time'] for r in other]):.3f}")
