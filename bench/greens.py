#!/usr/bin/python3
"""Benchmark of the Green's-function matrix (tirax.greens.greens_matrix): a 30 x 15 patch
model and 3000 InSAR points at 61 times, written to NetCDF block by block, on one core.

    /usr/bin/python3 bench/greens.py [--tables RUN_FOLDER] [--points 3000] [--memory-mb 256]
                                     [--output G.nc] [--keep]

Prints the user CPU time, the peak memory (resident set) and the file's size. Without
--tables the tables are the synthetic ones of bench/forward.py (201 distances to 300 km, 25
source depths to 24.5 km, 61 times): the cost does not depend on the numbers in them. The
patches (2 km x 2 km, a 60 km x 30 km thrust) are cut into point sources of the tables' 1 km
sampling: 1800 point sources and 450 exact rectangles per slip component (the model's slip
is not used: G is for unit slip). G has 3000 x 450 x
2 x 61 float64 values (1.3 GB); the file goes to a temporary folder and is removed unless
--keep or --output is given. BLAS and OpenMP are held to one thread.
"""

from __future__ import annotations

import os

for _v in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_v] = "1"

import argparse            # noqa: E402
import datetime            # noqa: E402
import resource            # noqa: E402
import sys                 # noqa: E402
import tempfile            # noqa: E402
import time                # noqa: E402

import numpy as np         # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "python"))
sys.path.insert(0, HERE)
from forward import model, synthetic_tables   # noqa: E402
from tirax.greens import greens_matrix        # noqa: E402

NAME = "bench/greens.py"


def insar_points(n):
    rng = np.random.default_rng(3)
    return {"lon": 142.0 + rng.uniform(-1.3, 1.3, n), "lat": 38.0 + rng.uniform(-1.0, 1.0, n),
            "name": [f"p{i}" for i in range(n)]}


def main() -> int:
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--tables", help="a run's output folder (default: synthetic tables)")
    p.add_argument("--points", type=int, default=3000)
    p.add_argument("--memory-mb", type=float, default=256.0)
    p.add_argument("--output", help="the NetCDF file (default: a temporary one)")
    p.add_argument("--keep", action="store_true", help="keep the temporary file")
    a = p.parse_args()
    tables = a.tables if a.tables else synthetic_tables()
    # a 60 km x 30 km thrust dipping 25 degrees from 1 km depth in 2 km patches
    patches = model("geographic", 30, 15, L=60e3, W=30e3, dip=25.0, strike=15.0)
    pts = insar_points(a.points)
    folder = None if a.output else tempfile.mkdtemp(prefix="tirax-greens-")
    path = a.output or os.path.join(folder, "G.nc")
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    t0, c0 = time.perf_counter(), resource.getrusage(resource.RUSAGE_SELF)
    G = greens_matrix(tables, patches, insar=pts, incidence=38.0, heading=350.0, path=path,
                      memory_mb=a.memory_mb)
    c1, t1 = resource.getrusage(resource.RUSAGE_SELF), time.perf_counter()
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0
    shape = G["G"].shape
    finite = bool(np.all(np.isfinite(G["G"][:5].values)))
    G.close()
    size = os.path.getsize(path) / 2 ** 30
    print(f"{NAME}, {datetime.date.today().isoformat()}: G {shape[0]} observations x "
          f"{shape[1]} patches x {shape[2]} slip components x {shape[3]} times")
    print(f"  user CPU {c1.ru_utime - c0.ru_utime:.1f} s, system {c1.ru_stime - c0.ru_stime:.1f}"
          f" s, wall {t1 - t0:.1f} s; peak memory (resident) {peak:.0f} MB, of which "
          f"{before:.0f} MB before (the interpreter, the modules and the tables); file "
          f"{size:.2f} GiB")
    if folder and not a.keep:
        os.remove(path)
        os.rmdir(folder)
    elif folder:
        print(f"  kept {path}")
    return 0 if finite else 1


if __name__ == "__main__":
    sys.exit(main())
