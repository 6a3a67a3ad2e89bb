"""Regular grids of computed fields as CF NetCDF that GMT and xarray read.

A grid is an :class:`xarray.Dataset` with dims (time, lat, lon): longitude/latitude in
degrees (WGS84), or (time, y, x): east (x) and north (y) in metres of a local frame; times
in days after the source; one variable per field. :func:`grid_dataset` builds it with the CF attributes, :func:`write_grid`
writes it. The map and grid tools build on these two::

    ds = grid_dataset({"up": up}, x=lon, y=lat, time_days=[0, 365])
    write_grid(ds, "up.nc")              # gmt grdinfo up.nc; xr.open_dataset("up.nc").up.plot()

GMT reads the first time of a field with ``gmt grdinfo up.nc?up`` and time k (0-based) with
``up.nc?up[k]``; the nodes are the grid points (gridline registration), so the region is
exactly the first and last coordinates.
"""

from __future__ import annotations

import numpy as np
import xarray as xr

from . import conventions as cv
from .export import cf_encoding, cf_time_attrs

#: attributes of the fields that the summation produces, by variable name
FIELD_ATTRS = {
    "east": dict(units="m", long_name="east displacement", convention="positive to the east"),
    "north": dict(units="m", long_name="north displacement",
                  convention="positive to the north"),
    "up": dict(units="m", long_name="vertical displacement", convention="positive upward"),
    "los": dict(units="m", long_name="line-of-sight displacement",
                convention="positive towards the satellite"),
    # the tables' own geoid and gravity changes, summed as they are
    "geoid": dict(cv.COMPONENT_ATTRS["Gd"]),
    "gravity": dict(cv.COMPONENT_ATTRS["Gr"]),
}

_FRAMES = {
    "geographic": (("lon", dict(units="degrees_east", standard_name="longitude",
                                long_name="longitude", axis="X")),
                   ("lat", dict(units="degrees_north", standard_name="latitude",
                                long_name="latitude", axis="Y"))),
    # x east and y north (the field names east and north are the displacements)
    "local": (("x", dict(units="m", standard_name="projection_x_coordinate",
                         long_name="east of the origin of the local frame", axis="X")),
              ("y", dict(units="m", standard_name="projection_y_coordinate",
                         long_name="north of the origin of the local frame", axis="Y"))),
}


def _regular(name: str, v) -> np.ndarray:
    v = np.asarray(v, dtype=np.float64)
    if v.ndim != 1 or v.size < 2:
        raise ValueError(f"{name}: a grid needs at least two coordinates in one dimension")
    if not np.all(np.isfinite(v)):
        raise ValueError(f"{name}: coordinates that are not finite numbers")
    step = np.diff(v)
    if not np.all(step > 0):
        raise ValueError(f"{name}: coordinates must increase")
    if np.max(np.abs(step - step[0])) > 1e-9 * max(abs(step[0]), np.max(np.abs(v))):
        raise ValueError(f"{name}: coordinates not equally spaced (GMT grids are regular)")
    return v


def grid_dataset(fields: dict, x, y, time_days, *, frame: str = "geographic", depth=None,
                 origin: str | None = None, field_attrs: dict | None = None,
                 attrs: dict | None = None) -> xr.Dataset:
    """A CF grid of fields over (time, y, x).

    Parameters
    ----------
    fields : dict
        name -> array of shape (len(time_days), len(y), len(x)). Names of
        :data:`FIELD_ATTRS` get their units and conventions; any other name needs its
        attributes (at least ``units``) in ``field_attrs``.
    x, y : sequence of float
        Equally spaced, increasing grid coordinates: longitude and latitude [degrees]
        (``frame="geographic"``) or east and north [m] (``frame="local"``).
    time_days : sequence of float
        Times in days after the source (0: coseismic).
    depth : float, optional
        Depth of the grid [m, positive down]; a scalar coordinate ``depth``. Omitted: the
        surface.
    origin : str, optional
        Origin time of the source, the reference of the time axis (see
        :func:`tirax.export.cf_time_attrs`).
    field_attrs : dict, optional
        name -> attributes, added to (or replacing) those of :data:`FIELD_ATTRS`.
    attrs : dict, optional
        Global attributes (title, source files, ...).

    Returns
    -------
    xarray.Dataset

    Raises
    ------
    ValueError
        An unknown frame, irregular or decreasing coordinates, latitudes beyond +-90, a field
        of the wrong shape, or one without units.
    """
    if frame not in _FRAMES:
        raise ValueError(f"frame {frame!r}: choose 'geographic' or 'local'")
    (xname, xattrs), (yname, yattrs) = _FRAMES[frame]
    x = _regular(xname, x)
    y = _regular(yname, y)
    if frame == "geographic" and np.max(np.abs(y)) > 90.0:
        raise ValueError("lat: latitudes beyond +-90 degrees")
    t = np.atleast_1d(np.asarray(time_days, dtype=np.float64))
    if t.ndim != 1 or not np.all(np.diff(t) > 0):
        raise ValueError("time_days: times must increase")
    tattrs = dict(cf_time_attrs("days", origin), long_name="time after the source")
    # actual_range: GMT takes the region from it instead of guessing the registration from
    # coordinates rounded in binary (the values are at the coordinates: gridline registration)
    xattrs = dict(xattrs, actual_range=[x[0], x[-1]])
    yattrs = dict(yattrs, actual_range=[y[0], y[-1]])
    coords = {"time": ("time", t, tattrs), yname: (yname, y, yattrs), xname: (xname, x, xattrs)}
    if depth is not None:
        coords["depth"] = ((), float(depth), dict(units="m", standard_name="depth",
                                                  positive="down", long_name="depth of the grid"))
    ds = xr.Dataset(coords=coords)
    shape = (t.size, y.size, x.size)
    extra = field_attrs or {}
    for name, values in fields.items():
        values = np.asarray(values, dtype=np.float64)
        if values.shape != shape:
            raise ValueError(f"{name}: shape {values.shape}, expected (time, {yname}, {xname}) "
                             f"= {shape}")
        a = dict(FIELD_ATTRS.get(name, {}))
        a.update(extra.get(name, {}))
        if "units" not in a:
            raise ValueError(f"{name}: no units (give them in field_attrs)")
        if np.any(np.isfinite(values)):
            # the range over every time (CF); GMT shows it as the header's z range, -M scans
            # the selected layer
            a["actual_range"] = [float(np.nanmin(values)), float(np.nanmax(values))]
        ds[name] = (("time", yname, xname), values, a)
    ds.attrs.update({"Conventions": "CF-1.8", "history": "written by the tirax Python toolkit",
                     "frame": ("longitude, latitude on WGS84" if frame == "geographic" else
                               "local frame: east and north in metres from its origin")})
    ds.attrs.update(attrs or {})
    return ds


def write_grid(ds: xr.Dataset, path: str) -> None:
    """Write a dataset of :func:`grid_dataset` as NetCDF-4 (no fill value on coordinates,
    NaN in the fields where nothing was computed, compressed)."""
    ds.to_netcdf(path, format="NETCDF4", engine="netcdf4", encoding=cf_encoding(ds))
