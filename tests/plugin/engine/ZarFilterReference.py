#!/usr/bin/python3
"""Reference impulse responses of the filter types, computed apart from the plug-in.

Each type's per-sample recursion is written here again in double precision, linear in
its state (the saturations are left out: the test drives the types with impulses small
enough for them to be linear). The state-space form of one sample is read off the
recursion, turned into a transfer function and run with scipy.signal.lfilter.

usage: ZarFilterReference.py CONSTANTS_JSON JOBS_JSON N
  CONSTANTS_JSON  set-up values: steps (high-rate steps per sample), lc27a, lc27b,
                  lc112a, lc112b, pow10, twoThirds, threeHalves, const1125, K8
  JOBS_JSON       list of [type, lanes]: lanes is a list of coefficient dicts, one per
                  formant lane, whose responses are summed
Prints one line per job: N values of the impulse response (unit impulse at sample 0).
"""
import json
import sys

import numpy as np
from scipy import signal


class State(dict):
    pass


def svf(s, p, x, g, k, c):
    s[p + 'b'] += g * s[p + 'h']
    s[p + 'l'] += g * s[p + 'b']
    s[p + 'h'] = c * (x + s[p + 'xp']) - k * s[p + 'b'] - s[p + 'l']
    s[p + 'xp'] = x


def halfsum(s, p, x, g, k):
    u = 0.5 * (s[p + 'inp'] + x)
    s[p + 'b'] += g * (u - (k * s[p + 'b'] + s[p + 'l']))
    s[p + 'l'] += g * s[p + 'b']
    s[p + 'inp'] = x


def phases(s, x0):
    a = -0.023438 * x0 + 0.226563 * s['x1'] + 0.867 * s['x2'] - 0.07 * s['x3']
    b = -0.07 * x0 + 0.867 * s['x1'] + 0.226563 * s['x2'] - 0.023438 * s['x3']
    s['x3'], s['x2'], s['x1'] = s['x2'], s['x1'], x0
    return a, b


def push(s, y):
    for k in range(10, 0, -1):
        s['o%d' % k] = s['o%d' % (k - 1)]
    s['o0'] = y


def decimate(s, gain):
    y = [s['o%d' % k] for k in range(11)]
    return gain * (0.001095 * (y[0] + y[10]) - 0.058844 * (y[2] + y[8]) + 0.298639 * (y[4] + y[6])
                   + 0.499836 * y[5])


def oversampled(step, gain, k):
    """Wraps a high-rate step with the resampler; output decimated (or direct at one step)."""
    def run(s, x, c):
        a, b = phases(s, x)
        for i in range(k['steps']):
            push(s, step(s, a if i == 0 else b, c))
        return decimate(s, gain) if k['steps'] == 2 else s['o0']
    return run


def make(t, k):
    if t == 0:
        def f(s, x, c): svf(s, '1', x, c['g'], c['k'], c['c']); return s['1h']
    elif t == 1:
        def hs(s, x, c): svf(s, '1', x, c['g'], c['k'], c['c']); return s['1h']
        f = oversampled(hs, k['pow10'], k)
    elif t == 2:
        def f(s, x, c):
            svf(s, '1', x, c['g1'], c['k1'], c['c1'])
            svf(s, '2', s['1h'], c['g2'], c['k2'], c['c2'])
            return 1.5 * s['2h']
    elif t == 3:
        def hs(s, x, c):
            xs = c['gi'] * x
            pn = k['lc27b'] * s['pp'] + k['lc27a'] * (s['s'] + s['sp'])
            s['pp'], s['sp'], s['p'] = s['p'], s['s'], pn
            e = s['s'] - pn
            fb = (k['const1125'] * (e * k['twoThirds']) + 0.25 * e) * c['K']
            a1 = -fb * c['gs']
            s['w1'] = c['pole'] * s['w1'] + a1 + s['m1']
            s['m1'] = 0.3 * a1
            a2 = (fb + s['w1'] - xs) * c['gs']
            s['w2'] = c['pole'] * s['w2'] + a2 + s['m2']
            s['m2'] = 0.3 * a2
            s['s'] = xs + s['w2']
            return 0.75 * s['s']
        f = oversampled(hs, 1.0, k)
    elif t == 4:
        def f(s, x, c): svf(s, '1', x, c['g'], c['k'], c['c']); return s['1l']
    elif t == 5:
        def f(s, x, c):
            svf(s, '1', x, c['g1'], c['k1'], c['c1'])
            halfsum(s, '2', s['1l'], c['g2'], c['k2'])
            return s['2l']
    elif t == 6:
        def hs(s, x, c):
            s['1b'] += c['g1'] * (c['c1'] * (x + s['1xp']) - c['k1'] * s['1b'] - s['1l'])
            s['1l'] += c['g1'] * s['1b']
            s['1xp'] = x
            halfsum(s, '2', s['1l'], c['g2'], c['k2'])
            return s['2l']
        f = oversampled(hs, k['pow10'], k)
    elif t == 7:
        def f(s, x, c):
            svf(s, '1', x, c['g1'], c['k1'], c['c1'])
            halfsum(s, '2', s['1l'], c['g2'], c['k2'])
            svf(s, '3', s['2l'], c['g3'], c['k3'], c['c3'])
            halfsum(s, '4', s['3l'], c['g4'], c['k4'])
            return 2.0 * s['4l']
    elif t == 8:
        def f(s, x, c):
            K = k['K8']
            xg0 = c['gin'] * x
            u1 = s['xg2']
            u2 = 0.5625 * (s['xg1'] + s['xg2']) - 0.0625 * (xg0 + s['xg3'])
            s['xg3'], s['xg2'], s['xg1'] = s['xg2'], s['xg1'], xg0
            def half(u):
                s['y1'] += c['g'] * (u - s['y1'])
                s['y2'] += c['g'] * (s['y1'] - s['y2'])
                s['y3'] += c['g'] * (s['y2'] - s['y3'])
                s['y4'] += c['c'] * (K * s['y3'] - K * s['y4'])
            half(u1 - c['k'] * (s['e1'] + s['e2']))
            fy = s['y4']
            half(u2 - c['k'] * (fy + s['f1']))
            s['e2'], s['e1'], s['f1'] = s['e1'], s['y4'], fy
            return c['outScale'] * s['y4']
    elif t in (9, 14):
        def hs(s, p, c):
            lp = k['lc27a'] * (s['y2'] + s['y2p']) + k['lc27b'] * s['lp2']
            s['lp2'], s['lp1'], s['y2p'] = s['lp1'], lp, s['y2']
            d = s['y2'] - lp
            fb = c['kf'] * (k['const1125'] * (k['twoThirds'] * d) + 0.25 * d)
            drive = p - fb if t == 9 else c['ci'] * p + fb
            v = c['g'] * drive if t == 9 else -c['g'] * drive
            s['y1'] = c['leak'] * s['y1'] + v + 0.3 * s['v1']
            s['v1'] = v
            w = c['g'] * (fb + s['y1']) if t == 9 else c['g'] * (drive + s['y1'])
            s['y2'] = c['leak'] * s['y2'] + w + 0.3 * s['w1']
            s['w1'] = w
            return (0.5 if t == 9 else 0.75) * s['y2']
        f = oversampled(hs, 1.0, k)
    elif t == 10:
        def hs(s, p, c):
            b, a, G = k['lc112a'], k['lc112b'], c['G']
            u = 1.4 * p
            lp1 = b * (u + s['u1']) + a * s['lp12']
            h = u - lp1
            s['lp12'], s['lp11'], s['u1'] = s['lp11'], lp1, u
            s['y'] += G * (s['s3'] - s['y'])
            lp2 = b * (s['y'] + s['yp']) + a * s['lp22']
            e = s['y'] - lp2
            s['lp22'], s['lp21'], s['yp'] = s['lp21'], lp2, s['y']
            s['s1'] += G * (h - 2.0 * c['k'] * e - s['s1'])
            s['s2'] += G * (s['s1'] - s['s2'])
            z = s['s2'] + 0.6 * s['s21']
            s['s21'] = s['s2']
            s['s3'] += G * (z * (1.17 / 1.5 + 0.22) - s['s3'])
            return k['threeHalves'] * (s['s3'] - k['twoThirds'] * s['y'])

        def f(s, x, c):  # always decimated, also at one step per sample
            a_, b_ = phases(s, x)
            for i in range(k['steps']):
                push(s, hs(s, a_ if i == 0 else b_, c))
            return decimate(s, k['pow10'])
    elif t == 11:
        def f(s, x, c): svf(s, '1', x, c['g'], c['k'], c['c']); return s['1b']
    elif t == 12:
        def hs(s, x, c): svf(s, '1', x, c['g'], c['k'], c['c']); return s['1b']
        f = oversampled(hs, k['pow10'], k)
    elif t == 13:
        def f(s, x, c):
            svf(s, '1', x, c['g1'], c['k1'], c['c1'])
            svf(s, '2', s['1b'], c['g2'], c['k2'], c['c2'])
            return 1.5 * s['2b']
    else:
        raise SystemExit('no reference for type %d' % t)
    return f


class Keys(dict):
    """A state dict that creates every key at 0 and records the keys seen."""
    def __missing__(self, key):
        self[key] = 0.0
        return 0.0


def response(t, k, c, n):
    f = make(t, k)
    # Discover the state's keys by running the recursion once.
    probe = Keys()
    for x in (1.0, 0.5, 0.0, 0.0):
        f(probe, x, c)
    keys = sorted(probe)
    m = len(keys)

    def run(vec, u):
        s = Keys(zip(keys, vec))
        y = f(s, u, c)
        return np.array([s[key] for key in keys]), y

    A = np.zeros((m, m)); C = np.zeros((1, m))
    for j in range(m):
        e = np.zeros(m); e[j] = 1.0
        A[:, j], C[0, j] = run(e, 0.0)
    B, D = run(np.zeros(m), 1.0)
    b, a = signal.ss2tf(A, B.reshape(m, 1), C, np.array([[D]]))
    impulse = np.zeros(n); impulse[0] = 1.0
    return signal.lfilter(b[0], a, impulse)


def main():
    k = json.loads(sys.argv[1])
    jobs = json.loads(sys.argv[2])
    n = int(sys.argv[3])
    for t, lanes in jobs:
        h = sum(response(t, k, c, n) for c in lanes)
        print(' '.join('%.12g' % v for v in h))


if __name__ == '__main__':
    main()
