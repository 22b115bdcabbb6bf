#!/usr/bin/env bash
# Memory exhausted under ulimit -v while boundedness is decided: eight
# independent cycles that move seven tokens between two places (two tokens
# back for one) have 8^8 markings, far too many for the limit. The decision
# ends with "Memory exhausted!" and no verdict, the session goes on and quits
# normally with its report.
# Arguments: the program, the fixtures directory.
set -uo pipefail
tirm=$(realpath "$1")
# The address sanitizer reserves more address space than any such limit.
# (grep reads all of ldd's lines: an early end would fail ldd under pipefail)
if ldd "$tirm" 2>/dev/null | grep asan >/dev/null; then exit 0; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

awk 'BEGIN {
  k = 8
  printf "P   M   PRE,POST  NET 0:counters\r\n"
  for (i = 1; i <= k; i++) {
    printf "%3d 7    %d , %d \r\n", 2 * i - 1, 2 * i, 2 * i - 1
    printf "%3d 0    %d:2 , %d:2 \r\n", 2 * i, 2 * i - 1, 2 * i
  }
  printf "@\r\n"
}' >counters.pnt

# A, the net, no name options; B; then leave.
status=$( (ulimit -v 100000; printf 'Acounters\nNBxQQYN' | timeout 60 "$tirm" >terminal.txt 2>&1); echo $?)
[ "$status" = 0 ] || fail "status $status: $(tail -c 300 terminal.txt)"
report=$(tr -d '\r' <SESSION.vrk)
grep -q '^Memory exhausted!$' <<<"$report" || fail "no message: $(tail -c 300 SESSION.vrk)"
grep -q '^Markings generated: ' <<<"$report" || fail "no count: $(tail -c 300 SESSION.vrk)"
if grep -q 'Petri net is bounded\|The net is bounded' <<<"$report"; then fail "a verdict"; fi
grep -q 'End of Analyser session.' <<<"$report" || fail "report incomplete"
