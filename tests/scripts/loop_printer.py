#!/usr/bin/env python3
"""A printer and instrument for the closed loop, other than the tool's own model.

usage: loop_printer.py SIDECAR PRESET OUT.ti3 ROUND (positive|negative) NOISE (patches|steps|averaged)
                       [(inkjet|cyanotype) [SEED]]

Each patch's grey goes through the preset's tone curve as Lightroom draws it
(simulated_inkjet.natural_cubic) to the value sent, 0 to 255. The ink
fraction v is 1 - sent/255 for a positive print and sent/255 for a digital
negative (the clearer the film, the darker the print). The inkjet print
(the default) reads L* = 100 - 95 v^1.6; the cyanotype-like print has a short
range that saturates early: L* = 84 - 50 (1 - e^(-4v)) / (1 - e^(-4)), most of
its range spent in the first third of the ink. "patches" writes every patch
with the value sent, as Argyll does; "steps" one reading per step;
"averaged" one value per step, the mean of its patches' readings, as an
instrument's software averages them. NOISE is the standard deviation of each
reading (a patch's, or the step's for "steps") in L*, seeded by ROUND and
SEED; the descriptor carries both, so every round's file is its own.

Standard output: the worst distance, in L*, of the print itself (no noise) from
the straight line between its own paper and full ink, over the chart's steps,
followed by the word "backwards" when the preset's curve as Lightroom draws it
runs backwards anywhere between 0 and 255.
"""
import json
import math
import os
import random
import re
import sys

sys.dont_write_bytecode = True  # the checkout stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simulated_inkjet import natural_cubic  # noqa: E402


def main():
    sidecar, preset, out, round_number, process, noise, layout = sys.argv[1:8]
    model = sys.argv[8] if len(sys.argv) > 8 else "inkjet"
    seed = int(sys.argv[9]) if len(sys.argv) > 9 else 0
    noise = float(noise)
    rng = random.Random(seed * 1000003 + int(round_number) * 7919 + (0 if process == "positive" else 1))
    patches = sorted(json.load(open(sidecar))["patches"], key=lambda p: p["id"])
    text = open(preset, encoding="utf-8").read()
    block = re.search(r"<crs:ToneCurvePV2012>(.*?)</crs:ToneCurvePV2012>", text, re.S).group(1)
    points = [tuple(int(v) for v in li.split(",")) for li in re.findall(r"<rdf:li>([^<]*)</rdf:li>", block)]
    curve = natural_cubic(points)

    def sent(dv8):
        return min(max(curve(dv8), 0.0), 255.0)

    def lightness(value):
        ink = 1 - value / 255.0 if process == "positive" else value / 255.0
        if model == "cyanotype":
            return 84 - 50 * (1 - math.exp(-4 * ink)) / (1 - math.exp(-4))
        return 100 - 95 * ink ** 1.6

    # A positive's curve rises with the image value, a negative's falls; a
    # turn the other way, however small, prints two tones as one.
    drawn = [sent(x / 4.0) for x in range(4 * 255 + 1)]
    sign = 1 if process == "positive" else -1
    backwards = any(sign * (b - a) < -1e-6 for a, b in zip(drawn, drawn[1:]))

    steps = {}
    for patch in patches:
        if patch["role"] == "center":
            steps[int(patch["note"].split()[-1])] = (patch["percent"], patch["dv8"])
    ordered = [steps[k] for k in sorted(steps)]
    exact = [lightness(sent(dv8)) for _, dv8 in ordered]
    paper, black = exact[0], exact[-1]
    worst = max(abs(L - (paper + (black - paper) * percent / 100.0)) for L, (percent, _) in zip(exact, ordered))

    if layout == "patches":
        fields = "SAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B"
        rows = []
        for i, patch in enumerate(patches):
            value = sent(patch["dv8"])
            device = 100.0 * value / 255.0
            rows.append("%d %.4f %.4f %.4f %.4f 0.3000 1.1000" % (i + 1, device, device, device,
                                                                  lightness(value) + rng.gauss(0, noise)))
    elif layout == "steps":
        fields = "SAMPLE_ID LAB_L LAB_A LAB_B"
        rows = ["%d %.4f 0.3000 1.1000" % (i + 1, L + rng.gauss(0, noise)) for i, L in enumerate(exact)]
    else:
        read = {}
        for patch in patches:
            if patch["role"] == "center":
                value = sent(patch["dv8"])
                read.setdefault(int(patch["note"].split()[-1]), []).append(lightness(value) + rng.gauss(0, noise))
        fields = "SAMPLE_ID LAB_L LAB_A LAB_B"
        rows = ["%d %.4f 0.3000 1.1000" % (i + 1, sum(read[k]) / len(read[k])) for i, k in enumerate(sorted(read))]
    with open(out, "w") as f:
        f.write("CTI3\n\nDESCRIPTOR \"loop printer, round %s%s\"\nORIGINATOR \"loop_printer.py\"\n"
                % (round_number, ", seed %d" % seed if seed else ""))
        f.write("DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"%s\"\n\n" % ("RGB_LAB" if layout == "patches" else "LAB"))
        f.write("NUMBER_OF_FIELDS %d\nBEGIN_DATA_FORMAT\n%s\nEND_DATA_FORMAT\n\n" % (len(fields.split()), fields))
        f.write("NUMBER_OF_SETS %d\nBEGIN_DATA\n" % len(rows))
        f.write("\n".join(rows) + "\nEND_DATA\n")
    print("%.2f%s" % (worst, " backwards" if backwards else ""))


if __name__ == "__main__":
    main()
