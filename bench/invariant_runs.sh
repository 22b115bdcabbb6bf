#!/bin/bash
# Whole-program runs of the analysis menu's I on unions of a public net of
# about 10,000 nodes (bench/union_nets.py): the place-invariants with and
# without the output of the incidence matrix, the transition-invariants
# without it. Reports wall time, peak memory and the size of the report.
#   bash bench/invariant_runs.sh <path of tirm> <nets dir> [nets...]
set -u
tirm=$(realpath "$1")
nets=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
shift 2
list=("$@")
if [ ${#list[@]} -eq 0 ]; then list=(peterson-2 dekker-010 tokenring-005 kanban-00005); fi
for net in "${list[@]}"; do
  nodes=$(awk '/^@/{n++; next} n==0 && NR>1 {p++} END {print p}' "$nets/$net.pnt")
  dir=$(mktemp -d)
  copies=$(( 10000 / (nodes * 2) ))
  args=()
  for _ in $(seq "$copies"); do args+=("$nets/$net.pnt"); done
  python3 "$here/union_nets.py" "${args[@]}" >"$dir/big.pnt"
  # Keys: analyse big.pnt, keep the name options, no static conflicts (a
  # net without them asks nothing, and the N is ignored by the menu), I,
  # the option changes, no file for the matrix, do not write the
  # invariants, no test; leave.
  for run in "matrix:N" "no-matrix:YO\n" "transitions:YPO\n"; do
    name=${run%%:*}
    opts=${run#*:}
    rm -f "$dir/OPTIONS.vrk" "$dir/SESSION.vrk"
    keys="Abig\nNNI${opts}NNN\nxQQYN"
    ( cd "$dir" && printf "$keys" | /usr/bin/time -f "%e %M" -o time.txt "$tirm" >/dev/null 2>&1 )
    read -r seconds kbytes < <(tail -n1 "$dir/time.txt")
    bytes=$(wc -c <"$dir/SESSION.vrk")
    verdict=$(tr -d '\r' <"$dir/SESSION.vrk" | grep -m1 -o 'is \(not \)\?covered by semipositive [PT]-invariants')
    printf '%-16s %-12s %6ss %8s KiB report %10s bytes  %s\n' "$net" "$name" "$seconds" "$kbytes" "$bytes" "$verdict"
  done
  rm -rf "$dir"
done
