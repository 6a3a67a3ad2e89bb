"""CSV readers of observation points, stations and receivers."""

from __future__ import annotations

import numpy as np
import pytest

import tirax
from tirax import points


def write(tmp_path, text, name="points.csv"):
    path = tmp_path / name
    path.write_text(text)
    return path


@pytest.mark.parametrize("reader, text, frame, expected, ignored", [
    # stations; header in any case and order, comments and blank lines, an extra column
    (tirax.read_stations, "# GNSS sites\nLat, Name, LON, height\n\n45.5,AAA1,10.25,120\n"
                          "-3,bbb2,359.5,0\n",
     "geographic", {"name": ["AAA1", "bbb2"], "lon": [10.25, 359.5], "lat": [45.5, -3.0]},
     "height"),
    # local points without names: numbered in file order
    (tirax.read_points, "north_m,east_m\n0,5000\n-250.5,2e4\n", "local",
     {"name": ["1", "2"], "north": [0.0, -250.5], "east": [5000.0, 20000.0]}, None),
    # points at depth
    (tirax.read_points, "name,lon,lat,depth_km\nP,1,2,0.5\n", "geographic",
     {"name": ["P"], "lon": [1.0], "lat": [2.0], "depth": [500.0]}, None),
    # receiver faults at depth
    (tirax.read_receivers, "name,lon,lat,depth_km,strike,dip,rake\nR1,100,30,7.5,350,60,-90\n",
     "geographic", {"name": ["R1"], "depth": [7500.0], "strike": [350.0], "dip": [60.0],
                    "rake": [-90.0]}, None),
    # receivers at depth without a plane, local frame, depth in metres
    (tirax.read_receivers, "name,north_m,east_m,depth_m\nA,1,2,3000\n", "local",
     {"name": ["A"], "north": [1.0], "east": [2.0], "depth": [3000.0]}, None),
])
def test_csv_layouts(tmp_path, reader, text, frame, expected, ignored):
    ds = reader(write(tmp_path, text))
    assert ds.attrs["frame"] == frame
    assert list(ds.dims) == ["point"]
    assert ds.attrs.get("ignored_columns") == ignored
    for k, v in expected.items():
        got = list(ds[k].values) if k == "name" else ds[k].values
        np.testing.assert_array_equal(got, v, err_msg=k)
    for k in ("lon", "lat", "north", "east", "depth", "strike", "dip", "rake"):
        if k in ds:
            assert ds[k].attrs["units"] == points.UNITS[k]
    points.check_points(ds)


@pytest.mark.parametrize("reader, text, line, fragment", [
    (tirax.read_points, "1.0,2.0\n3.0,4.0\n", 1, "expected a header line"),
    (tirax.read_stations, "name,north_m,east_m\nA,1,2\n", 1, "not in the local frame"),
    (tirax.read_points, "name,lon,lat,north_m,east_m\nA,1,2,3,4\n", 1, "expected a header"),
    (tirax.read_points, "name,lon,lat\nA,1,2\nB,x,2\n", 3, "lon is not a number: 'x'"),
    (tirax.read_points, "name,lon,lat\nA,1,2\n\nB,1\n", 4, "2 values, the header names 3"),
    (tirax.read_stations, "name,lon,lat\nA,1,95\n", 2, "latitude beyond"),
    (tirax.read_stations, "name,lon,lat\nA,1,2\nB,3,4\nA,5,6\n", 4, "used twice"),
    (tirax.read_stations, "name,lon,lat\nA,nan,2\n", 2, "lon is not a finite number"),
    (tirax.read_stations, "name,lon,lat\n,1,2\n", 2, "empty name"),
    (tirax.read_receivers, "name,lon,lat\nA,1,2\n", 1, "missing column(s) for depth"),
    (tirax.read_receivers, "name,lon,lat,depth_km,strike\nA,1,2,3,4\n", 1, "together"),
    (tirax.read_receivers, "name,lon,lat,depth_km,strike,dip,rake\nA,1,2,3,4,100,0\n", 2,
     "dip outside"),
    (tirax.read_receivers, "name,lon,lat,depth_km\nA,1,2,-1\n", 2, "above the surface"),
    (tirax.read_stations, "name,lon,lat\n", 1, "no points"),
    (tirax.read_stations, "# nothing\n", None, "no header line"),
])
def test_errors_name_file_and_line(tmp_path, reader, text, line, fragment):
    path = write(tmp_path, text)
    with pytest.raises(points.PointsError) as err:
        reader(path)
    assert err.value.line == line
    assert str(err.value).startswith(f"{path}, line {line}: " if line else f"{path}: ")
    assert fragment in str(err.value)


def test_arrays_give_the_same_dataset_as_the_file(tmp_path):
    ds = tirax.read_receivers(write(tmp_path, "name,lon,lat,depth_km,strike,dip,rake\n"
                                              "A,1,2,3,10,20,30\nB,4,5,6,40,50,60\n"))
    made = tirax.make_points(name=["A", "B"], lon=[1, 4], lat=[2, 5], depth=[3000, 6000],
                             strike=[10, 40], dip=[20, 50], rake=[30, 60])
    for k in ("lon", "lat", "depth", "strike", "dip", "rake", "name"):
        np.testing.assert_array_equal(made[k].values, ds[k].values)
    for kw, fragment in ((dict(lon=[1], north=[2], east=[3]), "either as lon, lat"),
                         (dict(lon=[1, 2], lat=[3]), "one length"),
                         (dict(north=[1], east=[2], strike=[3]), "together"),
                         (dict(north=[1, 2], east=[2, 3], name=["a", "a"]), "used twice")):
        with pytest.raises(ValueError, match=fragment):
            tirax.make_points(**kw)
