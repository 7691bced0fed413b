# Judges the editor's artwork (the default build's pictures) with PIL, numpy and scipy, on the
# pictures themselves and on pictures of the editor that `vyr2-host editor` writes.
#
#   ArtworkJudge.py CHECK HOST ARTWORK CODED STYLE WORKDIR
#     CHECK    sheets | dials | states | labels | overlays | ring | ocr
#     HOST     the vyr2-host program; ARTWORK, CODED: the artwork and the coded test artwork
#     STYLE    the artwork's palette (ArtworkStyle.h), for the text and surface colours
# Prints "ok" or what is wrong, and exits 0 or 1.
import math
import os
import re
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image
from scipy import ndimage

CHECK, HOST, ART, CODED, STYLE, WORK = sys.argv[1:7]
problems = []


def sheets(folder):
    """id -> (name, width, height, frame height) from the folder's list."""
    out = {}
    for line in open(os.path.join(folder, "bitmaps.txt")):
        i, w, h, fh, name = line.rstrip("\n").split(" ", 4)
        out[int(i)] = (name, int(w), int(h), int(fh))
    return out


def rgba(folder, name):
    return np.asarray(Image.open(os.path.join(folder, name)).convert("RGBA")).astype(np.float64)


def palette():
    """Opaque colours of the style, by name."""
    cols = {}
    for name, hexa, alpha in re.findall(r"constexpr Colour (k\w+) = rgb\(0x([0-9a-fA-F]{6})(, [0-9.]+)?\)",
                                        open(STYLE).read()):
        if not alpha:
            cols[name] = np.array([int(hexa[i:i + 2], 16) for i in (0, 2, 4)], np.float64)
    return cols


def luminance(rgb):
    c = np.asarray(rgb, np.float64) / 255.0
    c = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    return c[..., 0] * 0.2126 + c[..., 1] * 0.7152 + c[..., 2] * 0.0722


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (np.maximum(la, lb) + 0.05) / (np.minimum(la, lb) + 0.05)


def over(px, under):
    """RGBA pixels composited over an opaque colour."""
    a = px[..., 3:4] / 255.0
    return px[..., :3] * a + under * (1 - a)


shots = {}


def shot(folder, args, tag):
    key = (folder, tuple(args))
    if key not in shots:
        shots[key] = take(folder, args, tag)
    return shots[key]


def take(folder, args, tag):
    png = os.path.join(WORK, tag + ".png")
    env = dict(os.environ, VYR2_RESOURCES=folder)
    r = subprocess.run([HOST, "editor", "--png", png] + args, env=env, capture_output=True, text=True)
    if r.returncode != 0:
        problems.append("%s: vyr2-host failed: %s" % (tag, r.stderr.strip()))
        return None
    return np.asarray(Image.open(png).convert("RGB")).astype(np.int32)


# The views of the editor the labels and overlays are judged on.
VIEWS = {
    "main": [],
    "ef": ["--page", "0"],
    "lfo": ["--page", "1"],
    "seq": ["--page", "2"],
    "wbl": ["--page", "3"],
    "filter-menu": ["--click", "360,100"],
    "drive-menu": ["--click", "260,232"],
    "popup": ["--page", "2", "--right-click", "360,200"],
    "about": ["--click", "100,60"],
}

# Knob strips: centre of the knob in each frame, by file name.
DIALS = {
    "Main KNB Cutoff.png": (110, 101),
    "Main KNB Drive.bmp": (58, 108),
    "Main KNB Dry-Wet.bmp": (55, 55),
    "Main KNB Reso.bmp": (103, 107),
    "Main KNB Volume.bmp": (105, 55),
    "Main KNB Vowel L.png": (16, 16),
    "Main KNB Vowel R.png": (16, 16),
    "MOD KNB.png": (15, 15),
    "WBL KNB.png": (40.5, 40.5),
}
START, SWEEP = 135.0, 270.0  # the dial's travel, clockwise from the right


def check_sheets():
    """The artwork has the coded artwork's names, sizes and frame heights, and is not it."""
    art, coded = sheets(ART), sheets(CODED)
    if art != coded:
        problems.append("the two lists differ")
    if len(art) != 151:
        problems.append("%d pictures, not 151" % len(art))
    same = 0
    for i, (name, w, h, fh) in art.items():
        for folder in (ART, CODED):
            size = Image.open(os.path.join(folder, name)).size
            if size != (w, h) or h % fh:
                problems.append("%s in %s: %s, listed %dx%d by %d" % (name, folder, size, w, h, fh))
        a, c = rgba(ART, name), rgba(CODED, name)
        if a.shape == c.shape and np.array_equal(a, c):
            same += 1
    if same > 1:  # "noknob.png" is clear in both
        problems.append("%d pictures are the coded ones" % same)


def check_dials():
    """Each strip's pointer, measured from its white pixels, turns clockwise with the frame over
    the whole travel."""
    listed = {v[0]: v for v in sheets(ART).values()}
    for name, (cx, cy) in DIALS.items():
        _, w, h, fh = listed[name]
        px = rgba(ART, name)
        angles = []
        ys, xs = np.mgrid[0:fh, 0:w]
        for k in range(h // fh):
            f = px[k * fh:(k + 1) * fh]
            # Only the pointer is near white; pixel k's centre lies at k + 0.5.
            weight = np.clip(f[..., :3].min(axis=2) - 240.0, 0, None) * (f[..., 3] / 255.0)
            if weight.sum() == 0:
                problems.append("%s frame %d: no pointer" % (name, k))
                angles.append(float("nan"))
                continue
            x = (weight * xs).sum() / weight.sum() + 0.5 - cx
            y = (weight * ys).sum() / weight.sum() + 0.5 - cy
            a = (math.degrees(math.atan2(y, x)) - START) % 360.0
            angles.append(a - 360.0 if a > SWEEP + 45.0 else a)  # just before the start
        a = np.array(angles)
        if abs(a[0]) > 4 or abs(a[-1] - SWEEP) > 4:
            problems.append("%s: travel from %.1f to %.1f degrees" % (name, a[0], a[-1]))
        steps = np.diff(a)
        if not np.all(steps > 0):
            k = int(np.argmax(~(steps > 0)))
            problems.append("%s: pointer does not rise from frame %d (%.2f) to %d (%.2f)" % (name, k, a[k], k + 1,
                                                                                      a[k + 1]))


# Two-frame pictures that are not on/off states: the frequency range's two rows.
NOT_STATES = {"ENV Curve Freq Range.png"}


def check_states():
    """Lit and unlit frames of every two-state picture: where they differ, the pixels' luminance
    differs by at least 3:1 (over the panel colour they lie on), pixel by pixel for the median
    changed pixel, so a lamp or lever that only moves between two dark (or two light) places
    does not pass on the strength of the rest."""
    under = palette()["kPanel"]
    count = 0
    for name, w, h, fh in sheets(ART).values():
        if h != 2 * fh or name in NOT_STATES:
            continue
        count += 1
        px = rgba(ART, name)
        a, b = over(px[:fh], under), over(px[fh:], under)
        changed = np.abs(a - b).max(axis=2) > 8
        if changed.sum() < 4:
            problems.append("%s: its two states look the same" % name)
            continue
        ratio = np.median(contrast(a[changed], b[changed]))
        if ratio < 3.0:
            problems.append("%s: states differ by %.2f:1" % (name, ratio))
    if count < 40:
        problems.append("only %d two-state pictures" % count)


def check_labels():
    """Every text pixel of the labels (the style's text colours) against the surface nearest to
    it: at least 4.5:1, on every view of the editor."""
    cols = palette()
    texts = [cols[k] for k in ("kText", "kTextDim", "kTextOnLit")]
    surfaces = [v for k, v in cols.items() if k not in ("kText", "kTextDim", "kTextOnLit", "kPointer", "kEdge",
                                                         "kKeyWhite") and not k.startswith("kFont")]
    for tag, args in VIEWS.items():
        img = shot(ART, args, "labels-" + tag)
        if img is None:
            continue
        is_text = np.zeros(img.shape[:2], bool)
        for t in texts:
            is_text |= np.all(img == t, axis=2)
        is_surface = np.zeros(img.shape[:2], bool)
        for s in surfaces:
            is_surface |= np.all(img == s, axis=2)
        if is_text.sum() < 100:
            problems.append("%s: only %d text pixels" % (tag, is_text.sum()))
            continue
        _, (iy, ix) = ndimage.distance_transform_edt(~is_surface, return_indices=True)
        ty, tx = np.nonzero(is_text)
        ratio = contrast(img[ty, tx], img[iy[ty, tx], ix[ty, tx]])
        bad = ratio < 4.5
        if bad.any():
            k = int(np.argmax(bad))
            problems.append("%s: %d text pixels under 4.5:1, first at %d,%d (%.2f:1)" % (tag, bad.sum(), tx[k], ty[k],
                                                                                    ratio[k]))


# Pictures that lie over controls, and the views they are judged on.
OVERLAYS = {"Main KNB Cutoff.png": ["main", "ef", "wbl"], "DSP Reflection.png": ["ef", "lfo", "seq", "wbl"],
            "WBL KNB IND Mod Mask.png": ["wbl"]}
# Not controls: backgrounds, the dials under the cutoff ring, the overlays themselves.
NOT_CONTROLS = {1000, 1023, 1025, 1037, 1123, 1132, 1052, 1053, 1054, 1055, 1056, 1135}


def control_rects(view):
    """The rectangles of the controls in a view, from the coded artwork's picture of it: each
    connected patch of one bitmap is one control."""
    img = shot(CODED, VIEWS[view], "coded-" + view)
    rects = []
    if img is None:
        return rects
    ids = img[..., 0] + 1000
    for i in sorted(set(np.unique(ids)) & set(sheets(CODED)) - NOT_CONTROLS):
        labels, _ = ndimage.label(ids == i)
        for sl in ndimage.find_objects(labels):
            rects.append((i, sl))
    return rects


def check_overlays():
    """The editor's picture with each overlay and with that overlay cleared: every control's
    rectangle is the same."""
    for name, views in OVERLAYS.items():
        folder = os.path.join(WORK, "without-" + name.replace(" ", "_"))
        shutil.copytree(ART, folder)
        w, h = Image.open(os.path.join(ART, name)).size
        Image.new("RGBA", (w, h), (0, 0, 0, 0)).save(os.path.join(folder, name))
        for view in views:
            rects = control_rects(view)
            if len(rects) < 20:
                problems.append("%s: only %d controls found" % (view, len(rects)))
            a = shot(ART, VIEWS[view], "with-" + view)
            b = shot(folder, VIEWS[view], "without-" + view)
            if a is None or b is None:
                continue
            for i, sl in rects:
                diff = np.any(a[sl] != b[sl], axis=2)
                if diff.any():
                    problems.append("%s on %s covers bitmap %d at %d,%d..%d,%d (%d pixels)" % (
                        name, view, i, sl[1].start, sl[0].start, sl[1].stop, sl[0].stop, diff.sum()))


# The wobble ring with a modulation from the sequencer: a click on the SEQ page sets the step
# after the first to 1 - 13 / 65 = 0.8 (the output a stopped transport holds), a click on the WBL
# tab shows the ring again; then the knob and the SEQ amount (depth 2 x amount - 1). Cases:
# knob, amount.
RING_CASES = [(0.3, 0.8), (0.7, 0.2), (0.5, 0.5), (0.04, 0.9)]


def ring_span(knob, amount):
    """The ring's start and end (0..1 of the travel), as the idle pass computes them, taken to
    the frames the two strips show."""
    f = np.float32
    q = f(np.trunc(f(knob) * f(100)) * f(0.01))
    label = f(min(f(12) * q, f(11)) / f(11))
    depth = f(2) * f(np.trunc(f(amount) * f(100)) * f(0.01)) - f(1)
    offset = depth * f(1 - 13 / 65.0)
    scaled = f(min(f(12) * offset, f(11)) / f(11))
    modulated = min(max(q + offset, f(0)), f(1))
    end = label if scaled < 0 else f(min(f(12) * modulated, f(11)) / f(11))
    start = label if scaled > 0 else label - abs(scaled)
    return [math.floor(128 * float(v)) / 128.0 for v in (start, end)]


def check_ring():
    """On the WBL page the ring shows the modulation's span only, from the ring's start to its
    end: the mask covers the ring from its beginning to the start with the knob's body."""
    cols = palette()
    blue, body = cols["kModulation"], cols["kKnob"]
    cx, cy, r = 359.5, 432.5, 18.0  # the ring's centre in the window, and its radius
    for knob, amount in RING_CASES:
        args = ["--audio", "--page", "2", "--click", "257,389", "--click", "405,349", "--set", "Wobble_Knob=%g" % knob,
                "--set", "WBL_Knob_SEQ_Amt_=%g" % amount]
        img = shot(ART, args, "ring-%g-%g" % (knob, amount))
        if img is None:
            continue
        start, end = [START + SWEEP * v for v in ring_span(knob, amount)]
        shown = []
        for a in range(0, 360):
            x = cx + r * math.cos(math.radians(a))
            y = cy + r * math.sin(math.radians(a))
            p = img[int(y), int(x)]
            is_blue, is_body = np.abs(p - blue).max() < 40, np.abs(p - body).max() < 12
            u = a if a >= 90 else a + 360  # degrees along the travel, which starts at 135
            if start + 5 < u < end - 5 and not is_blue:
                problems.append("knob %g, amount %g: the ring is not shown at %d degrees (span %.1f..%.1f)" % (
                    knob, amount, a, start, end))
            if (u < start - 5 or u > end + 5) and not is_body:
                problems.append("knob %g, amount %g: %d degrees is not the knob's body (span %.1f..%.1f)" % (
                    knob, amount, a, start, end))
            if is_blue:
                shown.append(u)
        if end - start > 10 and len(shown) < end - start - 10:
            problems.append("knob %g, amount %g: the ring shows %d degrees of %.1f" % (knob, amount, len(shown),
                                                                                       end - start))


# Labels that name a parameter, read back by OCR: the view, the box of the label's text in the
# window (x, y, width, height: the text's ink and a pixel or two around it, clear of the
# controls beside it) and the parameter it names; the modulation strip's narrow labels carry a
# short form of the name.
LABELS = [
    ("main", 232, 143, 54, 13, "Mix_Dry_Wet", None), ("main", 448, 143, 34, 13, "Volume", None),
    ("main", 238, 202, 44, 12, "Overdrive", None), ("main", 436, 202, 48, 12, "Resonance", None),
    ("main", 341, 251, 38, 14, "Cutoff", None), ("main", 310, 317, 37, 12, "Vowel_A", None),
    ("main", 374, 317, 37, 12, "Vowel_B", None),
    ("main", 251, 511, 27, 9, "Cutoff", None), ("main", 302, 511, 21, 9, "Resonance", "Reso"),
    ("main", 349, 511, 22, 9, "Overdrive", "Drive"), ("main", 401, 511, 15, 9, "Mix_Dry_Wet", "Mix"),
    ("main", 440, 511, 32, 9, "Volume", None),
    ("main", 224, 418, 49, 11, "WBL_Set_All", None), ("main", 220, 463, 56, 11, "WBL_Random", None),
    ("main", 445, 366, 50, 11, "WBL_Phase", None), ("main", 442, 460, 56, 11, "Wobble_Knob", None),
    ("ef", 252, 467, 42, 12, "EF_Attack", None), ("ef", 330, 467, 48, 12, "EF_Release", None),
    ("ef", 419, 467, 62, 12, "EF_Freq_Range", None), ("ef", 203, 466, 42, 12, "EF_Source", None),
    ("ef", 212, 362, 33, 10, "EF_Gain", None),
    ("lfo", 235, 379, 46, 12, "LFO_Wave", None), ("lfo", 235, 437, 38, 11, "LFO_Rate", None),
    ("seq", 249, 448, 53, 14, "Seq_Random", None), ("seq", 354, 448, 55, 14, "Seq_Direction", None),
    ("seq", 288, 467, 48, 12, "Seq_Tempo", None),
]


# The ways the labels are enlarged for the reader (scale, the ink level taken as full black):
# 8-pixel text is at the edge of what it reads, and each way misreads a letter here and there,
# so a label passes when two of them read it exactly (three for the strip's smaller text).
OCR_WAYS = [(3.0, 160.0), (3.5, 160.0), (4.0, 190.0), (4.5, 190.0), (6.0, 190.0)]


def check_ocr():
    """The labels of the editor's pictures, read by tesseract from one strip of all of them,
    say the names of the parameters the host lists (underscores read as spaces)."""
    tesseract = shutil.which("tesseract")
    if tesseract is None:
        problems.append("tesseract is not installed (scripts/deps.sh installs tesseract-ocr)")
        return
    r = subprocess.run([HOST, "params"], capture_output=True, text=True)
    names = set(re.findall(r"^\s*\d+\s+\d+\s+(\S+)", r.stdout, re.M))
    if r.returncode != 0 or len(names) < 80:
        problems.append("vyr2-host params listed %d names" % len(names))
    crops, owner = [], []  # the enlarged labels, and the label each one shows
    for n, (view, x, y, w, h, name, short) in enumerate(LABELS):
        if name not in names:
            problems.append("no parameter %s" % name)
        img = shot(ART, VIEWS[view], "ocr-" + view)
        if img is None:
            return
        # The ink: the labels' near-grey light text (the orange and blue marks of curves and
        # dials have a dark channel and drop out), dark on white.
        ink = img[y:y + h, x:x + w].min(axis=2).astype(np.float64)
        for scale, full in OCR_WAYS:
            level = np.clip((ink - 40.0) / (full - 40.0), 0.0, 1.0)
            crop = Image.fromarray((255 * (1 - level)).astype(np.uint8))
            k = scale if h > 9 else scale * 1.25  # the strip's small labels a little more
            crops.append(crop.resize((int(w * k), int(h * k)), Image.BICUBIC))
            owner.append(n)
    gap = 24
    strip = Image.new("L", (max(c.size[0] for c in crops) + 2 * gap, sum(c.size[1] + gap for c in crops) + gap), 255)
    bands, top = [], gap
    for c in crops:
        strip.paste(c, (gap, top))
        bands.append((top - gap // 2, top + c.size[1] + gap // 2))
        top += c.size[1] + gap
    path = os.path.join(WORK, "labels.png")
    strip.save(path)
    # Letters and spaces only and no dictionary, so that a misspelt label is read as it is
    # spelt; one thread, which is quicker than the reader's own threads on a busy machine.
    r = subprocess.run([tesseract, path, "-", "--psm", "6", "-c",
                        "tessedit_char_whitelist=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz ",
                        "-c", "load_system_dawg=0", "-c", "load_freq_dawg=0", "tsv"],
                       capture_output=True, text=True, env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    if r.returncode != 0:
        problems.append("tesseract failed: %s" % r.stderr.strip())
        return
    # Words by the label band their middle lies in, left to right.
    words = [[] for _ in crops]
    for row in r.stdout.splitlines()[1:]:
        f = row.split("\t")
        if len(f) < 12 or f[0] != "5" or not f[11].strip():
            continue
        middle = int(f[7]) + int(f[9]) // 2
        for b, (lo, hi) in enumerate(bands):
            if lo <= middle < hi:
                words[b].append((int(f[6]), f[11].strip()))
    read = [[] for _ in LABELS]
    for b, n in enumerate(owner):
        read[n].append(" ".join(t for _, t in sorted(words[b])))
    for (view, x, y, _, h, name, short), got in zip(LABELS, read):
        want = short or name.replace("_", " ")
        agree = 2
        if h <= 9:
            # The strip's 7.5-pixel text: a capital C and a small c are one shape there, and
            # a short word is sometimes read as a longer one, so most of the ways must agree.
            want, got, agree = want.lower(), [t.lower() for t in got], 3
        if got.count(want) < agree:
            problems.append("%s: the label at %d,%d reads %s, not \"%s\"" % (view, x, y, got, want))


{"sheets": check_sheets, "dials": check_dials, "states": check_states, "labels": check_labels,
 "overlays": check_overlays, "ring": check_ring, "ocr": check_ocr}[CHECK]()
if problems:
    print("\n".join(problems[:40]))
    sys.exit(1)
print("ok")
