"""Shared fixtures: small TIRAX runs made by the built program.

The program is found through the environment variable TIRAX_BIN, by default at
build/tirax of the checkout (where the README's build command puts it). Tests that need a
run are skipped with the reason when it is absent. Each run is made once per test session
in a temporary folder.
"""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
DATA = HERE / "data"
TIRAX_BIN = Path(os.environ.get("TIRAX_BIN", REPO / "build" / "tirax"))

ROOTS = """'uz' 'ur' 'ut'
'szz' 'srr' 'stt' 'szr' 'srt' 'stz'
'tr' 'tt' 'rot' 'gd' 'gr'
"""

_LAYERED = ["1 0.0 5.0 2.9 2600.0 0.0 0.0 1.0", "2 4.0 5.0 2.9 2600.0 0.0 0.0 1.0",
            "3 4.0 6.2 3.6 2800.0 0.0 0.0 1.0", "4 30.0 7.8 4.4 3300.0 0.0 0.0 1.0"]

# name -> (receiver line, distance line, source line, time line, profile lines)
RUNS = {
    # homogeneous elastic half-space: the tables must vanish; receivers at 0, 3 and 6 km
    "halfspace": ("0.0 6.0 3.0 1", "21 0.0 40.0 3.0", "4 0.0 8.0", "1 1.0",
                  ["1 0.0 5.196152 3.0 2700.0 0.0 0.0 1.0"]),
    # a 5 m surface layer (lambda = mu) over a half-space with lambda = 2 mu: the tables
    # hold the difference of two half-spaces, and the fault must give the deeper one
    "thinlayer": ("0.0 0.0 1.0 1", "21 0.0 40.0 3.0", "4 0.0 8.0", "1 1.0",
                  ["1 0.0 5.196152 3.0 2700.0 0.0 0.0 1.0",
                   "2 0.005 5.196152 3.0 2700.0 0.0 0.0 1.0",
                   "3 0.005 6.0 3.0 2700.0 0.0 0.0 1.0"]),
    # the homogeneous half-space below that thin layer (lambda = 2 mu)
    "deep": ("0.0 0.0 1.0 1", "21 0.0 40.0 3.0", "4 0.0 8.0", "1 1.0",
             ["1 0.0 6.0 3.0 2700.0 0.0 0.0 1.0"]),
    # elastic layer of 30 km over a Maxwell half-space (relaxation time etm/mu = 3.7e8 s),
    # distances to 1520 km for a 3000 km long fault on a coarse grid (steps 0.9 to 75 km),
    # source depths 2.5, 7.5, 12.5 km; samples at 0, 50 and 100 years
    "maxwell": ("0.0 0.0 1.0 1", "40 0.0 1520.0 80.0", "3 0.0 10.0", "3 36525.0",
                ["1 0.0 5.196152 3.0 3000.0 0.0 0.0 1.0",
                 "2 30.0 5.196152 3.0 3000.0 0.0 0.0 1.0",
                 "3 30.0 5.196152 3.0 3000.0 0.0 1.0e19 1.0"]),
    # an elastic layer of 4 km over a stiffer half-space (shear moduli differ, so the SH part
    # and the rotation do not vanish), 61 distances at 0.5 km steps, source depths 2 and 6 km
    "twolayer": ("0.0 0.0 1.0 1", "61 0.0 30.0 1.0", "2 2.0 6.0", "1 1.0",
                 ["1 0.0 5.80 3.35 2700.0 0.0 0.0 1.0",
                  "2 4.0 5.80 3.35 2700.0 0.0 0.0 1.0",
                  "3 4.0 6.90 3.95 3000.0 0.0 0.0 1.0"]),
    # the shipped example's model, small grids, two receiver depths (collection file)
    "tiny": ("0.0 1.0 1.0 1", "6 0.0 30.0 2.0", "2 5.0 10.0", "4 1825.0",
             ["1 0.0 5.80 3.35 2700.0 0.0 0.0 1.0",
              "2 20.0 5.80 3.35 2700.0 0.0 0.0 1.0",
              "3 20.0 6.50 3.75 2900.0 1.0e18 1.0e19 0.5",
              "4 35.0 6.90 3.95 3000.0 1.0e18 1.0e19 0.5",
              "5 35.0 7.90 4.50 3300.0 0.0 5.0e18 1.0"]),
    # an elastic layered model with gravity, coseismic only, computed in the accurate mode
    # (whose components are consistent with each other to about 0.1 %): a soft 4 km top layer
    # over two stiffer ones; distances 5 to 20 km in steps of 0.5 km, sources at 5, 7, 9 km;
    # receivers at the surface, or at 1.9, 2.0 and 2.1 km (the text tables hold 1.9 km)
    "layered": ("0.0 0.0 1.0 1", "31 5.0 20.0 1.0", "3 5.0 9.0", "1 1.0", _LAYERED),
    "layered_depth": ("1.9 2.1 0.1 1", "31 5.0 20.0 1.0", "3 5.0 9.0", "1 1.0", _LAYERED),
    # receivers every 250 m from 3 to 5 km across the interface at 4 km of the twolayer
    # model (a soft layer over a stiffer half-space), coseismic only, sources at 6, 8, 10 km
    "interface": ("3.0 5.0 0.25 1", "31 0.0 30.0 1.0", "3 6.0 10.0", "1 1.0",
                  ["1 0.0 5.80 3.35 2700.0 0.0 0.0 1.0",
                   "2 4.0 5.80 3.35 2700.0 0.0 0.0 1.0",
                   "3 4.0 6.90 3.95 3000.0 0.0 0.0 1.0"]),
}
#: runs with gravity (the others have the gravity factor 0) and program options
GRAVITY = {"tiny", "layered", "layered_depth"}
OPTIONS = {"layered": ["--accurate"], "layered_depth": ["--accurate"]}


def input_text(name: str, outdir: str) -> str:
    rec, dist, src, tim, prof = RUNS[name]
    gravity = "1.0" if name in GRAVITY else "0.0"
    lines = [f"# test run {name}", rec, dist, src, tim, "0.05", gravity, f"'{outdir}'",
             ROOTS.rstrip("\n"), str(len(prof))] + prof
    return "\n".join(lines) + "\n"


@pytest.fixture(scope="session")
def tirax_run(tmp_path_factory):
    """run(name) -> (output folder, console text) of one of the RUNS, made once."""
    done = {}

    def run(name: str):
        if name in done:
            return done[name]
        if not TIRAX_BIN.is_file():
            pytest.skip(f"TIRAX program not found at {TIRAX_BIN} (build it, or set TIRAX_BIN)")
        base = tmp_path_factory.mktemp(name)
        out = base / "out"
        out.mkdir()
        inp = base / f"{name}.inp"
        inp.write_text(input_text(name, str(out) + "/"))
        proc = subprocess.run([str(TIRAX_BIN), *OPTIONS.get(name, []), inp.name], cwd=base,
                              capture_output=True, text=True, timeout=900)
        assert proc.returncode == 0, proc.stdout[-2000:] + proc.stderr[-2000:]
        done[name] = (str(out), proc.stdout)
        return done[name]

    return run
