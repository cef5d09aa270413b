#!/usr/bin/env bash
# Writes the pinned smo-run results of the example models again (tests/cli/golden/).
#
# The golden files were checked value by value against an independent working-out of the model
# rules; the ctests golden_<example> compare smo-run with them byte for byte. Regenerate them ONLY
# when a result or the file format changes on purpose: review the difference value by value (the
# report and JSON side by side, a saved file record by record) and say in the commit what changed
# and why it is right. Never regenerate to make a failing test pass: a golden test that fails
# without an intended change has found a fault.
#
#   scripts/regenerate-goldens.sh [--saved] [EXAMPLE...]
#
#   --saved   only the files saved after the runs and factor experiments (*.qsf), for a change of
#             the file format alone
#   EXAMPLE   mm1, tandem, ... (default: all six)
#
# BUILD (default build) names the build folder; smo-run is built there first.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac

only=""
examples=()
for arg in "$@"; do
    case "$arg" in
        --saved) only="saved" ;;
        -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
        -*) echo "unknown option $arg" >&2; exit 2 ;;
        *) examples+=("$arg") ;;
    esac
done
if [ ${#examples[@]} -eq 0 ]; then
    examples=(mm1 mm3_limited_queue tandem priorities failures_reserve factor_devices)
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMO_WERROR=ON
fi
cmake --build "$build" --target smo-run -j "${JOBS:-6}"

list="$(IFS=';'; echo "${examples[*]}")"
cmake -DSMO_RUN="$build/src/cli/smo-run" -DEXAMPLES="$root/examples" \
      -DGOLDEN="$root/tests/cli/golden" -DWORK="$build/tests/cli/golden-regenerate" \
      -DEXAMPLE="$list" -DWRITE=ON -DONLY="$only" -P "$root/tests/cli/golden.cmake"
git -C "$root" status --short -- tests/cli/golden
