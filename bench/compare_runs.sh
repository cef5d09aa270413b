#!/bin/bash
# Runs two builds of smo-run on the same model files and compares their outputs byte for byte:
# the report, --json, --save, --factor, repeated runs, warm-up, streams and replications.
#     bench/compare_runs.sh REFERENCE_SMO_RUN NEW_SMO_RUN MODEL_FILE...
# Prints one line per difference and exits 1 when there is any.
set -u
reference=$1
candidate=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differences=0
compared=0

run_both() {
    local model=$1
    shift
    "$reference" "$model" "$@" > "$work/a.out" 2> "$work/a.err"
    echo "exit $?" >> "$work/a.out"
    "$candidate" "$model" "$@" > "$work/b.out" 2> "$work/b.err"
    echo "exit $?" >> "$work/b.out"
    compared=$((compared + 1))
    if ! cmp -s "$work/a.out" "$work/b.out" || ! cmp -s "$work/a.err" "$work/b.err"; then
        echo "DIFFERENT: $(basename "$model") $*"
        differences=$((differences + 1))
    fi
}

for model in "$@"; do
    run_both "$model"
    run_both "$model" --json
    run_both "$model" --runs 3 --json
    run_both "$model" --time 500 --json
    run_both "$model" --arrivals 3000 --encoding cp1251
    run_both "$model" --factor
    run_both "$model" --warmup 300 --json
    run_both "$model" --stream 5 --json
    run_both "$model" --replications 4 --jobs 2 --arrivals 5000 --json
    "$reference" "$model" --runs 2 --save "$work/a.qsf" > /dev/null 2>&1
    "$candidate" "$model" --runs 2 --save "$work/b.qsf" > /dev/null 2>&1
    compared=$((compared + 1))
    if ! cmp -s "$work/a.qsf" "$work/b.qsf"; then
        echo "DIFFERENT: $(basename "$model") --save"
        differences=$((differences + 1))
    fi
done
echo "$compared comparisons, $differences differences"
[ "$differences" -eq 0 ]
