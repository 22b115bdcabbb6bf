#!/bin/bash
# Whole-program runs of the reduced reachability graphs next to the full
# ones: for each net the full graph, the stubborn-reduced graph and, with
# SYMMETRIES set, the symmetrically reduced graph, with states, dead states and
# wall time (options: firing rule S, no weak unboundedness test).
#   [SYMMETRIES=1] bash bench/StubbornRuns.sh <path of tirm> <nets dir> [nets...]
set -u
tirm=$(realpath "$1")
nets=$(realpath "$2")
shift 2
list=("$@")
if [ ${#list[@]} -eq 0 ]; then
  list=(philosophers-000005 tokenring-005 fms-00002 dekker-010 peterson-2 kanban-00005)
fi
run() {  # net, label, graph option keys, answers after the options
  local net=$1 label=$2 letters=$3 extra=${4-} dir
  dir=$(mktemp -d)
  cp "$nets/$net.pnt" "$dir/"
  if [ -z "$letters" ]; then opts="N"; else opts="Y$letters\nN$extra"; fi
  keys="OBNSN\nA$net.pnt\nNNR${opts}YN\nQ\nQ\nQN"
  ( cd "$dir" && printf "$keys" | /usr/bin/time -f "%e %M" -o time.txt "$tirm" >/dev/null 2>&1 )
  read -r seconds kbytes < <(tail -n1 "$dir/time.txt")
  report=$(tr -d '\r' < "$dir/SESSION.vrk")
  states=$(grep -m1 '^States generated:' <<<"$report" | awk '{print $3}')
  dead=$(grep -m1 '^Number of dead states found:' <<<"$report" | awk '{print $6}')
  printf '%-22s %-9s states=%-9s dead=%-6s %6ss %8s KiB\n' "$net" "$label" "$states" "${dead:-0}" \
    "$seconds" "$kbytes"
  rm -rf "$dir"
}
for net in "${list[@]}"; do
  run "$net" full ""
  run "$net" stubborn "U"
  [ -n "${SYMMETRIES-}" ] && run "$net" symmetric "Y" "NNN"
done
