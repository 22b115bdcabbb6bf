#!/usr/bin/env bash
# Seeds the fuzz corpora with real files: the public nets and the fixtures'
# nets, options and command files written by the program itself in scripted
# sessions, PNML written by tirm-pnml, durations, predicate and marking files
# in the layouts the program writes.
#   bash fuzz/seed_corpora.sh <build dir>
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
corpus="$top/fuzz/corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$top"/tests/fixtures/nets/{philosophers-000005,tokenring-005,fms-00002,kanban-00005,cryptominer-d03n000}.pnt \
  "$top"/tests/fixtures/netfile/*.?nt "$corpus/netfile/"

# Options and command files of scripted sessions: the keys change options,
# read a net, fire, analyse; quit writes OPTIONS.vrk and saves the commands.
sessions=(
  'QY'
  'OBNSNNN\n\nQY'
  'OCN\nS\nYN\nQY'
  'OBAN\nNN\nQY'
  'OBNDN\nYN120\nQY'
  'Fphil.pnt\nNQQYY'
  'Fphil.pnt\nN1\n2\nRQQYY'
  'Aphil.pnt\nNNQQYY'
  'OBNSN\nNN\nAphil.pnt\nNNRNNNQQQYY'
)
i=0
for keys in "${sessions[@]}"; do
  i=$((i + 1))
  dir="$work/s$i"
  mkdir -p "$dir"
  cp "$top/tests/fixtures/nets/philosophers-000005.pnt" "$dir/phil.pnt"
  (cd "$dir" && printf "$keys" | timeout 20 "$build/tirm" >/dev/null 2>&1 || true)
  [ -f "$dir/OPTIONS.vrk" ] && cp "$dir/OPTIONS.vrk" "$corpus/optionsfile/options-$i.vrk"
  [ -f "$dir/COMMAND.vrk" ] && cp "$dir/COMMAND.vrk" "$corpus/commandfile/command-$i.vrk"
done

for net in cryptominer-d03n000 kanban-00005 fms-00002 philosophers-000005; do
  "$build/tools/tirm-pnml" export "$top/tests/fixtures/nets/$net.pnt" "$corpus/pnmlimport/$net.pnml"
done
"$build/tools/tirm-pnml" export "$top/tests/fixtures/netfile/colours.cnt" "$corpus/pnmlimport/colours.pnml"
"$build/tools/tirm-pnml" export "$top/tests/fixtures/netfile/signals.pnt" "$corpus/pnmlimport/signals.pnml"
sed -e '/<toolspecific/,/<\/toolspecific>/d' "$corpus/pnmlimport/fms-00002.pnml" >"$corpus/pnmlimport/plain.pnml"

# Files in the layouts the program writes, for the targets' small nets.
python3 - "$corpus" <<'PY'
import sys, os
corpus = sys.argv[1]
def put(d, name, data):
    with open(os.path.join(corpus, d, name), 'wb') as f:
        f.write(data)
def name16(n):
    return n.ljust(16)
# predicates: the first byte chooses coloured (1) and arc timed (2)
def atom(kind, sign, place, low, upp, coloured=None):
    p = 'p%d.%s' % (place, name16('p%d' % place))
    if coloured:
        agg, pos, member = coloured
        p = 'p%d.%s;%d.%s' % (agg, name16({4: 'four', 9: 'nine'}[agg]), pos, name16('p%d' % member))
    return '%s %s %s  low =%3d  upp = %s\r\n' % (kind, sign, p, low, upp)
def predicate(letters, conjunctions):
    text = 'predicate for net:   0 %s\r\n' % letters
    for number, atoms in conjunctions:
        text += 'Conjunction nr:  %d\r\n' % number + ''.join(atoms)
    return (text + '@\r\n').encode()
put('predicatefile', 'black.pdc', b'\x00' + predicate('BN', [(2, [atom('m', '+', 1, 1, 'oo'), atom('m', '-', 5, 2, '4')]), (1, [atom('m', '+', 70, 0, '0')])]))
put('predicatefile', 'timed.pdc', b'\x02' + predicate('BT', [(1, [atom('t', '+', 3, 0, '5'), atom('m', '+', 2, 1, '1')])]))
put('predicatefile', 'untimed-time-atom.pdc', b'\x00' + predicate('BN', [(3, [atom('t', '+', 3, 0, '5'), atom('m', '+', 2, 1, '1')])]))
put('predicatefile', 'coloured.pdc', b'\x01' + predicate('CN', [(1, [atom('m', '+', 0, 1, 'oo', (4, 2, 2)), atom('m', '-', 0, 0, '3', (9, 1, 70))])]))
put('predicatefile', 'wrong-net.pdc', b'\x00' + predicate('BN', []).replace(b'  0 BN', b'  7 BN'))
# durations for the arcs p1-t1, p1-t2, p2-t2, p3-t5, p70-t300
arcs = [(1, 1), (1, 2), (2, 2), (3, 5), (70, 300)]
def durations(times):
    lines = ''
    for (p, t), (eft, lft) in zip(arcs, times):
        lines += '%4d-%4d:%4d,%s\r\n' % (p, t, eft, '  oo' if lft is None else '%4d' % lft)
    return (lines + '@\r\n').encode()
put('durationsfile', 'defaults.tmd', durations([(0, None)] * 5))
put('durationsfile', 'intervals.tmd', durations([(1, 3), (0, 0), (2, None), (5, 9), (4294967294, None)]))
put('durationsfile', 'missing-arc.tmd', durations([(0, None)] * 4))
# markings for places 1, 2, 3 and 7, as the firing session writes them
def marking(loads):
    return (''.join('%3d:%4d;\r\n' % (p, m) for p, m in loads) + '@\r\n').encode()
put('markingfile', 'initial.mar', marking([(1, 1), (2, 0), (3, 2), (7, 0)]))
put('markingfile', 'other.mar', marking([(7, 4294967295), (1, 0), (3, 9)]))
put('markingfile', 'selected.mar', b'   1:  1*\r\n   2:  oo;\r\n   3:  4*\r\n@')
put('markingfile', 'unknown-place.mar', marking([(4, 1)]))
PY
