#!/bin/bash
# Builds the reachability graph of each net through the menus with two
# builds of the program (keys as in graph_runs.sh, with and without the weak
# unboundedness test, dead states listed) and compares their session reports
# byte for byte.
#   bash bench/compare_reports.sh <old tirm> <new tirm> <nets dir> [nets...]
set -u
old=$(realpath "$1")
new=$(realpath "$2")
nets=$(realpath "$3")
shift 3
status=0
for net in "$@"; do
  for omit in Y N; do
    for build in old new; do
      dir=$(mktemp -d)
      cp "$nets/$net.pnt" "$dir/"
      ( cd "$dir" && printf "OBNSN\nA$net.pnt\nNNRN${omit}Y" | "${!build}" >/dev/null 2>&1 )
      cp "$dir/SESSION.vrk" "/tmp/compare-$build.vrk"
      rm -rf "$dir"
    done
    if cmp -s /tmp/compare-old.vrk /tmp/compare-new.vrk; then
      echo "same      $net omit-test=$omit $(grep -a -m1 'States generated' /tmp/compare-new.vrk | tr -d '\r')"
    else
      echo "DIFFERENT $net omit-test=$omit"
      status=1
    fi
  done
done
exit $status
