#!/bin/sh
# Person-name figures of the development sets and a precision check on open
# text, for tuning the name rules (neither trains anything):
# - each development set (tests/data/gold, tests/data/names): F1, gold names
#   output as one word, false names among the output names;
# - technical Chinese that Debian packages ship (debian-reference,
#   maint-guide, the zh_CN message catalogues, manpages-zh), cut into
#   sentences: it holds almost no person names, so nearly every word tagged
#   as a name there is a false one. Its count and the most frequent false
#   names follow (words beginning with "@" are microblog handles, tagged as
#   names by the handle rule; they are counted too).
#
#   Tools/name-check.sh [BUILD_DIR]      (default: build)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
eval=$build/Tools/SegEval/qv_segeval
[ -x "$eval" ] || { echo "no $eval: build qv_segeval first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for set in "$top/tests/data/gold/gold.txt" "$top"/tests/data/names/*.txt; do
  "$eval" --data "$build/Data" --gold "$set" --pairs on --names on 2>/dev/null |
    awk -v n="$(basename "$set")" '
      /^F1:/ { f = $2 } /^person names:/ { g = $3 } /^person names found:/ { fo = $4 }
      /^output names:/ { o = $3 } /^output names correct:/ { c = $4 }
      END { printf "%-10s F1 %s  names %s of %s  false %d of %d\n", n, f, fo, g, o - c, o }'
done

{
  zcat /usr/share/debian-reference/debian-reference.zh-cn.txt.gz
  zcat /usr/share/doc/maint-guide-zh-cn/maint-guide.zh-cn.txt.gz
  for f in /usr/share/locale/zh_CN/LC_MESSAGES/*.mo; do
    msgunfmt "$f" 2>/dev/null | sed -n 's/^msgstr[^"]*"//p' | sed 's/"$//; s/\\n/ /g'
  done
  find /usr/share/man/zh_CN -name '*.gz' | sort | xargs zcat 2>/dev/null |
    grep -v '^\.\\"' | sed 's/^\.[A-Za-z]* //; s/\\f[BIRP]//g'
} >"$work/raw.txt" 2>/dev/null || true
/usr/bin/python3 - "$work/raw.txt" "$work/tech.txt" <<'EOF'
import re, sys
text = open(sys.argv[1], encoding="utf-8", errors="replace").read()
text = re.sub(r"[ \t]*\n[ \t]*(?=[\u4e00-\u9fff])", "", text)  # lines wrapped inside Chinese
seen, out = set(), []
for line in text.split("\n"):
    line = re.sub(r"\s+", " ", line).strip()
    for s in re.split(r"(?<=[。！？])", line):
        s = s.strip()
        if len(re.findall(r"[\u4e00-\u9fff]", s)) >= 8 and len(s) < 300 and s not in seen:
            seen.add(s)
            out.append(s)
open(sys.argv[2], "w", encoding="utf-8").write("\n".join(out) + "\n")
EOF
"$eval" --data "$build/Data" --gold "$work/tech.txt" --pairs on --names on 2>/dev/null |
  sed -n 's/^false: //p' | sort | uniq -c | sort -rn >"$work/false.txt"
printf "technical text: %s sentences, %s false names (%s kinds)\n" "$(wc -l <"$work/tech.txt")" \
  "$(awk '{ s += $1 } END { print s + 0 }' "$work/false.txt")" "$(wc -l <"$work/false.txt")"
head -30 "$work/false.txt" | awk '{ printf "%s %s  ", $2, $1 } END { print "" }'
