#!/bin/sh
# Builds the tests twice, optimised and under AddressSanitizer with
# UndefinedBehaviorSanitizer, and runs the whole suite in both; then the
# tests that run threads under ThreadSanitizer.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run() {
  dir=$1; shift
  cmake -S "$top" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600
}

run "$top/build" -DCMAKE_BUILD_TYPE=Release
run "$top/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON

# ThreadSanitizer: only the programs holding tests that run threads, and
# only those tests. The generated data folder is the optimised build's (same
# inputs give the same bytes), linked in instead of made again.
tsan="$top/build-tsan"
tsan_targets="foundation_BufferManagerTest foundation_LastErrorTest foundation_CodeTransTest foundation_SpreadSharedMutexTest
  foundation_FileUtilityTest foundation_BrowseDirTest lexicon_CodeTranTest segmenter_KALPEInitTest
  segmenter_KALPEInterfaceTest segmenter_MainSystemTest segmenter_RealTextTest
  segmenter_KALPESharedTest segmenter_KALPEExitTest qob_QOBEngineTest qob_QOBSegmenterTest qob_QOBAgentEngineTest
  qob_SpellingClientTest
  cluster_ClusterInterfaceTest
  checker_SearchClientTest checker_ID2MessageTest checker_Num2FontSizeTest
  layersort_LayerSortApiThreadTest
  template_FormatCheckTest template_BuiltReportTest
  classifier_ClassifierAPITest
  termsweep_ConcurrentRealTest termsweep_QSConcurrentTest
  vexlo_BatchThreadTest audit_AuditThreadTest moodlens_MoodLensConcurrentTest
  components_KeywordLibrariesTest components_PageDistillTest"
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON
cmake --build "$tsan" -j "$jobs" --target $tsan_targets
# Folders that a data step of this build made itself get the missing files
# linked one by one.
link_missing() {
  mkdir -p "$2"
  for f in "$1"/*; do
    t="$2/${f##*/}"
    if [ ! -e "$t" ]; then
      ln -s "$f" "$t"
    elif [ -d "$f" ] && [ -d "$t" ] && [ ! -L "$t" ]; then
      link_missing "$f" "$t"
    fi
  done
}
link_missing "$top/build/Data" "$tsan/Data"
link_missing "$top/build/moodlens" "$tsan/moodlens"
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} ctest --test-dir "$tsan" -j "$jobs" --output-on-failure --timeout 600 \
  -R 'Concurrent|Thread|StartUpUnderWayElsewhere|EnginesReadTheUserDictionary'
