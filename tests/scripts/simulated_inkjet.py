#!/usr/bin/env python3
"""A simulated positive inkjet print of a chart, measured as Argyll writes it.

usage: simulated_inkjet.py SIDECAR PRESET OUT.ti3 SEED

Every patch's grey goes through the preset's tone curve as Lightroom draws it
(a natural cubic spline through the control points), the printer lays down ink
as the image value falls, and the ink darkens the paper with strong dot gain:
half the ink goes 78 % of the way from paper white (L* 95) to black (L* 15).
Each reading carries a little instrument noise. The .ti3 lists every patch in
patch order with the device value sent and its Lab reading.
"""
import json
import random
import re
import sys


def natural_cubic(points):
    xs = [float(x) for x, _ in points]
    ys = [float(y) for _, y in points]
    n = len(xs)
    if n == 2:
        return lambda x: ys[0] + (ys[1] - ys[0]) * (x - xs[0]) / (xs[1] - xs[0])
    h = [xs[i + 1] - xs[i] for i in range(n - 1)]
    # Second derivatives with both ends free (tridiagonal solve).
    a = [0.0] * n
    b = [1.0] * n
    c = [0.0] * n
    d = [0.0] * n
    for i in range(1, n - 1):
        a[i] = h[i - 1]
        b[i] = 2 * (h[i - 1] + h[i])
        c[i] = h[i]
        d[i] = 6 * ((ys[i + 1] - ys[i]) / h[i] - (ys[i] - ys[i - 1]) / h[i - 1])
    for i in range(1, n):
        m = a[i] / b[i - 1]
        b[i] -= m * c[i - 1]
        d[i] -= m * d[i - 1]
    second = [0.0] * n
    second[n - 1] = d[n - 1] / b[n - 1]
    for i in range(n - 2, -1, -1):
        second[i] = (d[i] - c[i] * second[i + 1]) / b[i]

    def value(x):
        if x <= xs[0]:
            return ys[0]
        if x >= xs[-1]:
            return ys[-1]
        i = max(k for k in range(n - 1) if xs[k] <= x)
        t = x - xs[i]
        u = xs[i + 1] - x
        return (second[i] * u ** 3 + second[i + 1] * t ** 3) / (6 * h[i]) + \
            (ys[i] / h[i] - second[i] * h[i] / 6) * u + (ys[i + 1] / h[i] - second[i + 1] * h[i] / 6) * t
    return value


def lightness(image_value):
    ink = 1 - min(max(image_value / 255.0, 0.0), 1.0)
    return 95 - 80 * (1 - (1 - ink) ** 2.2)


def main():
    sidecar, preset, out, seed = sys.argv[1:5]
    noise = random.Random(int(seed))
    patches = sorted(json.load(open(sidecar))["patches"], key=lambda p: p["id"])
    text = open(preset, encoding="utf-8").read()
    block = re.search(r"<crs:ToneCurvePV2012>(.*?)</crs:ToneCurvePV2012>", text, re.S).group(1)
    points = [tuple(int(v) for v in li.split(",")) for li in re.findall(r"<rdf:li>([^<]*)</rdf:li>", block)]
    curve = natural_cubic(points)
    rows = []
    for i, patch in enumerate(patches):
        sent = min(max(curve(patch["dv8"]), 0.0), 255.0)
        device = 100.0 * sent / 255.0
        L = lightness(sent) + noise.gauss(0, 0.25)
        a = 0.4 + 0.01 * (95 - L) + noise.gauss(0, 0.1)
        b = 2.0 - 0.02 * (95 - L) + noise.gauss(0, 0.1)
        rows.append("%d %.4f %.4f %.4f %.4f %.4f %.4f" % (i + 1, device, device, device, L, a, b))
    with open(out, "w") as f:
        f.write("CTI3\n\nDESCRIPTOR \"simulated inkjet print\"\nORIGINATOR \"simulated_inkjet.py\"\n")
        f.write("DEVICE_CLASS \"OUTPUT\"\nCOLOR_REP \"RGB_LAB\"\n\n")
        f.write("NUMBER_OF_FIELDS 7\nBEGIN_DATA_FORMAT\nSAMPLE_ID RGB_R RGB_G RGB_B LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\n")
        f.write("NUMBER_OF_SETS %d\nBEGIN_DATA\n" % len(rows))
        f.write("\n".join(rows) + "\nEND_DATA\n")


if __name__ == "__main__":
    main()
