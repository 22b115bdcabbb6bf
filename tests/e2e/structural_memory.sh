#!/usr/bin/env bash
# Memory exhausted under ulimit -v while the invariant basis is computed: a
# chain of places fed with weight 3 has one place-invariant with entries
# 3^k, far too large for the limit. The entry is abandoned with " No space",
# the session goes on and quits normally with its report.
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
  n = 20000
  printf "P   M   PRE,POST  NET 0:chain\r\n"
  for (i = 1; i <= n; i++) {
    pre = (i == 1) ? "" : (i - 1) ":3 "
    post = (i < n) ? ", " i " " : ""
    printf "%3d %d    %s%s\r\n", i, (i == 1), pre, post
  }
  printf "@\r\n"
}' >chain.pnt

# A, the net, no name options; I with the matrix switched off; then leave.
status=$( (ulimit -v 100000; printf 'Achain\nNIYO\nxQQYN' | timeout 60 "$tirm" >terminal.txt 2>&1); echo $?)
[ "$status" = 0 ] || fail "status $status: $(tail -c 300 terminal.txt)"
grep -q '^ No space' SESSION.vrk || fail "no message: $(tail -c 300 SESSION.vrk)"
grep -q 'End of Analyser session.' SESSION.vrk || fail "report incomplete"
