#!/usr/bin/env bash
# Builds and runs the ZMODEM benchmark against lrzsz: bench/zmodem_bench.sh [MB] [slow-bytes]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j2 --target bench_zmodem_bench >/dev/null
exec build/bench/bench_zmodem_bench "$@"
