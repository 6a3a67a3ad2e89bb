"""NetCDF as CF readers and GMT read it: the export of a run and the grid writer; the sign
conventions that the attributes state."""

from __future__ import annotations

import shutil
import subprocess

import netCDF4
import numpy as np
import pytest
import xarray as xr

import tirax
from tirax import conventions as cv
from tirax.cfgrid import grid_dataset, write_grid
from tirax.export import to_netcdf

GMT = shutil.which("gmt")
needs_gmt = pytest.mark.skipif(GMT is None, reason="GMT not installed (Debian package gmt)")


@pytest.fixture(scope="module")
def tiny(tirax_run):
    return tirax_run("tiny")[0]


def _coordinate_variables(nc: netCDF4.Dataset) -> set:
    """Dimension variables and every variable named in a 'coordinates' attribute."""
    names = {d for d in nc.dimensions if d in nc.variables}
    for v in nc.variables.values():
        if "coordinates" in v.ncattrs():
            names.update(v.getncattr("coordinates").split())
    return names


#: GMT holds grid values in single precision
GMT_RTOL = 1.2e-7


def _gmt_info(path_and_var: str) -> list[str]:
    """gmt grdinfo -C -M: file, w, e, s, n, v_min, v_max, dx, dy, nx, ny, ..., geographic."""
    out = subprocess.run([GMT, "grdinfo", path_and_var, "-C", "-M"], capture_output=True,
                         text=True, check=True)
    assert "WARNING" not in out.stderr, out.stderr
    return out.stdout.split("\t")


@pytest.mark.parametrize("what", ["tables", "collection"])
def test_export_as_cf_readers_expect(tiny, tmp_path, what):
    ds = tirax.open_tables(tiny) if what == "tables" else tirax.open_collection(
        tiny + "/grnfun.all")
    nc_path = tmp_path / "out.nc"
    to_netcdf(ds, str(nc_path), origin="2011-03-11 05:46:24")
    with netCDF4.Dataset(nc_path) as nc:
        coords = _coordinate_variables(nc)
        assert {"time", "r", "zs", "source", "zrec", "receiver_mu"} <= coords
        for name in coords:
            assert "_FillValue" not in nc[name].ncattrs(), name
        t = nc["time"]
        assert t.axis == "T" and t.standard_name == "time" and t.calendar == "standard"
        assert t.units == "seconds since 2011-03-11 05:46:24"
        assert nc["zrec"].standard_name == "depth" and nc["zrec"].positive == "down"
        for comp in (c for c in cv.COMPONENTS if c in ds):
            v = nc[comp]
            assert v.units and v.convention and "positive" not in v.ncattrs(), comp
            assert np.isnan(v.getncattr("_FillValue"))
    # a CF reader decodes the time axis to dates after the origin
    with xr.open_dataset(nc_path) as back:
        origin = np.datetime64("2011-03-11T05:46:24")
        elapsed = (back["time"].values - origin) / np.timedelta64(1, "s")
        np.testing.assert_allclose(elapsed, ds["time"].values, rtol=0, atol=1e-6)
    # and the toolkit reads it back exactly, time in seconds
    back = tirax.open_run(str(nc_path))
    assert back["time"].attrs["units"] == "s"
    np.testing.assert_array_equal(back["time"].values, ds["time"].values)
    for comp in (c for c in cv.COMPONENTS if c in ds):
        np.testing.assert_array_equal(back[comp].values, ds[comp].values)
    assert tirax.receiver_site(back.isel(zrec=0) if "zrec" in back.dims else back) == \
        tirax.receiver_site(ds.isel(zrec=0) if "zrec" in ds.dims else ds)
    back.close()


@needs_gmt
def test_gmt_reads_a_two_dimensional_slice(tiny, tmp_path):
    """One source at one distance: Uz over (zs, time), both regularly sampled, is a grid
    whose axes and values GMT reads as written."""
    ds = tirax.open_tables(tiny)
    plane = ds[["Uz"]].sel(source="ss").isel(r=3)
    path = tmp_path / "plane.nc"
    to_netcdf(plane, str(path))
    info = _gmt_info(f"{path}?Uz")
    assert [float(x) for x in info[1:5]] == [0.0, ds["time"].values[-1], 5000.0, 10000.0]
    header = subprocess.run([GMT, "grdinfo", f"{path}?Uz"], capture_output=True, text=True,
                            check=True).stdout
    assert "x_inc: 52560000 name: time after the source [seconds since 1970-01-01" in header
    vals = plane["Uz"].values
    np.testing.assert_allclose([float(info[5]), float(info[6])], [vals.min(), vals.max()],
                               rtol=GMT_RTOL)


@pytest.mark.parametrize("frame, x, y, geographic", [
    ("geographic", np.linspace(140.0, 142.0, 21), np.linspace(37.0, 38.5, 16), "1"),
    ("local", np.arange(-3000.0, 3001.0, 500.0), np.arange(0.0, 4001.0, 1000.0), "0"),
])
def test_grid_that_gmt_and_xarray_read(tmp_path, frame, x, y, geographic):
    rng = np.random.default_rng(3)
    up = rng.normal(size=(3, y.size, x.size))
    east = rng.normal(size=(3, y.size, x.size))
    east[1, 2, 3] = np.nan                                   # a point without a value
    ds = grid_dataset({"up": up, "east": east}, x, y, [0.0, 30.0, 365.25], frame=frame,
                      depth=2000.0 if frame == "local" else None)
    path = tmp_path / "grid.nc"
    write_grid(ds, str(path))
    if GMT:
        for k in range(3):
            info = _gmt_info(f"{path}?up[{k}]")
            np.testing.assert_allclose([float(v) for v in info[1:5]],
                                       [x[0], x[-1], y[0], y[-1]], rtol=1e-12)
            np.testing.assert_allclose([float(v) for v in info[5:7]],
                                       [up[k].min(), up[k].max()], rtol=GMT_RTOL)
            assert [int(info[9]), int(info[10])] == [x.size, y.size]
            assert info[-1].strip() == geographic
        info = _gmt_info(f"{path}?east[1]")
        assert float(info[5]) == pytest.approx(np.nanmin(east[1]), rel=GMT_RTOL)
    with netCDF4.Dataset(path) as nc:
        for name in _coordinate_variables(nc):
            assert "_FillValue" not in nc[name].ncattrs(), name
    with xr.open_dataset(path) as back:
        np.testing.assert_array_equal(back["up"].values, up)
        assert (back["time"].values[2] - back["time"].values[0]) == np.timedelta64(31557600, "s")
        import matplotlib
        matplotlib.use("Agg")
        art = back["up"].isel(time=1).plot()
        xlabel = art.axes.get_xlabel()
        assert ("longitude [degrees_east]" if frame == "geographic" else "[m]") in xlabel
        assert "vertical displacement [m]" in art.colorbar.ax.get_ylabel()
        matplotlib.pyplot.close("all")


@pytest.mark.parametrize("kwargs, match", [
    (dict(x=[0.0, 1.0, 3.0]), "x.*not equally spaced"),
    (dict(x=[2.0, 1.0, 0.0]), "lon: coordinates must increase"),
    (dict(y=[80.0, 90.0, 100.0]), "latitudes beyond"),
    (dict(fields={"up": np.zeros((1, 3, 2))}), r"up: shape \(1, 3, 2\)"),
    (dict(fields={"strain": np.zeros((1, 3, 3))}), "strain: no units"),
    (dict(frame="utm"), "frame 'utm'"),
    (dict(origin="the day of the quake"), "not a date"),
    (dict(time_days=[10.0, 0.0]), "times must increase"),
])
def test_grid_errors(kwargs, match):
    args = dict(fields={"up": np.zeros((1, 3, 3))}, x=[0.0, 1.0, 2.0], y=[0.0, 1.0, 2.0],
                time_days=[0.0])
    args.update(kwargs)
    if "x" in kwargs and match.startswith("x"):
        match = "lon.*not equally spaced"
    with pytest.raises(ValueError, match=match):
        grid_dataset(**args)


def test_rotation_sign_as_stated(tirax_run):
    """Rot is half the vertical curl with z down, positive from x1 towards x2: from the
    tabulated Ur and Ut, (1/2) (dUt/dr + Ut/r - (1/r) dUr/dtheta), with the azimuth
    patterns sin(2 theta) / cos(2 theta) (strike-slip) and cos(theta) / sin(theta)
    (dip-slip). Central differences on 0.5 km steps: within 2 % of the curve's largest
    value beyond 2 km."""
    ds = tirax.open_tables(tirax_run("twolayer")[0]).isel(time=0)
    assert "clockwise seen from above" in ds["Rot"].attrs["convention"]
    r = ds["r"].values
    far = r >= 2000.0
    for source, dur_dtheta in (("ss", 2.0), ("ds", -1.0)):
        for k in range(ds.sizes["zs"]):
            one = ds.sel(source=source).isel(zs=k)
            ur, ut, rot = one["Ur"].values, one["Ut"].values, one["Rot"].values
            curl = 0.5 * (np.gradient(ut, r)[far] + (ut[far] - dur_dtheta * ur[far]) / r[far])
            np.testing.assert_allclose(rot[far], curl, rtol=0,
                                       atol=0.02 * np.abs(rot[far]).max(),
                                       err_msg=f"{source} zs={ds.zs.values[k]}")
