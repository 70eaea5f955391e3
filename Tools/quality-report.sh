#!/bin/sh
# Scores the segmenter on the gold set (tests/data/gold) with the generated
# data folder, once with the word-pair table and once with an empty one, and
# prints a Markdown table for NOTES.md; then the tagging figures of both
# halves of the tagged set.
#
#   Tools/quality-report.sh [BUILD_DIR]      (default: build)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
eval=$build/Tools/SegEval/qv_segeval

cmake --build "$build" --target qv_segeval qv_data_segmenter >&2
if [ ! -f "$build/Data/BiWord.big" ]; then
  echo "no segmenter data in $build/Data" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$eval" --data "$build/Data" --pairs on >"$work/on"
"$eval" --data "$build/Data" --pairs off >"$work/off"

# value KEY FILE: the number after "KEY: ".
value() { sed -n "s/^$1: //p" "$2"; }
pct() { awk -v x="$1" 'BEGIN { printf "%.1f%%", 100 * x }'; }

echo "| pair counts | precision | recall | F1 | OOV recall | names as one word |"
echo "|---|---|---|---|---|---|"
for run in on off; do
  f=$work/$run
  echo "| $run | $(pct "$(value precision "$f")") | $(pct "$(value recall "$f")") | $(pct "$(value F1 "$f")") |" \
       "$(pct "$(value 'OOV recall' "$f")") | $(value 'person names found' "$f") of $(value 'person names' "$f")" \
       "($(pct "$(value 'person share' "$f")")) |"
done
f=$work/on
echo
echo "Gold set: $(value sentences "$f") sentences, $(value 'gold words' "$f") words;" \
     "out-of-vocabulary rate $(pct "$(value 'OOV rate' "$f")") ($(value 'OOV words' "$f") words" \
     "not in jieba's dict.txt and longer than one character)."

# Tagging: both halves of the tagged set (tests/data/tagged; the report half
# is never used for tuning).
tagged=$top/tests/data/tagged
for half in report tune; do
  "$eval" --data "$build/Data" --tagged "$tagged/$half.txt" --confusions 8 >"$work/tag-$half"
done
echo
echo "| tagged half | sentences | words | tag accuracy (right boundaries) | joint word+tag accuracy |"
echo "|---|---|---|---|---|"
for half in report tune; do
  f=$work/tag-$half
  echo "| $half | $(value sentences "$f") | $(value 'gold words' "$f") | $(pct "$(value 'tag accuracy' "$f")")" \
       "($(value 'tag correct' "$f") of $(value 'matched words' "$f")) | $(pct "$(value 'joint accuracy' "$f")") |"
done
echo
echo "Top confusions (gold -> output), report half:" \
     "$(sed -n 's/^confusion: //p' "$work/tag-report" | paste -sd ';' - | sed 's/;/; /g')."
