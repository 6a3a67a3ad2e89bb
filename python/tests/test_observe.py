"""Observation operators and their verbs: LOS signs of known geometries, per-pixel angles,
times between the samples, GNSS series, CF grids that GMT reads, maps and every component
at points, each against something computed apart from the operator."""

from __future__ import annotations

import csv
import math
import os
import shutil
import subprocess
import sys

import numpy as np
import pytest
import xarray as xr

import tirax
from tirax.__main__ import main
from tirax.forward import COMPONENTS, GROUPS
from tirax.observe import (CSV_COLUMNS, days_after, grid, interpolate_time, line_of_sight, los,
                           los_vector)
from tirax.patches import make_patch_table

from conftest import REPO
from test_forward import _receiver_moduli, rectangles

GMT = shutil.which("gmt")

# a thrust and a strike-slip patch in lon/lat, within the tiny run's 30 km of distances
MODEL_CSV = """lon,lat,depth_km,strike,dip,rake,slip_m,length_km,width_km
30.00,40.00,7.5,20,45,90,1.5,4,3
30.03,40.02,6.0,110,80,0,1.0,3,3
"""
STATIONS_CSV = "name,lon,lat\nNORTH,30.02,40.10\nWEST,29.93,39.99\nSOUTH,30.05,39.92\n"


@pytest.fixture(scope="module")
def tiny(tirax_run):
    return tirax_run("tiny")[0]


@pytest.fixture
def files(tmp_path):
    (tmp_path / "model.csv").write_text(MODEL_CSV)
    (tmp_path / "stations.csv").write_text(STATIONS_CSV)
    return tmp_path


def _rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


# ---- line of sight --------------------------------------------------------------------------

# (geometry, displacement (east, north, up), expected LOS): worked out by hand from the
# picture, not from the formula. Incidence 30 degrees: sin = 0.5, cos = sqrt(3)/2.
C30 = math.sqrt(3) / 2
LOS_CASES = [
    # flying north, looking right = east: the satellite is west of the point
    (dict(heading=0.0), (1.0, 0.0, 0.0), -0.5),          # moving east = away
    (dict(heading=0.0), (0.0, 0.0, 1.0), C30),           # uplift = towards
    (dict(heading=0.0), (0.0, 1.0, 0.0), 0.0),           # along the track: unseen
    (dict(los_azimuth=270.0), (-1.0, 0.0, 0.0), 0.5),    # the same geometry by its azimuth
    # flying south, looking right = west: the satellite is east of the point
    (dict(heading=180.0), (1.0, 0.0, 0.0), 0.5),
    (dict(heading=180.0), (0.0, 0.0, -1.0), -C30),
    (dict(los_azimuth=90.0), (1.0, 0.0, 1.0), 0.5 + C30),
    # flying north, looking left = west
    (dict(heading=0.0, looking="left"), (1.0, 0.0, 0.0), 0.5),
    # an ascending track (heading -10): the satellite lies to the west-south-west, so a
    # northward motion moves slightly away: -0.5 sin(10 deg)
    (dict(heading=-10.0), (0.0, 1.0, 0.0), -0.5 * math.sin(math.radians(10.0))),
]


@pytest.mark.parametrize("geometry, u, expected", LOS_CASES)
def test_los_signs_of_known_geometries(geometry, u, expected):
    """(e) East- and west-looking geometries: moving towards the satellite is positive."""
    ds = xr.Dataset({n: ("point", [v]) for n, v in zip(("u_east", "u_north", "u_up"), u)})
    looking = geometry.pop("looking", "right")
    got = line_of_sight(ds, 30.0, looking=looking, **geometry)
    assert float(got.values[0]) == pytest.approx(expected, abs=1e-15)
    assert got.attrs["convention"].startswith("positive towards the satellite")


def test_los_of_a_thrust_in_the_half_space_from_both_sides(tirax_run):
    """The LOS of an east- and a west-looking pass over a buried thrust in a homogeneous
    half-space equals the unit vectors written out by hand times the exact rectangle's
    displacement (1e-6 of the largest LOS); the hanging wall's uplift is positive in both,
    while the horizontal motion makes the two passes differ by its east component."""
    out = tirax_run("halfspace")[0]
    model = dict(north=[0.0], east=[0.0], depth=[5000.0], strike=[0.0], dip=[40.0],
                 rake=[90.0], slip=[2.0], length=[6000.0], width=[4000.0])
    pts = {"north": np.array([0.0, 2000.0, -3000.0, 500.0]),
           "east": np.array([500.0, 9000.0, -7000.0, 15000.0])}
    la, mu = _receiver_moduli(None, out, 0.0)
    u, _ = rectangles(model, pts["north"], pts["east"], 0.0, la, mu)
    s, c = math.sin(math.radians(38.0)), math.cos(math.radians(38.0))
    for geometry, unit in ((dict(heading=350.0), (-s * math.cos(math.radians(10.0)),
                                                  -s * math.sin(math.radians(10.0)), c)),
                           (dict(los_azimuth=100.0), (s * math.cos(math.radians(10.0)),
                                                      -s * math.sin(math.radians(10.0)), c))):
        res = los(out, make_patch_table(**model), pts, 38.0, **geometry)
        ref = unit[0] * u[0] + unit[1] * u[1] + unit[2] * u[2]
        np.testing.assert_allclose(res["los"].values[:, 0], ref, rtol=0,
                                   atol=1e-6 * np.abs(ref).max())
    assert u[2][0] > 0 and abs(u[0][0]) > 0.1 * u[2][0]    # above the thrust: up and west


def test_per_pixel_angles_are_those_of_each_pixel(tiny, files):
    """Angle grids (coarser than the map, linear over it, so that bilinear interpolation is
    exact) give every pixel the LOS of its own incidence and heading; a heading grid
    across north (350 .. 10 degrees) is interpolated as a direction, not as a number."""
    model = tirax.read_slip_model(files / "model.csv")
    region = (29.95, 30.08, 39.95, 40.06)
    lon = np.linspace(29.9, 30.1, 5)
    lat = np.linspace(39.9, 40.1, 5)
    inc = xr.DataArray(30.0 + 40.0 * (lon[None, :] - 29.9) + 0 * lat[:, None],
                       dims=("y", "x"), coords={"y": lat, "x": lon})
    head = xr.DataArray(350.0 + 100.0 * (lat[:, None] - 39.9) + 0 * lon[None, :],
                        dims=("lat", "lon"), coords={"lat": lat, "lon": lon})
    g = grid(tiny, model, region, 3.0, incidence=inc, heading=head % 360.0)
    for j, i in ((0, 0), (2, 3), (-1, -1)):
        x, y = float(g["lon"][i]), float(g["lat"][j])
        pe, pn, pu = los_vector(30.0 + 40.0 * (x - 29.9), heading=350.0 + 100.0 * (y - 39.9))
        want = pe * g["east"][:, j, i] + pn * g["north"][:, j, i] + pu * g["up"][:, j, i]
        # a heading interpolated as a direction (its sine and cosine) departs from the
        # linear angle by about d^3/32 = 2e-5 rad (d = 5 degrees between angle nodes)
        scale = float(np.abs(g["east"][:, j, i]).max() + np.abs(g["north"][:, j, i]).max())
        np.testing.assert_allclose(g["los"][:, j, i], want, rtol=0, atol=3e-5 * scale)
    with pytest.raises(ValueError, match="does not cover the grid's region"):
        grid(tiny, model, (29.8, 30.0, 39.95, 40.0), 3.0, incidence=inc, heading=350.0)
    # the verb reads the angle grid from a NetCDF file (file.nc?variable)
    inc.to_dataset(name="inc").to_netcdf(files / "angles.nc")
    out = files / "los.nc"
    assert main(["grid", tiny, str(files / "model.csv"), "--region", "29.95/30.08/39.95/40.06",
                 "--spacing", "3", "--incidence", f"{files / 'angles.nc'}?inc", "--heading",
                 "350", "-o", str(out)]) == 0
    ref = grid(tiny, model, region, 3.0, incidence=inc, heading=350.0)
    with xr.open_dataset(out, decode_times=False) as back:
        np.testing.assert_array_equal(back["los"].values, ref["los"].values)


# ---- times ----------------------------------------------------------------------------------

def test_times_between_samples_and_the_error_estimate():
    """A relaxation 1 - exp(-t/tau) sampled every 30 days: linear between the samples, 0
    before the event, dates counted from the origin, and an error estimate within a factor
    of 2 of the true error (measured 0.85: the curvature is largest at t = 0, where the
    estimate has only the samples after it)."""
    tau, tk = 90.0, np.arange(0.0, 361.0, 30.0)
    f = lambda t: 0.01 + 0.02 * (1 - np.exp(-t / tau))            # noqa: E731
    ds = xr.Dataset({"u_up": (("point", "time"), f(tk)[None, :], {"units": "m"})},
                    coords={"time": tk})
    t = np.array([-5.0, 0.0, 15.0, 40.0, 100.0, 360.0])
    got = interpolate_time(ds, t)["u_up"]
    k = np.clip(np.searchsorted(tk, t, side="right") - 1, 0, tk.size - 2)
    w = (t - tk[k]) / 30.0
    lin = np.where(t < 0, 0.0, (1 - w) * f(tk[k]) + w * f(tk[k + 1]))
    np.testing.assert_allclose(got.values[0], lin, rtol=1e-14, atol=1e-17)
    true_err = np.max(np.abs(got.values[0, 1:] - f(t[1:])))
    est = got.attrs["time_interpolation_error"]
    assert 0.5 * true_err <= est <= 2.0 * true_err
    at_samples = interpolate_time(ds, tk[[0, 3, 12]])["u_up"]
    assert at_samples.attrs["time_interpolation_error"] == 0.0
    np.testing.assert_array_equal(days_after(["2011-03-21", 4.5, "2011-03-11T18:00"],
                                             origin="2011-03-11 06:00"), [9.75, 4.5, 0.5])
    with pytest.raises(ValueError, match="after the tables' last time"):
        interpolate_time(ds, [400.0])
    with pytest.raises(ValueError, match="needs the origin time"):
        days_after(["2011-03-21"])
    relaxed = ds.isel(time=[0, -1]).assign_attrs(fully_relaxed_last_sample=1)
    with pytest.raises(ValueError, match="fully relaxed limit"):
        interpolate_time(relaxed, [100.0])


# ---- verbs on small tables ------------------------------------------------------------------

def test_gnss_verb_csv_and_netcdf(tiny, files):
    """The CSV has the documented columns and the numbers of tirax.forward; the NetCDF file
    is a CF time series whose time axis decodes to the dates asked for."""
    out = files / "gnss.csv"
    argv = ["gnss", tiny, str(files / "model.csv"), str(files / "stations.csv"), "-o"]
    assert main(argv + [str(out)]) == 0
    rows = _rows(out)
    assert list(rows[0]) == ["station", "lon", "lat", "time_days", "east_m", "north_m", "up_m"]
    ref = tirax.forward(tiny, tirax.read_slip_model(files / "model.csv"),
                        tirax.read_stations(files / "stations.csv"), components="displacement")
    assert len(rows) == 3 * ref.sizes["time"]
    for row in rows[::5]:
        i = list(ref["name"].values).index(row["station"])
        k = list(ref["time"].values).index(float(row["time_days"]))
        for c in ("east", "north", "up"):
            assert float(row[f"{c}_m"]) == ref[f"u_{c}"].values[i, k]
    nc = files / "gnss.nc"
    assert main(argv + [str(nc), "--times", "2011-03-11T05:46:24", "2012-03-11",
                        "--origin", "2011-03-11T05:46:24"]) == 0
    with xr.open_dataset(nc) as back:
        assert back.attrs["featureType"] == "timeSeries"
        assert str(back["time"].values[0])[:19] == "2011-03-11T05:46:24"
        assert str(back["time"].values[1])[:10] == "2012-03-11"
        np.testing.assert_array_equal(back["u_up"].values[:, 0], ref["u_up"].values[:, 0])


def test_los_verb_points_angles_and_interferogram(tiny, files):
    """Per-point angle columns equal the same angles as options; --dates gives the change
    between the two dates of the LOS series."""
    pts = files / "points.csv"
    pts.write_text("name,lon,lat,incidence,heading\nP1,30.02,40.10,35,350\n"
                   "P2,29.93,39.99,35,350\nP3,30.05,39.92,35,350\n")
    series, ifg, same = (files / n for n in ("series.csv", "ifg.csv", "same.csv"))
    base = ["los", tiny, str(files / "model.csv")]
    assert main(base + [str(pts), "-o", str(series)]) == 0
    assert main(base + [str(files / "stations.csv"), "--incidence", "35", "--heading", "350",
                        "-o", str(same)]) == 0
    assert main(base + [str(pts), "--dates", "100", "1825", "-o", str(ifg)]) == 0
    a, b, d = _rows(series), _rows(same), _rows(ifg)
    assert list(a[0]) == ["point", "lon", "lat", "time_days", "los_m"]
    assert [r["los_m"] for r in a] == [r["los_m"] for r in b]
    t = sorted({float(r["time_days"]) for r in a})
    for p in ("P1", "P2", "P3"):
        v = np.array([float(r["los_m"]) for r in a if r["point"] == p])
        want = np.interp(1825.0, t, v) - np.interp(100.0, t, v)
        got = [float(r["los_m"]) for r in d if r["point"] == p]
        assert got == [pytest.approx(want, rel=1e-12, abs=1e-18)]
    assert {r["time_days"] for r in d} == {"1825.0"}


def test_grid_verb_gmt_reads_it_and_nodes_are_points(tiny, files):
    """The grid is a CF NetCDF that GMT reads (region, increments, node count, the values of
    a chosen time); a node's value is the sum at that point."""
    nc = files / "grid.nc"
    assert main(["grid", tiny, str(files / "model.csv"), "--region", "29.96/30.08/39.94/40.08",
                 "--spacing", "2", "-o", str(nc)]) == 0
    with xr.open_dataset(nc, decode_times=False) as g:
        lon, lat, up = g["lon"].values, g["lat"].values, g["up"].values
    assert lon[0] == 29.96 and lon[-1] == 30.08 and lat[0] == 39.94 and lat[-1] == 40.08
    dx_km = np.diff(lon)[0] * 111.32 * math.cos(math.radians(40.01))
    assert dx_km == pytest.approx(2.0, rel=0.1)
    model = tirax.read_slip_model(files / "model.csv")
    ref = tirax.forward(tiny, model, {"lon": [lon[3]], "lat": [lat[5]]},
                        components="displacement")
    np.testing.assert_allclose(up[:, 5, 3], ref["u_up"].values[0], rtol=1e-12)
    if GMT:
        for k in (0, up.shape[0] - 1):
            info = subprocess.run([GMT, "grdinfo", f"{nc}?up[{k}]", "-C", "-M"],
                                  capture_output=True, text=True, check=True).stdout.split()
            assert [float(v) for v in info[1:5]] == pytest.approx([29.96, 30.08, 39.94,
                                                                    40.08], rel=1e-12)
            assert [float(v) for v in info[5:7]] == pytest.approx(
                [up[k].min(), up[k].max()], rel=1.2e-7)
            assert [int(info[9]), int(info[10])] == [lon.size, lat.size]


def test_map_has_labelled_axes_colour_bars_and_station_vectors(tiny, files):
    """The map names its axes, gives both colour bars their units, draws the stations'
    horizontal displacement arrows; the verb writes a PNG."""
    import matplotlib
    matplotlib.use("Agg")
    from matplotlib.quiver import Quiver
    from tirax.observe import gnss
    from tirax.plot import plot_map
    model = tirax.read_slip_model(files / "model.csv")
    st = tirax.read_stations(files / "stations.csv")
    g = grid(tiny, model, (29.95, 30.1, 39.92, 40.1), 2.0, times=[365.0])
    fig = plot_map(g, "up", 365.0, patches=model,
                   stations=gnss(tiny, model, st, [365.0]).isel(time=0))
    ax = fig.axes[0]
    assert ax.get_xlabel() == "longitude [°E]" and ax.get_ylabel() == "latitude [°N]"
    labels = [a.get_ylabel() + a.get_xlabel() for a in fig.axes[1:]]
    assert any(lb.startswith("vertical displacement [") and "positive upward" in lb
               for lb in labels)
    assert "slip [m]" in labels
    assert any(isinstance(c, Quiver) for c in ax.collections)
    assert "365 days after the event" in ax.get_title()
    png = files / "map.png"
    assert main(["map", tiny, str(files / "model.csv"), "--stations",
                 str(files / "stations.csv"), "--time", "365", "-o", str(png)]) == 0
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_field_verb_every_component_at_the_surface_and_at_depth(tiny, files):
    """Every component at the surface (the text tables), displacement, strain and stress at
    a receiver depth of the collection file, each column the sum of tirax.forward."""
    pts = files / "points.csv"
    pts.write_text("name,north_m,east_m\nA,5000,2000\nB,-4000,9000\n")
    model = files / "local.csv"
    model.write_text("north_m,east_m,depth_km,strike,dip,rake,slip_m,length_km,width_km\n"
                     "0,0,7,30,60,90,1,2,2\n")
    for depth in (None, "1"):
        out = files / f"field{depth}.csv"
        argv = ["field", tiny, str(model), str(pts), "-o", str(out)]
        assert main(argv + (["--depth", depth] if depth else [])) == 0
        rows = _rows(out)
        ref = tirax.forward(tiny, tirax.read_slip_model(model), tirax.read_points(pts),
                            depth=None if depth is None else 1000.0)
        names = [c for c in COMPONENTS if c in ref]
        assert list(rows[0]) == ["point", "x_east_m", "y_north_m", "depth_km", "time_days"] + \
            [CSV_COLUMNS[c] for c in names]
        if depth:
            assert names == [c for g in ("displacement", "strain", "stress")
                             for c in GROUPS[g]]
        else:
            assert names == list(COMPONENTS)
        assert {r["depth_km"] for r in rows} == {"1.0" if depth else "0.0"}
        for row in rows[1::3]:
            i = ["A", "B"].index(row["point"])
            k = list(ref["time"].values).index(float(row["time_days"]))
            for c in names:
                assert float(row[CSV_COLUMNS[c]]) == ref[c].values[i, k], c


@pytest.mark.parametrize("args, message", [
    (["los", "{tiny}", "{model}", "{stations}", "--heading", "10", "-o", "x.csv"],
     "the incidence angle is needed"),
    (["los", "{tiny}", "{model}", "{stations}", "--incidence", "95", "--heading", "10",
      "-o", "x.csv"], "incidence angles must lie in [0, 90)"),
    (["gnss", "{tiny}", "{model}", "{stations}", "--times", "3000", "-o", "x.csv"],
     "after the tables' last time"),
    (["grid", "{tiny}", "{model}", "--region", "30/29/40/41", "--spacing", "1", "-o", "x.nc"],
     "west < east"),
    (["los", "{tiny}", "{model}", "{stations}", "--incidence", "30", "--heading", "10",
      "--dates", "300", "100", "-o", "x.csv"], "must come after the first"),
])
def test_verb_errors_exit_with_one_line_and_no_file(tiny, files, args, message):
    args = [a.format(tiny=tiny, model=files / "model.csv", stations=files / "stations.csv")
            for a in args]
    env = dict(os.environ, PYTHONPATH=str(REPO / "python"))
    proc = subprocess.run([sys.executable, "-m", "tirax"] + args, cwd=files,
                          capture_output=True, text=True, env=env)
    assert proc.returncode == 1
    assert proc.stderr.startswith("tirax: error:") and message in proc.stderr
    assert not (files / "x.csv").exists() and not (files / "x.nc").exists()
