# Judges pictures that `vyr2-host editor` wrote: each region of the 560 x 560 picture must
# show the bitmap, frame and offset that numpy computes in float32 from the values set.
# Bitmaps are read from the generated resources with PIL; the picture is decoded by PIL.
#
#   EditorPicture.py RESOURCES CASE PICTURE [ARGS...] [-- CASE PICTURE [ARGS...]]...
# Prints "ok" or the regions that differ, and exits 0 or 1.
import sys

import numpy as np
from PIL import Image

RES = sys.argv[1]
problems = []
cache = {}
shot = None


def bitmap(name):
    if name not in cache:
        cache[name] = np.asarray(Image.open(RES + "/" + name).convert("RGBA")).astype(np.int32)
    return cache[name]


def f32(v):
    return np.float32(v)


def frame(v, frames):
    """trunc((frames - 1) v) in float32."""
    return int(np.trunc(f32(v) * f32(frames - 1)))


def region(name, x, y, w, h, sx=0, sy=0, opaque_only=False, skip=None):
    """The picture at x, y (w x h) shows the bitmap from sx, sy; with opaque_only only the
    bitmap's opaque pixels are compared; skip is a mask of picture pixels left out."""
    src = bitmap(name)[sy:sy + h, sx:sx + w]
    got = shot[y:y + h, x:x + w]
    if src.shape != got.shape:
        problems.append("%s: region %dx%d at %d,%d from %d,%d lies outside" % (name, w, h, x, y, sx, sy))
        return
    keep = np.ones(src.shape[:2], bool)
    if opaque_only:
        keep &= src[:, :, 3] == 255
    if skip is not None:
        keep &= ~skip[y:y + h, x:x + w]
    bad = np.argwhere(np.any(src[:, :, :3] != got[:, :, :3], axis=2) & keep)
    if len(bad):
        r, c = bad[0]
        problems.append("%s at %d,%d (source %d,%d): got %s, expected %s (%d pixels differ)" % (
            name, x + c, y + r, sx + c, sy + r, got[r, c, :3].tolist(), src[r, c, :3].tolist(), len(bad)))


def mask_of(name, x, y, w, h, sx=0, sy=0):
    """Picture pixels covered by the bitmap's opaque pixels."""
    m = np.zeros(shot.shape[:2], bool)
    m[y:y + h, x:x + w] = bitmap(name)[sy:sy + h, sx:sx + w, 3] == 255
    return m


TABS = ["Main TAB EnvFlw.png", "Main TAB Lfo.png", "Main TAB Sequencer.png", "Main TAB Wobble.png"]
PAGES = ["ENV BG.png", "LFO BG.png", "SEQ BG.png", "WBL BG.png"]
TAB_X = [300, 330, 359, 388]


def panel(mix, volume, reso, drive, cutoff):
    """A block of each dial that nothing covers, and the cutoff ring."""
    dials = (("Main KNB Dry-Wet.bmp", 200, 40, mix, 200, 40, 30, 30),
             ("Main KNB Volume.bmp", 360, 40, volume, 490, 40, 30, 30),
             ("Main KNB Reso.bmp", 360, 200, reso, 490, 325, 30, 30),
             ("Main KNB Drive.bmp", 200, 200, drive, 222, 200, 20, 14))
    for name, dx, dy, v, x, y, w, h in dials:
        region(name, x, y, w, h, x - dx, y - dy + frame(v, 129) * 160)
    region("Main KNB Cutoff.png", 250, 100, 220, 230, 0, int(np.trunc(f32(128) * f32(cutoff)) * f32(230)),
           opaque_only=True)


def ring_mask(cutoff):
    return mask_of("Main KNB Cutoff.png", 250, 100, 220, 230, 0, int(np.trunc(f32(128) * f32(cutoff)) * f32(230)))


def page(p):
    for i in range(4):
        region(TABS[i], TAB_X[i], 338, (30, 29, 29, 30)[i], 22, 0, 22 if i == p else 0)
    # A corner of the page area that the reflection leaves open.
    region(PAGES[p], 210, 370, 6, 6, 10, 10)


def judge(CASE, ARGS):
    if CASE == "pages":
        # ARGS: the page shown, then mix, volume, resonance, overdrive, cutoff.
        page(int(ARGS[0]))
        panel(*[float(a) for a in ARGS[1:6]])
    elif CASE == "drive-label":
        # ARGS: drive type, overdrive, cutoff: only the type's label, at the overdrive's frame.
        names = ["Parabolic", "Hyperbolic", "Diabolic", "Sine", "1Bit", "Crush", "Digitize"]
        t, od, cutoff = int(ARGS[0]), float(ARGS[1]), float(ARGS[2])
        sy = int(np.trunc(f32(od) * f32(128)) * f32(68))
        region("Main LBL Drive %s.png" % names[t], 220, 272, 68, 68, 0, sy, opaque_only=True, skip=ring_mask(cutoff))
    elif CASE == "filter-menu":
        # ARGS: the current filter type; the menu is open.
        t = int(ARGS[0])
        region("MNU Filter.png", 254, 112, 22, 20)
        entries = [(448, 22, 40, 0, "HP 2Pole"), (469, 22, 54, 1, "BP 2PoleSat"), (449, 22, 68, 2, "HP 4Pole"),
                   (450, 22, 82, 3, "HP DiodeMS"), (462, 22, 138, 4, "LP 2Pole"), (463, 22, 152, 5, "LP 4Pole"),
                   (464, 22, 166, 6, "LP 4PoleSat"), (465, 22, 180, 7, "LP 8Pole"), (466, 22, 194, 8, "LP LadderMG"),
                   (467, 22, 208, 9, "LP DiodeMS"), (468, 22, 222, 10, "LP 030"), (451, 107, 40, 11, "BP 2Pole"),
                   (452, 107, 54, 12, "BP 2PoleSat"), (453, 107, 68, 13, "BP 4Pole"), (454, 107, 82, 14, "BP DiodeMS"),
                   (455, 107, 96, 15, "BP LadderMG"), (456, 106, 138, 16, "Spcl MidBoost"),
                   (457, 106, 152, 17, "Spcl Peak"), (458, 106, 166, 18, "Spcl Notch"),
                   (459, 106, 180, 19, "Spcl BandReject"), (460, 106, 194, 20, "Spcl MidClear"),
                   (461, 106, 208, 21, "Spcl Comb")]
        for tag, x, y, k, name in entries:
            region("MNU Filter BTN %s.png" % name, 254 + x, 112 + y, 84, 14, 0, 14 if k == t else 0)
    elif CASE == "filter-name":
        # ARGS: the filter type the name display shows (its frame number) and the cutoff, whose
        # ring passes over the display's lower part; the menu closed.
        region("Main MNU Filter.png", 327, 85, 64, 30, 0, 30 * int(ARGS[0]), skip=ring_mask(float(ARGS[1])))
    elif CASE == "popup":
        # ARGS: bitmap of the open pop-up and its rectangle left, top, right, bottom.
        l, t, r, b = (int(a) for a in ARGS[1:5])
        region(ARGS[0], l, t, r - l, b - t)
    elif CASE == "no-popup":
        # The mix pop-up's place shows the panel again (its pixels right of the preset browser,
        # from 176,140, are the frame's).
        region("background.bmp", 176, 140, 14, 30, 176, 140)
    else:
        problems.append("unknown case " + CASE)



groups = [[]]
for a in sys.argv[2:]:
    if a == "--":
        groups.append([])
    else:
        groups[-1].append(a)
for g in groups:
    before = len(problems)
    shot = np.asarray(Image.open(g[1]).convert("RGBA")).astype(np.int32)
    judge(g[0], g[2:])
    for i in range(before, len(problems)):
        problems[i] = "%s %s: %s" % (g[0], g[1].rsplit("/", 1)[-1], problems[i])

print("ok" if not problems else "\n".join(problems))
sys.exit(1 if problems else 0)
