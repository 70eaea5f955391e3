#!/usr/bin/python3
"""The peer of the clustering benchmark: jieba segmentation, TF-IDF and
k-means on one thread over the pages of a list.

    kmeans_peer.py LIST K

LIST holds one "path<TAB>group" line per page (UTF-8 text files). Prints one
JSON line: seconds (reading included), peak resident memory in KB, purity
and NMI of the k-means clusters against the groups."""
import os
os.environ["OMP_NUM_THREADS"] = "1"
os.environ["OPENBLAS_NUM_THREADS"] = "1"
import json
import resource
import sys
import time

start = time.perf_counter()
import jieba
from sklearn.cluster import KMeans
from sklearn.feature_extraction.text import TfidfVectorizer
from sklearn.metrics import normalized_mutual_info_score

jieba.setLogLevel(60)
paths, groups = [], []
with open(sys.argv[1], encoding="utf-8") as f:
    for line in f:
        p, g = line.rstrip("\n").split("\t")
        paths.append(p)
        groups.append(g)
k = int(sys.argv[2])
texts = []
for p in paths:
    with open(p, encoding="utf-8") as f:
        texts.append(" ".join(jieba.lcut(f.read())))
vectors = TfidfVectorizer(tokenizer=str.split, token_pattern=None, lowercase=False).fit_transform(texts)
labels = KMeans(n_clusters=k, n_init=10, random_state=0).fit_predict(vectors)
seconds = time.perf_counter() - start

by_cluster = {}
for c, g in zip(labels, groups):
    by_cluster.setdefault(c, {}).setdefault(g, 0)
    by_cluster[c][g] += 1
purity = sum(max(d.values()) for d in by_cluster.values()) / len(groups)
print(json.dumps({"seconds": seconds,
                  "maxrss_kb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss,
                  "purity": purity,
                  "nmi": normalized_mutual_info_score(groups, labels)}))
