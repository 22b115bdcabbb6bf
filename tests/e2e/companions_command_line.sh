#!/usr/bin/env bash
# The command-line conventions of the program and its companions, run as a
# user would: --help and --version on standard output with status 0, a wrong
# argument gives the usage on standard error and status 2, a refused input
# status 1 with one message and no file left; the install puts all three
# programs in place. Arguments: the program, the fixtures directory.
set -uo pipefail
tirm=$(realpath "$1")
fixtures=$(realpath "$2")
build=$(dirname "$tirm")
pnml="$build/tools/tirm-pnml"
dot="$build/tools/tirm-dot"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

for program in "$tirm" "$pnml" "$dot"; do
  name=$(basename "$program")
  "$program" --help >out.txt 2>err.txt || fail "$name --help: status $?"
  grep -q "^usage: $name" out.txt || fail "$name --help: no usage"
  [ ! -s err.txt ] || fail "$name --help wrote errors"
  [ "$("$program" --version 2>&1)" = "$name 1.0" ] || fail "$name --version"
  "$program" --no-such-option >out.txt 2>err.txt
  [ $? = 2 ] || fail "$name wrong option: status"
  [ ! -s out.txt ] || fail "$name wrong option wrote to standard output"
  grep -q "^usage: $name" err.txt || fail "$name wrong option: no usage on standard error"
done
"$pnml" >/dev/null 2>&1
[ $? = 2 ] || fail "tirm-pnml without a command"
"$pnml" convert x.pnml >/dev/null 2>&1
[ $? = 2 ] || fail "tirm-pnml unknown command"
"$dot" >/dev/null 2>&1
[ $? = 2 ] || fail "tirm-dot without a net"
"$dot" --limit 0 x.pnt >/dev/null 2>&1
[ $? = 2 ] || fail "tirm-dot --limit 0"

# The interactive program without arguments is unchanged: it quits on Q.
printf 'Q\n' | timeout 20 "$tirm" >terminal.txt 2>&1 || fail "tirm without arguments: status $?"
grep -q 'session report' SESSION.vrk || fail "tirm without arguments: no report"

# Export then import: the same net file byte for byte, and the map file.
cp "$fixtures/netfile/signals.pnt" net.pnt
"$pnml" export net.pnt || fail "export: status $?"
[ -s net.pnml ] || fail "export: no net.pnml"
"$pnml" import net.pnml again.pnt || fail "import: status $?"
cmp -s net.pnt again.pnt || fail "import of the export differs"
grep -q '^place 1 p1$' again.pnt.map || fail "map file: $(head -3 again.pnt.map)"
"$pnml" export net.pnt - >out.pnml || fail "export to standard output: status $?"
grep -q '<pnml' out.pnml || fail "export to standard output"

# The arc time intervals of the durations file beside the net go with it.
mkdir timed
cp "$fixtures/firing/timed.pnt" "$fixtures/firing/timed.tmd" timed/
"$pnml" export timed/timed.pnt timed.pnml || fail "timed export: status $?"
"$pnml" import timed.pnml timed.pnt || fail "timed import: status $?"
cmp -s timed/timed.tmd timed.tmd || fail "the durations file did not come back"
cmp -s timed/timed.pnt timed.pnt || fail "the timed net did not come back"

# A refused document: status 1, one line naming the file and the line, no
# file left behind.
printf '<pnml>\n<net id="n" type="ptnet">\n<page id="g">\n<arc id="a" source="x" target="y"/>\n</page></net></pnml>\n' >bad.pnml
"$pnml" import bad.pnml >out.txt 2>err.txt
[ $? = 1 ] || fail "refused import: status"
[ "$(cat err.txt)" = "tirm-pnml: bad.pnml: line 4: no place or transition has the id 'x'" ] ||
  fail "refused import: '$(cat err.txt)'"
[ ! -e bad.pnt ] && [ ! -e bad.pnt.map ] || fail "refused import left a file"
ls -A | grep -q '^\.tirm-' && fail "a temporary file was left"

# Pictures: DOT on standard output or in a file; the graph of a small net.
"$dot" net.pnt >out.dot || fail "net picture: status $?"
grep -q '^digraph' out.dot || fail "net picture"
"$dot" -o net.dot net.pnt && grep -q 'cluster_legend' net.dot || fail "net picture in a file"
cp "$fixtures/nets/philosophers-000005.pnt" phil.pnt
"$dot" --graph --rule S phil.pnt >graph.dot || fail "graph picture: status $?"
[ "$(grep -c ' -> ' graph.dot)" = 945 ] || fail "graph picture: arcs"
"$dot" --graph --rule S --limit 100 phil.pnt >out.txt 2>err.txt
[ $? = 1 ] || fail "graph above the limit: status"
grep -q 'more than 100 states' err.txt || fail "graph above the limit: '$(cat err.txt)'"
if command -v dot >/dev/null; then
  "$dot" --svg -o net.svg net.pnt && grep -q '<svg' net.svg || fail "SVG"
fi

# The install rules put the program and its companions in place.
cmake --install "$build" --prefix "$work/installed" >/dev/null || fail "install: status $?"
for name in tirm tirm-pnml tirm-dot; do
  [ -x "$work/installed/bin/$name" ] || fail "install: no $name"
done
exit 0
