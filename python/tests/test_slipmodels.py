"""Slip-model readers on hand-written samples of every format, with the pitfalls of real files.

The samples in data/slipmodels describe one fault, a 2 x 2 thrust (strike 30, dip 40, rake
75, subfaults 4 km x 3 km, top at 2 km, slip 1, 2, 0.5, 1.5 m, mu 2.43e10 Pa), in the fsp
format with centre and with top-centre coordinates, in the param format (cm, dyne cm) as two
segments, as GeoJSON corners and as the CSV patch table. Readers must agree on it; geometric
facts are checked against geodesics computed here, not by the readers' code.
"""

from __future__ import annotations

import cmath
import json
import math
import shutil
import warnings
from pathlib import Path

import numpy as np
import pytest
import xarray as xr
from pyproj import Geod

import tirax
from tirax import slipmodels as sm
from tirax.__main__ import main

DATA = Path(__file__).resolve().parent / "data" / "slipmodels"
GEOD = Geod(ellps="WGS84")
MU = 2700.0 * 3000.0 ** 2               # the samples' and the halfspace run's shear modulus
AREA = 4000.0 * 3000.0
SLIP = np.array([1.0, 2.0, 0.5, 1.5])


def read(path, **kw):
    """Read a model and return (table, list of warning texts)."""
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", sm.SlipModelWarning)
        table = tirax.read_slip_model(path, **kw)
    return table, [str(w.message) for w in caught if w.category is sm.SlipModelWarning]


def variant(tmp_path, sample, *replacements, name="model"):
    """A copy of a sample with text replaced (each replacement must apply)."""
    text = (DATA / sample).read_text()
    for old, new in replacements:
        assert old in text, old
        text = text.replace(old, new)
    path = tmp_path / name
    path.write_text(text)
    return path


def distance(lon1, lat1, lon2, lat2):
    return GEOD.inv(lon1, lat1, lon2, lat2)[2]


# ------------------------------------------------------------------ recognition, agreement
@pytest.mark.parametrize("sample, fmt", [
    ("centre.fsp", "fsp"), ("topcentre.fsp", "fsp"), ("multisegment.fsp", "fsp"),
    ("timewindows.fsp", "fsp"), ("model.param", "param"), ("model.geojson", "geojson"),
    ("patches.csv", "csv"), ("fault.json", "fault-json")])
def test_format_is_recognised_by_content_not_name(tmp_path, sample, fmt):
    path = tmp_path / "download.txt"
    shutil.copy(DATA / sample, path)
    assert sm.detect_format(path) == fmt
    table, _ = read(path)
    assert table.attrs["format"] == fmt


@pytest.mark.parametrize("sample", ["topcentre.fsp", "model.param", "model.geojson",
                                    "patches.csv"])
def test_every_format_gives_the_same_fault(sample):
    """Units (cm, dyne cm, km), top-centre coordinates and GeoJSON corners against the centre
    fsp. Tolerances: the samples round positions to 1e-5 degrees (about 1 m) and GeoJSON
    corners to 1e-6 degrees and 0.1 m; GeoJSON strikes are measured at each subfault, where
    the meridians have turned by up to 0.04 degrees from the corner the samples start at."""
    ref, _ = read(DATA / "centre.fsp")
    t, _ = read(DATA / sample)
    assert t.sizes["patch"] == 4
    d = distance(t.lon.values, t.lat.values, ref.lon.values, ref.lat.values)
    assert np.max(d) < 2.0
    np.testing.assert_allclose(t.depth, ref.depth, atol=0.2)
    np.testing.assert_allclose(t.strike, 30.0, atol=0.05)
    np.testing.assert_allclose(t.dip, 40.0, atol=0.005)
    np.testing.assert_allclose(t.length, 4000.0, atol=0.2)
    np.testing.assert_allclose(t.width, 3000.0, atol=0.2)
    np.testing.assert_allclose(t.slip, SLIP, rtol=1e-12)
    np.testing.assert_allclose(t.rake, 75.0)
    np.testing.assert_allclose(t.moment, MU * AREA * SLIP, rtol=1e-4)
    assert t.attrs["moment_file_Nm"] == pytest.approx(MU * AREA * SLIP.sum(), rel=1e-4)


# ------------------------------------------------------------------ point conventions
def test_top_centre_row_is_moved_half_a_width_down_dip():
    """The centre lies W/2 cos(dip) from the row's point along the azimuth strike + 90 and
    W/2 sin(dip) deeper; point="centre" keeps the rows' points as they are."""
    moved, _ = read(DATA / "topcentre.fsp")
    raw, _ = read(DATA / "topcentre.fsp", point="centre")
    assert raw.attrs["point_convention"].startswith("centre (as requested)")
    assert "top-centre" in moved.attrs["point_convention"]
    az, _, d = GEOD.inv(raw.lon.values, raw.lat.values, moved.lon.values, moved.lat.values)
    half = 1500.0
    np.testing.assert_allclose(d, half * math.cos(math.radians(40)), atol=1e-6)
    np.testing.assert_allclose(np.mod(az, 360), 120.0, atol=1e-6)
    np.testing.assert_allclose(moved.depth - raw.depth, half * math.sin(math.radians(40)),
                               atol=1e-9)


@pytest.mark.parametrize("sample, replacements, expected, how", [
    # no statement, the shallowest rows at Htop: the rows give top-edge centres
    ("topcentre.fsp", [("% Coordinates are given for top-center of each subfault\n", "")],
     "top-centre", "inferred"),
    # no statement, the shallowest rows half a subfault below Htop: centres
    ("centre.fsp", [("% Coordinates are given for center of each subfault\n", "")],
     "centre", "inferred"),
    # no statement and no depth to the top: the centre is assumed, and said
    ("topcentre.fsp", [("% Coordinates are given for top-center of each subfault\n", ""),
                       ("Htop = 2.00 km", "Htop = 999 km")], "centre", "assumed"),
    # a segment block's "coordinates of top-center" is the segment's point, not the rows'
    ("multisegment.fsp", [], "centre", "as the file states"),
])
def test_point_convention_stated_inferred_or_assumed(tmp_path, sample, replacements, expected,
                                                     how):
    t, warned = read(variant(tmp_path, sample, *replacements))
    conv = t.attrs["point_convention"]
    assert conv.startswith(expected) and how in conv
    assert (how != "as the file states") == any("does not say" in w for w in warned)
    if sample == "multisegment.fsp":
        np.testing.assert_allclose(t.depth[:2], 2000.0)           # rows as written
    else:
        ref, _ = read(DATA / "centre.fsp")
        if how == "assumed":                                      # wrong by half a width
            np.testing.assert_allclose(ref.depth - t.depth, 1500 * math.sin(math.radians(40)),
                                       atol=0.2)
        else:
            np.testing.assert_allclose(t.depth, ref.depth, atol=0.2)


def test_param_rows_can_be_declared_top_centres():
    """The param format states nothing: centre assumed and warned, or as the user says."""
    assumed, warned = read(DATA / "model.param")
    assert "assumed" in assumed.attrs["point_convention"]
    assert any("does not say" in w for w in warned)
    moved, warned = read(DATA / "model.param", point="top-centre")
    assert not warned
    np.testing.assert_allclose(moved.depth - assumed.depth, 1500 * math.sin(math.radians(40)))
    with pytest.raises(ValueError, match="fsp and param"):
        tirax.read_slip_model(DATA / "model.geojson", point="centre")


# ------------------------------------------------------------------ fsp pitfalls
def test_multisegment_file_with_wrong_count_moved_and_missing_rake():
    t, warned = read(DATA / "multisegment.fsp")
    assert t.sizes["patch"] == 4                                  # Nsbfs = 3 says otherwise
    np.testing.assert_array_equal(t.segment, [1, 1, 2, 2])
    np.testing.assert_allclose(t.strike, [0, 0, 45, 45])
    np.testing.assert_allclose(t.dip, [90, 90, 60, 60])
    np.testing.assert_allclose(t.rake, [170, 190, 180, 180])     # moved; missing -> Mech
    np.testing.assert_allclose(t.trup, [0.0, 1.6, 3.2, 4.8])     # not taken for the rake
    np.testing.assert_allclose(t.slip, [1.0, 0.5, 0.25, 0.75])
    assert any("Nsbfs = 3" in w for w in warned)
    assert any("no RAKE column" in w for w in warned)
    assert "Nsbfs = 3" in t.attrs["notes"] and "no RAKE column" in t.attrs["notes"]


def test_time_windows_give_the_net_slip_vector():
    """Windows slipping in different directions: the net slip is their vector sum (here
    1 m at rake 0 plus 1 m at rake 90 is sqrt(2) m at rake 45), not the SLIP column's sum
    of amplitudes."""
    t, warned = read(DATA / "timewindows.fsp")
    windows = [[(1.0, 0.0), (1.0, 90.0)], [(0.6, 60.0), (0.4, 0.0)]]
    net = [sum(s * cmath.exp(1j * math.radians(r)) for s, r in w) for w in windows]
    np.testing.assert_allclose(t.slip, [abs(z) for z in net], rtol=1e-12)
    np.testing.assert_allclose(t.rake, [math.degrees(cmath.phase(z)) for z in net], atol=1e-9)
    assert any("vector sum" in w for w in warned)


def test_units_line_of_the_columns_is_honoured(tmp_path):
    """SLIP given in cm (by the line under the column names) is read as cm."""
    t, _ = read(variant(tmp_path, "centre.fsp", ("km      m     deg", "km      cm    deg")))
    np.testing.assert_allclose(t.slip, SLIP / 100)


# ------------------------------------------------------------------ GeoJSON geometry
def rectangle_corners(lon, lat, depth, strike, dip, length, width):
    """Corners 0..3 (top edge first, along strike; the fault dipping to its right) of a
    rectangle with the given centre, by geodesics from the centre."""
    phi, delta = math.radians(strike), math.radians(dip)
    s = np.array([math.cos(phi), math.sin(phi)])                  # along strike (north, east)
    d = math.cos(delta) * np.array([-math.sin(phi), math.cos(phi)])   # down dip, horizontal
    out = []
    for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        ne = a * length / 2 * s + b * width / 2 * d
        lo, la, _ = GEOD.fwd(lon, lat, math.degrees(math.atan2(ne[1], ne[0])),
                             math.hypot(*ne))
        out.append([lo, la, depth + b * width / 2 * math.sin(delta)])
    return out + [out[0]]


RECTANGLES = [  # lon, lat, centre depth [m], strike, dip, length, width [m]
    (140.0, 35.0, 5000.0, 30.0, 40.0, 4000.0, 3000.0),
    (-120.0, 60.0, 12000.0, 355.0, 90.0, 20000.0, 15000.0),   # vertical, strike across north
    (179.98, -10.0, 4000.0, 200.0, 12.0, 30000.0, 10000.0),   # across the antimeridian
]


@pytest.mark.parametrize("elevation", [False, True])
def test_geojson_corners_give_back_the_rectangle(tmp_path, elevation):
    """Strike, dip, length, width and centre of known rectangles from their four corners;
    depths given as elevations (all <= 0) are recognised and noted."""
    feats = []
    for k, (lo, la, z, st, dp, L, W) in enumerate(RECTANGLES):
        ring = rectangle_corners(lo, la, z, st, dp, L, W)
        if elevation:
            ring = [[x, y, -d] for x, y, d in ring]
        feats.append({"type": "Feature", "geometry": {"type": "Polygon", "coordinates": [ring]},
                      "properties": {"slip": 1.0 + k, "rake": 90.0}})
    path = tmp_path / "ffm.geojson"
    path.write_text(json.dumps({"type": "FeatureCollection", "features": feats}))
    t, warned = read(path)
    ref = np.array(RECTANGLES)
    assert distance(t.lon.values, t.lat.values, ref[:, 0], ref[:, 1]).max() < 0.01
    np.testing.assert_allclose(t.depth, ref[:, 2], atol=1e-6)
    np.testing.assert_allclose(t.strike, ref[:, 3], atol=1e-6)
    np.testing.assert_allclose(t.dip, ref[:, 4], atol=1e-6)
    np.testing.assert_allclose(t.length, ref[:, 5], rtol=1e-7)
    np.testing.assert_allclose(t.width, ref[:, 6], rtol=1e-7)
    np.testing.assert_allclose(t.slip, [1, 2, 3])
    assert any("elevations" in w for w in warned) == elevation


# ------------------------------------------------------------------ malformed files
@pytest.mark.parametrize("sample, replacements, line, fragment", [
    ("centre.fsp", [("2.9642  1.00 75.00", "2.9642  1.O0 75.00")], 46, "not a row of numbers"),
    ("centre.fsp", [("4.8925  0.50 75.00  3.00", "4.8925  0.50 75.00")], 48, "9 values"),
    ("centre.fsp", [("%    LAT       LON      X==EW", "%    LAT_      LON_     X==EW")], 46,
     "before the column line"),
    ("centre.fsp", [("% Invs : Dx = 4.00 km Dz = 3.00 km\n", ""),
                    ("Nx = 2  Nz = 2", "Nx = 999  Nz = 999")], 45, "no subfault size"),
    ("centre.fsp", [("35.00007  140.04366", "95.00007  140.04366")], 48, "out of range"),
    ("model.param", [("nx(Along-strike)=   2 Dx =  4.00km ny", "nx(Along-strike)=   2 ny")], 2,
     "Fault_segment"),
    ("model.param", [("0.600000  0.291600E+25", "0.291600E+25")], 11, "10 values"),
    ("model.param", [("75.000000     30.000000     40.000000      1.500000",
                      "75.000000     30.000000      0.000000      1.500000")], 12,
     "dip of patch 1 (0) must lie in (0, 90]"),
    ("model.geojson", [('"rake": 75.0, "sf_moment": 5.832e+17', '"rake": 75.0 "sf_moment"')], 4,
     "not valid JSON"),
    ("model.geojson", [("[[[140.021917, 35.031223, 2000.0], [140.043851, 35.062441, 2000.0], "
                        "[140.065661, 35.052074, 3928.4], [140.043721, 35.020859, 3928.4], "
                        "[140.021917, 35.031223, 2000.0]]]",
                        "[[[140.043851, 35.062441, 2000.0], [140.021917, 35.031223, 2000.0], "
                        "[140.043721, 35.020859, 3928.4], [140.065661, 35.052074, 3928.4], "
                        "[140.043851, 35.062441, 2000.0]]]")], 4, "feature 2: the down-dip"),
    ("model.geojson", [('"slip": 0.5, ', "")], 5, "feature 3: no property 'slip'"),
    ("patches.csv", [("width_km,trup_s", "width_km,t_rup")], 2, "unknown column 't_rup'"),
    ("patches.csv", [("depth_km", "depth")], 2, "has no unit"),
    ("patches.csv", [("4.8925,30,40,75,0.5", "4.8925,30,95,75,0.5")], 5, "dip outside"),
    ("fault.json", [('"slip": 1.25', '"slip": 1.25, "slipp": 1')], None, "unknown ['slipp']"),
])
def test_malformed_file_error_names_file_and_line(tmp_path, sample, replacements, line,
                                                  fragment):
    path = variant(tmp_path, sample, *replacements)
    with pytest.raises(sm.SlipModelError) as err:
        read(path)
    assert err.value.line == line
    assert str(err.value).startswith(f"{path}, line {line}: " if line else f"{path}: ")
    assert fragment in str(err.value)


def test_unknown_file_is_refused(tmp_path):
    path = tmp_path / "notes.txt"
    path.write_text("# a station list\nname,lon,lat\nA,1,2\n")
    with pytest.raises(sm.SlipModelError, match="not a slip model"):
        tirax.read_slip_model(path)


# ------------------------------------------------------------------ CSV and one rectangle
@pytest.mark.parametrize("sample", ["multisegment.fsp", "model.geojson", "fault.json"])
def test_patch_csv_round_trip_is_exact(tmp_path, sample):
    t, _ = read(DATA / sample)
    tirax.write_patch_csv(t, tmp_path / "p.csv")
    back, _ = read(tmp_path / "p.csv")
    assert back.attrs["frame"] == t.attrs["frame"]
    for v in t.data_vars:
        np.testing.assert_array_equal(back[v].values, t[v].values, err_msg=v)


def test_one_rectangle_json_becomes_its_centre_patch():
    """The fault's north, east, top give its top edge's centre; the patch centre lies half a
    width down dip, opposite to the fault's up-dip unit vector."""
    t, _ = read(DATA / "fault.json")
    f = tirax.Fault.from_json(str(DATA / "fault.json"))
    _, updip, _, _ = f.unit_vectors()                             # (north, east, down)
    centre = np.array([f.north, f.east, f.top]) - f.width / 2 * updip
    assert t.attrs["frame"] == "local" and t.sizes["patch"] == 1
    np.testing.assert_allclose([t.north[0], t.east[0], t.depth[0]], centre, atol=1e-9)
    for v in ("strike", "dip", "rake", "slip", "length", "width"):
        assert float(t[v][0]) == getattr(f, v)


# ------------------------------------------------------------------ moment report
def test_moment_report_takes_the_source_layer_of_the_nearest_tabulated_depth():
    """Tables at 0, 1.8, 3.6, 5.4 km with mu 10, 20, 30, 40 GPa: the subfaults at 2.96 km take
    30 GPa, those at 4.89 km 40 GPa (each tabulated depth stands for its cell of one step,
    so the nearest depth counts, not the one above)."""
    t, _ = read(DATA / "centre.fsp")
    tables = xr.Dataset(coords={"zs": [0.0, 1800.0, 3600.0, 5400.0],
                                "source_mu": ("zs", [10e9, 20e9, 30e9, 40e9])})
    rep = tirax.moment_report(t, tables)
    np.testing.assert_array_equal(rep.mu, [30e9, 30e9, 40e9, 40e9])
    expected = AREA * (30e9 * (1.0 + 2.0) + 40e9 * (0.5 + 1.5))
    assert rep.attrs["moment_Nm"] == pytest.approx(expected, rel=1e-12)
    assert rep.attrs["ratio"] == pytest.approx(expected / 1.458e18, rel=1e-12)
    assert rep.attrs["Mw"] == pytest.approx(2 / 3 * (math.log10(expected) - 9.1))
    shallow = tables.assign_coords(zs=[0.0, 500.0, 1000.0, 1500.0])
    with pytest.raises(ValueError, match="patch 0 at depth 2964.2 m lies outside"):
        tirax.moment_report(t, shallow)


@pytest.mark.parametrize("sample, replacements, ratio", [
    ("centre.fsp", [], 1.0), ("model.param", [], 1.0), ("model.geojson", [], 1.0),
    ("multisegment.fsp", [], 1.0),
    # slip declared in cm under the column names: the moment from the tables is 100 x too
    # small against the file's Mo, which the ratio shows
    ("centre.fsp", [("km      m     deg", "km      cm    deg")], 0.01),
])
def test_moment_ratio_on_a_run(tirax_run, tmp_path, sample, replacements, ratio):
    """With the halfspace run's tables (mu = 2.43e10 Pa everywhere) a model whose file
    moment was computed with that modulus gives the ratio 1 (4 digits in the files)."""
    tables = tirax.open_tables(tirax_run("halfspace")[0])
    t, _ = read(variant(tmp_path, sample, *replacements))
    rep = tirax.moment_report(t, tables)
    np.testing.assert_allclose(rep.mu, MU, rtol=1e-6)
    assert rep.attrs["ratio"] == pytest.approx(ratio, rel=2e-4)


def test_slipmodel_verb(tirax_run, tmp_path, capsys):
    out = tmp_path / "patches.csv"
    rc = main(["slipmodel", str(DATA / "model.param"), "--tables", tirax_run("halfspace")[0],
               "-o", str(out)])
    text = capsys.readouterr().out
    assert rc == 0
    assert "param, 4 patches in 2 segment(s)" in text
    assert "centre is assumed" in text and "ratio tables / file: 1.000" in text
    back, _ = read(out)
    np.testing.assert_allclose(back.slip, SLIP)
    bad = variant(tmp_path, "model.param", ("0.600000  0.291600E+25", "0.291600E+25"))
    assert main(["slipmodel", str(bad)]) == 1
    assert f"tirax: error: {bad}, line 11: 10 values" in capsys.readouterr().err
