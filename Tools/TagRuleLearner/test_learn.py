#!/usr/bin/python3
"""Checks the learner's rule simulation and its greedy picks on small dumps."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import learn  # noqa: E402

CORE = ["begin", "end", "v", "vn", "n", "p", "d", "w", "vi"]
PKU = {"begin": "begin", "end": "end", "v": "v", "vn": "vn", "n": "n", "p": "p", "d": "d", "w": "w", "vi": "v"}


def word(text, tag, gold, own="v,vn", pku=None):
    return {"w": text, "t": tag, "p": pku or PKU[tag], "g": gold, "own": set(own.split(",")), "dict": True}


def rules(*lines):
    return [learn.Rule.parse(l) for l in lines]


def core_of():
    out = {}
    for c, p in PKU.items():
        out.setdefault(p, []).append(c)
    return out


class SimulationTest(unittest.TestCase):
    def test_first_rule_decides_and_rules_read_model_tags(self):
        s = [word("在", "p", "v", "p,v"), word("工作", "v", "vn"), word("。", "w", "w", "w")]
        dec = learn.decide([s], rules("v tag=p nexttag=w", "v tag=p", "vn tag=v prevtag=p", "n tag=v"))
        # 在 is decided by the second rule, and 工作 still sees 在's model tag p.
        self.assertEqual(dec, [["v", "vn", None]])

    def test_conditions(self):
        s = [word("进行", "v", "v"), word("调查", "v", "vn"), word("。", "w", "w", "w")]
        cases = [
            ("vn tag=v prev=进行", [None, "vn", None]),
            ("vn tag=v prev=进行 cand", [None, "vn", None]),
            ("n tag=v prev=进行 cand", [None, None, None]),        # n is not one of 调查's tags
            ("vn tag=v prevtag=begin", ["vn", None, None]),
            ("vn tag=v nexttag=end", [None, None, None]),          # the last word is 。
            ("v word=。 nexttag=end", [None, None, "v"]),
            ("vn tag=v next=调查", ["vn", None, None]),
        ]
        for line, want in cases:
            with self.subTest(rule=line):
                self.assertEqual(learn.decide([s], rules(line)), [want])

    def test_word_condition_needs_a_dictionary_word(self):
        s = [dict(word("三", "v", "m"), dict=False)]
        self.assertEqual(learn.decide([s], rules("n word=三")), [[None]])


class LearnTest(unittest.TestCase):
    def sentences(self):
        # After 进行 the verb is vn four times and v once; 研究 after 正在 stays v.
        out = []
        for verb, gold in [("调查", "vn"), ("研究", "vn"), ("讨论", "vn"), ("分析", "vn"), ("发言", "v")]:
            out.append([word("进行", "v", "v"), word(verb, "v", gold), word("。", "w", "w", "w")])
        out.append([word("正在", "d", "d", "d"), word("研究", "v", "v"), word("。", "w", "w", "w")])
        out.append([word("喜欢", "v", "v"), word("研究", "v", "v"), word("。", "w", "w", "w")])
        out.append([word("喜欢", "v", "v"), word("讨论", "v", "v"), word("。", "w", "w", "w")])
        return out

    def test_picks_the_net_gain_and_stops_at_the_threshold(self):
        picked = learn.learn(self.sentences(), [], PKU, core_of(), 3)
        self.assertEqual([(r.text(), g) for r, g in picked], [("vn tag=v prev=进行 cand", 3)])
        self.assertEqual(learn.learn(self.sentences(), [], PKU, core_of(), 4), [])

    def test_prefers_cand_when_it_spares_a_word(self):
        sents = self.sentences()
        sents[4][1]["own"] = {"v"}   # 发言 has no vn: the cand rule breaks nothing
        picked = learn.learn(sents, [], PKU, core_of(), 3)
        self.assertEqual([(r.text(), g) for r, g in picked][0], ("vn tag=v prev=进行 cand", 4))

    def test_words_a_hand_rule_decides_are_left_alone(self):
        picked = learn.learn(self.sentences(), rules("v tag=v prev=进行"), PKU, core_of(), 1)
        self.assertEqual(picked, [])

    def test_read_dump_and_score(self):
        text = "#\n在\tp\tp\tv\tp,v\t1\n。\tw\tw\tw\t-\t1\n#\n三\tm\tm\t-\t-\t0\n"
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as f:
            f.write(text)
        try:
            sents = learn.read_dump(f.name)
        finally:
            os.unlink(f.name)
        self.assertEqual(len(sents), 2)
        self.assertEqual(sents[1][0]["g"], None)
        self.assertEqual(sents[0][1]["own"], set())
        right, total, conf = learn.score(sents, learn.decide(sents, rules("v tag=p nexttag=w")), PKU)
        self.assertEqual((right, total), (2, 2))


if __name__ == "__main__":
    unittest.main()
