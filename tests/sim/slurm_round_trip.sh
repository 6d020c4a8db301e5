#!/bin/sh
# A one-node Slurm cluster of the test's own (its configuration, state and logs in a temporary
# folder, its own ports), a small sweep submitted through it with 'irontap sim --slurm', and the
# merged report compared with a local --jobs run. Needs root, slurm-wlm and munge
# (scripts/install-deps --cluster); the daemons it started are stopped by their pids.
# Usage: slurm_round_trip.sh IRONTAP_BINARY
set -u
bin=$(readlink -f "$1")
for tool in slurmctld slurmd sbatch sinfo munged; do
  command -v "$tool" >/dev/null || { echo "slurm round trip: $tool is not installed (scripts/install-deps --cluster)"; exit 1; }
done
work=$(mktemp -d /tmp/irontap-slurm.XXXXXX)
host=$(hostname -s)
port=$((20000 + $$ % 10000))
export SLURM_CONF="$work/slurm.conf"
mkdir -p "$work/state" "$work/spool" "$work/job" "$work/munge"
cat > "$SLURM_CONF" <<CONF
ClusterName=irontap-test
SlurmctldHost=$host
SlurmUser=root
AuthType=auth/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
SchedulerType=sched/builtin
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
SlurmctldPort=$port
SlurmdPort=$((port + 1))
MpiDefault=none
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=main Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF

started=""
stop() {
  for p in $started; do kill "$p" 2>/dev/null; done
  sleep 1
  for p in $started; do kill -9 "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap stop EXIT INT TERM

# munged: its own socket and pid file, so that a munged already running is left alone.
munged --force --socket="$work/munge/munge.socket" --pid-file="$work/munge/munged.pid" \
  --log-file="$work/munge/munged.log" --seed-file="$work/munge/munged.seed" 2>/dev/null || { echo "munged did not start"; exit 1; }
started="$started $(cat "$work/munge/munged.pid")"
echo "AuthInfo=socket=$work/munge/munge.socket" >> "$SLURM_CONF"
slurmctld -f "$SLURM_CONF" || { echo "slurmctld did not start"; cat "$work/slurmctld.log"; exit 1; }
sleep 1
started="$started $(cat "$work/slurmctld.pid")"
slurmd -f "$SLURM_CONF" || { echo "slurmd did not start"; cat "$work/slurmd.log"; exit 1; }
sleep 1
started="$started $(cat "$work/slurmd.pid")"
i=0
until sinfo -h -o %t 2>/dev/null | grep -q idle; do
  i=$((i + 1)); [ $i -gt 30 ] && { echo "the node never became idle"; sinfo; tail -20 "$work/slurmctld.log"; exit 1; }
  sleep 1
done

set -- --bot casual,grinder --minutes 2 --seeds 1..2 --sweep set_cash_mult=5,8
"$bin" sim "$@" --jobs 2 --report "$work/local.json" > /dev/null || { echo "the local run failed"; exit 1; }
"$bin" sim "$@" --slurm "$work/job" --slurm-shares 3 --report "$work/merged.json" || exit 1
sh "$work/job/submit.sh" > "$work/jobs" || { echo "sbatch refused the sweep"; exit 1; }
i=0
until [ -s "$work/merged.json" ] && ! squeue -h 2>/dev/null | grep -q .; do
  i=$((i + 1))
  [ $i -gt 120 ] && { echo "the sweep did not end"; squeue; cat "$work"/job/*.log; exit 1; }
  sleep 1
done
if cmp -s "$work/local.json" "$work/merged.json"; then
  echo "slurm round trip: the merged report is the local run's"
  exit 0
fi
echo "slurm round trip: the merged report differs from the local run's"
cat "$work"/job/*.log
diff "$work/local.json" "$work/merged.json" | head -20
exit 1
