#!/usr/bin/env bash
# Builds the fuzz targets (fuzz_<target>.cc) with clang (libFuzzer + AddressSanitizer + UBSan)
# and runs each for a while, growing and then minimising its corpus under corpus/<target>/.
#   tests/fuzz/run.sh [seconds-per-target] [target...]     (default: 120 s; every target)
# The corpora are replayed by the ordinary test programs: the emulations' by test_emulation
# (fuzz_replay_test.cpp), the modem's by test_vrmodem, the frame readers' by test_transfer, the
# loaders' by test_config, test_dialer and test_keys.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-120}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/fuzz_*.cc; do t="${f##*/fuzz_}"; targets+=("${t%.cc}"); done
fi
out="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
mkdir -p "$out"

# The sources a target is built from, under src/; a target not listed is an emulation's.
declare -A target_sources=(
  [at_engine]="vrmodem/at_engine.cpp"
  [telnet]="vrmodem/telnet.cpp"
  [rlogin]="vrmodem/rlogin.cpp vrmodem/login_line.cpp platform/net/descriptor_io.cpp"
)
# Targets that link the program's library: built by CMake in a clang build of their own
# (VR_FUZZ_TARGETS), the library instrumented for the fuzzer and the sanitizers.
library_targets=" zframe xymodem config phone_book macro_file translate "
# Inputs longer than the default 400 bytes: whole files.
declare -A max_len=([config]=10000 [phone_book]=44200 [macro_file]=16000 [translate]=1100
                    [zframe]=4000 [xymodem]=4000)
emulation_sources=(
  "$root/src/screen/term_screen.cpp"
  "$root/src/emulation/"*.cpp
  "$root/src/scrollback/line_recorder.cpp"
  "$root/src/config/config_record.cpp"
  "$root/src/platform/thread/sync.cpp"
)
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$root/src" -I"$here")

library_wanted=()
for t in "${targets[@]}"; do
  [[ "$library_targets" == *" $t "* ]] && library_wanted+=("fuzz_$t")
done
if [ ${#library_wanted[@]} -gt 0 ]; then
  echo "== building ${library_wanted[*]}"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$out/library" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang \
      -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" -DVR_FUZZ_TARGETS=ON -DVR_TSAN_TESTS=OFF \
      "-DCMAKE_CXX_FLAGS=-O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
      "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
  cmake --build "$out/library" -j2 --target "${library_wanted[@]}"
  for target in "${library_wanted[@]}"; do cp "$out/library/tests/$target" "$out/$target"; done
fi

for t in "${targets[@]}"; do
  [[ "$library_targets" == *" $t "* ]] && continue
  echo "== building fuzz_$t"
  if [ -n "${target_sources[$t]+set}" ]; then
    read -ra sources <<< "${target_sources[$t]}"
    sources=("${sources[@]/#/$root/src/}")
  else
    sources=("${emulation_sources[@]}")
  fi
  clang++ "${flags[@]}" "$here/fuzz_$t.cc" "${sources[@]}" -lpthread -o "$out/fuzz_$t"
done

for t in "${targets[@]}"; do
  corpus="$here/corpus/$t"
  work="$out/corpus-$t"
  mkdir -p "$corpus" "$work"
  echo "== fuzzing $t for ${seconds}s"
  # A target's own dictionary; the emulations share the ANSI one; the loaders have none.
  dict_arg=()
  if [ -f "$here/$t.dict" ]; then dict_arg=(-dict="$here/$t.dict")
  elif [[ "$library_targets" != *" $t "* ]]; then dict_arg=(-dict="$here/ansi.dict"); fi
  # An input that takes 20 s is a hang: reported like a crash.
  "$out/fuzz_$t" "$work" "$corpus" -max_len="${max_len[$t]:-400}" -max_total_time="$seconds" -timeout=20 \
      "${dict_arg[@]}" -print_final_stats=1 2>&1 | tail -n 12
  # Keep a smallest set of inputs that covers everything found so far.
  fresh="$out/merged-$t"
  rm -rf "$fresh" && mkdir -p "$fresh"
  "$out/fuzz_$t" -set_cover_merge=1 "$fresh" "$corpus" "$work" 2>&1 | tail -n 2
  # Inputs named regress-* stand for a fault once found and stay whatever the merge keeps.
  find "$corpus" -maxdepth 1 -type f ! -name 'regress-*' -delete
  cp "$fresh"/* "$corpus"/
  echo "== $t corpus: $(ls "$corpus" | wc -l) files, $(du -sh "$corpus" | cut -f1)"
done
