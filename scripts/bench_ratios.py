#!/usr/bin/env python3
"""Prints `ratio <name> <ours/peer>` for each pair of benchmarks named ours:<name> and peer:<name>."""
import json
import sys

times = {}
for path in sys.argv[1:]:
    with open(path) as f:
        for b in json.load(f).get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            times[b["name"]] = b["cpu_time"]

for name in sorted(times):
    if not name.startswith("ours:"):
        continue
    rest = name[len("ours:"):]
    peer = times.get("peer:" + rest)
    if peer:
        print(f"ratio {rest} {times[name] / peer:.3f}")
