#!/usr/bin/python3
"""Learns tag rules from the tagger's errors (error-driven, greedy).

   learn.py RULES MAP_CORE MAP_PKU TRAIN_DUMP [--min N] [--check CURRENT_DUMP]
   learn.py RULES MAP_CORE MAP_PKU DUMP --score [--learned FILE]

A dump is qv_tagdump's output on a data folder without "TagRules.txt", so
its tags are the model's. RULES is tagset/tag-rules.txt: the learner runs
those rules as the tagger does (the first rule that matches a word decides,
every rule reads the model's tags) and proposes rules to append after them,
from templates over the word, its tag and its neighbours' words and tags.
Each pick is the candidate with the largest fixes minus breaks on the words
whose span is a gold word's; picks stop below --min (3). The picks print as
rule lines, each after a comment line with its gain. --check compares
the simulation with a dump of the folder with its rules. --score prints the
tag accuracy of a dump under RULES (plus FILE's rules after them).
"""
import sys
from collections import Counter, defaultdict

END = "end"


def read_map(path):
    return [l.strip() for l in open(path, encoding="utf-8") if l.strip()]


def read_dump(path):
    sents = []
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line == "#":
            sents.append([])
            continue
        text, core, pku, gold, own, isword = line.split("\t")
        sents[-1].append({"w": text, "t": core, "p": pku, "g": None if gold == "-" else gold,
                          "own": set() if own == "-" else set(own.split(",")), "dict": isword == "1"})
    return sents


class Rule:
    KEYS = ("word", "tag", "prev", "prevtag", "next", "nexttag")

    def __init__(self, tag, conds, cand):
        self.tag, self.conds, self.cand = tag, dict(conds), cand

    @staticmethod
    def parse(line):
        f = line.split()
        conds, cand = {}, False
        for x in f[1:]:
            if x == "cand":
                cand = True
            else:
                k, v = x.split("=", 1)
                conds[k] = frozenset(v.split(","))
        return Rule(f[0], conds, cand)

    def key(self):
        return (self.tag, tuple(sorted(self.conds.items())), self.cand)

    def text(self):
        parts = [self.tag] + ["%s=%s" % (k, ",".join(sorted(self.conds[k]))) for k in self.KEYS if k in self.conds]
        return " ".join(parts + (["cand"] if self.cand else []))

    def matches(self, s, i):
        c, w = self.conds, s[i]
        if "tag" in c and w["t"] not in c["tag"]:
            return False
        if "word" in c and not (w["dict"] and w["w"] in c["word"]):
            return False
        # The tagger's path starts with "begin" and ends with "end".
        prev = s[i - 1] if i > 0 else None
        nxt = s[i + 1] if i + 1 < len(s) else None
        if "prev" in c and not (prev and prev["dict"] and prev["w"] in c["prev"]):
            return False
        if "prevtag" in c and (prev["t"] if prev else "begin") not in c["prevtag"]:
            return False
        if "next" in c and not (nxt and nxt["dict"] and nxt["w"] in c["next"]):
            return False
        if "nexttag" in c and (nxt["t"] if nxt else END) not in c["nexttag"]:
            return False
        if self.cand and self.tag not in w["own"]:
            return False
        return True


def read_rules(path):
    rules = []
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith("#"):
            rules.append(Rule.parse(line))
    return rules


def decide(sents, rules):
    """Per word: the tag the rules give (None: no rule matched)."""
    out = []
    for s in sents:
        row = []
        for i in range(len(s)):
            t = None
            for r in rules:
                if r.matches(s, i):
                    t = r.tag
                    break
            row.append(t)
        out.append(row)
    return out


def pku_of(w, t, pku):
    return w["p"] if t is None or t == w["t"] else pku[t]


def score(sents, decided, pku):
    right = total = 0
    conf = Counter()
    for s, row in zip(sents, decided):
        for w, t in zip(s, row):
            if w["g"] is None:
                continue
            total += 1
            p = pku_of(w, t, pku)
            if p == w["g"]:
                right += 1
            else:
                conf[(w["g"], p)] += 1
    return right, total, conf


def cond_keys(s, i):
    """The conditions of every template that word i meets, as rule keys."""
    w = s[i]
    prev = s[i - 1] if i > 0 else None
    nxt = s[i + 1] if i + 1 < len(s) else None
    pt = prev["t"] if prev else "begin"
    nt = nxt["t"] if nxt else END
    conds = [{"prevtag": pt}, {"nexttag": nt}, {"prevtag": pt, "nexttag": nt}]
    if prev and prev["dict"]:
        conds += [{"prev": prev["w"]}, {"prev": prev["w"], "nexttag": nt}]
    if nxt and nxt["dict"]:
        conds += [{"next": nxt["w"]}, {"prevtag": pt, "next": nxt["w"]}]
    if w["dict"]:
        conds += [{"word": w["w"], "prevtag": pt}, {"word": w["w"], "nexttag": nt}]
    for c in conds:
        c["tag"] = w["t"]
        yield tuple(sorted(c.items()))


def learn(sents, rules, pku, core_of, min_gain):
    decided = decide(sents, rules)
    picked = []
    while True:
        # Words no rule decides yet, by the template conditions they meet.
        by_key = defaultdict(list)
        targets = defaultdict(set)
        for si, s in enumerate(sents):
            for i, w in enumerate(s):
                if w["g"] is None or decided[si][i] is not None:
                    continue
                for k in cond_keys(s, i):
                    by_key[k].append(w)
                    if w["p"] != w["g"]:
                        targets[k].update(core_of.get(w["g"], []))
        best, best_gain = None, None
        for k, ts in targets.items():
            for t in ts:
                for cand in (False, True):
                    g = sum(int(pku[t] == w["g"]) - int(w["p"] == w["g"])
                            for w in by_key[k] if not cand or t in w["own"])
                    rank = (g, -len(k), cand)
                    if best is None or rank > best_gain:
                        best, best_gain = (k, t, cand), rank
        if best is None or best_gain[0] < min_gain:
            break
        k, t, cand = best
        r = Rule(t, {name: frozenset([v]) for name, v in k}, cand)
        picked.append((r, best_gain[0]))
        for si, s in enumerate(sents):
            for i in range(len(s)):
                if decided[si][i] is None and r.matches(s, i):
                    decided[si][i] = r.tag
    return picked


def main(argv):
    args = argv[1:]
    min_gain, check, learned, do_score = 3, None, None, False
    if "--min" in args:
        j = args.index("--min"); min_gain = int(args[j + 1]); del args[j:j + 2]
    if "--check" in args:
        j = args.index("--check"); check = args[j + 1]; del args[j:j + 2]
    if "--learned" in args:
        j = args.index("--learned"); learned = args[j + 1]; del args[j:j + 2]
    if "--score" in args:
        args.remove("--score"); do_score = True
    if len(args) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    rules = read_rules(args[0])
    core, pku = read_map(args[1]), read_map(args[2])
    pku = dict(zip(core, pku))
    sents = read_dump(args[3])
    core_of = defaultdict(list)
    for c, p in pku.items():
        if c not in ("begin", "end"):
            core_of[p].append(c)
    if learned:
        rules += read_rules(learned)
    if check:
        cur = read_dump(check)
        dec = decide(sents, rules)
        bad = sum(1 for s, c, row in zip(sents, cur, dec) for w, x, t in zip(s, c, row)
                  if (t or w["t"]) != x["t"])
        print("simulation mismatches: %d" % bad)
    right, total, conf = score(sents, decide(sents, rules), pku)
    print("tag accuracy: %d of %d (%.1f%%)" % (right, total, 100.0 * right / max(total, 1)))
    print("confusions: " + ", ".join("%s->%s %d" % (g, p, n) for (g, p), n in conf.most_common(6)))
    if do_score:
        return 0
    for r, g in learn(sents, rules, pku, core_of, min_gain):
        print("# +%d\n%s" % (g, r.text()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
