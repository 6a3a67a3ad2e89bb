"""Slip histories: slip increments of a model's patches at times after the main shock.

Afterslip or a slow-slip event is a list of increments (patch, time, slip). The response to a
history is the sum of every increment's response, each its own coseismic and postseismic
response shifted to its start time t0: nothing before t0, at a time t >= t0 the tables'
total response at t - t0. Between the tables' samples that response is linear in time
(:func:`tirax.forward` does the shift), exact when t0 is a multiple of the time step dt;
otherwise its error is at most dt^2/8 times the second time derivative of the response, as
for any time between samples (docs/coulomb.md gives the figure measured on the example),
and the first interval after t0 carries the coseismic step: the response rises linearly from
0 at the sample before t0 to its full value at the sample after it, so that the step is spread
over one time step.

A history file is a CSV with the columns ``patch, time_days, slip_increment_m`` and an
optional ``rake`` (degrees; default the patch's rake): ``patch`` the index of the patch in the
slip model's table (0 for its first patch, in file order, as ``read_slip_model(...).patch``),
``time_days`` the start time of the increment in days after the main shock (>= 0), and the
slip of the increment [m]. :func:`apply_history` turns the model and the history into one
patch table with ``start_time``, which every summation, observation operator and the Coulomb
stress take as they take any slip model.
"""

from __future__ import annotations

import numpy as np
import xarray as xr

from .patches import POSITION, make_patch_table
from .points import PointsError, csv_table, read_lines

COLUMNS = ("patch", "time_days", "slip_increment_m")


def read_history(path, patches: xr.Dataset | None = None) -> xr.Dataset:
    """Read a slip history CSV (see the module docstring).

    Parameters
    ----------
    path : str or path-like
    patches : xarray.Dataset, optional
        The patch table the history refers to: its patch indices are checked.

    Returns
    -------
    xarray.Dataset
        Dimension ``increment`` with ``patch`` (int), ``time`` [days], ``slip`` [m] and,
        when the file has it, ``rake`` [degrees]; attribute ``source_file``.

    Raises
    ------
    PointsError
        No header, a missing or unknown column, a value that is not a number, a patch index
        that is not an integer or not in the table, a negative or non-finite time, a
        non-finite slip; the message names the file and the line.
    """
    table = csv_table(read_lines(path))
    if table is None:
        raise PointsError(path, None, "no header line and no increments")
    hline, names, body = table
    unknown = [n for n in names if n not in COLUMNS + ("rake",)]
    missing = [c for c in COLUMNS if c not in names]
    if missing or unknown:
        raise PointsError(path, hline, "expected the columns patch, time_days, "
                                       "slip_increment_m (and optionally rake)"
                          + (f"; unknown: {', '.join(unknown)}" if unknown else ""))
    col = {n: i for i, n in enumerate(names)}
    npatch = None if patches is None else patches.sizes["patch"]
    out = {n: [] for n in names}
    for ln, cells in body:
        if len(cells) != len(names):
            raise PointsError(path, ln, f"{len(cells)} values, the header names {len(names)}")
        for n in names:
            text = cells[col[n]].strip()
            try:
                v = float(text)
            except ValueError:
                raise PointsError(path, ln, f"{n} is not a number: {text!r}") from None
            if not np.isfinite(v):
                raise PointsError(path, ln, f"{n} is not a finite number")
            if n == "patch" and (v != int(v) or v < 0 or (npatch is not None and v >= npatch)):
                raise PointsError(path, ln, f"patch {text} is not a patch of the model (0 .. "
                                            f"{'?' if npatch is None else npatch - 1})")
            if n == "time_days" and v < 0:
                raise PointsError(path, ln, "time_days before the main shock (negative)")
            out[n].append(v)
    if not out["patch"]:
        raise PointsError(path, hline, "no increments after the header line")
    data = {"patch": ("increment", np.array(out["patch"], dtype=np.int64)),
            "time": ("increment", np.array(out["time_days"]), {"units": "days"}),
            "slip": ("increment", np.array(out["slip_increment_m"]), {"units": "m"})}
    if "rake" in out:
        data["rake"] = ("increment", np.array(out["rake"]), {"units": "degree"})
    import os
    return xr.Dataset(data, attrs={"source_file": os.path.abspath(str(path))})


def apply_history(patches: xr.Dataset, history, include_model: bool = True) -> xr.Dataset:
    """The patch table of a model plus its slip history.

    Parameters
    ----------
    patches : xarray.Dataset
        The slip model (canonical patch table); its slip is the main shock at time 0 (or at
        its own ``start_time``).
    history : xarray.Dataset or path
        Of :func:`read_history`, or the CSV file.
    include_model : bool
        False: the model supplies the geometry only, the history all the slip (for an
        afterslip model alone).

    Returns
    -------
    xarray.Dataset
        A patch table with one patch per main-shock patch (when included) and one per
        increment (the geometry of its patch, its slip, rake and ``start_time``), and the
        variable ``parent_patch`` (the index in the model). Summed as any slip model.
    """
    if not isinstance(history, xr.Dataset):
        history = read_history(history, patches)
    idx = history["patch"].values.astype(np.int64)
    if idx.size and (idx.min() < 0 or idx.max() >= patches.sizes["patch"]):
        raise ValueError(f"history: patch {int(idx.max())} is not a patch of the model "
                         f"(0 .. {patches.sizes['patch'] - 1})")
    frame = patches.attrs["frame"]
    keep = ("depth", "strike", "dip", "length", "width", *POSITION[frame])
    inc = {v: patches[v].values[idx] for v in keep}
    inc["slip"] = history["slip"].values
    inc["rake"] = history["rake"].values if "rake" in history else patches["rake"].values[idx]
    inc["start_time"] = history["time"].values
    parent = idx
    if include_model:
        base = {v: patches[v].values for v in keep + ("slip", "rake")}
        base["start_time"] = patches["start_time"].values if "start_time" in patches else \
            np.zeros(patches.sizes["patch"])
        inc = {v: np.concatenate([base[v], inc[v]]) for v in inc}
        parent = np.concatenate([np.arange(patches.sizes["patch"]), idx])
    attrs = dict(patches.attrs)
    attrs["slip_history"] = history.attrs.get("source_file", "in memory") + (
        " (plus the model's own slip)" if include_model else " (the model's geometry only)")
    table = make_patch_table(**inc, attrs=attrs)
    table["parent_patch"] = ("patch", parent, {"long_name": "index of the patch in the model"})
    return table


__all__ = ["read_history", "apply_history", "COLUMNS"]
