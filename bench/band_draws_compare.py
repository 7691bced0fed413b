#!/usr/bin/env python3
"""Judges bench_band_draws' lists of one seed against the bound: each row's peak within
1.15 times what the filter without guards (the tree before any guard, 397a4e5) plays + 0.001
where that stays within four times the settings held, else within the larger of that and four
times held + 0.05.

    band_draws_compare.py LAW HELD TREE [TREE...]

LAW is the list of the tree before any guard, HELD the list printed with --held (its held
levels are read; any tree's), TREE the lists to judge, named by their file names. Prints, for
each tree, how many rows play past the bound, how many of them the first TREE plays within
it (newly past against it), and the worst rows as times the bound."""
import sys


def read(path):
    rows = {}
    with open(path) as f:
        for line in f:
            parts = line.split(maxsplit=3)
            if len(parts) >= 3:
                rows[int(parts[0])] = (float(parts[1]), float(parts[2]), parts[3].strip() if len(parts) > 3 else "")
    return rows


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    law, held = read(sys.argv[1]), read(sys.argv[2])
    trees = [(p, read(p)) for p in sys.argv[3:]]
    common = set(law) & set(held)
    for _, t in trees:
        common &= set(t)

    def bound(i):
        l, h = law[i][0], held[i][1]
        b = 1.15 * l + 0.001
        return b if l <= 4.0 * h else max(b, 4.0 * h + 0.05)

    first = trees[0][1]
    print("%d rows" % len(common))
    for name, t in trees:
        past = sorted(((t[i][0] / bound(i), i) for i in common if t[i][0] > bound(i)), reverse=True)
        newly = [i for _, i in past if first[i][0] <= bound(i)]
        print("%s: %d past the bound, %d of them within it on %s" % (name, len(past), len(newly), trees[0][0]))
        for ratio, i in past[:5]:
            print("   %.2f times the bound: %.4g (the law %.4g, held %.4g) row %d: %s"
                  % (ratio, t[i][0], law[i][0], held[i][1], i, held[i][2]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
