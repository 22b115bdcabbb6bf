#!/usr/bin/env python3
"""Writes rings of dining philosophers as net files, for the reduction runs.

  python3 bench/symmetric_rings.py <n> <file>

Philosopher i thinks (Think_i), takes its left fork (FF1a_i: Think_i and
Fork_i to Catch1_i) or its right fork first (FF1b_i: Think_i and Fork_i+1 to
Catch2_i), then the other one (FF2a_i, FF2b_i to Eat_i), and puts both back
(End_i). Places: Think, Fork, Catch1, Catch2, Eat; transitions FF1a, FF1b,
FF2a, FF2b, End; each block numbered 1..n.
"""
import sys


def ring(n):
    def place(kind, i):
        return kind * n + (i % n) + 1

    def trans(kind, i):
        return kind * n + (i % n) + 1

    THINK, FORK, CATCH1, CATCH2, EAT = range(5)
    FF1A, FF1B, FF2A, FF2B, END = range(5)
    pre = {}   # place -> transitions it feeds (its post-set)
    post = {}  # place -> transitions feeding it (its pre-set)
    for p in range(1, 5 * n + 1):
        pre[p], post[p] = [], []

    def arc_in(p, t):
        pre[p].append(t)

    def arc_out(t, p):
        post[p].append(t)

    for i in range(n):
        arc_in(place(THINK, i), trans(FF1A, i))
        arc_in(place(FORK, i), trans(FF1A, i))
        arc_out(trans(FF1A, i), place(CATCH1, i))
        arc_in(place(THINK, i), trans(FF1B, i))
        arc_in(place(FORK, i + 1), trans(FF1B, i))
        arc_out(trans(FF1B, i), place(CATCH2, i))
        arc_in(place(CATCH1, i), trans(FF2A, i))
        arc_in(place(FORK, i + 1), trans(FF2A, i))
        arc_out(trans(FF2A, i), place(EAT, i))
        arc_in(place(CATCH2, i), trans(FF2B, i))
        arc_in(place(FORK, i), trans(FF2B, i))
        arc_out(trans(FF2B, i), place(EAT, i))
        arc_in(place(EAT, i), trans(END, i))
        arc_out(trans(END, i), place(THINK, i))
        arc_out(trans(END, i), place(FORK, i))
        arc_out(trans(END, i), place(FORK, i + 1))
    lines = ["P   M   PRE,POST  NET 0:Philosophers-ring"]
    for p in range(1, 5 * n + 1):
        tokens = 1 if p <= 2 * n else 0
        before = " ".join(str(t) for t in sorted(post[p]))
        after = " ".join(str(t) for t in sorted(pre[p]))
        lines.append(f"{p:3d} {tokens}    {before} , {after} ")
    lines.append("@")
    lines.append("pl-nr. name             icp")
    names = ["Think", "Fork", "Catch1", "Catch2", "Eat"]
    for p in range(1, 5 * n + 1):
        name = f"{names[(p - 1) // n]}_{(p - 1) % n + 1}"
        lines.append(f"{p:5d}: {name:<16s}   0")
    lines.append("@")
    lines.append("tr-nr. name             pri md conditions; signals;")
    tnames = ["FF1a", "FF1b", "FF2a", "FF2b", "End"]
    for t in range(1, 5 * n + 1):
        name = f"{tnames[(t - 1) // n]}_{(t - 1) % n + 1}"
        lines.append(f"{t:5d}: {name:<16s}   0 v  ;;")
    lines.append("@")
    return "\r\n".join(lines) + "\r\n"


if __name__ == "__main__":
    with open(sys.argv[2], "w", newline="") as f:
        f.write(ring(int(sys.argv[1])))
