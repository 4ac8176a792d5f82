# A single-node Slurm cluster of this machine's own, for the tests: munged,
# slurmctld and slurmd with a minimal configuration in a temporary
# directory, on free ports, run as the calling user (root included).
# Nothing outside the directory is touched.
#
#   . local_slurm.sh
#   slurm_start DIR     starts the three daemons; exports SLURM_CONF
#   slurm_stop          stops them (by the pids it started), waits for them
#
# The functions fail loudly: a cluster that does not come up is an error,
# never a reason to skip.

slurm_pids=()

slurm_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

slurm_start() {
  local dir=$1
  local node user
  node=$(hostname -s)
  user=$(id -un)
  mkdir -p "$dir/munge" "$dir/state" "$dir/spool"
  chmod 700 "$dir/munge"
  mungekey --create --keyfile="$dir/munge/munge.key" --force
  chmod 600 "$dir/munge/munge.key"
  # --force: the test's directory lies under a world-writable /tmp, which
  # munged would otherwise refuse for its socket.
  munged --force --foreground --socket="$dir/munge/socket" --key-file="$dir/munge/munge.key" \
         --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
         --seed-file="$dir/munge/seed" > /dev/null 2>&1 &
  slurm_pids+=($!)
  local i
  for i in $(seq 100); do [ -S "$dir/munge/socket" ] && break; sleep 0.1; done
  [ -S "$dir/munge/socket" ] || { echo "munged did not start:" >&2; cat "$dir/munge/munged.log" >&2; return 1; }
  cat > "$dir/slurm.conf" <<CONF
ClusterName=merovanttest
SlurmctldHost=$node
SlurmUser=$user
SlurmdUser=$user
SlurmctldPort=$(slurm_free_port)
SlurmdPort=$(slurm_free_port)
AuthType=auth/munge
AuthInfo=socket=$dir/munge/socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
MpiDefault=none
MaxArraySize=10000
NodeName=$node CPUs=4 State=UNKNOWN
PartitionName=test Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF=$dir/slurm.conf
  slurmctld -D -i -f "$SLURM_CONF" > "$dir/slurmctld.out" 2>&1 &
  slurm_pids+=($!)
  slurmd -D -f "$SLURM_CONF" > "$dir/slurmd.out" 2>&1 &
  slurm_pids+=($!)
  for i in $(seq 300); do
    if sinfo -h -o '%t' 2>/dev/null | grep -qE '^idle'; then return 0; fi
    sleep 0.1
  done
  echo "the test's Slurm cluster did not come up:" >&2
  sinfo >&2 || true
  tail -20 "$dir/slurmctld.log" "$dir/slurmd.log" "$dir/slurmctld.out" "$dir/slurmd.out" >&2 || true
  return 1
}

slurm_stop() {
  local pid
  # slurmd and slurmctld before munged, which they talk to as they end.
  for ((k = ${#slurm_pids[@]} - 1; k >= 0; k--)); do
    pid=${slurm_pids[k]}
    kill "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  done
  slurm_pids=()
}

# slurm_run_array SCRIPT: submits the job array and waits until none of its
# tasks is left in the queue (sbatch --wait polls at intervals that grow to
# tens of seconds).
slurm_run_array() {
  local job
  job=$(sbatch --parsable "$1") || return 1
  job=${job%%;*}
  local i
  for i in $(seq 1200); do
    [ -z "$(squeue -h -j "$job" -o '%i' 2> /dev/null)" ] && return 0
    sleep 0.25
  done
  echo "job $job still queued after 300 s" >&2
  return 1
}
