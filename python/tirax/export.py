"""NetCDF-4 export of a TIRAX dataset, with CF-style attributes."""

from __future__ import annotations

import xarray as xr


def to_netcdf(ds: xr.Dataset, path: str) -> None:
    """Write a dataset of :func:`tirax.open_tables` or :func:`tirax.open_collection`.

    The file is NetCDF-4 (HDF5) with compressed data variables; every variable keeps its
    ``units`` and ``long_name`` and the sign conventions (``positive``, ``convention``,
    ``azimuth_factor``); the global attributes name the conventions and the frame.

    Parameters
    ----------
    ds : xarray.Dataset
        The tables of one run.
    path : str
        The NetCDF file to create (overwritten when it exists).
    """
    out = ds.copy()
    out.attrs = dict(ds.attrs)
    out.attrs["Conventions"] = "CF-1.8"
    out.attrs.setdefault("history", "written by the tirax Python toolkit")
    out.attrs["comment"] = (
        "time 0: coseismic response; later samples: postseismic part (total minus "
        "coseismic). Values for the unit sources of source_name, with the elastic "
        "homogeneous half-space of the receiver layer subtracted (see remark). "
        "NaN: no table for this source and component (or a block missing)."
    )
    if "zs" in out.coords:
        out["zs"].attrs.setdefault("axis", "Z")
    encoding = {v: {"zlib": True, "complevel": 4, "_FillValue": float("nan")}
                for v in out.data_vars if out[v].dtype.kind == "f"}
    out.to_netcdf(path, format="NETCDF4", engine="netcdf4", encoding=encoding)
