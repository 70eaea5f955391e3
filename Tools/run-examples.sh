#!/bin/sh
# Runs the example hosts on the build tree BUILD (default build): each one
# loads its library the way a host does and prints what it finds.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
ex="$build/examples"
run() {
  echo "== $*"
  "$@"
}
run "$ex/segment_sample" "$build" "$top/examples/sample.txt"
run "$ex/cluster_sample" "$build"
run "$ex/layersort_sample" "$build"
run "$ex/classifier_sample" "$build"
run "$ex/moodlens_sample" "$build"
run "$ex/keyword_sample" "$build"
run "$ex/newword_sample" "$build"
run "$ex/pagedistill_sample" "$build"
run "$ex/emotion_sample" "$build/emotion" "$top/examples/emotion-sentences.txt"
run "$ex/termsweep_sample" "$build" "$top/examples/terms.txt" "$top/examples/sample.txt" "$top/examples/termsweep"
run "$ex/check_report" "$build" "$build/reports/inspection_20p.docx"
run "$ex/rule_sample" "$build" "$top/examples/rules/report_rules.xml" "$ex/report/report.docx"
