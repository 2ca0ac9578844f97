#!/usr/bin/python3
"""Reference values for the radial-basis interpolation test (tests/numerics/rbf_test.cpp).

Made once with Debian's python3-scipy (RBFInterpolator) and stored in
rbf_franke_reference.txt next to this script; the test only reads the stored file.

    /usr/bin/python3 data/make_rbf_reference.py > data/rbf_franke_reference.txt

Franke's function on [0,10]^2 (the unit-square form at (x/10, y/10)), 100 scattered
centres (fixed seed), no smoothing; the interpolants are evaluated on a 21 x 21 grid
over [0,10]^2. Kernels and polynomial degrees:
    linear             phi = -r          degree 1   (ours: kernel 0, phi = r)
    thin_plate_spline  phi = r^2 log r   degree 1   (ours: kernel 1)
    cubic              phi = r^3         degree 2   (ours: kernel 2)
The sign of the linear kernel does not change the interpolant.
"""
import numpy as np
import scipy
from scipy.interpolate import RBFInterpolator


def franke(x, y):
    x = x / 10.0
    y = y / 10.0
    return (0.75 * np.exp(-((9 * x - 2) ** 2) / 4 - ((9 * y - 2) ** 2) / 4)
            + 0.75 * np.exp(-((9 * x + 1) ** 2) / 49 - (9 * y + 1) / 10)
            + 0.5 * np.exp(-((9 * x - 7) ** 2) / 4 - ((9 * y - 3) ** 2) / 4)
            - 0.2 * np.exp(-((9 * x - 4) ** 2) - ((9 * y - 7) ** 2)))


def main():
    rng = np.random.default_rng(20240611)
    centres = rng.uniform(0.0, 10.0, size=(100, 2))
    values = franke(centres[:, 0], centres[:, 1])

    g = np.linspace(0.0, 10.0, 21)
    gx, gy = np.meshgrid(g, g, indexing="ij")
    grid = np.column_stack([gx.ravel(), gy.ravel()])

    kernels = [("linear", 0, 1), ("thin_plate_spline", 1, 1), ("cubic", 2, 2)]
    results = []
    for name, code, degree in kernels:
        rbf = RBFInterpolator(centres, values, kernel=name, degree=degree, smoothing=0.0)
        results.append(rbf(grid))

    print("# Franke's function, RBFInterpolator reference (scipy %s)" % scipy.__version__)
    print("# made by data/make_rbf_reference.py; do not edit by hand")
    print("centres %d" % len(centres))
    for (x, y), v in zip(centres, values):
        print("%.17g %.17g %.17g" % (x, y, v))
    print("grid %d" % len(grid))
    for (x, y) in grid:
        print("%.17g %.17g" % (x, y))
    for (name, code, degree), r in zip(kernels, results):
        print("kernel %d %s degree %d" % (code, name, degree))
        for v in r:
            print("%.17g" % v)


if __name__ == "__main__":
    main()
