#!/bin/bash
# Whole-program runs: builds the reachability graph of each benchmark net
# through the real menus from scripted input (options: firing rule S; main
# menu A, the net file, analysis menu R, no option changes) and reports the
# wall time, the peak memory and the statistics of the session report.
#   bash bench/graph_runs.sh <path of tirm> <nets dir> [nets...]
# A net of thousands of transitions per place comes from bench/wide_net.py
# (python3 bench/wide_net.py 7 8 3 > <nets dir>/wide-7-8-3.pnt).
set -u
tirm=$(realpath "$1")
nets=$(realpath "$2")
shift 2
list=("$@")
if [ ${#list[@]} -eq 0 ]; then
  list=(philosophers-000005 tokenring-005 fms-00002 dekker-010 peterson-2 kanban-00005)
fi
for net in "${list[@]}"; do
  for omit in Y N; do
    dir=$(mktemp -d)
    cp "$nets/$net.pnt" "$dir/"
    # Keys: options (black, no time, rule S, no priorities, line length
    # kept), analyse the net, keep the name options, no static conflicts,
    # R, keep the graph options, omit the weak unboundedness test or not,
    # do not list dead states.
    keys="OBNSN\nA$net.pnt\nNNRN${omit}N"
    ( cd "$dir" && printf "$keys" | /usr/bin/time -f "%e %M" -o time.txt "$tirm" >/dev/null 2>&1 )
    read -r seconds kbytes < <(tail -n1 "$dir/time.txt")
    report=$(tr -d '\r' < "$dir/SESSION.vrk")
    states=$(grep -m1 '^States generated:' <<<"$report" | awk '{print $3}')
    arcs=$(grep -m1 '^Arcs generated:' <<<"$report" | awk '{print $3}')
    printf '%-22s omit-test=%s states=%-9s arcs=%-10s %6ss %8s KiB\n' \
      "$net" "$omit" "$states" "$arcs" "$seconds" "$kbytes"
    rm -rf "$dir"
  done
done
