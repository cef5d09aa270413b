#!/usr/bin/env bash
# A one-node Slurm cluster on this machine (munged, slurmctld and slurmd with their configuration,
# keys and state in a temporary folder, on localhost) runs a job array of 8 single runs on streams
# 0..7; merged, they give the bytes of --replications 8. The daemons are stopped by their PIDs.
# Where they cannot start (not root, packages missing, no way to bind) the test is skipped.
#   slurm_merge.sh SMO_RUN MODEL
set -uo pipefail
smo_run="$(realpath "$1")"
model="$(realpath "$2")"

skip() {
    echo "skipped: $*"
    exit 77
}
for tool in munged slurmctld slurmd sbatch sinfo; do
    command -v "$tool" >/dev/null || PATH="$PATH:/usr/sbin" command -v "$tool" >/dev/null ||
        skip "$tool is not installed (Debian packages slurm-wlm and munge)"
done
export PATH="$PATH:/usr/sbin"
[ "$(id -u)" -eq 0 ] || skip "the Slurm daemons of this test run as root only"

work="$(mktemp -d /tmp/smo-slurm.XXXXXX)"
chmod 755 "$work"
stop() {
    for pidfile in "$work/slurmd.pid" "$work/slurmctld.pid" "$work/munged.pid"; do
        [ -s "$pidfile" ] || continue
        local pid
        pid="$(cat "$pidfile")"
        kill "$pid" 2>/dev/null
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap stop EXIT
show_logs() {
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }
    done
}

# munge: a key of our own and a socket in the folder.
dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 2>/dev/null
chmod 400 "$work/munge.key"
mkdir -p "$work/munge"
chmod 700 "$work/munge"
munged --force --key-file="$work/munge.key" --socket="$work/munge/munge.socket" \
    --pid-file="$work/munged.pid" --log-file="$work/munged.log" --seed-file="$work/munge.seed" \
    >"$work/munged.out" 2>&1 || { show_logs; cat "$work/munged.out"; skip "munged does not start"; }

host="$(hostname -s)"
cpus="$(nproc)"
base=$((20000 + ($$ % 20000)))
mkdir -p "$work/state" "$work/spool"
cat >"$work/slurm.conf" <<CONF
ClusterName=smotest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$base
SlurmdPort=$((base + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SwitchType=switch/none
MpiDefault=none
LaunchParameters=test_exec
ReturnToService=2
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
PlugStackConfig=$work/plugstack.conf
NodeName=smonode NodeAddr=127.0.0.1 NodeHostname=$host CPUs=$cpus State=UNKNOWN
PartitionName=smo Nodes=smonode Default=YES MaxTime=INFINITE State=UP
CONF
: >"$work/plugstack.conf"
export SLURM_CONF="$work/slurm.conf"

slurmctld -i -f "$SLURM_CONF" >"$work/slurmctld.out" 2>&1 ||
    { show_logs; skip "slurmctld does not start"; }
slurmd -N smonode -f "$SLURM_CONF" >"$work/slurmd.out" 2>&1 ||
    { show_logs; skip "slurmd does not start"; }

# Waits for the node to take jobs (a readiness wait, not a measured time).
ready=""
for _ in $(seq 300); do
    state="$(sinfo -h -N -o '%t' 2>/dev/null | head -1)"
    case "$state" in idle*|mix*|alloc*) ready=yes; break ;; esac
    sleep 0.1
done
[ -n "$ready" ] || { show_logs; skip "the node did not come up (state: ${state:-none})"; }

sbatch --wait --quiet --array=0-7 --chdir="$work" --output="$work/run_%a.json" \
    --error="$work/run_%a.err" \
    --wrap="'$smo_run' '$model' --arrivals 3000 --stream \$SLURM_ARRAY_TASK_ID --json" ||
    { show_logs; cat "$work"/run_*.err 2>/dev/null; echo "the job array failed"; exit 1; }

status=0
"$smo_run" --merge "$work"/run_*.json >"$work/merged.txt" || status=1
"$smo_run" "$model" --arrivals 3000 --replications 8 >"$work/replications.txt" || status=1
cmp "$work/merged.txt" "$work/replications.txt" || status=1
if [ "$status" -eq 0 ]; then
    echo "a Slurm job array of 8 runs, merged, equals --replications 8"
fi
exit "$status"
