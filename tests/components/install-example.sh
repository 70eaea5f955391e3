#!/bin/sh
# Installs the build tree into a fresh prefix, checks that no link there
# leads into the build tree, and runs the emotion host on the installed
# library and folder.
# usage: install-example.sh BUILD_DIR EMOTION_SAMPLE SENTENCES
set -eu
build=$1
sample=$2
sentences=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
build_real=$(cd "$build" && pwd -P)
find "$prefix" -type l | while read -r link; do
  target=$(readlink -f "$link" || true)
  case "$target" in
    "$build_real"/*) echo "link into the build tree: $link -> $target"; exit 1 ;;
    "") echo "dangling link: $link"; exit 1 ;;
  esac
  [ -e "$target" ] || { echo "dangling link: $link"; exit 1; }
done
out=$("$sample" "$prefix/share/QVText/emotion" "$sentences" "$prefix/lib/libQVSentimentAnalysis.so.1")
echo "$out"
echo "$out" | grep -q "HAPPY"
