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


# --- the EF and LFO pages -------------------------------------------------------------


def q1000(v):
    """The plug-in object's thousandths: trunc(v x 999.99994) x 0.001 in float32."""
    return f32(np.trunc(f32(v) * f32(999.99994)) * f32(0.001))


def settled(v):
    """What a curve and its fader both hold once the partner rule has passed v around."""
    return q1000(q1000(v))


def unit(m):
    m = f32(m)
    return f32(0) if np.isnan(m) else f32(min(max(m, f32(-1)), f32(1)))


def reflection():
    return mask_of("DSP Reflection.png", 200, 359, 320, 160)


def handle(x0, y0, x1, y1, v, horizontal, skip):
    """A fader's handle: the knob moves it trunc((W - handle) v) along its rectangle."""
    name = "DSP FDR H.png" if horizontal else "DSP FDR V.png"
    hh, hw = bitmap(name).shape[:2]
    if horizontal:
        x, y = x0 + int(np.trunc(float(x1 - x0 - hw) * float(f32(v)))), y0
    else:
        x, y = x0, y0 + int(np.trunc(float(y1 - y0 - hh) * (1.0 - float(f32(v)))))
    region(name, x, y, hw, hh, opaque_only=True, skip=skip)


def bar(x0, y0, x1, y1, start, extent, row, vertical, skip):
    """A modulation bar: "MOD.bmp" from column 65 and its row, |extent| pixels from start
    (from the bottom edge when vertical); nothing of "MOD.bmp" beside it."""
    s, e = int(np.trunc(start)), int(np.trunc(extent))
    if vertical:
        a, b = y1 - s, y1 - s - e
        lo, hi = min(a, b), max(a, b)
        # Rows below the bitmap's last one draw nothing (the upward bar's rows from 65).
        inside = min(hi - lo, bitmap("MOD.bmp").shape[0] - int(row))
        if inside > 0:
            region("MOD.bmp", x0, lo, 1, inside, 65, int(row), skip=skip)
        for y in range(lo + max(inside, 0), hi):
            if not skip[y, x0] and shot[y, x0, 0] == 120:
                problems.append("bar at %d,%d: MOD.bmp drawn at %d,%d below the bitmap" % (x0, y0, x0, y))
        ends = [(x0, lo - 1), (x0, hi)]
    else:
        a, b = x0 + s, x0 + s + e
        lo, hi = min(a, b), max(a, b)
        if hi > lo:
            region("MOD.bmp", lo, y0, hi - lo, 1, 65, int(row), skip=skip)
        ends = [(lo - 1, y0), (hi, y0)]
    for x, y in ends:
        if x0 <= x < x1 and y0 <= y < y1 and not skip[y, x] and shot[y, x, 0] == 120:
            problems.append("bar at %d,%d: MOD.bmp reaches %d,%d" % (x0, y0, x, y))


def range_bar(x0, y0, x1, value, m, n, skip):
    """The attack, release and frequency-range bars: start q x N, extent clamped to the
    track, row 66 or 64."""
    q, m, n = settled(value), unit(m), f32(n)
    start = n * q
    low, high = -start, n - start
    e = m * n
    e = high if e > high else (low if low >= e else e)
    bar(x0, y0, x1, y0 + 1, start, e, 66 if m >= 0 else 64, False, skip)


def page_bar(x0, y0, x1, y1, value, m, n, vertical, skip):
    """The gain, rate, wave and trigger bars: start = value x N."""
    m, n = unit(m), f32(n)
    start = f32(value) * n
    e = m * n
    e = n - start if e > n - start else (-start if -start >= e else e)
    row = (65 if m >= 0 else 0) if vertical else (66 if m >= 0 else 64)
    bar(x0, y0, x1, y1, start, e, row, vertical, skip)


def scope(history, position, skip):
    """The envelope scope (233, 376, 255 x 48): the ring resampled oldest first from just
    after the write position, values outside 0..1 as 0; where three neighbouring columns
    agree, the curve's row has the line colour, the rows above it the background and the
    rows below it the fill."""
    L, W, H = 5120, 255, 48
    Lf = f32(L)
    step = Lf / f32(W)
    p = f32(position % L) + step
    if p >= Lf:
        p = p - Lf
    s = int(np.trunc(step))
    pos = f32((int(np.trunc(p)) // s) * s)
    values = []
    for i in range(W):
        index = int(np.trunc(pos))
        if index < 0 or index >= L:
            index = 0
        v = f32(history[index])
        values.append(v if (v >= 0 and v <= 1) else f32(0))
        pos = f32(pos + step)
        if pos >= Lf:
            pos = f32(0)
    line, back, fill = (0, 168, 196), (0, 0, 0), (0, 29, 34)
    checked = 0
    for x in range(2, W):
        cur = values[x - 1]
        if not (values[x - 2] == cur == values[x]):
            continue
        r = int(np.trunc(f32(H - 2) - cur * f32(H - 4)))
        want = {r: line}
        want.update({y: back for y in range(0, r - 1)})
        want.update({y: fill for y in range(r + 2, H)})
        for y, colour in want.items():
            if skip[376 + y, 233 + x]:
                continue
            got = tuple(shot[376 + y, 233 + x, :3].tolist())
            if got != colour:
                problems.append("scope column %d row %d: got %s, expected %s (value %r)" % (x, y, got, colour, cur))
                return
        checked += 1
    if checked < 100:
        problems.append("scope: only %d columns could be judged" % checked)


def values(ARGS, defaults):
    v = dict(defaults)
    for a in ARGS:
        key, _, text = a.partition("=")
        if key not in v:
            problems.append("unknown value " + key)
        v[key] = text
    return v


# The values the pictures depend on: what the parameters hold and what the audio side keeps.
EF_VALUES = {"attack": "0", "release": "0", "range": "0", "gain": "0", "source": "0", "attackMod": "0",
             "releaseMod": "0", "rangeMod": "0", "gainMod": "0", "rangePos": "0", "rangeRow": "0",
             "history": "", "position": "0"}
LFO_VALUES = {"mode": "1", "rate": "0", "wave": "0", "sens": "0", "audioTrigger": "0", "manualTrigger": "0",
              "level": "0", "rateMod": "0", "waveMod": "0", "sensMod": "0", "waveLevel": "0", "row": "0",
              "phase": "0", "bars": "0"}


def ef_page(ARGS):
    v = values(ARGS, EF_VALUES)
    F = {k: f32(x) for k, x in v.items() if k not in ("history", "position", "source")}
    skip = reflection()
    # Curves: the attack knob's frame, the release display's frame (1 - q), the frequency
    # range picture's tile; the bars lie on their bottom row.
    region("ENV Curve Attack.png", 233, 428, 80, 25, 0, frame(settled(F["attack"]), 76) * 26, skip=skip)
    region("ENV Curve Release.png", 313, 428, 80, 25, 0,
           frame(f32(1) - settled(F["release"]), 76) * 26, skip=skip)
    sx = int(np.trunc(f32(76) * (f32(1) - F["rangePos"]) + f32(3)))
    region("ENV Curve Freq Range.png", 409, 428, 80, 25, sx, int(np.trunc(f32(26) * F["rangeRow"])), skip=skip)
    # Faders: the three curve faders and the gain fader.
    handle(231, 456, 312, 466, settled(F["attack"]), True, skip)
    handle(313, 456, 396, 466, settled(F["release"]), True, skip)
    handle(405, 456, 493, 466, settled(F["range"]), True, skip)
    handle(220, 372, 230, 428, F["gain"], False, skip)
    # Bars.
    range_bar(232, 453, 308, F["attack"], F["attackMod"], 76, skip)
    range_bar(317, 453, 393, F["release"], F["releaseMod"], 76, skip)
    range_bar(409, 453, 489, F["range"], F["rangeMod"], 80, skip)
    page_bar(232, 376, 233, 424, F["gain"], F["gainMod"], 48, True, skip)
    # Source switch (lit state below), Reset at rest, and the scope.
    region("ENV BTN Source.png", 214, 446, 16, 16, 0, 16 * int(v["source"]), skip=skip)
    region("MOD BTN Reset.png", 210, 485, 24, 24, skip=skip)
    history = np.fromfile(v["history"], dtype="<f4") if v["history"] else np.zeros(5120, np.float32)
    scope(history, int(v["position"]), skip)


def lfo_page(ARGS):
    v = values(ARGS, LFO_VALUES)
    F = {k: f32(x) for k, x in v.items()}
    mode = int(v["mode"])
    skip = reflection()
    # The wave picture: a 256 x 32 tile of "LFO Wave.bmp".
    row = F["row"]
    sy = int(f32(640) * f32(np.trunc(f32(12) * F["waveLevel"])) + f32(32) * f32(np.trunc(row)))
    region("LFO Wave.bmp", 233, 392, 256, 32, int(np.trunc(f32(512) * F["phase"])), sy, skip=skip)
    # Mode button, faders, rate display of the mode.
    region("LFO Sync MNU.png", 337, 366, 80, 12, 0, 12 * mode, skip=skip)
    handle(228, 427, 492, 437, F["rate"], True, skip)
    handle(220, 372, 230, 428, F["wave"], False, skip)
    if mode < 2:
        region("LFO Rate VAL.png", 491, 414, 16, 21, 0, 21 * frame(F["rate"], 20), skip=skip)
    else:
        # The label's rows below the number (the number's glyph cells reach row 425).
        region("LFOms.png", 496, 426, 16, 9, 0, 2, skip=skip)
        # The free rate as a whole number in the blue font: its glyph bands.
        text = "%3.0f" % float(F["rate"] * F["rate"] * f32(100))
        area = shot[413:433, 486:520]
        bands = set(area[area[:, :, 0] == 30][:, 1].tolist())
        want = set(ord(c) - 32 for c in text if c != " ")
        if not want <= bands or not bands <= want | {0}:
            problems.append("free rate %r: glyph bands %s" % (text, sorted(bands)))
    # The trigger panel shows in modes 1 and 2 only; in mode 0 the window's background is
    # seen through the page there.
    if mode > 0:
        region("LFO BG 2.png", 290, 466, 50, 10, 37, 18, skip=skip)
        region("LFO TrigSens MTR.png", 408, 448, 80, 2, 0,
               2 * frame(min(f32(1), F["level"]), 80), skip=skip)
        region("LFO BTN Audio Trigger.png", 352, 446, 16, 16, 0, 16 * int(v["audioTrigger"]), skip=skip)
        region("LFO BTN Trigger.png", 264, 446, 16, 16, 0, 16 * int(v["manualTrigger"]), skip=skip)
        handle(404, 456, 492, 467, F["sens"], True, skip)
    else:
        region("background.bmp", 290, 466, 50, 10, 290, 466, skip=skip)
    if int(v["bars"]):
        page_bar(232, 424, 488, 425, F["rate"], F["rateMod"], 256, False, skip)
        page_bar(232, 376, 233, 424, F["wave"], F["waveMod"], 48, True, skip)
        if mode > 0:
            page_bar(408, 453, 488, 454, F["sens"], F["sensMod"], 80, False, skip)

def rect_mask(l, t, r, b):
    m = np.zeros(shot.shape[:2], bool)
    m[t:b, l:r] = True
    return m


def seq(speed, direction, position, random_lit, steps, glides):
    refl = reflection()
    # Step curves: the window of 64 rows from q + 129 (q' - q + 63), the next step's curve.
    q = [np.trunc(f32(63) * f32(v)) for v in steps]
    for i in range(16):
        row = q[i] + f32(129) * (q[(i + 1) % 16] - q[i] + f32(63))
        name = "SEQ Curve Glide.png" if glides[i] else "SEQ Curve Normal.png"
        x = 233 + 16 * i
        region(name, x, 376, 16, 64, 0, int(row), opaque_only=True, skip=refl)
        region("SEQ BG.png", x, 376, 16, 64, x - 200, 16, skip=refl | mask_of(name, x, 376, 16, 64, 0, int(row)))
        # The glide switch above the step, or the page where it is off.
        if glides[i]:
            region("SEQ BTN Glide.png", x, 363, 16, 11, skip=refl)
        else:
            region("SEQ BG.png", x, 363, 16, 11, x - 200, 3, skip=refl)
    # Play marker, lamps.
    marker = int(np.trunc(f32(position) * f32(16)))
    region("read.png", 232 + marker, 440, 16, 1, skip=refl)
    lamps = ["SEQ BTN Dir Forward.png", "SEQ BTN Dir Backward.png", "SEQ BTN Dir Bidirectional.png",
             "SEQ BTN Dir Random.png"]
    for d in range(4):
        region(lamps[d], 410 + 21 * d, 447, 16, 16, 0, 16 if d == direction else 0, skip=refl)
    region("WBL BTN Randomize.png", 232, 447, 16, 16, 0, 16 if random_lit else 0, skip=refl)
    # The speed fader's handle at trunc((138 - 12) v), and its label trunc(19 v).
    handle(260, 456, 398, 466, speed, True, refl)
    region("SEQ Tempo VAL.png", 337, 468, 25, 9, 0, 9 * int(np.trunc(f32(19) * f32(speed))), skip=refl)


def seq_bar(speed, m):
    """The bar of the speed fader: 130 m from 130 v, held on its 130-pixel track; beside it
    the page shows."""
    refl = reflection()
    page_bar(264, 453, 395, 454, speed, m, 130, False, refl)
    drawn = shot[453:454, :, 0] == 120
    m = np.zeros(shot.shape[:2], bool)
    m[453:454, :] = drawn
    region("SEQ BG.png", 264, 453, 131, 1, 64, 93, skip=refl | m)


def wbl(set_all, knob, phase, random_lit, waves):
    refl = reflection()

    def selector(v):
        return min(int(np.trunc(f32(16) * f32(v))), 15)

    # The big knob and the ring cover parts of the selectors; the displays take their
    # frames from the knob's hundredths.
    big = rect_mask(319, 392, 400, 473)
    rects = [(302, 450), (296, 430), (297, 410), (306, 391), (320, 377), (339, 370), (360, 370), (379, 377),
             (393, 391), (402, 410), (402, 430), (396, 450)]
    for i, (x, y) in enumerate(rects if waves else []):
        later = big.copy()
        for (lx, ly) in rects[i + 1:]:
            later |= rect_mask(lx, ly, lx + 20, ly + 20)
        region("WBL Wave %02d.png" % (i + 1), x, y, 20, 20, 0, 20 * selector(waves[i]), skip=refl | later)
    region("WBL Wave All.png", 236, 393, 24, 24, 0, 24 * selector(set_all), skip=refl)
    q = np.trunc(f32(knob) * f32(100)) * f32(0.01)
    slot = min(f32(12) * q, f32(11))
    label = slot * f32(0.09090909)
    ring_end = slot / f32(11)
    ring_start = label
    label_mask = rect_mask(352, 422, 367, 443)
    ring = rect_mask(339, 412, 380, 453)
    region("WBL KNB.png", 319, 392, 81, 81, 0, 81 * int(np.trunc(f32(128) * q)), skip=refl | ring)
    mask_row = 41 * int(np.trunc(ring_start * f32(128)))
    mask = mask_of("WBL KNB IND Mod Mask.png", 339, 412, 41, 41, 0, mask_row)
    region("WBL KNB IND Mod Mask.png", 339, 412, 41, 41, 0, mask_row, opaque_only=True, skip=refl | label_mask)
    region("WBL KNB IND Mod.png", 339, 412, 41, 41, 0, 41 * int(np.trunc(ring_end * f32(128))),
           skip=refl | label_mask | mask)
    region("WBL Rate VAL.png", 352, 422, 15, 21, 0, 21 * int(np.trunc(label * f32(11))), skip=refl)
    # The phase curve scrolls by (1 - p) 80, p the phase's hundredths; the fader below it
    # follows the same hundredths.
    p = np.trunc(f32(phase) * f32(100)) * f32(0.01)
    region("WBL Curve Phase.png", 430, 380, 80, 26, int(np.trunc((f32(1) - p) * f32(80))), 0, skip=refl)
    handle(428, 408, 516, 418, p, True, refl)
    region("WBL BTN Randomize.png", 240, 446, 16, 16, 0, 16 if random_lit else 0, skip=refl)


def strip(band, knobs):
    refl = reflection()
    # The step buttons, and the page's Reset at the strip's left end.
    covered = refl | rect_mask(474, 487, 521, 507) | rect_mask(210, 485, 234, 509)
    for x, v in knobs:
        region("MOD KNB.png", x, 482, 30, 30, 0, 30 * int(np.trunc(f32(128) * f32(v))), skip=refl)
        covered |= rect_mask(x, 482, x + 30, 512)
    region("MOD BG.png", 200, 480, 320, 40, 0, 40 * band, skip=covered)
    region("MOD BTN Next.png", 499, 487, 22, 20, skip=refl)
    region("MOD BTN Previous.png", 474, 487, 22, 20, skip=refl)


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
    elif CASE == "ef-page":
        # ARGS: NAME=VALUE of EF_VALUES, the values set (curve values as sent to the curve).
        ef_page(ARGS)
    elif CASE == "lfo-page":
        # ARGS: NAME=VALUE of LFO_VALUES; with bars=1 the modulation bars are judged.
        lfo_page(ARGS)
    elif CASE == "no-popup":
        # The mix pop-up's place shows the panel again (its pixels right of the preset browser,
        # from 176,140, are the frame's).
        region("background.bmp", 176, 140, 14, 30, 176, 140)
    elif CASE == "seq":
        # ARGS: speed, direction, play position, random lamp (0/1), the 16 step values
        # (comma-separated), the 16 glide switches (a string of 0 and 1).
        seq(float(ARGS[0]), int(ARGS[1]), float(ARGS[2]), ARGS[3] == "1", [float(v) for v in ARGS[4].split(",")],
            [c == "1" for c in ARGS[5]])
    elif CASE == "seq-bar":
        # ARGS: speed, modulation offset: the speed fader's bar.
        seq_bar(float(ARGS[0]), float(ARGS[1]))
    elif CASE == "wbl":
        # ARGS: set-all value, wobble knob, phase, random lamp (0/1), the 12 wave values
        # (comma-separated, or - when the random switch chose them); no modulation.
        wbl(float(ARGS[0]), float(ARGS[1]), float(ARGS[2]), ARGS[3] == "1",
            None if ARGS[4] == "-" else [float(v) for v in ARGS[4].split(",")])
    elif CASE == "strip":
        # ARGS: label band, then x:value for each amount knob of the row shown.
        strip(int(ARGS[0]), [(int(a.split(":")[0]), float(a.split(":")[1])) for a in ARGS[1:]])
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
