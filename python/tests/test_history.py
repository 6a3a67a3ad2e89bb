"""Slip histories: increments of slip at times after the main shock, against the ordinary
forward model and its own series shifted in time."""

from __future__ import annotations

import csv
import re

import numpy as np
import pytest

import tirax
from tirax.__main__ import main
from tirax.forward import GROUPS
from tirax.history import apply_history, read_history
from tirax.points import PointsError

MODEL = ("north_m,east_m,depth_km,strike,dip,rake,slip_m,length_km,width_km\n"
         "0,0,7,30,60,90,1.2,3,2\n4000,1000,6,120,80,10,0.8,2,2\n")
POINTS = {"north": np.array([5000.0, -8000.0]), "east": np.array([0.0, 3000.0])}


@pytest.fixture
def setup(tirax_run, tmp_path):
    (tmp_path / "model.csv").write_text(MODEL)
    model = tirax.read_slip_model(tmp_path / "model.csv")
    return tirax_run("tiny")[0], model, tmp_path


def _history(tmp_path, rows, name="history.csv"):
    path = tmp_path / name
    path.write_text("patch,time_days,slip_increment_m\n" +
                    "".join(f"{p},{t},{s}\n" for p, t, s in rows))
    return read_history(path)


def test_increments_at_time_zero_are_the_ordinary_model(setup):
    """(c) The model's slip given as increments at time 0 equals the model itself (bit for
    bit), and two half increments at 0 equal one (to rounding)."""
    out, model, tmp = setup
    ref = tirax.forward(out, model, POINTS)
    one = apply_history(model, _history(tmp, [(0, 0, 1.2), (1, 0, 0.8)]), include_model=False)
    halves = apply_history(model, _history(tmp, [(0, 0, 0.6), (0, 0, 0.6), (1, 0, 0.4),
                                                 (1, 0, 0.4)]), include_model=False)
    for c in ref.data_vars:
        np.testing.assert_array_equal(tirax.forward(out, one, POINTS)[c].values,
                                      ref[c].values)
        group = next(g for g in GROUPS.values() if c in g)     # e_eu is 0 at the surface
        scale = max(np.abs(ref[x].values).max() for x in group)
        np.testing.assert_allclose(tirax.forward(out, halves, POINTS)[c].values,
                                   ref[c].values, rtol=0, atol=1e-12 * scale, err_msg=c)


def test_a_later_increment_is_zero_before_and_shifted_after(setup):
    """(c) An increment at t0 gives nothing before t0 and, at a time t after it, the ordinary
    response at t - t0, linear between the tables' samples: against numpy's interpolation
    of the ordinary series, for t0 on a sample and between samples, and at requested times
    that are not samples. Added to the model's own slip it is the sum of both."""
    out, model, tmp = setup
    ref = tirax.forward(out, model.isel(patch=[0]), POINTS, components="displacement")
    tk = ref["time"].values                     # days: 0, 608.3, 1216.7, 1825
    for t0 in (tk[1], 400.0):
        hist = apply_history(model, _history(tmp, [(0, t0, 1.2)]), include_model=False)
        for times in (None, [0.0, 300.0, t0, t0 + 1.0, 1000.0, 1825.0]):
            res = tirax.forward(out, hist, POINTS, components="displacement", times=times)
            t = tk if times is None else np.array(times)
            for c in ref.data_vars:
                want = np.array([[np.interp(tt - t0, tk, ref[c].values[i]) if tt >= t0 else 0.0
                                  for tt in t] for i in range(2)])
                np.testing.assert_allclose(res[c].values, want, rtol=1e-12, atol=1e-20)
    both = apply_history(model, _history(tmp, [(1, 400.0, 0.5)]))
    later = apply_history(model, _history(tmp, [(1, 400.0, 0.5)]), include_model=False)
    res = tirax.forward(out, both, POINTS, components="displacement")
    parts = [tirax.forward(out, m, POINTS, components="displacement") for m in (model, later)]
    for c in res.data_vars:
        np.testing.assert_allclose(res[c].values, parts[0][c].values + parts[1][c].values,
                                   rtol=1e-12, atol=1e-20)


@pytest.mark.parametrize("text, line, fragment", [
    ("patch,time_days\n0,1\n", 1, "expected the columns patch, time_days, slip_increment_m"),
    ("patch,time_days,slip_increment_m,slip\n0,1,1,1\n", 1, "unknown: slip"),
    ("patch,time_days,slip_increment_m\n0,1,1\n5,2,1\n", 3, "patch 5 is not a patch of the "
                                                            "model (0 .. 1)"),
    ("patch,time_days,slip_increment_m\n0.5,1,1\n", 2, "patch 0.5 is not a patch"),
    ("patch,time_days,slip_increment_m\n0,-3,1\n", 2, "before the main shock"),
    ("patch,time_days,slip_increment_m\n0,1,abc\n", 2, "slip_increment_m is not a number"),
    ("patch,time_days,slip_increment_m\n0,1\n", 2, "2 values, the header names 3"),
])
def test_malformed_histories_name_file_and_line(setup, text, line, fragment):
    _, model, tmp = setup
    path = tmp / "bad.csv"
    path.write_text(text)
    with pytest.raises(PointsError, match=f"bad.csv, line {line}: .*{re.escape(fragment)}"):
        read_history(path, model)


def test_gnss_verb_with_a_history(setup):
    """--history adds the increments to the model's slip, --history-only takes them alone;
    the CSV equals the Python sum."""
    out, model, tmp = setup
    (tmp / "st.csv").write_text("name,north_m,east_m\nA,5000,0\n")
    (tmp / "h.csv").write_text("patch,time_days,slip_increment_m,rake\n0,100,0.3,60\n"
                               "1,400,0.2,10\n")
    for extra, include in (([], True), (["--history-only"], False)):
        target = tmp / "g.csv"
        argv = ["gnss", out, str(tmp / "model.csv"), str(tmp / "st.csv"), "--history",
                str(tmp / "h.csv"), "--times", "0", "50", "150", "1825", "-o", str(target)]
        assert main(argv + extra) == 0
        rows = list(csv.DictReader(open(target)))
        hist = apply_history(model, read_history(tmp / "h.csv", model), include_model=include)
        ref = tirax.forward(out, hist, {"north": [5000.0], "east": [0.0]},
                            components="displacement", times=[0, 50, 150, 1825])
        assert [float(r["up_m"]) for r in rows] == list(ref["u_up"].values[0])
        if not include:                       # nothing has slipped before day 100
            assert [float(r["up_m"]) for r in rows[:2]] == [0.0, 0.0]
