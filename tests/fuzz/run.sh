#!/usr/bin/env bash
# Builds the emulation fuzz targets with clang (libFuzzer + AddressSanitizer + UBSan) and runs
# each for a while, growing and then minimising its corpus under corpus/<emulation>/.
#   tests/fuzz/run.sh [seconds-per-target] [target...]     (default: 120 s; tty ansi quorix vt100)
# The corpus is replayed by the ordinary test program test_emulation (fuzz_replay_test.cpp).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-120}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(tty ansi quorix vt100)
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
mkdir -p "$out"

sources=(
  "$root/src/screen/term_screen.cpp"
  "$root/src/emulation/"*.cpp
  "$root/src/scrollback/line_recorder.cpp"
  "$root/src/config/config_record.cpp"
  "$root/src/platform/sync.cpp"
)
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$root/src" -I"$here")

for t in "${targets[@]}"; do
  echo "== building fuzz_$t"
  clang++ "${flags[@]}" "$here/fuzz_$t.cc" "${sources[@]}" -lpthread -o "$out/fuzz_$t"
done

for t in "${targets[@]}"; do
  corpus="$here/corpus/$t"
  work="$out/corpus-$t"
  mkdir -p "$corpus" "$work"
  echo "== fuzzing $t for ${seconds}s"
  "$out/fuzz_$t" "$work" "$corpus" -max_len=400 -max_total_time="$seconds" \
      -dict="$here/ansi.dict" -print_final_stats=1 2>&1 | tail -n 12
  # Keep a smallest set of inputs that covers everything found so far.
  fresh="$out/merged-$t"
  rm -rf "$fresh" && mkdir -p "$fresh"
  "$out/fuzz_$t" -set_cover_merge=1 "$fresh" "$corpus" "$work" 2>&1 | tail -n 2
  rm -f "$corpus"/*
  cp "$fresh"/* "$corpus"/
  echo "== $t corpus: $(ls "$corpus" | wc -l) files, $(du -sh "$corpus" | cut -f1)"
done
