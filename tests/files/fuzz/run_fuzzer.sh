#!/usr/bin/env bash
# Builds the model-reader fuzzer with clang (libFuzzer, AddressSanitizer, UBSan) and runs it
# over a copy of the seed corpus (fuzz/corpus and fuzz/found):
#   tests/files/fuzz/run_fuzzer.sh [seconds] [extra libFuzzer options...]
# Each input reads, saves, and runs as the file says under the run control's bounds, within
# -rss_limit_mb=2048 and -timeout=20 unless other values are given.
# The core library is built by CMake in build-fuzz with coverage instrumentation; the target is
# then linked by hand with -fsanitize=fuzzer. Needs clang++ and libclang-rt (for libFuzzer).
# New inputs collect in build-fuzz/corpus; crash files are written into build-fuzz/.
#
# To keep what a long run found, take its small inputs that reach paths the seeds do not:
#   mkdir build-fuzz/small && find build-fuzz/corpus -size -2k -exec cp {} build-fuzz/small/ \;
#   build-fuzz/model_reader_fuzz -merge=1 tests/files/fuzz/found build-fuzz/small
# (after a first merge of tests/files/fuzz/corpus into an empty folder, to start from the seeds).
set -euo pipefail
root="$(cd "$(dirname "$0")/../../.." && pwd)"
seconds="${1:-600}"
shift || true
out="$root/build-fuzz"
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
CXX=clang++ cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Debug -DSMO_GUI=OFF -DSMO_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$out" --target smo_core -j "${JOBS:-6}" >/dev/null
clang++ -std=c++20 $flags -fsanitize=fuzzer -I"$root/src" \
    "$root/tests/files/fuzz/model_reader_fuzz.cpp" "$out/libsmo_core.a" -o "$out/model_reader_fuzz"
mkdir -p "$out/corpus"
cp -n "$root"/tests/files/fuzz/corpus/* "$root"/tests/files/fuzz/found/* "$out/corpus/" \
    2>/dev/null || true
cd "$out"
./model_reader_fuzz -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
    -print_final_stats=1 "$@" corpus
