#!/usr/bin/env bash
# Builds the optimised benchmark programs and runs them (or the ones named on the command line).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$(nproc)"
if [ $# -gt 0 ]; then names=("$@"); else names=(build/bench/bench/bench_*); fi
for b in "${names[@]}"; do
  [ -x "$b" ] || b=build/bench/bench/bench_$b
  echo "== $(basename "$b")"
  "$b" --benchmark_min_time=0.2
done
