#!/bin/bash
# A/B of two builds on whole-program graph runs (the keys of
# bench/graph_runs.sh, the weak unboundedness test omitted): the runs
# alternate between the builds, so that the load of the machine falls on
# both alike, and the median wall time, user time and peak memory of each
# build are printed per net.
#   bash bench/graph_ab.sh <tirm A> <tirm B> <nets dir> <runs> [nets...]
set -u
bins=("$(realpath "$1")" "$(realpath "$2")")
nets=$(realpath "$3")
runs=$4
shift 4
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for net in "$@"; do
  out=$(mktemp -d)
  for ((r = 0; r < runs; ++r)); do
    for side in 0 1; do
      dir=$(mktemp -d)
      cp "$nets/$net.pnt" "$dir/"
      ( cd "$dir" && printf "OBNSN\nA$net.pnt\nNNRNYN" |
          /usr/bin/time -f "%e %U %M" -o time.txt "${bins[$side]}" >/dev/null 2>&1 )
      tail -n1 "$dir/time.txt" >>"$out/$side"
      rm -rf "$dir"
    done
  done
  for side in 0 1; do
    printf '%-22s %s median wall %6ss user %6ss %8s KiB  (wall: %s)\n' "$net" "$([ $side = 0 ] && echo A || echo B)" \
      "$(awk '{print $1}' "$out/$side" | median)" "$(awk '{print $2}' "$out/$side" | median)" \
      "$(awk '{print $3}' "$out/$side" | median)" "$(awk '{printf "%s ", $1}' "$out/$side")"
  done
  rm -rf "$out"
done
