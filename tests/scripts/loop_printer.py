#!/usr/bin/env python3
"""A printer and instrument for the closed loop, other than the tool's own model.

usage: loop_printer.py SIDECAR PRESET OUT.ti3 ROUND (positive|negative) NOISE (patches|steps)

Each patch's grey goes through the preset's tone curve as Lightroom draws it
(simulated_inkjet.natural_cubic) to the value sent, 0 to 255. The ink
fraction v is 1 - sent/255 for a positive print and sent/255 for a digital
negative (the clearer the film, the darker the print); the print reads
L* = 100 - 95 v^1.6. "patches" writes every patch with the value sent, as
Argyll does; "steps" one averaged reading per step. NOISE is the standard
deviation of each reading in L*, seeded by ROUND; the descriptor carries ROUND,
so every round's file is its own.

Standard output: the worst distance, in L*, of the print itself (no noise) from
the straight line between its own paper and full ink, over the chart's steps.
"""
import json
import os
import random
import re
import sys

sys.dont_write_bytecode = True  # the checkout stays clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from simulated_inkjet import natural_cubic  # noqa: E402


def main():
    sidecar, preset, out, round_number, process, noise, layout = sys.argv[1:8]
    noise = float(noise)
    rng = random.Random(int(round_number) * 7919 + (0 if process == "positive" else 1))
    patches = sorted(json.load(open(sidecar))["patches"], key=lambda p: p["id"])
    text = open(preset, encoding="utf-8").read()
    block = re.search(r"<crs:ToneCurvePV2012>(.*?)</crs:ToneCurvePV2012>", text, re.S).group(1)
    points = [tuple(int(v) for v in li.split(",")) for li in re.findall(r"<rdf:li>([^<]*)</rdf:li>", block)]
    curve = natural_cubic(points)

    def sent(dv8):
        return min(max(curve(dv8), 0.0), 255.0)

    def lightness(value):
        ink = 1 - value / 255.0 if process == "positive" else value / 255.0
        return 100 - 95 * ink ** 1.6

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
    else:
        fields = "SAMPLE_ID LAB_L LAB_A LAB_B"
        rows = ["%d %.4f 0.3000 1.1000" % (i + 1, L + rng.gauss(0, noise)) for i, L in enumerate(exact)]
    with open(out, "w") as f:
        f.write("CTI3\n\nDESCRIPTOR \"loop printer, round %s\"\nORIGINATOR \"loop_printer.py\"\n" % round_number)
        f.write("DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"%s\"\n\n" % ("RGB_LAB" if layout == "patches" else "LAB"))
        f.write("NUMBER_OF_FIELDS %d\nBEGIN_DATA_FORMAT\n%s\nEND_DATA_FORMAT\n\n" % (len(fields.split()), fields))
        f.write("NUMBER_OF_SETS %d\nBEGIN_DATA\n" % len(rows))
        f.write("\n".join(rows) + "\nEND_DATA\n")
    print("%.2f" % worst)


if __name__ == "__main__":
    main()
