#!/usr/bin/env bash
# Single runs on 8 streams spread by GNU parallel, merged from standard input, give the bytes of
# --replications 8, as text and as JSON.
#   parallel_merge.sh SMO_RUN MODEL
set -euo pipefail
smo_run="$1"
model="$2"
if ! command -v parallel >/dev/null; then
    echo "GNU parallel is not installed (Debian package parallel); skipped"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work" # parallel keeps its notes under ~/.parallel

parallel --will-cite -j 4 "$smo_run" "$model" --arrivals 3000 --stream {} --json ::: $(seq 0 7) \
    > "$work/runs.json"
"$smo_run" --merge - < "$work/runs.json" > "$work/merged.txt"
"$smo_run" "$model" --arrivals 3000 --replications 8 > "$work/replications.txt"
cmp "$work/merged.txt" "$work/replications.txt"

"$smo_run" --merge - --json < "$work/runs.json" > "$work/merged.json"
"$smo_run" "$model" --arrivals 3000 --replications 8 --json > "$work/replications.json"
cmp "$work/merged.json" "$work/replications.json"
echo "merged runs of GNU parallel equal --replications 8"
