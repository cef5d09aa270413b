#!/usr/bin/env bash
# Builds the model-reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) straight from
# the sources, without CMake, and runs it over a copy of the seed corpus.
#   tests/files/fuzz/run_fuzzer.sh [seconds] [extra libFuzzer options...]
# Needs clang++ and libclang-rt (for -fsanitize=fuzzer). New inputs go to build-fuzz/corpus;
# crashes are written into build-fuzz/.
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
seconds="${1:-600}"
shift || true
out="$root/build-fuzz"
mkdir -p "$out/corpus"
cp -n "$root"/tests/files/fuzz/corpus/* "$out/corpus/" 2>/dev/null || true
clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$root/src" \
    "$root"/src/stat/*.cpp "$root"/src/engine/*.cpp "$root"/src/files/*.cpp \
    "$root"/tests/files/fuzz/model_reader_fuzz.cpp -o "$out/model_reader_fuzz"
cd "$out"
./model_reader_fuzz -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 "$@" corpus
