#!/usr/bin/env python3
"""A simulated print of a chart whose highlights barely leave paper white,
measured with a chosen noise and written in a chosen patch order.

usage: simulated_sheet.py SIDECAR PRESET OUT SEED [options]
  --process positive|negative  (default positive)
  --noise SIGMA                L* noise of each reading (default 0.3)
  --order rows|columns|reversed|shuffled-ids
                               rows: the chart's patch order; columns: column
                               by column, as a strip reader takes them;
                               shuffled-ids: rows, but each reading beside
                               another patch's number
  --labels none|id|id+name     SAMPLE_ID (the patch number) and a patch
                               name (column letter and row number)
  --first-number N             the first patch's number (default 1, as
                               instruments count; the chart's sidecar counts from 0)
  --stray ID:L                 patch ID reads L* L whatever was printed
  --full-ink L                 the positive print's L* at full ink (default
                               12.0; a weak ink leaves a short tonal range)
OUT ending in .ti3 is written as Argyll writes it (blank separated), any
other name as tab-separated CGATS.

Lightroom draws the preset's curve as a natural cubic spline through its
points (simulated_inkjet.py). The positive process is a pigment print whose
smallest dots hardly darken the paper (a slow toe) and whose ink saturates.
The negative process prints the image onto film as density, exposes a
contact print through it, and the print's density follows a toe-heavy curve
of exposure: a nearly clear film edge changes the paper by a few hundredths
of an L*.
"""
import argparse
import json
import math
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simulated_inkjet import natural_cubic  # noqa: E402


def lstar(y):
    return 116 * y ** (1 / 3) - 16 if y > 0.008856 else 903.3 * y


def positive(sent, full_ink=12.0):
    ink = 1 - min(max(sent / 255.0, 0.0), 1.0)
    toe = (1 - math.exp(-2.5 * ink ** 1.7)) / (1 - math.exp(-2.5))
    return 96.5 - (96.5 - full_ink) * toe


def negative(sent):
    image = min(max(sent / 255.0, 0.0), 1.0)
    film = 0.05 + 1.9 * (1 - image) ** 1.1
    exposure = 10 ** -(film - 0.05)
    density = 1.6 * (1 - math.exp(-3 * exposure ** 1.3)) / (1 - math.exp(-3))
    return lstar(0.995 * 10 ** -density)


def column_letters(index):
    text = ""
    while index > 0:
        index, rest = divmod(index - 1, 26)
        text = chr(ord("A") + rest) + text
    return text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sidecar")
    parser.add_argument("preset")
    parser.add_argument("out")
    parser.add_argument("seed", type=int)
    parser.add_argument("--process", default="positive", choices=["positive", "negative"])
    parser.add_argument("--noise", type=float, default=0.3)
    parser.add_argument("--order", default="rows", choices=["rows", "columns", "reversed", "shuffled-ids"])
    parser.add_argument("--labels", default="id", choices=["none", "id", "id+name"])
    parser.add_argument("--first-number", type=int, default=1)
    parser.add_argument("--stray", default=None)
    parser.add_argument("--full-ink", type=float, default=12.0)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    patches = sorted(json.load(open(args.sidecar))["patches"], key=lambda p: p["id"])
    text = open(args.preset, encoding="utf-8").read()
    block = re.search(r"<crs:ToneCurvePV2012>(.*?)</crs:ToneCurvePV2012>", text, re.S).group(1)
    points = [tuple(int(v) for v in li.split(",")) for li in re.findall(r"<rdf:li>([^<]*)</rdf:li>", block)]
    curve = natural_cubic(points)
    if args.process == "positive":
        printed = lambda sent: positive(sent, args.full_ink)  # noqa: E731
    else:
        printed = negative
    stray = tuple(float(v) for v in args.stray.split(":")) if args.stray else None

    # Readings are drawn in patch order, so one seed gives the same sheet in every layout.
    readings = []
    for patch in patches:
        L = printed(min(max(curve(patch["dv8"]), 0.0), 255.0)) + rng.gauss(0, args.noise)
        if stray and patch["id"] == int(stray[0]):
            L = stray[1]
        readings.append((patch, L, rng.gauss(0, 0.1), rng.gauss(0, 0.1)))
    if args.order == "columns":
        readings.sort(key=lambda r: (r[0]["col"], r[0]["row"]))
    elif args.order == "reversed":
        readings.reverse()
    numbers = [r[0]["id"] + args.first_number for r in readings]
    if args.order == "shuffled-ids":
        rng.shuffle(numbers)

    fields = {"none": [], "id": ["SAMPLE_ID"], "id+name": ["SAMPLE_ID", "SAMPLE_NAME"]}[args.labels]
    fields += ["LAB_L", "LAB_A", "LAB_B"]
    rows = []
    for number, (patch, L, a, b) in zip(numbers, readings):
        label = {"SAMPLE_ID": "%d" % number,
                 "SAMPLE_NAME": "%s%d" % (column_letters(patch["col"] + 1), patch["row"] + 1)}
        rows.append([label[f] for f in fields if f in label] + ["%.4f" % L, "%.4f" % a, "%.4f" % b])
    ti3 = args.out.endswith(".ti3")
    if ti3:
        fields = ["SAMPLE_LOC" if f == "SAMPLE_NAME" else f for f in fields]
    separator = " " if ti3 else "\t"
    with open(args.out, "w") as f:
        if ti3:
            f.write("CTI3\n\nDESCRIPTOR \"simulated sheet\"\nORIGINATOR \"simulated_sheet.py\"\n\n")
        else:
            f.write("CGATS.17\nORIGINATOR\t\"simulated_sheet.py\"\n")
        f.write("NUMBER_OF_FIELDS %d\nBEGIN_DATA_FORMAT\n%s\nEND_DATA_FORMAT\n" % (len(fields), separator.join(fields)))
        f.write("NUMBER_OF_SETS %d\nBEGIN_DATA\n" % len(rows))
        f.write("\n".join(separator.join(r) for r in rows) + "\nEND_DATA\n")


if __name__ == "__main__":
    main()
