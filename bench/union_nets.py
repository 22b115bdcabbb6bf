#!/usr/bin/env python3
# Writes the disjoint union of plain .pnt nets (place lines, place names,
# transition names; no conditions, signals or times) to standard output: a
# larger benchmark whose graph is the product of the parts' graphs, e.g.
#   python3 bench/union_nets.py nets/dekker-010.pnt nets/philosophers-000005.pnt
# has 6,144 x 243 = 1,492,992 states and 47,487,870 arcs. "--idle N" adds N
# places with one token that no transition touches: the same graph with
# markings many words long, e.g.
#   python3 bench/union_nets.py --idle 600 nets/kanban-00005.pnt
import re
import sys


def parse(path):
    lines = open(path).read().replace('\r', '').split('\n')
    at = [i for i, line in enumerate(lines) if line.strip() == '@']
    joined = []  # place lines, continuation lines ("<" at the end) joined
    for line in lines[1:at[0]]:
        if joined and joined[-1].endswith('<'):
            joined[-1] = joined[-1][:-1] + ' ' + line
        else:
            joined.append(line.rstrip())
    places = []
    for line in joined:
        if not line.strip():
            continue
        head, _, post = line.partition(',')
        fields = head.split()
        places.append((int(fields[0]), fields[1], fields[2:], post.split()))
    def names(section):
        return [m.group(1) for m in (re.match(r'\s*\d+: (\S+)', l) for l in section) if m]
    return places, names(lines[at[0] + 2:at[1]]), names(lines[at[1] + 2:])


def shifted(arc, by):
    # a transition number, optionally with ":multiplicity"
    number, colon, rest = arc.partition(':')
    return str(int(number) + by) + colon + rest


args = sys.argv[1:]
idle = 0
if len(args) >= 2 and args[0] == '--idle':
    idle = int(args[1])
    args = args[2:]
out = ['P   M   PRE,POST  NET 0:union']
place_names, transition_names = [], []
for path in args:
    places, pnames, tnames = parse(path)
    pby, tby = len(place_names), len(transition_names)
    for number, tokens, pre, post in places:
        out.append('%3d %s    %s , %s ' % (number + pby, tokens,
                                          ' '.join(shifted(t, tby) for t in pre),
                                          ' '.join(shifted(t, tby) for t in post)))
    place_names += pnames
    transition_names += tnames
for i in range(idle):
    out.append('%3d 1     , ' % (len(place_names) + 1))
    place_names.append('idle%d' % (i + 1))
out += ['@', 'pl-nr. name             icp']
out += ['%5d: %-16s   0' % (i + 1, n) for i, n in enumerate(place_names)]
out += ['@', 'tr-nr. name             pri md conditions; signals;']
out += ['%5d: %-16s   0 v  ;;' % (i + 1, n) for i, n in enumerate(transition_names)]
out.append('@')
sys.stdout.write('\r\n'.join(out) + '\r\n')
