#!/usr/bin/env python3
# Writes a random conservative .pnt net to standard output: every transition
# takes as many tokens as it gives, so the graph is finite. Few places and
# many transitions give many consumers per place.
#   python3 bench/random_net.py SEED PLACES TRANSITIONS TOKENS
import random
import sys

seed, places, transitions, tokens = (int(a) for a in sys.argv[1:5])
rng = random.Random(seed)
producers = {p: [] for p in range(1, places + 1)}
consumers = {p: [] for p in range(1, places + 1)}
for t in range(1, transitions + 1):
    take = {}
    for _ in range(rng.randint(1, 3)):
        p = rng.randint(1, places)
        take[p] = take.get(p, 0) + rng.randint(1, 2)
    total = sum(take.values())
    give = {}
    for _ in range(total):
        p = rng.randint(1, places)
        give[p] = give.get(p, 0) + 1
    for p, w in take.items():
        consumers[p].append('%d:%d' % (t, w) if w > 1 else str(t))
    for p, w in give.items():
        producers[p].append('%d:%d' % (t, w) if w > 1 else str(t))
marking = [0] * (places + 1)
for _ in range(tokens):
    marking[rng.randint(1, places)] += 1


def items(arcs):
    chunks = [' '.join(arcs[i:i + 10]) for i in range(0, len(arcs), 10)]
    return ' <\r\n     '.join(chunks)


out = ['P   M   PRE,POST  NET 0:random']
for p in range(1, places + 1):
    out.append('%3d %d    %s , %s ' % (p, marking[p], items(producers[p]), items(consumers[p])))
out += ['@', 'pl-nr. name             icp']
out += ['%5d: %-16s   0' % (p, 'p%d' % p) for p in range(1, places + 1)]
out += ['@', 'tr-nr. name             pri md conditions; signals;']
out += ['%5d: %-16s   0 v  ;;' % (t, 't%d' % t) for t in range(1, transitions + 1)]
out.append('@')
sys.stdout.write('\r\n'.join(out) + '\r\n')
