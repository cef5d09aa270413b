#!/usr/bin/env bash
# Builds the model-reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it
# over a copy of the seed corpus:
#   tests/files/fuzz/run_fuzzer.sh [seconds] [extra libFuzzer options...]
# The core library is built by CMake in build-fuzz with coverage instrumentation; the target is
# then linked by hand with -fsanitize=fuzzer. Needs clang++ and libclang-rt (for libFuzzer).
# New inputs collect in build-fuzz/corpus; crash files are written into build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
seconds="${1:-600}"
shift || true
out="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
CXX=clang++ cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Debug -DSMO_GUI=OFF -DSMO_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$out" --target smo_core -j "$(nproc)" >/dev/null
clang++ -std=c++20 $flags -fsanitize=fuzzer -I"$root/src" \
    "$root/tests/files/fuzz/model_reader_fuzz.cpp" "$out/libsmo_core.a" -o "$out/model_reader_fuzz"
mkdir -p "$out/corpus"
cp -n "$root"/tests/files/fuzz/corpus/* "$out/corpus/" 2>/dev/null || true
cd "$out"
./model_reader_fuzz -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 "$@" corpus
