#!/usr/bin/env bash
# End of input, damaged option and command files, garbage keys: the program
# ends with status 0 or 1 (never a signal), never hangs, and keeps its report.
# Arguments: the program, the fixtures directory.
set -uo pipefail
tirm=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
run() {  # keys on standard input; the status is echoed
  timeout 20 "$tirm" >terminal.txt 2>errors.txt
  echo $?
}

# End of input in the middle of the options dialogue.
status=$(printf 'O\n\n' | run)
[ "$status" = 1 ] || fail "end of input: status $status"
[ "$(cat errors.txt)" = "end of input" ] || fail "end of input: message '$(cat errors.txt)'"
grep -q 'Options reset' SESSION.vrk || fail "report incomplete at end of input"
[ ! -e OPTIONS.vrk ] || fail "options written without quit"

# Damaged options files give valid options that are written back whole.
for content in '' 'x' '    10 :Q' '   999 1 2 3 :ZZZ' "$(head -c 3000 /dev/zero | tr '\0' 9)"; do
  rm -f ./*.vrk
  printf '%s' "$content" >OPTIONS.vrk
  status=$(printf 'Q\n' | run)
  [ "$status" = 0 ] || fail "options '$content': status $status"
  [ "$(head -c 6 OPTIONS.vrk)" = "    80" ] || fail "options '$content': $(cat OPTIONS.vrk)"
  [ "$(wc -c <OPTIONS.vrk)" = 86 ] || fail "options '$content': length"
done

# Damaged command files replay safely.
for content in '' ' 80 4' "$(printf '\001\377\r\n:::')" ' 80 4294770690 0 1 :BN'; do
  rm -f ./*.vrk
  printf '%s' "$content" >COMMAND.vrk
  status=$(printf 'YQN' | run)
  [ "$status" = 0 ] || fail "commands '$content': status $status"
  grep -q 'End of Analyser session.' SESSION.vrk || fail "commands '$content': report"
done

# A report that cannot be created (a directory of its name): the results go
# to the terminal and the menu takes the keys at once.
rm -f ./*.vrk
mkdir SESSION.vrk
status=$(printf 'Q\n' | run)
[ "$status" = 0 ] || fail "uncreatable report: status $status"
grep -q '^ choice > Q' terminal.txt || fail "uncreatable report: menu did not take Q"
grep -q '^End of Analyser session.' terminal.txt || fail "uncreatable report: no end on the terminal"
[ -s OPTIONS.vrk ] || fail "uncreatable report: no options file"
rmdir SESSION.vrk

# Garbage keys at the shell's own prompts (E, F and A lead elsewhere), the
# same bytes at every run.
garbage() {  # seed, keys left out
  RANDOM=$1
  local i one escapes=""
  for ((i = 0; i < 2000; i++)); do
    printf -v one '\\%03o' $((RANDOM % 256))
    escapes+=$one
  done
  printf "$escapes" | tr -d "EFAefa$2"
}
for seed in 1 2 3 4 5 6 7 8; do
  rm -f ./*.vrk
  # without Q the session never quits and every dialogue gets its share
  if ((seed % 2)); then garbage "$seed" Qq >keys.bin; else garbage "$seed" "" >keys.bin; fi
  status=$(run <keys.bin)
  [ "$status" = 0 ] || [ "$status" = 1 ] || fail "garbage run $seed: status $status"
  [ -s SESSION.vrk ] || fail "garbage run $seed: no report"
done
# A reader that closes the terminal pipe early does not kill the program:
# it reads on to the end of its input and closes its report.
rm -f ./*.vrk
{ printf 'OBNS\n\n\n\n'; for i in $(seq 200); do printf 'S'; done; printf 'Q\nN'; } |
  timeout 20 "$tirm" 2>errors.txt | head -c 100 >/dev/null
status=${PIPESTATUS[1]}
[ "$status" = 0 ] || fail "closed terminal pipe: status $status"
grep -q 'End of Analyser session.' SESSION.vrk || fail "closed terminal pipe: report"
echo ok
