"""Observation points, stations and receivers: CSV files into small xarray Datasets.

Every reader returns one layout, which the summation and the observation operators take:

* the dimension ``point`` and the coordinate ``name`` (strings, unique);
* the position as ``lon``, ``lat`` [degrees, WGS84] (attribute ``frame`` = "geographic") or
  ``north``, ``east`` [m] of a local frame (``frame`` = "local");
* for points at depth ``depth`` [m, positive down], and for receiver faults ``strike``,
  ``dip``, ``rake`` [degrees: strike clockwise from north, the plane dipping to the right of
  it, Aki & Richards rake].

The CSV files have a header line naming their columns (case-insensitive, in any order):

* points: ``name, lon, lat`` or ``name, north_m, east_m`` (:func:`read_points`);
* stations: ``name, lon, lat`` (:func:`read_stations`);
* receivers: ``name, lon, lat, depth_km, strike, dip, rake`` (:func:`read_receivers`; or
  ``north_m, east_m`` for the position; strike, dip and rake all three or none).

The ``name`` column may be left out (names are then 1, 2, ... in file order); other columns
are ignored and listed in the attribute ``ignored_columns``. Blank lines and lines starting
with ``#`` are skipped. A malformed file raises :class:`PointsError` naming the file and the
line. :func:`make_points` builds the same Dataset from arrays.
"""

from __future__ import annotations

import csv
import os

import numpy as np
import xarray as xr

#: column name in a CSV file -> (variable, factor to the Dataset's unit)
COLUMNS = {"lon": ("lon", 1.0), "lat": ("lat", 1.0),
           "north_m": ("north", 1.0), "east_m": ("east", 1.0),
           "depth_km": ("depth", 1e3), "depth_m": ("depth", 1.0),
           "strike": ("strike", 1.0), "dip": ("dip", 1.0), "rake": ("rake", 1.0)}
UNITS = {"lon": "degrees_east", "lat": "degrees_north", "north": "m", "east": "m",
         "depth": "m", "strike": "degree", "dip": "degree", "rake": "degree"}
LONG_NAMES = {"lon": "longitude (WGS84)", "lat": "latitude (WGS84)",
              "north": "northward position in the local frame",
              "east": "eastward position in the local frame",
              "depth": "depth below the surface", "strike": "strike of the receiver plane",
              "dip": "dip of the receiver plane", "rake": "rake of the receiver slip"}
ORIENTATION = ("strike", "dip", "rake")


class PointsError(ValueError):
    """A points, stations or receivers file that cannot be read; names the file and line."""

    def __init__(self, path, line, what: str):
        self.path, self.line = str(path), line
        super().__init__(f"{path}, line {line}: {what}" if line else f"{path}: {what}")


def make_points(*, lon=None, lat=None, north=None, east=None, name=None, depth=None,
                strike=None, dip=None, rake=None, attrs=None) -> xr.Dataset:
    """Build and check a points Dataset from arrays (units of the module documentation).

    Parameters
    ----------
    lon, lat : array_like, optional
        Degrees (WGS84). Give either these or ``north``, ``east``.
    north, east : array_like, optional
        Metres of a local frame.
    name : sequence of str, optional
        Unique names; default "1", "2", ...
    depth : array_like, optional
        Depth [m] >= 0.
    strike, dip, rake : array_like, optional
        Receiver plane and slip direction [degrees], all three or none; 0 <= dip <= 90.
    attrs : dict, optional
        Extra attributes (e.g. ``source_file``).

    Raises
    ------
    ValueError
        Missing or both position pairs, arrays of different lengths, values that are not
        finite, a latitude beyond +-90 degrees, a negative depth, a dip outside [0, 90],
        duplicate names, only some of strike, dip and rake.
    """
    if (lon is None) == (north is None) or (lon is None) != (lat is None) \
            or (north is None) != (east is None):
        raise ValueError("points: give the positions either as lon, lat or as north, east")
    given = [v is not None for v in (strike, dip, rake)]
    if any(given) and not all(given):
        raise ValueError("points: give strike, dip and rake together (or none of them)")
    frame = "geographic" if lon is not None else "local"
    values = {"lon": lon, "lat": lat} if frame == "geographic" else {"north": north,
                                                                      "east": east}
    values.update(depth=depth, strike=strike, dip=dip, rake=rake)
    arrays = {k: np.atleast_1d(np.asarray(v, dtype=np.float64))
              for k, v in values.items() if v is not None}
    n = next(iter(arrays.values())).size
    if any(a.ndim != 1 or a.size != n for a in arrays.values()):
        raise ValueError("points: every array must be 1-D and of one length")
    names = [str(k) for k in range(1, n + 1)] if name is None else [str(s) for s in name]
    if len(names) != n:
        raise ValueError(f"points: {len(names)} names for {n} points")
    problem = _first_problem(arrays, names)
    if problem is not None:
        i, what = problem
        raise ValueError(f"points: point {names[i]!r}: {what}")
    ds = xr.Dataset({k: ("point", a, {"units": UNITS[k], "long_name": LONG_NAMES[k]})
                     for k, a in arrays.items()},
                    coords={"name": ("point", np.array(names, dtype=object))},
                    attrs={"frame": frame, **(attrs or {})})
    return ds


def read_lines(path) -> list[str]:
    """The lines of a text file (undecodable bytes replaced); an OSError names the file."""
    try:
        with open(path, encoding="utf-8", errors="replace", newline="") as f:
            return f.read().splitlines()
    except OSError as e:
        raise OSError(f"{path}: cannot be read ({e.strerror or e})") from None


def csv_table(lines):
    """(line of the header, lower-case column names, [(line, cells)]) of CSV text whose blank
    lines and lines starting with ``#`` are skipped; None when no line is left."""
    rows = [(ln, raw) for ln, raw in enumerate(lines, 1)
            if raw.strip() and not raw.lstrip().startswith("#")]
    if not rows:
        return None
    names = [h.strip().lower() for h in next(csv.reader([rows[0][1]]))]
    return rows[0][0], names, [(ln, next(csv.reader([raw]))) for ln, raw in rows[1:]]


def _first_problem(arrays: dict, names):
    """(index, description) of the first point that breaks the conventions, or None."""
    seen = {}
    for i, nm in enumerate(names):
        if nm in seen:
            return i, f"the name is used twice (also point {seen[nm] + 1})"
        seen[nm] = i
    checks = [(k, lambda a: np.isfinite(a), "is not a finite number") for k in arrays]
    checks += [("lat", lambda a: np.abs(a) <= 90, "latitude beyond +-90 degrees"),
               ("lon", lambda a: np.abs(a) <= 360, "longitude beyond +-360 degrees"),
               ("depth", lambda a: a >= 0, "depth above the surface (negative)"),
               ("dip", lambda a: (a >= 0) & (a <= 90), "dip outside [0, 90] degrees")]
    worst = None
    for k, ok, what in checks:
        if k not in arrays:
            continue
        with np.errstate(invalid="ignore"):
            bad = np.flatnonzero(~ok(arrays[k]))
        if bad.size and (worst is None or bad[0] < worst[0]):
            worst = (int(bad[0]), f"{k} {what}" if "finite" in what else what)
    return worst


def _read_csv(path, *, frames, example, need=(), orientation="optional") -> xr.Dataset:
    """The shared reader: ``frames`` the allowed position pairs, ``example`` the header line
    shown in errors, ``need`` further required variables, ``orientation`` "optional" (all
    three or none) or "ignore"."""
    table = csv_table(read_lines(path))
    if table is None:
        raise PointsError(path, None, "no header line and no points")
    hline, names, body = table
    col, factor = {}, {}
    ignored = []
    for i, n in enumerate(names):
        if n == "name":
            var, f = "name", None
        elif n in COLUMNS and (COLUMNS[n][0] not in ORIENTATION or orientation != "ignore"):
            var, f = COLUMNS[n]
        else:
            ignored.append(n)
            continue
        if var in col:
            raise PointsError(path, hline, f"two columns for {var}")
        col[var], factor[var] = i, f
    pos = {"geographic": ("lon", "lat"), "local": ("north", "east")}
    found = [fr for fr in frames if any(v in col for v in pos[fr])]
    other = [fr for fr in pos if fr not in frames and all(v in col for v in pos[fr])]
    if len(found) != 1 or not all(v in col for v in pos[found[0]]):
        if other and not found:
            raise PointsError(path, hline, f"positions must be given as {example}, not in "
                                           f"the {other[0]} frame")
        raise PointsError(path, hline, f"expected a header line naming the columns: {example}")
    missing = [v for v in need if v not in col]
    if missing:
        raise PointsError(path, hline, f"missing column(s) for {', '.join(missing)}")
    have = [v for v in ORIENTATION if v in col]
    if have and len(have) != 3:
        raise PointsError(path, hline, "give strike, dip and rake together (or none of them)")
    variables = [v for v in col if v != "name"]
    data = {v: [] for v in variables}
    point_names, where = [], []
    for ln, cells in body:
        if len(cells) != len(names):
            raise PointsError(path, ln, f"{len(cells)} values, the header names {len(names)}")
        for v in variables:
            cell = cells[col[v]].strip()
            try:
                x = float(cell)
            except ValueError:
                raise PointsError(path, ln, f"{names[col[v]]} is not a number: {cell!r}") \
                    from None
            data[v].append(x * factor[v])
        point_names.append(cells[col["name"]].strip() if "name" in col else str(len(where) + 1))
        where.append(ln)
    if not where:
        raise PointsError(path, hline, "no points after the header line")
    if "name" in col:
        empty = [i for i, nm in enumerate(point_names) if not nm]
        if empty:
            raise PointsError(path, where[empty[0]], "empty name")
    arrays = {v: np.array(x) for v, x in data.items()}
    problem = _first_problem(arrays, point_names)
    if problem is not None:
        i, what = problem
        raise PointsError(path, where[i], f"point {point_names[i]!r}: {what}")
    attrs = {"source_file": os.path.abspath(str(path))}
    if ignored:
        attrs["ignored_columns"] = ", ".join(ignored)
    return make_points(name=point_names, attrs=attrs, **arrays)


def read_points(path) -> xr.Dataset:
    """Observation points from CSV: ``name, lon, lat`` or ``name, north_m, east_m``.

    A ``depth_km`` (or ``depth_m``) column, when present, gives points at depth.
    """
    return _read_csv(path, frames=("geographic", "local"), orientation="ignore",
                     example="name,lon,lat or name,north_m,east_m")


def read_stations(path) -> xr.Dataset:
    """GNSS stations from CSV: ``name, lon, lat`` (geographic positions only)."""
    return _read_csv(path, frames=("geographic",), orientation="ignore",
                     example="name,lon,lat")


def read_receivers(path) -> xr.Dataset:
    """Receivers at depth from CSV: ``name, lon, lat, depth_km, strike, dip, rake``.

    ``north_m, east_m`` may replace ``lon, lat``; strike, dip and rake (a receiver fault,
    for resolved stresses) are optional together.
    """
    return _read_csv(path, frames=("geographic", "local"), need=("depth",),
                     example="name,lon,lat,depth_km,strike,dip,rake (or north_m,east_m "
                             "for lon,lat)")


def check_points(ds: xr.Dataset) -> None:
    """Raise ValueError when a points Dataset breaks the layout of this module."""
    frame = ds.attrs.get("frame")
    pos = {"geographic": ("lon", "lat"), "local": ("north", "east")}.get(frame)
    if pos is None:
        raise ValueError(f"points: attribute frame must be 'geographic' or 'local', not "
                         f"{frame!r}")
    if "name" not in ds.coords or ds["name"].dims != ("point",):
        raise ValueError("points: no coordinate name over the dimension point")
    arrays = {k: np.asarray(ds[k].values, dtype=np.float64)
              for k in (*pos, "depth", *ORIENTATION) if k in ds}
    missing = [k for k in pos if k not in arrays]
    if missing:
        raise ValueError(f"points: missing variable(s) {missing}")
    problem = _first_problem(arrays, [str(s) for s in ds["name"].values])
    if problem is not None:
        i, what = problem
        raise ValueError(f"points: point {ds['name'].values[i]!r}: {what}")


__all__ = ["PointsError", "make_points", "check_points", "read_points", "read_stations",
           "read_receivers"]