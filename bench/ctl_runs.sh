#!/bin/bash
# Whole-program runs of the CTL checker: every formula of the contest files
# (one formula a line: id, expected verdict, formula) is checked through the
# real menus under firing rule S, and the verdicts are compared with the
# expected ones. Two roads: "graph" computes the reachability graph (analysis
# menu R) and checks each formula from the graph analysis menu; "demand"
# checks each formula from the analysis menu on a graph computed on demand.
#   bash bench/ctl_runs.sh <path of tirm> <nets dir> <formulas dir> [graph|demand] [files...]
set -u
tirm=$(realpath "$1")
nets=$(realpath "$2")
formulas=$(realpath "$3")
road=${4:-demand}
shift 4 2>/dev/null || shift $#
list=("$@")
if [ ${#list[@]} -eq 0 ]; then
  list=()
  for f in "$formulas"/*-CTL*.txt; do list+=("$(basename "$f" .txt)"); done
fi
total_wrong=0
total_count=0
for name in "${list[@]}"; do
  file="$formulas/$name.txt"
  net=${name%-CTL*}
  dir=$(mktemp -d)
  cp "$nets/$net.pnt" "$dir/"
  expected=()
  i=0
  while IFS=$'\t' read -r id verdict formula; do
    [ -z "$id" ] && continue
    i=$((i + 1))
    printf '%s@' "$formula" > "$dir/q$i.ctl"
    expected+=("$verdict")
  done < "$file"
  start=$(date +%s.%N)
  peak=0
  got=()
  verdicts() {
    tr -d '\r' < "$1" | grep -E '^(The formula is (TRUE|FALSE)|The formula has errors|No decision|Sorry)' |
      sed -E 's/^The formula is (TRUE|FALSE).*/\1/'
  }
  if [ "$road" = graph ]; then
    # R with the options kept and the weak unboundedness test omitted; then
    # per formula F, the file, ok, keep the options, the graph menu's pause
    # (the test is not offered when the net is known to be bounded)
    keys="OBNSN\nA$net.pnt\nNNRN"
    if (cd "$dir" && printf "$keys" | "$tirm" 2>/dev/null | grep -q "Omit weak unboundedness"); then
      keys+="Y"
    fi
    keys+="N"
    for ((k = 1; k <= i; k++)); do keys+="Fq$k\nYN "; done
    ( cd "$dir" && printf "$keys" | /usr/bin/time -f "%M" -o time.txt "$tirm" >/dev/null 2>&1 )
    peak=$(tail -n1 "$dir/time.txt")
    mapfile -t got < <(verdicts "$dir/SESSION.vrk")
  else
    # one run per formula: F, the file, ok, keep the options
    for ((k = 1; k <= i; k++)); do
      ( cd "$dir" && printf "OBNSN\nA$net.pnt\nNNFq$k\nYN" |
          /usr/bin/time -f "%M" -o time.txt "$tirm" >/dev/null 2>&1 )
      kb=$(tail -n1 "$dir/time.txt")
      [ "$kb" -gt "$peak" ] && peak=$kb
      got+=("$(verdicts "$dir/SESSION.vrk" | head -n1)")
    done
  fi
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  kbytes=$peak
  wrong=0
  for ((k = 0; k < ${#expected[@]}; k++)); do
    if [ "${got[$k]:-none}" != "${expected[$k]}" ]; then
      wrong=$((wrong + 1))
      echo "  $name formula $((k + 1)): expected ${expected[$k]}, got ${got[$k]:-none}"
    fi
  done
  total_wrong=$((total_wrong + wrong))
  total_count=$((total_count + ${#expected[@]}))
  printf '%-32s %-6s formulas=%-3s wrong=%-3s %7ss %8s KiB\n' "$name" "$road" "${#expected[@]}" "$wrong" "$seconds" "$kbytes"
  rm -rf "$dir"
done
echo "total: $total_count formulas, $total_wrong wrong"
[ "$total_wrong" -eq 0 ]
