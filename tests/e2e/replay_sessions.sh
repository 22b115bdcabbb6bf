#!/usr/bin/env bash
# Recorded sessions replayed: each session is piped into the program with
# its commands saved at quit, then the program is started again answering
# Y to "Same procedure as last time", and the two session reports must be
# the same.
#
# Differences that batch mode itself makes, and how the replays allow for them:
# - the last recorded key is replayed as 0. The recordings end with Q at the
#   main menu and Y to "Forget the net"; the replay takes that 0 as no and
#   asks for the net's output file, so the replay types a new name and N to
#   saving the commands; the line "Net written to ..." that follows in the
#   replay's report is not compared.
# - pauses ("Press a key!") return Q at once in batch mode; the keys typed
#   into pauses are not recorded, so the recorded run pipes them and the
#   replay does not.
# - reading the session report (S) suspends batch mode: its pauses wait for
#   real keys in the replay too, so the replay pipes them as well.
# - an existing output file is overwritten without the overwrite question.
#   A recorded answer to that question is replayed into the next prompt:
#   "step nr >>" ignores it (the report gets one more empty line), while
#   "Select source states" of a graph listing would take it as yes and
#   change the session (see the overwrite session below).
# - keys that answer a pause or interrupt a computation are not recorded: a
#   computation interrupted in the recorded session runs to its end in the
#   replay, and keys typed at the console during a replay are dropped (H
#   leaves batch mode).
# Arguments: the program, the fixtures directory (KEEP=1 keeps the files).
set -euo pipefail
tirm=$(realpath "$1")
fixtures=$(realpath "$2")
work=$(mktemp -d)
trap '[ -n "${KEEP-}" ] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A fresh directory with the nets of the sessions.
fresh() {
  rm -rf "$work/run" && mkdir "$work/run" && cd "$work/run"
  cp "$fixtures"/firing/*.pnt "$fixtures"/firing/*.tmd .
  cp "$fixtures/nets/philosophers-000005.pnt" phil.pnt
  cp "$fixtures/nets/tokenring-005.pnt" ring.pnt
  cp "$fixtures/nets/fms-00002.pnt" fms.pnt
  cp "$fixtures/nets/cryptominer-d03n000.pnt" miner.pnt
  {  # the bad states: philosopher place 1 marked and place 2 empty
    printf 'predicate for net:   0 BN\r\nConjunction nr: 1\r\n'
    printf 'm + p1.                  low =   1  upp = 1\r\n'
    printf 'm + p2.                  low =   0  upp = 0\r\n@\r\n'
  } >bad.pdc
}

# The report without the lines the replay's end adds (see above); with
# IGNORE_BLANK set also without empty lines.
report() {
  grep -av '^Net written to ' SESSION.vrk | { [ -n "${IGNORE_BLANK-}" ] && grep -av $'^\r$' || cat; }
}

# replay NAME KEYS [REPLAY-KEYS]: KEYS are typed in the recorded session
# (which must end with Q, Y to forget the net and y to save the commands);
# REPLAY-KEYS are typed after the Y of the replay (default: a net file name
# and N, as described above).
replay() {
  local name=$1 keys=$2 again=${3-$'end.pnt\nN'}
  fresh
  printf '%s' "$keys" | "$tirm" >recorded.txt 2>&1 || fail "$name: recorded session status $?"
  [ -s COMMAND.vrk ] || fail "$name: no command file"
  report >recorded.vrk
  grep -aq 'End of Analyser session.' recorded.vrk || fail "$name: recorded session did not quit"
  printf 'Y%s' "$again" | "$tirm" >replayed.txt 2>&1 || {
    tail -c 2000 replayed.txt >&2
    fail "$name: replay status $?"
  }
  report >replayed.vrk
  [ $# -gt 2 ] || [ -s end.pnt ] || fail "$name: the replay did not end at the net's output file"
  if ! cmp -s recorded.vrk replayed.vrk; then
    diff -a recorded.vrk replayed.vrk | head -40 >&2
    fail "$name: the replay's report differs"
  fi
  echo "ok $name"
}

replay fire $'Fcircuit\nN1\n\nBRW\n\nM\n2\nQQYy'
# Options: rule D, then rule S and line length 60; the firing session under them.
replay options $'O\n\nD\n\n60\nO\n\nS\n\n\nFcircuit\nN\n2\nQQYy'
# The graph of a net with the graph options (depth and a bad predicate read
# from a file) and then without them, with its listings to files and to the
# report: states and arcs, arcs, states, dead states, states with a given
# successor, a trace, the executed steps.
replay graph $'Aphil\nNNRYDB\n5\nNbad\nNNqQqRYDB\n0\nNNNqWY\nNqXY\nNqMNNqDNqG5\nNqTN7\nNqSNNqQqQQYy'
# Result files written and overwritten: the marking file three times (the
# second and third time the recorded session answers the overwrite question;
# the replay overwrites without asking and the recorded y reaches
# "step nr >>", which ignores it but ends the step list's line once more in
# the report: the empty lines are not compared), then a graph listing. The same answer
# recorded at a graph listing would reach "Select source states" in the
# replay and change the session: batch mode makes that difference.
IGNORE_BLANK=1 replay overwrite $'Fcircuit\nN1\nW\n\nW\ny2\nW\nyQANRNqWY\nNqQqQQYy'
# Reading the report with paging: its pauses wait for real keys in the
# replay too (23 lines, 3 more, then the rest without pauses), the pause after
# it does not; then the report is restarted, a step fired on the same net
# and the short new report read.
replay report $'Aphil\nNNRNNNqQqQSx3qyDFNq\nQSyQYy' $'x3qend.pnt\nN'

# A larger graph with the static conflicts printed, states converted to a
# predicate file and the states satisfying it listed, a graph listing
# written and copied into the report, and the report shown from the graph
# menu (its pauses wait for real keys in the replay too).
replay results $'Afms\nNYRNNqCN1\n2\n3\nQ\nqP\nNNqWY\nNqIG\nqIRqyQqQQYy' $'qend.pnt\nN'

# Rule D with line length 40: a graph and its listings in the report.
replay rule-d $'O\n\nD\n\n40\nAring\nNNRNqWNNqXNNqMNNqQqQQYy'
# Rule S: a marking typed at the terminal, fired, written to a file, read
# back after a step back.
replay rule-s $'O\n\nS\n\n\nFminer\nNM!1\n2\n3\n1\nQ\nWx\n\nB\nMx\n\nQQYy'

# Arc times read from their file, clocks and delays: fire, back, reset, write.
replay timed $'O\nA\n\n\n\nFtimed\n\nN\n\n1\nBRWt\n\nQQYy'
# Priorities, then greediness with synchronisation sets, on one net.
replay priorities $'O\n\n\n\n\ny\nFpriority\nN\n\nQO\n\n\nyy\nF!ynN\n1\nQQYy'

# The net kept at quit under a typed name: the Enter ending the name is the
# last recorded key, replayed as 0, so the replay types it and answers the
# overwrite question (batch mode is over by then); both reports end with
# the net written.
replay keep-net $'Fcircuit\nN1\nQQNkeep\ny' $'\nyN'

# Keys typed after a replay are appended to the recording: the replay of
# the firing session saves its commands (the last recorded key stays 0, the
# net's file name typed after it follows), and replaying those gives the
# replay's report again.
fresh
printf '%s' $'Fcircuit\nN1\n2\nW\n\nQQYy' | "$tirm" >recorded.txt 2>&1 || fail "chain: recorded status $?"
printf '%s' $'Yend.pnt\nY' | "$tirm" >replayed.txt 2>&1 || fail "chain: first replay status $?"
report >first.vrk
[ "$(tail -c 9 COMMAND.vrk | od -An -c | tr -d ' ')" = '\0end.pnt\f' ] || fail "chain: typed keys not appended"
printf '%s' $'Yx\nyN' | "$tirm" >again.txt 2>&1 || fail "chain: second replay status $?"
report >second.vrk
cmp -s first.vrk second.vrk || { diff -a first.vrk second.vrk | head -20 >&2; fail "chain: reports differ"; }
echo "ok chain"

# H during a replay needs a terminal and depends on timing when typed in the
# middle of a replay; shell_terminal.sh types it ahead of the replay, which
# leaves batch mode at the first key read.
