"""Command line: export, plot, model and fault on a real run."""

from __future__ import annotations

import csv
import json
import os
import subprocess
import sys

import numpy as np
import pytest
import xarray as xr

import tirax
from tirax.__main__ import main

from conftest import REPO


@pytest.fixture(scope="module")
def tiny(tirax_run):
    return tirax_run("tiny")[0]


def test_export_round_trip(tiny, tmp_path):
    nc = tmp_path / "out.nc"
    assert main(["export", tiny, str(nc)]) == 0
    back = xr.open_dataset(nc, engine="netcdf4")
    ds = tirax.open_tables(tiny)
    for comp in tirax.COMPONENTS:
        np.testing.assert_array_equal(back[comp].values, ds[comp].values)
    assert back["Uz"].attrs["units"] == "m"
    assert back["Uz"].attrs["convention"] == "Uz positive downward"
    assert back["Szz"].attrs["units"] == "Pa"
    assert back.attrs["Conventions"] == "CF-1.8"
    assert back.attrs["input_file"] == "tiny.inp"
    assert list(back["source"].values) == ["ep", "ss", "ds", "cl"]
    back.close()
    # the collection file exports with its receiver depths and layer model
    nc2 = tmp_path / "col.nc"
    assert main(["export", tiny + "/grnfun.all", str(nc2)]) == 0
    with xr.open_dataset(nc2, engine="netcdf4") as col:
        assert col.sizes["zrec"] == 2 and "layer_mu" in col


def test_plots_are_written(tiny, tmp_path):
    png = tmp_path / "fig.png"
    assert main(["plot", tiny, "--component", "Ur", "--source", "ds", "--log-distance",
                 "-o", str(png)]) == 0
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    model = tmp_path / "model.png"
    assert main(["model", str(REPO / "examples" / "tirax-example.inp"), "-o", str(model)]) == 0
    assert model.stat().st_size > 10000


def test_fault_csv_equals_the_function(tiny, tmp_path):
    fault = dict(north=0.0, east=0.0, top=5000.0, length=4000.0, width=3000.0, strike=10.0,
                 dip=70.0, rake=45.0, slip=1.5)
    (tmp_path / "fault.json").write_text(json.dumps(fault))
    (tmp_path / "points.csv").write_text("name,east,north\nA,8000,3000\nB,-5000,12000\n")
    out = tmp_path / "out.csv"
    assert main(["fault", tiny, str(tmp_path / "fault.json"), str(tmp_path / "points.csv"),
                 "-o", str(out)]) == 0
    rows = list(csv.DictReader(open(out)))
    assert len(rows) == 2 * 4
    ref = tirax.fault_displacement(tirax.open_tables(tiny), fault, [3000.0, 12000.0],
                                   [8000.0, -5000.0])
    for row in rows:
        i, k = int(row["point"]), list(ref["time"].values).index(float(row["time_s"]))
        for c in ("north", "east", "up"):
            assert float(row[f"u_{c}_m"]) == ref[c].values[i, k]


@pytest.mark.parametrize("args, message", [
    (["export", "/nonexistent/folder", "x.nc"], "no such folder or file"),
    (["plot", "{tiny}", "--component", "Ut", "--source", "ep", "-o", "x.png"],
     "no Ut table for the ep source"),
    (["plot", "{tiny}", "--component", "Gd", "--source", "xx", "-o", "x.png"], "no source"),
])
def test_errors_exit_with_one_line(tiny, tmp_path, args, message):
    args = [a.format(tiny=tiny) for a in args]
    env = dict(os.environ, PYTHONPATH=str(REPO / "python"))
    proc = subprocess.run([sys.executable, "-m", "tirax"] + args, cwd=tmp_path,
                          capture_output=True, text=True, env=env)
    assert proc.returncode == 1
    assert proc.stderr.startswith("tirax: error:") and message in proc.stderr
    assert not list(tmp_path.iterdir())


def test_version_is_the_programs():
    """The toolkit and the program built from the same tree report one version."""
    from conftest import TIRAX_BIN
    if not TIRAX_BIN.is_file():
        pytest.skip(f"TIRAX program not found at {TIRAX_BIN} (build it, or set TIRAX_BIN)")
    out = subprocess.run([str(TIRAX_BIN), "--version"], capture_output=True, text=True,
                         check=True).stdout
    assert out == f"TIRAX {tirax.__version__}\n"
    assert tirax.__version__ == (REPO / "VERSION").read_text().strip()
