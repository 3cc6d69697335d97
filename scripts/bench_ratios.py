#!/usr/bin/env python3
"""Prints `ratio <name> <ours/peer>` for each pair of benchmarks named ours:<name> and peer:<name>.
When a benchmark ran several repetitions, the median of their CPU times is used."""
import json
import re
import statistics
import sys

times = {}
for path in sys.argv[1:]:
    with open(path) as f:
        for b in json.load(f).get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            name = re.sub(r"/repeats:[0-9]+$", "", b.get("run_name", b["name"]))
            times.setdefault(name, []).append(b["cpu_time"])

for name in sorted(times):
    if not name.startswith("ours:"):
        continue
    rest = name[len("ours:"):]
    peer = times.get("peer:" + rest)
    if peer:
        print(f"ratio {rest} {statistics.median(times[name]) / statistics.median(peer):.3f}")
    mimalloc = times.get("mimalloc:" + rest)
    if mimalloc:
        print(f"ratio {rest}:mimalloc {statistics.median(times[name]) / statistics.median(mimalloc):.3f}")
