#!/usr/bin/env python3
"""Random keys against the built program, in fresh directories.

Every run gets a temporary directory holding a few nets, option, command,
marking, predicate, duration and value files (some of them damaged), and
pipes a random key sequence into the program. A run fails when it

  * ends with a status other than 0 or 1, or by a signal;
  * writes a sanitizer report or anything but "end of input" after status 1;
  * does not end within the time limit (a hang or a loop without input);
  * leaves no SESSION.vrk, or an OPTIONS.vrk that is not one options line.

Failures are kept under the output directory with their keys and files, and
can be shrunk to a short key sequence:

  tools/chaos_keys.py run  --tirm build-asan/tirm --runs 2000 --out /tmp/chaos
  tools/chaos_keys.py min  --tirm build-asan/tirm /tmp/chaos/fail-00017
  tools/chaos_keys.py show /tmp/chaos/fail-00017
"""

import argparse
import json
import os
import random
import re
import resource
import signal
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
NETS = TOP / "tests" / "fixtures" / "nets"
FIXTURES = TOP / "tests" / "fixtures"

CRLF = "\r\n"

# Small nets with signals, conditions, priorities, greedy transitions and
# colours, written in the net file layout.
OWN_NETS = {
    "cond.pnt": CRLF.join([
        "P   M   PRE,POST  NET 7:cond",
        "  1 2    3 , 1 2:2 ",
        "  2 0    1 , 3 ",
        "  3 1    2 , 4 ",
        "  4 0    4:3 , ",
        "@",
        "pl-nr. name             icp",
        "    1: src                 2",
        "    2: mid                 0",
        "    3: cnd                 1",
        "    4: sink                0",
        "@",
        "tr-nr. name             pri md conditions; signals;",
        "    1: a                   2 g  3:1 ;;",
        "    2: b                   1 v  ;;",
        "    3: c                   0 &  1:1 ; 1 2;",
        "    4: d                   3 v  2:1 ; 3;",
        "@", ""]),
    "spin.pnt": CRLF.join([
        "P   M   PRE,POST  NET 2:grow",
        "  1 0    1 , 2 ",
        "  2 1    2 3 , 3 ",
        "@",
        "pl-nr. name             icp",
        "    1: heap                0",
        "    2: loop                0",
        "@",
        "tr-nr. name             pri md conditions; signals;",
        "    1: gen                 0 v  ;;",
        "    2: eat                 0 v  ;;",
        "    3: spin                0 v  ; 2;",
        "@", ""]),
    "edge.pnt": CRLF.join([
        "P   M   PRE,POST  NET 65535:edge",
        "  0 65535    65535:65535 , 0:3 ",
        "  65535 4294967295    0 , 65535:2 1 ",
        "  2 1    1:2 , 0 1 65535 ",
        "@",
        "pl-nr. name             icp",
        "    0: zero            65535",
        "65535: top             4294967295",
        "    2: two                 0",
        "@",
        "tr-nr. name             pri md conditions; signals;",
        "    0: t0              65535 g  2:65535 ;;",
        "    1: t1                  0 &  0:1 65535:1 ; 0 65535;",
        "65535: tmax                1 v  ; 0 1 65535;",
        "@", ""]),
    "dead.pnt": CRLF.join([
        "P   M   PRE,POST  NET 1:dead",
        "  1 1    , 1 ",
        "  2 0    1 , ",
        "@",
        "pl-nr. name             icp",
        "    1: in                  0",
        "    2: out                 0",
        "@",
        "tr-nr. name             pri md conditions; signals;",
        "    1: go                  0 v  ;;",
        "@", ""]),
    "tri.cnt": CRLF.join([
        "P   M   PRE,POST  NET 5:tri",
        "  1 1    2 , 1 ",
        "  2 0    1 , 2 ",
        "  3 1    4 , 3 ",
        "  4 0    3 , 4 ",
        "  5 2    , 5 ",
        "@",
        "pl-nr. name             icp",
        "    1: idle                0",
        "    2: busy                0",
        "    3: idle                0",
        "    4: busy                0",
        "    5: pool                0",
        "@",
        "tr-nr. name             pri md conditions; signals;",
        "    1: take                0 v  5:1 ;;",
        "    2: give                0 v  ;;",
        "    3: take                0 v  ; 1;",
        "    4: give                0 g  ;;",
        "    5: drop                0 v  ;;",
        "@",
        "AGGREGATION:",
        "places:",
        "    1:idle                1     3 ",
        "    2:busy                2     4 ",
        "    3:pool                5 ",
        "@",
        "transitions:",
        "    1:take                1     3 ",
        "    2:give                2     4 ",
        "    3:drop                5 ",
        "@", ""]),
}

DEFAULT_FLAGS = "FFTFFFFTFTFFFFFFTFTFTTTFFTTTTFFFFFFTTFFFFTTFF"


def options_line(rng):
    """A well-formed options line with random settings."""
    flags = list(DEFAULT_FLAGS)
    for i in (0, 1, 3, 4, 5, 6, 8, 19, 28, 29, 30, 35, 43, 44):
        if rng.random() < 0.3:
            flags[i] = "T" if flags[i] == "F" else "F"
    length = rng.choice([80, 80, 20, 40, 255, 132, 0, 7, 19, 256, 4294967295])
    depth = rng.choice([4294770690, 4294770690, 0, 1, 3, 10])
    circ = rng.choice([0, 0, 1, 2, 99999])
    return "%6d%20d%5d%5d :%s%s%s%s" % (length, depth, circ, 1, rng.choice("BBBC"),
                                        rng.choice("NNDS"), rng.choice("TTEN#S"), "".join(flags))


def damaged(rng, text):
    """The text cut short, with bytes changed, or replaced by junk."""
    choice = rng.randrange(5)
    if choice == 0 and text:
        return text[: rng.randrange(len(text))]
    if choice == 1 and text:
        chars = list(text)
        for _ in range(rng.randint(1, 4)):
            chars[rng.randrange(len(chars))] = chr(rng.randrange(256))
        return "".join(chars)
    if choice == 2:
        return "".join(chr(rng.randrange(256)) for _ in range(rng.randint(0, 300)))
    if choice == 3:
        return text + rng.choice(["@@@", "\x00", "9" * 30, "\r\r\r", "\n"])
    return text


def marking_file(rng, places):
    lines = ["%4d:%4d%s" % (p, rng.choice([0, 1, 2, 7, 65535]), rng.choice(";;;*")) for p in places]
    return CRLF.join(lines + ["@"])


def predicate_file(rng, netno, time):
    atoms = ["m %s p%d.%-16s  low =%3d  upp = %s" % (rng.choice("+-"), p, "x", rng.randrange(3),
                                                     rng.choice(["oo", "1", "2"]))
             for p in (1, 2)]
    return CRLF.join(["predicate for net: %3d B%s" % (netno, "T" if time else "N"),
                      "Conjunction nr: 1"] + atoms + ["@", ""])


def durations_file(rng):
    lines = ["%4d-%4d:%4d,%s" % (p, t, rng.randrange(3), rng.choice(["  oo", "   4"]))
             for p, t in ((1, 1), (2, 2), (3, 3), (4, 4))]
    return CRLF.join(lines + ["@", ""])


def values_file(rng):
    return CRLF.join(["%4d:%3d;" % (t, rng.randrange(4)) for t in (1, 2, 3, 4)] + ["@"])


FORMULAE = ["AG(p1 >= 0)", "EF deadlock", "E[true U p1 = 0]", "AX(", "@", "EG AF p2 > 1",
            "A[p1 U p2]", "((((((", "not p9999 = 1"]


def make_files(rng):
    """The files of one run's directory: name -> bytes."""
    files = {}
    pool = [p for p in NETS.glob("*.pnt") if "kanban" not in p.name]
    small = [FIXTURES / "firing" / "signals.pnt", FIXTURES / "netfile" / "colours.cnt",
             FIXTURES / "analysis" / "choice.pnt", FIXTURES / "analysis" / "grow.pnt",
             FIXTURES / "listings" / "chain.pnt"]
    malformed = sorted((FIXTURES / "netfile" / "malformed").glob("*"))
    for path in rng.sample(small, rng.randint(1, 3)):
        files[path.name] = path.read_bytes()
    if rng.random() < 0.1:
        path = rng.choice(pool)
        files[path.name] = path.read_bytes()
    for name in rng.sample(sorted(OWN_NETS), rng.randint(1, 3)):
        text = OWN_NETS[name]
        files[name] = (damaged(rng, text) if rng.random() < 0.15 else text).encode("latin-1")
    if rng.random() < 0.4:
        path = rng.choice(malformed)
        files[path.name] = path.read_bytes()
    if rng.random() < 0.7:
        line = options_line(rng)
        files["OPTIONS.vrk"] = (damaged(rng, line) if rng.random() < 0.3 else line).encode("latin-1")
    if rng.random() < 0.25:
        line = options_line(rng) + "".join(rng.choice("EFAQRNY\r@0123 ") for _ in range(rng.randrange(60)))
        files["COMMAND.vrk"] = (damaged(rng, line) if rng.random() < 0.5 else line).encode("latin-1")
    extras = {
        "m1.mar": lambda: marking_file(rng, [1, 2, 3, 4]),
        "m2.mar": lambda: damaged(rng, marking_file(rng, [1, 2, 9])),
        "p1.pdc": lambda: predicate_file(rng, rng.choice([0, 7, 1]), rng.random() < 0.3),
        "p2.pdc": lambda: damaged(rng, predicate_file(rng, 0, False)),
        "p3.pdc": lambda: damaged(rng, predicate_file(rng, rng.choice([0, 1, 2, 3, 4, 5, 7]), rng.random() < 0.2)),
        "p5.pdc": lambda: CRLF.join([
            "predicate for net: %3d BN" % rng.choice([0, 5, 7]), "Conjunction nr: 1",
            "m + p1.src               low =  1  upp = oo", "m - p3.cnd               low =  2  upp = 1",
            "t + p9.x                 low =  0  upp = 5", "Conjunction nr: 4294967296",
            "m + p65535.x             low =oo  upp = ", "@"]),
        "p4.pdc": lambda: predicate_file(rng, rng.choice([0, 1, 2, 3, 4, 5, 7]), False).replace("B", "C", 1),
        "m3.mar": lambda: damaged(rng, marking_file(rng, [1, 2, 3, 4, 5])),
        "d1.tmd": lambda: durations_file(rng),
        "d2.tmd": lambda: damaged(rng, durations_file(rng)),
        "v1.val": lambda: values_file(rng),
        "f1.ctl": lambda: rng.choice(FORMULAE),
    }
    for name, make in extras.items():
        if rng.random() < 0.35:
            files[name] = make().encode("latin-1")
    return files


MENU = "EFASDOQRWXMPGTICNYBKLVUHZ"
SPECIAL = ["\n", "\n", "\n", "!", "@", "?", "\b", "\x7f", "\r", " ", ":", ";", ",", "-", "*", "o", "oo"]


def terminal_net(rng):
    """Answers to the terminal input of a net: numbers, Enter, Q and names."""
    tokens = [rng.choice(["1", "\n", "7", "x"]), "\n", rng.choice(["net", "", "a b"]), "\n"]
    for _ in range(rng.randint(3, 60)):
        tokens.append(rng.choice(["1", "2", "3", "4", "0", "65535", "70000", "\n", "\n", "Q", "q", "!",
                                  "@", "Y", "N", "A", "name", " ", "\b"]))
    return tokens


def key_tokens(rng, files, count):
    """A random key sequence as a list of tokens (kept apart for shrinking)."""
    names = [n for n in files if not n.endswith(".vrk")]
    names += [Path(n).stem for n in names]
    tokens = []
    if "COMMAND.vrk" in files and rng.random() < 0.5:  # replay the recorded keys
        tokens.append("Y")
    r = rng.random()
    if r < 0.5 and names:  # straight into a menu with a net
        tokens += [rng.choice("FFAAO"), rng.choice(names), "\n"]
    elif r < 0.65:  # a net typed in at the terminal
        tokens += [rng.choice("FA"), "!"] + terminal_net(rng)
    elif r < 0.7 and names:  # a graph with a "bad" predicate from a file
        # (the extra N answers "Print the static conflicts" where it is asked)
        tokens += ["A", rng.choice(names), "\n", "\n"] + rng.choice([[], ["N"]]) + [
            "R", "Y", "B", "\n", "N", rng.choice(["p1", "p2", "p3", "p4", "p5", "!"]), "\n"]
    elif r < 0.75 and names:  # markings loaded while firing
        tokens += ["F", rng.choice(names), "\n", "\n", "M", rng.choice(["m1", "m2", "m3", "!"]), "\n"]
    elif r < 0.8 and names:  # a net folded into colours, or coloured tokens first
        if rng.random() < 0.5:
            tokens += ["F", rng.choice(names), "\n", "\n", "Q"]
        tokens += ["O", "C", "\n", "Y"]
    for _ in range(count):
        r = rng.random()
        if r < 0.3:
            c = rng.choice(MENU)
            tokens.append(c if rng.random() < 0.7 else c.lower())
        elif r < 0.35:  # a menu choice and then yes to its questions
            tokens.append(rng.choice(MENU) + rng.choice(["Y", "YY", "YN", "NY", "Y\n", "YYY"]))
        elif r < 0.55:
            tokens.append(str(rng.choice([0, 1, 2, 3, 4, 5, 7, 9, 10, 99, 65535, 65536, 4294967295,
                                          4294967296, 99999999999999999999])))
        elif r < 0.75:
            tokens.append(rng.choice(SPECIAL))
        elif r < 0.85 and names:
            tokens.append(rng.choice(names) + rng.choice(["\n", "", "\n\n"]))
        elif r < 0.95:
            tokens.append(chr(rng.randrange(256)))
        else:
            tokens.append("\n" * rng.randint(2, 30))
    return tokens


def write_files(directory, files):
    for name, content in files.items():
        (directory / name).write_bytes(content)


OPTIONS_RE = re.compile(rb"^ *(\d+) +\d+ +\d+ +\d+ :[BC][NDS][TE#SN][TF]{45}$")


# Nets whose state spaces are unbounded or large: a run that computes their
# graph or their step lists may take longer than the time limit without fault.
SLOW_NETS = {"grow.pnt", "long-line.pnt", "replaced-place.pnt", "greedy-twice.cnt", "spin.pnt", "cryptominer-d03n000.pnt", "dekker-010.pnt", "peterson-2.pnt",
             "fms-00002.pnt", "tokenring-005.pnt", "philosophers-000005.pnt"}


def judge(status, err, directory, timed_out, files):
    """The failure kind of a finished run, or None."""
    text = err.decode("latin-1", "replace")
    if timed_out:
        big = [n for n in files if n in SLOW_NETS]
        if big:
            return "slow (%s) in " % " ".join(big) + text.rsplit("stack: ", 1)[-1].strip()[:300]
        return "hang in " + text.rsplit("stack: ", 1)[-1].strip()[:300]
    if "Sanitizer" in text or "runtime error" in text:
        first = next((l for l in text.splitlines() if "Sanitizer" in l or "runtime error" in l), "")
        first = re.sub(r"0x[0-9a-f]+", "", first)
        return "sanitizer: " + first.strip()[:160]
    if status not in (0, 1):
        return "status %d" % status
    if status == 1 and "end of input" not in text and "HALT" not in text:
        return "status 1 without end of input: %r" % text[:100]
    if not (directory / "SESSION.vrk").is_file():
        if "COMMAND.vrk" in files:  # the input ended at the question whether to replay
            return None
        return "no SESSION.vrk"
    report = (directory / "SESSION.vrk").read_bytes()
    # An exception that reached the main loop ended the session and lost the net.
    escaped = re.search(rb"HALT by (internal error[^\r\n]*|Memory exhausted!)", report)
    if escaped:
        return "escaped: " + escaped.group(0).decode("latin-1")[:120]
    if not report.startswith((b"Quillon session report:", b"TIRM session report (first part deleted):")):
        return "report without its header: %r" % report[:60]
    if status == 0 and not report.rstrip().endswith(b"End of Analyser session."):
        return "report without its end after quit"
    opts = directory / "OPTIONS.vrk"
    if status == 0 and opts.is_file():
        line = opts.read_bytes()
        m = OPTIONS_RE.match(line)
        if not m:
            return "bad OPTIONS.vrk: %r" % line[:100]
        if not 20 <= int(m.group(1)) <= 255:
            return "bad line length in OPTIONS.vrk: %r" % line[:100]
    return None


def stack_of(pid):
    """The program's own frames of a running process, innermost first."""
    try:
        out = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "bt"], capture_output=True,
                             text=True, timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    frames = re.findall(r"(?:in |^#\d+ +)(tirm::[A-Za-z_:()]*?[A-Za-z_]+) ?\(", out, re.M)
    return " < ".join(dict.fromkeys(f.replace("(anonymous namespace)::", "") for f in frames[:8]))


def limits(memory_kb):
    """The limits of a run, set in the child before the program starts."""
    def pre():
        # A report that grows without end is cut at 200 MB: writes then fail
        # instead of filling the disk.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (200 << 20, 200 << 20))
        if memory_kb:
            resource.setrlimit(resource.RLIMIT_AS, (memory_kb * 1024, memory_kb * 1024))
    return pre


def finish(proc, timeout, keys=None):
    """Waits for the program (sending keys, if any); one still running after
    the timeout is killed, and its stack is added to its error output.
    Returns the exit status (None when killed), the error output and whether
    it was killed."""
    try:
        _, err = proc.communicate(keys, timeout=timeout)
        return proc.returncode, err, False
    except subprocess.TimeoutExpired:
        where = stack_of(proc.pid)
        proc.kill()
        _, err = proc.communicate()
        return None, (err or b"") + b"\nstack: " + where.encode(), True


def run_once(tirm, files, keys, timeout, memory_kb=None):
    with tempfile.TemporaryDirectory(prefix="chaos-") as tmp:
        directory = Path(tmp)
        write_files(directory, files)
        pre = limits(memory_kb)
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=0",
                   UBSAN_OPTIONS="print_stacktrace=1")
        proc = subprocess.Popen([tirm], stdin=subprocess.PIPE, cwd=directory, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, env=env, preexec_fn=pre)
        status, err, timed_out = finish(proc, timeout, keys)
        kind = judge(status, err, directory, timed_out, files)
        opts = directory / "OPTIONS.vrk"
        if kind is None and status == 0 and opts.is_file():
            # The options written at quit are read back by the next session unchanged.
            written = opts.read_bytes()
            subprocess.run([tirm], input=b"Q\n", cwd=directory, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=timeout, env=env, preexec_fn=pre)
            if opts.read_bytes() != written:
                kind = "options changed when read back: %r -> %r" % (written, opts.read_bytes())
        return kind, status, err


def run_tty(tirm, files, keys, timeout, memory_kb=None):
    """The keys typed at a pseudo terminal, a few at a time, so that they are
    waiting while the program computes; then the terminal is hung up."""
    import pty
    import select
    import time
    with tempfile.TemporaryDirectory(prefix="chaos-") as tmp:
        directory = Path(tmp)
        write_files(directory, files)
        master, slave = pty.openpty()
        pre = limits(memory_kb)
        proc = subprocess.Popen([tirm], stdin=slave, stdout=slave, stderr=subprocess.PIPE, cwd=directory,
                                preexec_fn=pre, start_new_session=True)
        os.close(slave)
        deadline = time.time() + timeout
        sent = 0
        while time.time() < deadline and proc.poll() is None:
            ready, writable, _ = select.select([master], [master] if sent < len(keys) else [], [], 0.05)
            try:
                if ready:
                    os.read(master, 65536)
                if writable:
                    sent += os.write(master, keys[sent:sent + 8])
            except OSError:
                break
            if sent >= len(keys) and not ready:
                break
        try:  # hang up: the program must end by itself
            os.close(master)
        except OSError:
            pass
        status, err, timed_out = finish(proc, timeout)
        return judge(status, err, directory, timed_out, files), status, err


def encode(tokens):
    return "".join(tokens).encode("latin-1")


def save_failure(out, index, files, tokens, kind, err):
    where = out / ("fail-%05d" % index)
    (where / "files").mkdir(parents=True, exist_ok=True)
    write_files(where / "files", files)
    (where / "keys.json").write_text(json.dumps(tokens))
    (where / "keys.bin").write_bytes(encode(tokens))
    (where / "kind.txt").write_text(kind + "\n")
    (where / "stderr.txt").write_bytes(err[-20000:])
    return where


def command_run(args):
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    kinds = {}

    def one(index):
        rng = random.Random(args.seed * 1000003 + index)
        files = make_files(rng)
        tokens = key_tokens(rng, files, rng.randint(5, args.length))
        if args.tty:
            kind, _, err = run_tty(args.tirm, files, encode(tokens), args.timeout, args.memory)
        else:
            kind, _, err = run_once(args.tirm, files, encode(tokens), args.timeout, args.memory)
        if kind:
            where = save_failure(out, index, files, tokens, kind, err)
            print("%s: %s" % (where, kind), flush=True)
        return kind

    with ThreadPoolExecutor(args.jobs) as pool:
        for done, kind in enumerate(pool.map(one, range(args.first, args.first + args.runs)), 1):
            if done % 500 == 0:
                print("done %d" % done, flush=True)
            if kind:
                key = kind.split(":")[0] if kind.startswith("status 1") else kind
                kinds[key] = kinds.get(key, 0) + 1
    print("runs: %d, failures: %d" % (args.runs, sum(kinds.values())))
    for kind, count in sorted(kinds.items(), key=lambda kv: -kv[1]):
        print("%6d  %s" % (count, kind))


def command_min(args):
    where = Path(args.failure)
    files = {p.name: p.read_bytes() for p in (where / "files").iterdir()}
    tokens = json.loads((where / "keys.json").read_text())
    kind = (where / "kind.txt").read_text().strip()
    same = (lambda k: k is not None and k.split(":")[0].split(" < ")[0] == kind.split(":")[0].split(" < ")[0])

    def fails(candidate):
        k, _, _ = run_once(args.tirm, files, encode(candidate), args.timeout, args.memory)
        return same(k)

    # Characters, not tokens, are the final unit: split the tokens first.
    for unit in ("tokens", "chars"):
        if unit == "chars":
            tokens = list("".join(tokens))
        n = 2
        while len(tokens) >= 2:
            chunk = max(1, len(tokens) // n)
            reduced = False
            for start in range(0, len(tokens), chunk):
                candidate = tokens[:start] + tokens[start + chunk:]
                if candidate and fails(candidate):
                    tokens = candidate
                    n = max(n - 1, 2)
                    reduced = True
                    break
            if not reduced:
                if chunk == 1:
                    break
                n = min(len(tokens), n * 2)
    # Drop files that are not needed.
    for name in sorted(files):
        trial = dict(files)
        del trial[name]
        k, _, _ = run_once(args.tirm, trial, encode(tokens), args.timeout, args.memory)
        if same(k):
            files = trial
    (where / "min-keys.json").write_text(json.dumps(tokens))
    (where / "min-files.json").write_text(json.dumps(sorted(files)))
    print("%s: %s" % (where, kind))
    print("keys: %r" % "".join(tokens))
    print("files: %s" % sorted(files))


def command_show(args):
    where = Path(args.failure)
    print((where / "kind.txt").read_text().strip())
    for name in ("min-keys.json", "keys.json"):
        if (where / name).is_file():
            print("%s: %r" % (name, "".join(json.loads((where / name).read_text()))))
            break
    if (where / "min-files.json").is_file():
        print("files:", json.loads((where / "min-files.json").read_text()))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    run = sub.add_parser("run")
    run.add_argument("--tirm", required=True)
    run.add_argument("--runs", type=int, default=1000)
    run.add_argument("--first", type=int, default=0)
    run.add_argument("--seed", type=int, default=1)
    run.add_argument("--length", type=int, default=300)
    run.add_argument("--jobs", type=int, default=6)
    run.add_argument("--timeout", type=float, default=20)
    run.add_argument("--memory", type=int, default=None, help="address space limit in KiB")
    run.add_argument("--out", default="/tmp/chaos-out")
    run.add_argument("--tty", action="store_true", help="type the keys at a pseudo terminal")
    mini = sub.add_parser("min")
    mini.add_argument("--tirm", required=True)
    mini.add_argument("--timeout", type=float, default=20)
    mini.add_argument("--memory", type=int, default=None)
    mini.add_argument("failure")
    show = sub.add_parser("show")
    show.add_argument("failure")
    args = parser.parse_args()
    if hasattr(args, "tirm"):
        args.tirm = str(Path(args.tirm).resolve())
    {"run": command_run, "min": command_min, "show": command_show}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
