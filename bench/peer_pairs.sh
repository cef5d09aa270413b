#!/bin/bash
# Pairs smo-run with another simulator's programs of the same shapes, on one core, in interleaved
# rounds, and prints each pair's CPU time ratio (smo-run over the other; below 1 smo-run is ahead):
#     bench/peer_pairs.sh OTHER_MM1 OTHER_SHAPES [ROUNDS] [CORE]
# OTHER_MM1 runs 10^6 customers of M/M/1 at ρ 0.9 without arguments; OTHER_SHAPES takes
# "tandem N CUSTOMERS" and "mmc C CUSTOMERS" (a queue before C servers), ρ 0.9, service rate 1.
# smo-run runs the models of smo-bench-models (pair_*) with the same arrival counts. Both
# processes are timed whole (user and system CPU), start-up included. SMO_BUILD names the build
# folder (default build).
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 OTHER_MM1 OTHER_SHAPES [ROUNDS] [CORE]" >&2
    exit 2
fi
other_mm1=$1
other_shapes=$2
rounds=${3:-7}
core=${4:-5}
build=${SMO_BUILD:-build}
smo_run=$build/src/cli/smo-run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/smo-bench-models" "$work" > /dev/null

# CPU seconds (user + system) of one command, its output dropped.
cpu() {
    local TIMEFORMAT='%3U %3S'
    { time taskset -c "$core" "$@" > /dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
}

# name | smo-run's arguments | the other program's arguments
pairs=(
    "M/M/1, 10^6 customers|$work/pair_mm1.qsf --arrivals 1000000|$other_mm1"
    "one channel of 200 devices, 10^6 customers|$work/pair_devices_200.qsf --arrivals 1000000|$other_shapes mmc 200 1000000"
    "tandem of 120 stations, 2*10^4 customers|$work/pair_tandem_120.qsf --arrivals 20000|$other_shapes tandem 120 20000"
)

for ((r = 0; r <= rounds; r++)); do
    for i in "${!pairs[@]}"; do
        IFS='|' read -r name ours theirs <<< "${pairs[$i]}"
        # shellcheck disable=SC2086
        a=$(cpu "$smo_run" $ours)
        # shellcheck disable=SC2086
        b=$(cpu $theirs)
        # Round 0 warms the caches and the files up.
        [ "$r" -gt 0 ] && echo "$i $a $b" >> "$work/times"
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf 'medians of %d interleaved rounds on core %s, CPU seconds\n' "$rounds" "$core"
printf '%-44s %9s %9s %9s\n' shape smo-run other ratio
for i in "${!pairs[@]}"; do
    IFS='|' read -r name _ _ <<< "${pairs[$i]}"
    a=$(awk -v i="$i" '$1 == i { print $2 }' "$work/times" | median)
    b=$(awk -v i="$i" '$1 == i { print $3 }' "$work/times" | median)
    ratio=$(awk -v i="$i" '$1 == i && $3 > 0 { print $2 / $3 }' "$work/times" | median)
    printf '%-44s %9.3f %9.3f %9.2f\n' "$name" "$a" "$b" "$ratio"
done
