#!/bin/sh
# Scores the segmenter with the generated data folder on the tuning set
# (tests/data/gold: once with the word-pair table, once with an empty one)
# and on the reporting set (tests/data/gold-report), and prints a Markdown
# table for NOTES.md. "false names" are output words tagged as person names
# that are no gold name. Then the tagging figures of both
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
tuning=$top/tests/data/gold/gold.txt
report=$top/tests/data/gold-report/report.txt
"$eval" --data "$build/Data" --gold "$tuning" --pairs on >"$work/tuning-on"
"$eval" --data "$build/Data" --gold "$tuning" --pairs off >"$work/tuning-off"
"$eval" --data "$build/Data" --gold "$report" --pairs on >"$work/report-on"

# value KEY FILE: the number after "KEY: ".
value() { sed -n "s/^$1: //p" "$2"; }
pct() { awk -v x="$1" 'BEGIN { printf "%.1f%%", 100 * x }'; }

echo "| set | pair counts | precision | recall | F1 | OOV rate | OOV recall | names as one word | false names |"
echo "|---|---|---|---|---|---|---|---|---|"
for run in tuning-on tuning-off report-on; do
  f=$work/$run
  out=$(value 'output names' "$f")
  right=$(value 'output names correct' "$f")
  echo "| ${run%-*} | ${run#*-} | $(pct "$(value precision "$f")") | $(pct "$(value recall "$f")") |" \
       "$(pct "$(value F1 "$f")") | $(pct "$(value 'OOV rate' "$f")") | $(pct "$(value 'OOV recall' "$f")") |" \
       "$(value 'person names found' "$f") of $(value 'person names' "$f") ($(pct "$(value 'person share' "$f")")) |" \
       "$((out - right)) of $out ($(pct "$(awk -v o="$out" -v r="$right" 'BEGIN { print o ? (o - r) / o : 0 }')")) |"
done
echo
for run in tuning report; do
  f=$work/$run-on
  echo "$run set: $(value sentences "$f") sentences, $(value 'gold words' "$f") words;" \
       "$(value 'OOV words' "$f") out of vocabulary (not in jieba's dict.txt and longer than one character)."
done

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
