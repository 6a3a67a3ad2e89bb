"""The canonical patch table: a finite-fault slip model as a list of rectangular patches.

Every slip-model reader returns this table, and every summation takes it, so that the
conventions are settled in one place:

- position of the patch **centre**: ``lon``, ``lat`` [degrees, WGS84] (``frame`` =
  "geographic"), or ``north``, ``east`` [m] in a local Cartesian frame (``frame`` = "local");
  ``depth`` [m] of the centre, positive down;
- ``strike`` [degrees clockwise from north], ``dip`` [degrees, 0 < dip <= 90; the fault dips
  to the right of the strike direction], ``rake`` [degrees, Aki & Richards: 0 left-lateral,
  90 thrust; slip of the hanging wall relative to the footwall];
- ``slip`` [m], ``length`` [m along strike], ``width`` [m down dip];
- optional ``start_time`` [days after the event] at which the patch's slip occurs (0 for the
  main shock; slip histories), ``trup``, ``rise`` [s] and ``moment`` [N m] as the file gives
  them, ``segment`` (integer, 1-based) of a multi-segment model.

The table is an :class:`xarray.Dataset` with the dimension ``patch``. Its attributes record
where it came from: ``frame``, ``source_file``, ``format``, ``point_convention`` (what point
of a patch the file's coordinates gave and how it was moved to the centre) and, where the
file states it, ``moment_file_Nm`` (the file's total seismic moment).
"""

from __future__ import annotations

import numpy as np
import xarray as xr

#: Required variables besides the position pair, with their units.
GEOMETRY = {"depth": "m", "strike": "degree", "dip": "degree", "rake": "degree", "slip": "m",
            "length": "m", "width": "m"}
#: Optional per-patch variables and their units.
OPTIONAL = {"start_time": "days", "trup": "s", "rise": "s", "moment": "N m", "segment": "1"}
POSITION = {"geographic": {"lon": "degrees_east", "lat": "degrees_north"},
            "local": {"north": "m", "east": "m"}}


def make_patch_table(*, depth, strike, dip, rake, slip, length, width, lon=None, lat=None,
                     north=None, east=None, attrs=None, **optional) -> xr.Dataset:
    """Build and check a canonical patch table.

    Parameters
    ----------
    depth, strike, dip, rake, slip, length, width : array_like
        Per patch, in the units of the module documentation (m, degrees).
    lon, lat : array_like, optional
        Centre in degrees (WGS84). Give either these or ``north``, ``east``.
    north, east : array_like, optional
        Centre in metres of a local frame.
    attrs : dict, optional
        Attributes (``source_file``, ``format``, ``point_convention``, ``moment_file_Nm``).
    **optional
        Any of ``start_time``, ``trup``, ``rise``, ``moment``, ``segment``.

    Returns
    -------
    xarray.Dataset
        The table, dimension ``patch``.

    Raises
    ------
    ValueError
        Missing or both position pairs, arrays of different lengths, non-finite geometry,
        a dip outside (0, 90], a non-positive length or width, a centre above the surface,
        an unknown optional variable.
    """
    if (lon is None) == (north is None) or (lon is None) != (lat is None) \
            or (north is None) != (east is None):
        raise ValueError("patch table: give the centre either as lon, lat or as north, east")
    frame = "geographic" if lon is not None else "local"
    unknown = sorted(set(optional) - set(OPTIONAL))
    if unknown:
        raise ValueError(f"patch table: unknown variables {unknown}")
    values = dict(zip(POSITION[frame], (lon, lat) if frame == "geographic" else (north, east)))
    values.update(depth=depth, strike=strike, dip=dip, rake=rake, slip=slip, length=length,
                  width=width)
    values.update({k: v for k, v in optional.items() if v is not None})
    arrays = {k: np.atleast_1d(np.asarray(v, dtype=np.int64 if k == "segment" else np.float64))
              for k, v in values.items()}
    sizes = {a.shape for a in arrays.values()}
    if len(sizes) != 1 or arrays["depth"].ndim != 1:
        raise ValueError("patch table: every variable must be a 1-D array of one length")
    units = {**POSITION[frame], **GEOMETRY, **OPTIONAL}
    ds = xr.Dataset({k: ("patch", a, {"units": units[k]}) for k, a in arrays.items()},
                    coords={"patch": np.arange(arrays["depth"].size)},
                    attrs={"frame": frame, **(attrs or {})})
    check_patch_table(ds)
    return ds


def check_patch_table(ds: xr.Dataset) -> None:
    """Raise ValueError when a patch table breaks the conventions of this module."""
    frame = ds.attrs.get("frame")
    if frame not in POSITION:
        raise ValueError(f"patch table: attribute frame must be 'geographic' or 'local', "
                         f"not {frame!r}")
    for name in (*POSITION[frame], *GEOMETRY):
        if name not in ds:
            raise ValueError(f"patch table: missing variable {name}")
        bad = np.flatnonzero(~np.isfinite(ds[name].values))
        if bad.size:
            raise ValueError(f"patch table: {name} of patch {int(bad[0])} is not a finite "
                             f"number")
    checks = [("dip", lambda d: (d > 0) & (d <= 90), "must lie in (0, 90] degrees"),
              ("length", lambda v: v > 0, "must be positive"),
              ("width", lambda v: v > 0, "must be positive"),
              ("depth", lambda v: v >= 0, "lies above the surface")]
    for name, ok, what in checks:
        bad = np.flatnonzero(~ok(ds[name].values))
        if bad.size:
            raise ValueError(f"patch table: {name} of patch {int(bad[0])} "
                             f"({float(ds[name].values[bad[0]]):.6g}) {what}")
