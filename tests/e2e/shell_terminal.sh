#!/usr/bin/env bash
# The terminal console on a pseudo terminal: keys are taken at once without
# echo, extended keys are ignored, and the terminal settings come back after
# quit, SIGINT and SIGTERM. Needs python3 for the pseudo terminal.
# Arguments: the program, the fixtures directory.
set -euo pipefail
tirm=$(realpath "$1")
command -v python3 >/dev/null || { echo "skipped: no python3"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - "$tirm" <<'PY'
import os, pty, select, signal, sys, termios, time

def drain(fd, seconds):
    out, end = b"", time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                out += os.read(fd, 65536)
            except OSError:
                break
    return out

def session(ending):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(sys.argv[1], [sys.argv[1]])
    drain(fd, 0.5)
    lflag = termios.tcgetattr(fd)[3]
    assert not lflag & termios.ICANON and not lflag & termios.ECHO, "not in raw mode"
    os.write(fd, b"x\x1b[A")  # a stray key and an arrow key: both ignored
    shown = drain(fd, 0.3)
    assert b"x" not in shown and b"choice > A" not in shown, shown
    if ending == "quit":
        os.write(fd, b"q\r")
    else:
        os.kill(pid, ending)
    shown = drain(fd, 0.5)
    _, status = os.waitpid(pid, 0)
    lflag = termios.tcgetattr(fd)[3]
    assert lflag & termios.ICANON and lflag & termios.ECHO, "terminal not restored"
    if ending == "quit":
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
        assert b"Save the commands to COMMAND.vrk? Y/N N" in shown, shown
    else:
        assert os.WIFSIGNALED(status) and os.WTERMSIG(status) == ending, status

for ending in ("quit", signal.SIGINT, signal.SIGTERM):
    session(ending)

# H typed ahead of a replay: batch mode ends at the first key read, so the
# recorded options dialogue never runs and the menu takes the typed keys.
with open("COMMAND.vrk", "wb") as f:
    f.write(b" 80 4294770690 0 1 :BNT" + b"FFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF"
            + b"O\f\f\f\fy\f\fQ")
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], [sys.argv[1]])
drain(fd, 0.5)
os.write(fd, b"yH")
drain(fd, 0.3)
os.write(fd, b"qn")
shown = drain(fd, 0.5)
_, status = os.waitpid(pid, 0)
assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
assert b"Save the commands to COMMAND.vrk? Y/N N" in shown, shown
report = open("SESSION.vrk", "rb").read()
assert b"Options reset" not in report and b"End of Analyser session." in report, report
print("ok")
PY
