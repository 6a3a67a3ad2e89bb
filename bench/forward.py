#!/usr/bin/python3
"""Benchmark of the finite-fault summation (tirax.forward): a 20 x 20 patch slip model at
2000 points and 61 times, all displacement components, on one core.

    /usr/bin/python3 bench/forward.py [--tables RUN_FOLDER] [--frame geographic|local]
                                      [--components displacement|all]

Prints the user CPU time and the peak memory (resident set) of the summation. Without
--tables the tables are synthetic, with the layout of a realistic run (201 distances to
300 km, 25 source depths to 24.5 km, 61 times); the cost of the sum does not depend on the
numbers in them. The patches (2 km x 1 km) are cut into point sources of the tables'
sampling (1 km): 800 point sources and 400 exact rectangles. BLAS and OpenMP are held to one
thread.
"""

from __future__ import annotations

import os

for _v in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_v] = "1"

import argparse            # noqa: E402
import datetime            # noqa: E402
import resource            # noqa: E402
import sys                 # noqa: E402
import time                # noqa: E402

import numpy as np         # noqa: E402
import xarray as xr        # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
import tirax               # noqa: E402
from tirax import conventions as cv       # noqa: E402
from tirax.patches import make_patch_table  # noqa: E402

NAME = "bench/forward.py"


def synthetic_tables(nr=201, r2=300e3, nzs=25, nt=61):
    """A dataset in the layout of tirax.open_tables, smooth numbers of the right size."""
    r = np.array(cv.distances(nr, 0.0, r2, 1.0))
    zs = 500.0 + 1000.0 * np.arange(nzs)
    time = np.array(cv.times(nt, 1825 * 86400.0))
    rng = np.random.default_rng(1)
    shape = (4, nzs, nr, nt)
    base = 1e-11 / (1.0 + (r[None, None, :, None] / 1e4) ** 2)
    data = {}
    for c in cv.COMPONENTS:
        arr = base * (1 + 0.1 * rng.standard_normal(shape))
        for i, s in enumerate(cv.SOURCES):
            if not cv.has_table(s, c):
                arr[i] = np.nan
        data[c] = (("source", "zs", "r", "time"), arr)
    coords = {"source": list(cv.SOURCES), "zs": zs, "r": r, "time": time, "zrec": 0.0}
    for f, v in zip(cv.LAYER_FIELDS, (3.0e10, 3.0e10, 2700.0, 0.0, 0.0, 1.0)):
        coords[f"source_{f}"] = ("zs", np.full(nzs, v))
        coords[f"receiver_{f}"] = v
    return xr.Dataset(data, coords=coords, attrs={"input_file": "synthetic"})


def model(frame: str, n_along=20, n_down=20, L=40e3, W=20e3, dip=30.0, strike=20.0):
    """A 40 km x 20 km thrust dipping 30 degrees from 1 km depth, variable slip and rake (or
    another size, dip and strike)."""
    dl, dw = L / n_along, W / n_down
    a = (-L / 2 + (np.arange(n_along) + 0.5) * dl)[:, None]
    d = ((np.arange(n_down) + 0.5) * dw)[None, :]
    phi, delta = np.radians(strike), np.radians(dip)
    north = a * np.cos(phi) - d * np.cos(delta) * np.sin(phi)
    east = a * np.sin(phi) + d * np.cos(delta) * np.cos(phi)
    depth = np.broadcast_to(1e3 + d * np.sin(delta), north.shape)
    slip = 2.0 * np.exp(-(a / 12e3) ** 2 - ((d - 8e3) / 6e3) ** 2) + 0 * north
    rake = 90.0 + 20.0 * np.sin(a / 10e3) + 0 * d
    n = n_along * n_down
    pos = dict(north=north.ravel(), east=east.ravel())
    if frame == "geographic":
        pos = dict(lon=142.0 + east.ravel() / 78e3, lat=38.0 + north.ravel() / 111e3)
    return make_patch_table(**pos, depth=depth.ravel(), strike=np.full(n, strike),
                            dip=np.full(n, dip), rake=rake.ravel(), slip=slip.ravel(),
                            length=np.full(n, dl), width=np.full(n, dw))


def points(frame: str, n=2000):
    rng = np.random.default_rng(2)
    north, east = rng.uniform(-120e3, 120e3, n), rng.uniform(-120e3, 120e3, n)
    if frame == "geographic":
        return {"lon": 142.0 + east / 78e3, "lat": 38.0 + north / 111e3}
    return {"north": north, "east": east}


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--tables", help="a run's output folder (default: synthetic tables)")
    p.add_argument("--frame", default="geographic", choices=("geographic", "local"))
    p.add_argument("--components", default="displacement")
    a = p.parse_args()
    tables = a.tables if a.tables else synthetic_tables()
    patches, pts = model(a.frame), points(a.frame)
    comps = None if a.components == "all" else a.components
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    t0, c0 = time.perf_counter(), resource.getrusage(resource.RUSAGE_SELF)
    out = tirax.forward(tables, patches, pts, components=comps)
    c1, t1 = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    print(f"{NAME}, {datetime.date.today().isoformat()}: {patches.sizes['patch']} patches, "
          f"{out.sizes['point']} points, {out.sizes['time']} times, "
          f"{len(out.data_vars)} components ({a.frame} frame)")
    print(f"  user CPU {c1.ru_utime - c0.ru_utime:.2f} s, system {c1.ru_stime - c0.ru_stime:.2f} s,"
          f" wall {t1 - t0:.2f} s; peak memory (resident) {peak:.0f} MB, of which {before:.0f} MB"
          f" before the summation (the interpreter, the modules and the tables)")
    if not np.all(np.isfinite(out["u_up"].values)):
        print("  non-finite results!")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
