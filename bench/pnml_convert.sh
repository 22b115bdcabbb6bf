#!/bin/bash
# Converts a generated PNML document of about 100 MB (65,000 places and
# transitions, 520,000 arcs, with names and graphics) and a smaller one of
# about a tenth, and reports wall time and peak memory of tirm-pnml import
# and of the export back; memory follows the net, not the document.
#   bash bench/pnml_convert.sh <path of tirm-pnml>
# Measured (Release build, 15 cores shared with other work):
#   import   6500 places    11 MB PNML    0.17s    16212 KiB peak
#   import  65000 places   104 MB PNML    1.91s   102788 KiB peak  (net file 9 MB)
#   export  65000 places                  0.53s    49556 KiB peak
set -eu
pnml=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for places in 6500 65000; do
  python3 "$here/pnml_large.py" "$places" >"$work/big.pnml"
  size=$(du -m "$work/big.pnml" | cut -f1)
  /usr/bin/time -f "%e %M" -o "$work/time" "$pnml" import "$work/big.pnml" "$work/big.pnt"
  read -r seconds kbytes <"$work/time"
  printf 'import %6s places  %4s MB PNML  %6ss  %7s KiB peak  net file %s MB\n' \
    "$places" "$size" "$seconds" "$kbytes" "$(du -m "$work/big.pnt" | cut -f1)"
  /usr/bin/time -f "%e %M" -o "$work/time" "$pnml" export "$work/big.pnt" "$work/back.pnml"
  read -r seconds kbytes <"$work/time"
  printf 'export %6s places                %6ss  %7s KiB peak\n' "$places" "$seconds" "$kbytes"
done
