#!/bin/bash
# Whole-program runs of the symmetry computation (analysis menu Y) on rings
# of dining philosophers of the given sizes: wall time, peak memory and the
# count line.
#   bash bench/SymmetryRuns.sh <path of tirm> [sizes...]
set -u
tirm=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
shift
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10 100 200)
for n in "${sizes[@]}"; do
  dir=$(mktemp -d)
  python3 "$here/symmetric_rings.py" "$n" "$dir/ring.pnt"
  # analyse the net, keep the name options, no static conflicts, Y, no fixpoints, no symmetric
  # initial state, do not write the generators, the pause, quit
  keys="Aring.pnt\nNNYNNN QQYN"
  ( cd "$dir" && printf "$keys" | /usr/bin/time -f "%e %M" -o time.txt "$tirm" >out.txt 2>&1 )
  read -r seconds kbytes < <(tail -n1 "$dir/time.txt")
  count=$(grep -a -m1 'symmetries found!' "$dir/out.txt")
  printf 'ring of %-5s %6ss %8s KiB  %s\n' "$n" "$seconds" "$kbytes" "$count"
  rm -rf "$dir"
done
