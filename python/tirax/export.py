"""NetCDF-4 export of a TIRAX dataset, as CF tools and GMT read it.

CF choices, the same here and in the grid writer (:mod:`tirax.cfgrid`):

* coordinate variables carry no ``_FillValue`` (they never hold a missing value); the data
  variables have NaN as their fill value (no table for a source, a block missing);
* time is a CF time axis: ``axis = "T"``, ``standard_name = "time"``, ``units = "seconds
  since <reference>"`` with the standard calendar, the reference standing for the origin
  time of the source. The tables do not know that time: by default the reference is
  :data:`DEFAULT_ORIGIN`; pass ``origin=`` (e.g. "2011-03-11 05:46:24") to give the true
  one. The raw values are the seconds after the source, so a reader that decodes no times
  gets exactly the tables' times;
* the receiver depth ``zrec`` is ``depth`` (``positive = "down"``; ``axis = "Z"`` where it is
  a dimension); the other coordinates have no CF standard name, nor have the components;
* every component states its units and its sign convention in words (``convention``) and
  its azimuth pattern (``azimuth_factor``); the global attributes name the frame.
"""

from __future__ import annotations

import numpy as np
import xarray as xr

#: reference date of the time axis when the origin time of the source is not given
DEFAULT_ORIGIN = "1970-01-01 00:00:00"


def cf_time_attrs(unit: str, origin: str | None) -> dict:
    """Attributes of a CF time coordinate counted in ``unit`` ("seconds", "days") after
    ``origin`` (default :data:`DEFAULT_ORIGIN`)."""
    ref = origin or DEFAULT_ORIGIN
    try:
        np.datetime64(ref.replace(" ", "T"))
    except ValueError:
        raise ValueError(f"origin {origin!r}: not a date and time such as "
                         "'2011-03-11 05:46:24'") from None
    return {"units": f"{unit} since {ref}", "calendar": "standard", "axis": "T",
            "standard_name": "time",
            "comment": "the reference date stands for the origin time of the source"
                       + ("" if origin else " (not known to the tables: a conventional date)")}


def cf_encoding(ds: xr.Dataset, compress: bool = True) -> dict:
    """Encoding that writes no ``_FillValue`` on coordinates and NaN as the fill value of
    floating-point data variables (compressed)."""
    enc = {name: {"_FillValue": None} for name in ds.coords}
    for name in ds.data_vars:
        if ds[name].dtype.kind == "f":
            enc[name] = {"_FillValue": np.nan}
            if compress:
                enc[name].update(zlib=True, complevel=4)
        else:
            enc[name] = {"_FillValue": None}
    return enc


def cf_dataset(ds: xr.Dataset, origin: str | None = None) -> xr.Dataset:
    """The dataset of :func:`tirax.open_tables` or :func:`tirax.open_collection` with the
    attributes of a CF file (see the module docstring); the values are unchanged."""
    out = ds.copy()
    out.attrs = dict(ds.attrs)
    out.attrs["Conventions"] = "CF-1.8"
    out.attrs.setdefault("history", "written by the tirax Python toolkit")
    out.attrs["comment"] = (
        "time 0: coseismic response; later samples: postseismic part (total minus "
        "coseismic). Values for the unit sources of source_name, with the elastic "
        "homogeneous half-space of the receiver layer subtracted (see remark). "
        "NaN: no table for this source and component (or a block missing).")
    if "time" in out.coords:
        t = dict(out["time"].attrs)
        t.update(cf_time_attrs("seconds", origin))
        t["long_name"] = "time after the source"
        out["time"].attrs = t
    if "zrec" in out.coords:
        out["zrec"].attrs.update(standard_name="depth", positive="down", units="m")
        if "zrec" in out.dims:
            out["zrec"].attrs["axis"] = "Z"
    for name in out.data_vars:
        # "positive" belongs to vertical coordinates in CF; the components say it in words
        out[name].attrs.pop("positive", None)
    return out


def to_netcdf(ds: xr.Dataset, path: str, origin: str | None = None) -> None:
    """Write a dataset of :func:`tirax.open_tables` or :func:`tirax.open_collection` (or a
    selection of it) as a CF NetCDF-4 file.

    A selection with two regularly spaced dimensions, e.g. one source, one distance and
    the (zs, time) plane, is a grid that GMT reads (``gmt grdinfo file.nc?Uz``); the
    distances of a run are regular only with samp_ratio = 1.

    Parameters
    ----------
    ds : xarray.Dataset
        The tables of one run.
    path : str
        The NetCDF file to create (overwritten when it exists).
    origin : str, optional
        Origin time of the source, the reference of the time axis (default
        :data:`DEFAULT_ORIGIN`).
    """
    out = cf_dataset(ds, origin)
    out.to_netcdf(path, format="NETCDF4", engine="netcdf4", encoding=cf_encoding(out))


def from_netcdf(path: str) -> xr.Dataset:
    """Read a file of :func:`to_netcdf` back in the layout of the readers: time in seconds
    after the source (the raw values of the CF time axis), the other variables as written.
    """
    ds = xr.open_dataset(path, engine="netcdf4", decode_times=False)
    missing = [v for v in ("source", "r", "time") if v not in ds.coords]
    if missing:
        ds.close()
        from .tables import TiraxFormatError
        raise TiraxFormatError(f"{path}: not a NetCDF export of TIRAX tables (no "
                               f"coordinate {', '.join(missing)})")
    units = str(ds["time"].attrs.get("units", "s"))
    if units.startswith("seconds since") or units == "s":
        t = ds["time"].attrs
        for k in ("calendar", "axis", "standard_name", "comment"):
            t.pop(k, None)
        t["units"] = "s"
        t["long_name"] = "time after the source"
    else:
        ds.close()
        from .tables import TiraxFormatError
        raise TiraxFormatError(f"{path}: time in {units!r}; expected seconds after the source")
    return ds
