#!/usr/bin/env bash
# A session piped into the program in an empty directory: the report, the
# options file and the command file, byte for byte; then its replay.
# Arguments: the program, the fixtures directory.
set -euo pipefail
tirm=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
same() { cmp -s "$1" "$2" || { echo "--- $1 differs:" >&2; od -c "$1" | head -40 >&2; fail "$1"; }; }

flags=FFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTTF
# greediness on (flag 44), line length 100
printf '   100          4294770690    0    1 :BNT%s' "$flags" >want.options
options() {  # the options display with greediness on and the given line length
  printf 'Current net options are:\r\n'
  printf '    token  type: black\r\n'
  printf '    time option: no times\r\n'
  printf '    firing rule: arbitrary maximal steps\r\n'
  printf '    synchros   : not to be used\r\n'
  printf '    greediness : %s\r\n' "$1"
  [ "$1" = "to be used" ] || printf '    priorities : not to be used\r\n'
  printf '    line length: %s\r\n\r\n' "$2"
}
{
  printf 'Quillon session report:\r\n'
  options "not to be used" 80
  printf 'Options reset\r\n'
  options "to be used" 100
  printf 'Current options written to options.vrk\r\n\r\n'
  printf 'End of Analyser session.\r\n'
} >want.session
# typed: a stray key, O, Enter for token type, time option, rule and
# synchros, y for greediness, 100 as line length, Q, y to save the commands
printf 'xO\n\n\n\ny100\nQy' | "$tirm" >terminal.txt 2>errors.txt || fail "status $?"
same SESSION.vrk want.session
same OPTIONS.vrk want.options
printf ' 80 4294770690 0 1 :BNT%sxO\f\f\f\fy100\fQ' "${flags:0:43}FF" >want.commands
same COMMAND.vrk want.commands
[ ! -s errors.txt ] || fail "unexpected errors: $(cat errors.txt)"

# The replay repeats the session: Y to "Same procedure", the last recorded
# key (Q) is read as 0, so the menu waits for the Q typed, N to saving.
rm OPTIONS.vrk
printf 'YQN' | "$tirm" >terminal.txt 2>errors.txt || fail "replay status $?"
same SESSION.vrk want.session
same OPTIONS.vrk want.options
same COMMAND.vrk want.commands
grep -q 'To leave batch mode, type <H> !' terminal.txt || fail "no batch mode notice"

# The same command file made with an editor: every Enter a carriage return
# and line feed, and one more line end at its end (now its last character).
sed 's/\f/\r\n/g' want.commands >COMMAND.vrk
printf '\r\n' >>COMMAND.vrk
rm OPTIONS.vrk
printf 'YQN' | "$tirm" >terminal.txt 2>errors.txt || fail "editor replay status $?"
same SESSION.vrk want.session
same OPTIONS.vrk want.options
echo ok
