#!/usr/bin/env python3
"""Writes a large PNML document in the style of the public models (names,
graphics, one page): P places and P transitions in a ring of processes,
each transition with four pre- and four post-arcs.
    python3 bench/pnml_large.py PLACES > big.pnml
"""
import sys

places = int(sys.argv[1]) if len(sys.argv) > 1 else 60000
out = sys.stdout
w = out.write
w('<?xml version="1.0" encoding="UTF-8"?>\n')
w('<pnml xmlns="http://www.pnml.org/version-2009/grammar/pnml">\n')
w('  <net id="big" type="http://www.pnml.org/version-2009/grammar/ptnet">\n')
w('    <name><text>big ring of %d</text></name>\n    <page id="page0">\n' % places)
for i in range(places):
    w('      <place id="place-%d">\n        <name>\n          <text>place number %d</text>\n'
      '          <graphics><offset x="0" y="-10"/></graphics>\n        </name>\n'
      '        <graphics><position x="%d" y="%d"/></graphics>\n' % (i, i, 10 * i % 5000, i // 50))
    if i % 7 == 0:
        w('        <initialMarking><text>%d</text></initialMarking>\n' % (1 + i % 3))
    w('      </place>\n')
for i in range(places):
    w('      <transition id="trans-%d">\n        <name><text>transition %d</text></name>\n'
      '        <graphics><position x="%d" y="%d"/></graphics>\n      </transition>\n'
      % (i, i, 10 * i % 5000, i // 50 + 3))
arc = 0
for i in range(places):
    for k in range(4):
        src = (i + 11 * k) % places
        dst = (i + 1 + 13 * k) % places
        for s, t, weight in (('place-%d' % src, 'trans-%d' % i, k + 1), ('trans-%d' % i, 'place-%d' % dst, 1)):
            arc += 1
            w('      <arc id="arc-%d" source="%s" target="%s">\n' % (arc, s, t))
            if weight > 1:
                w('        <inscription><text>%d</text></inscription>\n' % weight)
            w('        <graphics><position x="%d" y="%d"/></graphics>\n      </arc>\n' % (arc % 5000, arc % 977))
w('    </page>\n  </net>\n</pnml>\n')
