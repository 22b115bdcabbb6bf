#!/usr/bin/env python3
# Writes a plain .pnt net with thousands of transitions per place to standard
# output: K agents, each in one of L local states (one place per agent and
# state, one token per agent), step on when they see the states of their R
# next agents. Agent i has a transition for each of its states l and each
# tuple g of the states of agents i+1 .. i+R (modulo K): it takes the token
# of (i, l), reads the places (i+k, g_k) (an arc there and back) and puts
# the token on (i, l + 1 + (sum of g) mod 2). Every marking has K enabled
# transitions out of K * L^(R+1); each place has L^R + R * L^R consumers.
#   python3 bench/wide_net.py 7 8 3 > wide-7-8-3.pnt
# has 56 places, 28,672 transitions, 2,080,768 states, 14,565,376 arcs and
# 2,048 consumers per place.
import itertools
import sys

agents, states, reads = (int(a) for a in sys.argv[1:4])
if agents < 2 or states < 2 or not 1 <= reads < agents:
    sys.exit('usage: wide_net.py AGENTS STATES READS (1 <= READS < AGENTS)')


def place(agent, state):
    return agent * states + state + 1


producers = {p: [] for p in range(1, agents * states + 1)}
consumers = {p: [] for p in range(1, agents * states + 1)}
names = []
for agent in range(agents):
    for state in range(states):
        for seen in itertools.product(range(states), repeat=reads):
            t = len(names) + 1
            if t > 65535:
                sys.exit('more than 65535 transitions')
            names.append('a%ds%dg%s' % (agent, state, ''.join(map(str, seen)))[:16])
            consumers[place(agent, state)].append(t)
            step = 1 + sum(seen) % 2
            producers[place(agent, (state + step) % states)].append(t)
            for k, s in enumerate(seen):
                other = place((agent + 1 + k) % agents, s)
                consumers[other].append(t)
                producers[other].append(t)


def items(transitions):
    # ten items a line, the others on continuation lines
    chunks = [' '.join(map(str, transitions[i:i + 10])) for i in range(0, len(transitions), 10)]
    return ' <\r\n     '.join(chunks)


out = ['P   M   PRE,POST  NET 0:wide']
for p in range(1, agents * states + 1):
    tokens = 1 if (p - 1) % states == 0 else 0
    out.append('%3d %d    %s , %s ' % (p, tokens, items(producers[p]), items(consumers[p])))
out += ['@', 'pl-nr. name             icp']
out += ['%5d: %-16s   0' % (p, 'p%ds%d' % divmod(p - 1, states)) for p in producers]
out += ['@', 'tr-nr. name             pri md conditions; signals;']
out += ['%5d: %-16s   0 v  ;;' % (i + 1, n) for i, n in enumerate(names)]
out.append('@')
sys.stdout.write('\r\n'.join(out) + '\r\n')
