"""Peer of the layersort benchmark: scikit-learn's LinearSVC on TF-IDF.

usage: linear_svc.py TRAIN TEST
Each line of a file is "label<TAB>token token ...". Prints the accuracy on
TEST and the seconds spent fitting and predicting.
"""
import sys
import time

from sklearn.feature_extraction.text import TfidfVectorizer
from sklearn.svm import LinearSVC


def read(path):
    labels, docs = [], []
    with open(path, encoding="ascii") as f:
        for line in f:
            label, _, text = line.rstrip("\n").partition("\t")
            labels.append(label)
            docs.append(text)
    return labels, docs


def main():
    y_train, x_train = read(sys.argv[1])
    y_test, x_test = read(sys.argv[2])
    start = time.perf_counter()
    vectorizer = TfidfVectorizer(token_pattern=r"\S+", lowercase=False)
    model = LinearSVC().fit(vectorizer.fit_transform(x_train), y_train)
    predicted = model.predict(vectorizer.transform(x_test))
    seconds = time.perf_counter() - start
    right = sum(1 for a, b in zip(predicted, y_test) if a == b)
    print(f"{right / len(y_test):.4f} {seconds:.3f}")


if __name__ == "__main__":
    main()
