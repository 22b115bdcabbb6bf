#!/bin/bash
# The public nets through PNML as another tool would write it: each net is
# exported, stripped of this program's own elements (so that only
# plain P/T PNML is left), imported again, and its reachability graph built
# through the menus (bench/graph_runs.sh, firing rule S), for comparison
# with the published figures of tests/fixtures/nets/README.md.
#   bash bench/pnml_public_nets.sh <build dir> [nets...]
set -eu
build=$(realpath "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
nets="$here/../tests/fixtures/nets"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=("$@")
if [ ${#list[@]} -eq 0 ]; then
  list=(philosophers-000005 tokenring-005 fms-00002 dekker-010 peterson-2 kanban-00005)
fi
for net in "${list[@]}"; do
  "$build/tools/tirm-pnml" export "$nets/$net.pnt" "$work/$net.full.pnml"
  python3 - "$work/$net.full.pnml" "$work/$net.pnml" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
open(sys.argv[2], 'w').write(re.sub(r'\s*<toolspecific.*?</toolspecific>', '', text, flags=re.S))
PY
  "$build/tools/tirm-pnml" import "$work/$net.pnml" "$work/$net.pnt"
  same=$(cmp -s "$nets/$net.pnt" "$work/$net.pnt" && echo "same net file" || echo "names differ")
  echo "$net: $same"
done
bash "$here/graph_runs.sh" "$build/tirm" "$work" "${list[@]}" | grep 'omit-test=N'
