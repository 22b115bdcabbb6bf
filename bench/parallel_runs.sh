#!/bin/bash
# Builds the reachability graph of each net through the real menus (as
# bench/graph_runs.sh: firing rule S, analysis menu R, no option changes, the
# weak unboundedness test omitted or not) once with one thread and once with
# the given numbers of threads, alternating, and reports the wall times, the
# peak memory and whether the session reports are byte for byte the same.
#   bash bench/parallel_runs.sh <path of tirm> <nets dir> "<threads...>" [nets...]
# e.g. bash bench/parallel_runs.sh build/tirm /tmp/nets "1 8" kanban-00005
set -u
tirm=$(realpath "$1")
nets=$(realpath "$2")
read -r -a threads <<<"$3"
shift 3
list=("$@")
if [ ${#list[@]} -eq 0 ]; then
  list=(kanban-00005)
fi
for net in "${list[@]}"; do
  for omit in Y N; do
    reference=""
    for t in "${threads[@]}"; do
      dir=$(mktemp -d)
      cp "$nets/$net.pnt" "$dir/"
      keys="OBNSN\nA$net.pnt\nNNRN${omit}N"
      ( cd "$dir" && printf "$keys" | TIRM_THREADS=$t /usr/bin/time -f "%e %M" -o time.txt \
          "$tirm" >/dev/null 2>&1 )
      read -r seconds kbytes < <(tail -n1 "$dir/time.txt")
      states=$(tr -d '\r' < "$dir/SESSION.vrk" | grep -m1 '^States generated:' | awk '{print $3}')
      same="reference"
      if [ -z "$reference" ]; then
        reference=$(mktemp)
        cp "$dir/SESSION.vrk" "$reference"
      elif cmp -s "$reference" "$dir/SESSION.vrk"; then
        same="same report"
      else
        same="REPORT DIFFERS"
      fi
      printf '%-24s omit-test=%s threads=%-3s states=%-9s %7ss %9s KiB  %s\n' \
        "$net" "$omit" "$t" "$states" "$seconds" "$kbytes" "$same"
      rm -rf "$dir"
    done
    rm -f "$reference"
  done
done
