#!/usr/bin/env python3
# The results name a run's statistics ("stat.N") and the statistics screen
# the all-time ones ("statsN"): where a results label names a best, it is
# the statistics screen's label of the same statistic word for word, so the
# two screens never seem to count different things under one name, nor one
# thing under two.
#   results_labels_check.py EN_TXT
import sys

texts = {}
with open(sys.argv[1], encoding="utf-8") as f:
    for line in f:
        if "\t" in line:
            key, text = line.rstrip("\n").split("\t", 1)
            texts[key] = text

results = {k[len("stat."):]: v for k, v in texts.items() if k.startswith("stat.")}
failed = 0
for number, label in sorted(results.items(), key=lambda kv: int(kv[0])):
    if not label.lower().startswith("best"):
        continue
    overall = texts.get("stats" + number)
    if overall != label:
        print('statistic %s: the results say "%s", the statistics screen "%s"' % (number, label, overall))
        failed += 1
# Two results rows with one label could not be told apart either.
labels = [v.lower() for v in results.values()]
for label in sorted(set(l for l in labels if labels.count(l) > 1)):
    print('two results rows read "%s"' % label)
    failed += 1
print("results labels: %s" % ("%d failed" % failed if failed else "passed"))
sys.exit(1 if failed else 0)
