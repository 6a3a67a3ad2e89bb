"""Finite-fault slip models from the usual files, into the canonical patch table.

:func:`read_slip_model` recognises the format of a file by its content and returns the table
of :mod:`tirax.patches` (patch centres, strike, dip, rake, slip, length, width):

``fsp``
    the finite-fault text format with ``%`` comment headers (``% Loc : LAT = ..``,
    ``% Mech : STRK = ..``, ``% SEGMENT # k: STRIKE = ..``, ...), then one row per subfault
    ``LAT LON X==EW Y==NS Z SLIP RAKE TRUP RISE SF_MOMENT`` (degrees, km, m, s, N m) with the
    columns named by the header line above the rows;
``param``
    the inversion text format (``#Total number of fault_segments=``, ``#Fault_segment = k
    nx(Along-strike)= .. Dx = ..km ny(downdip)= .. Dy = ..km``, a boundary polygon, then rows
    ``#Lat. Lon. depth slip rake strike dip t_rup t_ris t_fal mo``; slip in cm, moment in
    dyne cm);
``geojson``
    a FeatureCollection of Polygon features, one per subfault, with corners (lon, lat, depth
    [m, positive down]), corners 0-1 the top edge in the strike direction and the fault
    dipping to their right; properties ``slip`` [m], ``rake``, ``sf_moment`` [N m],
    ``trup``, ``rise`` [s];
``csv``
    the documented patch table (:func:`read_patch_csv`, :func:`write_patch_csv`);
``fault-json``
    the one-rectangle JSON of :class:`tirax.Fault` (centre of the top edge in a local frame).

What a row's coordinates mean is the pitfall of these formats: the fsp header says "Coordinates
are given for center of each subfault" or "... for top-center ..."; the reader honours it, and
without it infers the convention from the depth to the top of the fault or else assumes the
centre, and says so in the table's attribute ``point_convention`` and with a
:class:`SlipModelWarning`. Every other repair (a wrong subfault count, a missing RAKE column)
is recorded in the attribute ``notes`` and warned about the same way. A malformed file raises
:class:`SlipModelError`, whose message names the file and the line.

:func:`moment_report` computes the model's moment with the shear moduli of the tables' source
layers and sets it beside the moment the file states.
"""

from __future__ import annotations

import csv
import json
import math
import os
import re
import warnings

import numpy as np
import xarray as xr

from .patches import make_patch_table
from .points import csv_table, read_lines

FORMATS = ("fsp", "param", "geojson", "csv", "fault-json")
POINT_CONVENTIONS = ("centre", "top-centre")

#: ellipsoid of every geographic position (longitude, latitude) of the toolkit
ELLIPSOID = "WGS84"

_NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?"
_PAIR = re.compile(rf"([A-Za-z][A-Za-z0-9_]*)\s*=\s*({_NUMBER})")


class SlipModelError(ValueError):
    """A slip-model file that cannot be read; the message names the file and the line."""

    def __init__(self, path, line, what: str):
        self.path, self.line = str(path), line
        where = f"{path}, line {line}" if line else f"{path}"
        super().__init__(f"{where}: {what}")


class SlipModelWarning(UserWarning):
    """Something in a slip-model file was assumed or repaired; the table's ``notes`` say what."""


# ------------------------------------------------------------------ geodesy
_GEOD = None


def _geod():
    """The WGS84 ellipsoid of pyproj (imported on first use: local-frame tables need none)."""
    global _GEOD
    if _GEOD is None:
        from pyproj import Geod
        _GEOD = Geod(ellps=ELLIPSOID)
    return _GEOD


def _move(lon, lat, azimuth, distance):
    """Points ``distance`` [m] from (lon, lat) along the geodesic of ``azimuth`` [degrees]."""
    lon, lat, az, d = np.broadcast_arrays(*(np.asarray(v, dtype=np.float64)
                                            for v in (lon, lat, azimuth, distance)))
    lo, la, _ = _geod().fwd(lon.ravel(), lat.ravel(), az.ravel(), d.ravel())
    return np.reshape(lo, lon.shape), np.reshape(la, lon.shape)


def _down_dip_offset(strike, dip, distance):
    """Horizontal (north, east) and vertical offsets [m] of a point ``distance`` down dip.

    The fault dips to the right of its strike, so down dip points to the azimuth strike + 90
    degrees, with horizontal part distance cos(dip) and vertical part distance sin(dip)."""
    phi, delta = np.radians(strike), np.radians(dip)
    h = distance * np.cos(delta)
    return -h * np.sin(phi), h * np.cos(phi), distance * np.sin(delta)


def _top_centre_to_centre(lon, lat, depth, strike, dip, width):
    """Centres of rectangles given by the centres of their top edges (geographic, depth [m])."""
    _, _, dz = _down_dip_offset(strike, dip, width / 2)
    half_horizontal = width / 2 * np.cos(np.radians(dip))
    clon, clat = _move(lon, lat, np.asarray(strike) + 90.0, half_horizontal)
    return clon, clat, depth + dz


# ------------------------------------------------------------------ helpers
def _float(text: str) -> float:
    return float(text.replace("D", "E").replace("d", "e"))


def _pairs(text: str) -> dict:
    """The ``NAME = number`` pairs of a header line (names as written)."""
    return {k: _float(v) for k, v in _PAIR.findall(text)}


def _known(value, *, allow_zero=True):
    """A header value, or None for the placeholders 999 (not known) and -99 (variable)."""
    if value is None or not math.isfinite(value) or value in (999.0, -999.0, -99.0):
        return None
    if not allow_zero and value == 0:
        return None
    return value


class _Notes:
    """What a reader assumed or repaired: kept for the table's attributes, and warned."""

    def __init__(self, path):
        self.path, self.items = path, []

    def add(self, text: str) -> None:
        self.items.append(text)
        warnings.warn(f"{self.path}: {text}", SlipModelWarning, stacklevel=4)

    def attrs(self) -> dict:
        return {"notes": "\n".join(self.items)} if self.items else {}


def _base_attrs(path, fmt, convention, extra=None):
    attrs = {"source_file": os.path.abspath(str(path)), "format": fmt,
             "point_convention": convention}
    attrs.update({k: v for k, v in (extra or {}).items() if v is not None})
    return attrs


# ------------------------------------------------------------------ recognition
def detect_format(path) -> str:
    """The format of a slip-model file, from its content (not its name).

    Returns one of ``fsp``, ``param``, ``geojson``, ``csv``, ``fault-json``; raises
    :class:`SlipModelError` for a file of none of them.
    """
    lines = read_lines(path)
    head = [ln.strip() for ln in lines[:400]]
    text = "\n".join(head)
    first = next((ln for ln in head if ln), "")
    if first.startswith(("{", "[")):
        try:
            doc = json.loads("\n".join(lines))
        except json.JSONDecodeError as e:
            raise SlipModelError(path, e.lineno, f"not valid JSON ({e.msg})") from None
        if isinstance(doc, dict) and doc.get("type") in ("FeatureCollection", "Feature"):
            return "geojson"
        if isinstance(doc, dict) and {"north", "east", "top", "strike", "slip"} <= set(doc):
            return "fault-json"
        raise SlipModelError(path, 1, "JSON that is neither a GeoJSON FeatureCollection of "
                                      "subfault polygons nor a one-rectangle fault object")
    if re.search(r"^#\s*Total number of fault_segments", text, re.M | re.I) or \
            re.search(r"^#\s*Fault_segment\s*=", text, re.M | re.I):
        return "param"
    percent = [ln for ln in head if ln.startswith("%")]
    if percent and re.search(r"^%.*(\bLoc\s*:|\bNsbfs\b|\bSEGMENT\s*#|\bLAT\s+LON\b|\bMech\s*:)",
                             text, re.M | re.I):
        return "fsp"
    body = [ln for ln in head if ln and not ln.startswith("#")]
    if body and "," in body[0]:
        names = {c.strip().lower() for c in body[0].split(",")}
        if {"strike", "dip", "rake"} <= names:
            return "csv"
    raise SlipModelError(path, None, "not a slip model of a known format (fsp text with '%' "
                                     "headers, param text, GeoJSON, the patch CSV, or the "
                                     "one-rectangle fault JSON)")


def read_slip_model(path, *, point: str | None = None, fmt: str | None = None) -> xr.Dataset:
    """Read a finite-fault slip model of any supported format into the canonical patch table.

    Parameters
    ----------
    path : str or path-like
        The file; its format is recognised by content (:func:`detect_format`).
    point : {"centre", "top-centre"}, optional
        What the rows' coordinates of an fsp or param file give, overriding what the file
        says or what would be inferred or assumed. Not accepted for the other formats,
        whose geometry is unambiguous.
    fmt : str, optional
        Skip the recognition and read the file as this format (one of :data:`FORMATS`).

    Returns
    -------
    xarray.Dataset
        The patch table of :func:`tirax.patches.make_patch_table`, attributes ``format``,
        ``source_file``, ``point_convention``, where known ``moment_file_Nm`` and the
        hypocentre, and ``notes`` when something was assumed or repaired.

    Raises
    ------
    SlipModelError
        A malformed file (the message names the file and the line).
    OSError
        The file cannot be read.
    """
    fmt = fmt or detect_format(path)
    if fmt not in FORMATS:
        raise ValueError(f"unknown slip-model format {fmt!r}; one of {', '.join(FORMATS)}")
    if point is not None:
        if point not in POINT_CONVENTIONS:
            raise ValueError(f"point must be one of {POINT_CONVENTIONS}, not {point!r}")
        if fmt not in ("fsp", "param"):
            raise ValueError(f"point= applies to the fsp and param formats, not to {fmt}")
    if fmt == "fsp":
        return read_fsp(path, point=point)
    if fmt == "param":
        return read_param(path, point=point)
    if fmt == "geojson":
        return read_geojson(path)
    if fmt == "csv":
        return read_patch_csv(path)
    return read_fault_json(path)


# ------------------------------------------------------------------ fsp
_STATEMENT = re.compile(r"coordinates\s+are\s+given\s+for\s+(?:the\s+)?"
                        r"(top[\s-]*cent(?:er|re)|cent(?:er|re))", re.I)
_SEGMENT = re.compile(rf"SEGMENT\s*#?\s*(\d+)\s*:?\s*STRIKE\s*=\s*({_NUMBER})\s*(?:deg)?\s*,?\s*"
                      rf"DIP\s*=\s*({_NUMBER})", re.I)
_TAGGED = re.compile(r"^([A-Za-z]+)\s*:\s*(.*)$")

#: column names of fsp rows -> (quantity, default unit)
_FSP_COLUMNS = {"LAT": "lat", "LON": "lon", "Z": "depth", "DEPTH": "depth", "SLIP": "slip",
                "RAKE": "rake", "TRUP": "trup", "RISE": "rise", "SF_MOMENT": "moment"}
#: unit words of the line under the column names -> factor to SI
_UNITS = {"depth": {"km": 1e3, "m": 1.0},
          "slip": {"m": 1.0, "cm": 1e-2},
          "moment": {"nm": 1.0, "n-m": 1.0, "n.m": 1.0, "dyne-cm": 1e-7, "dyncm": 1e-7,
                     "dyne.cm": 1e-7}}
_DEFAULT_SCALE = {"depth": 1e3, "slip": 1.0, "moment": 1.0}


def _fsp_columns(body: str):
    """Column names of an fsp row header line, or None for another kind of line."""
    names = body.split()
    upper = [n.upper() for n in names]
    if len(names) >= 3 and upper[0] in ("LAT", "LON") and upper[1] in ("LAT", "LON") \
            and any(u in ("SLIP", "Z", "DEPTH") for u in upper):
        return names
    return None


def _fsp_units(body: str, names):
    """Scale factors to SI from the unit line under the column names (None if it is not one)."""
    words = body.split()
    if len(words) != len(names) or _PAIR.search(body):
        return None
    scales = {}
    for name, word in zip(names, words):
        q = _FSP_COLUMNS.get(name.upper())
        w = word.strip("[]()").lower()
        if q in _UNITS:
            if w not in _UNITS[q]:
                return None
            scales[q] = _UNITS[q][w]
    return scales


def read_fsp(path, *, point: str | None = None) -> xr.Dataset:
    """Read the finite-fault text format with ``%`` headers (see the module documentation).

    Every segment (``% SEGMENT # k: STRIKE = .. DIP = ..``) has its own strike, dip and,
    when its rows are preceded by their own column line, its own columns (a RAKE column
    missing or moved in one segment is read correctly). A single-segment file takes strike,
    dip and rake from ``% Mech``. Rows are counted: a wrong ``Nsbfs`` is noted, not trusted.
    Time-window columns ``TW1 rkTW1 TW2 rkTW2 ...`` give the net slip as the vector sum of
    the windows' slips where each window has its rake; otherwise the SLIP column is the slip.
    """
    notes = _Notes(path)
    lines = read_lines(path)
    hdr: dict = {}                  # values of the tagged lines (Loc, Size, Mech, Invs, ...)
    loose: dict = {}                # untagged NAME = value pairs before the first segment
    segments: list[dict] = []       # explicit SEGMENT blocks, in file order
    cur = None                      # the segment whose block we are in
    columns = None                  # (names, scales, line) of the last column line
    expect_units = False
    statement = None                # (convention, line) of the last coordinates statement
    for ln, raw in enumerate(lines, 1):
        s = raw.strip()
        if not s:
            continue
        if s.startswith("%"):
            body = s.lstrip("%").strip()
            if expect_units:
                expect_units = False
                scales = _fsp_units(body, columns[0])
                if scales is not None:
                    columns = (columns[0], scales, columns[2])
                    continue
            m = _STATEMENT.search(body)
            if m:
                word = m.group(1).lower()
                statement = ("top-centre" if word.startswith("top") else "centre", ln)
                continue
            m = _SEGMENT.search(body)
            if m:
                cur = {"index": int(m.group(1)), "strike": _float(m.group(2)),
                       "dip": _float(m.group(3)), "line": ln, "meta": {}, "rows": []}
                segments.append(cur)
                continue
            names = _fsp_columns(body)
            if names is not None:
                columns, expect_units = (names, {}, ln), True
                continue
            m = _TAGGED.match(body)
            if m and m.group(1).lower() in ("loc", "size", "mech", "rupt", "invs"):
                tag = m.group(1).lower()
                for k, v in _pairs(m.group(2)).items():
                    # LEN and WID of the fault are on the Size line ("Invs : LEN = .. s"
                    # is the length of a time window)
                    hdr.setdefault(k.lower() if tag == "size" or k.lower() not in
                                   ("len", "wid") else f"{tag}_{k.lower()}", v)
                continue
            target = cur["meta"] if cur is not None else loose
            for k, v in _pairs(body).items():
                target.setdefault(k.lower(), (v, ln))
            continue
        # a data row
        if columns is None:
            raise SlipModelError(path, ln, "a data row before the column line "
                                           "('% LAT LON X==EW Y==NS Z SLIP ...')")
        try:
            values = [_float(t) for t in s.split()]
        except ValueError:
            raise SlipModelError(path, ln, f"not a row of numbers: {s[:60]!r}") from None
        if len(values) != len(columns[0]):
            raise SlipModelError(path, ln, f"{len(values)} values, but the column line "
                                           f"(line {columns[2]}) names {len(columns[0])}: "
                                           f"{' '.join(columns[0])}")
        if not all(math.isfinite(v) for v in values):
            raise SlipModelError(path, ln, "a value that is not a finite number")
        if cur is None:             # rows of a file without SEGMENT blocks
            cur = {"index": 1, "strike": None, "dip": None, "line": None, "meta": {},
                   "rows": [], "implicit": True}
            segments.append(cur)
        cur["rows"].append((ln, values, columns, statement))
    segments = [sg for sg in segments if sg["rows"] or not sg.get("implicit")]
    if not any(sg["rows"] for sg in segments):
        raise SlipModelError(path, len(lines), "no subfault rows")

    g_strike, g_dip = _known(hdr.get("strk")), _known(hdr.get("dip"))
    g_rake, htop = _known(hdr.get("rake")), _known(hdr.get("htop"))
    g_dx = _known(hdr.get("dx", hdr.get("indx")), allow_zero=False)
    g_dz = _known(hdr.get("dz", hdr.get("indz")), allow_zero=False)
    if g_dx is None and "dx" in loose:
        g_dx = _known(loose["dx"][0], allow_zero=False)
    if g_dz is None and "dz" in loose:
        g_dz = _known(loose["dz"][0], allow_zero=False)
    if g_dx is None and len(segments) == 1 and _known(hdr.get("len")) and \
            _known(hdr.get("nx"), allow_zero=False):
        g_dx = hdr["len"] / hdr["nx"]
    if g_dz is None and len(segments) == 1 and _known(hdr.get("wid")) and \
            _known(hdr.get("nz"), allow_zero=False):
        g_dz = hdr["wid"] / hdr["nz"]

    out = {k: [] for k in ("lon", "lat", "depth", "strike", "dip", "rake", "slip", "length",
                           "width", "trup", "rise", "moment", "segment")}
    conventions, row_lines = [], []
    nsg = _known(hdr.get("nsg"), allow_zero=False)
    if nsg is not None and int(nsg) != len(segments) and len(segments) > 1:
        notes.add(f"the header says Nsg = {int(nsg)} segments, the file has {len(segments)}")
    for k, seg in enumerate(segments, 1):
        rows = seg["rows"]
        if not rows:
            notes.add(f"segment {k} (line {seg['line']}) has no subfault rows")
            continue
        first_line = rows[0][0]
        meta = seg["meta"] if not seg.get("implicit") else {**loose, **seg["meta"]}
        strike = seg["strike"] if seg["strike"] is not None else g_strike
        dip = seg["dip"] if seg["dip"] is not None else g_dip
        if strike is None or dip is None:
            raise SlipModelError(path, seg["line"] or first_line,
                                 "no strike and dip for these subfaults (neither a SEGMENT "
                                 "line nor '% Mech : STRK = .. DIP = ..')")
        dx = _known(meta["dx"][0], allow_zero=False) if "dx" in meta else g_dx
        dz = _known(meta["dz"][0], allow_zero=False) if "dz" in meta else g_dz
        if dx is None or dz is None:
            raise SlipModelError(path, seg["line"] or first_line,
                                 "no subfault size: expected '% Invs : Dx = .. km Dz = .. km'")
        dx, dz = dx * 1e3, dz * 1e3
        # one column layout per segment: the rows of a segment follow one column line
        layouts = {r[2][2] for r in rows}
        if len(layouts) > 1:
            raise SlipModelError(path, max(layouts), f"a second column line inside segment "
                                                     f"{k}")
        names, scales, col_line = rows[0][2]
        index = {}
        for i, n in enumerate(names):
            q = _FSP_COLUMNS.get(n.upper())
            if q is not None and q not in index:
                index[q] = i
        for need, label in (("lat", "LAT"), ("lon", "LON"), ("depth", "Z")):
            if need not in index:
                raise SlipModelError(path, col_line, f"no {label} column in {' '.join(names)}")
        data = np.array([r[1] for r in rows])
        tw = {int(m.group(1)): i for i, n in enumerate(names)
              if (m := re.fullmatch(r"TW(\d+)", n, re.I))}
        rk = {int(m.group(1)): i for i, n in enumerate(names)
              if (m := re.fullmatch(r"RKTW(\d+)", n, re.I))}
        slip_scale = scales.get("slip", _DEFAULT_SCALE["slip"])
        if tw and set(tw) == set(rk):
            # each window slips in its own direction: the net slip is their vector sum
            ss = sum(data[:, tw[w]] * np.cos(np.radians(data[:, rk[w]])) for w in tw)
            ds = sum(data[:, tw[w]] * np.sin(np.radians(data[:, rk[w]])) for w in tw)
            slip = np.hypot(ss, ds) * slip_scale
            rake = np.degrees(np.arctan2(ds, ss))
            if "slip" in index:
                total = data[:, index["slip"]] * slip_scale
                dev = np.max(np.abs(total - slip))
                if dev > 0.01 * max(np.max(np.abs(total)), 1e-30):
                    notes.add(f"segment {k}: SLIP differs from the vector sum of the "
                              f"{len(tw)} time windows by up to {dev:.3g} m; the vector sum "
                              "is used")
        else:
            if "slip" in index:
                slip = data[:, index["slip"]] * slip_scale
            elif tw:
                slip = sum(data[:, i] for i in tw.values()) * slip_scale
                notes.add(f"segment {k}: no SLIP column; the slip is the sum of the "
                          f"{len(tw)} time-window columns")
            else:
                raise SlipModelError(path, col_line, f"no SLIP column in {' '.join(names)}")
            if "rake" in index:
                rake = data[:, index["rake"]]
            elif g_rake is not None:
                rake = np.full(len(rows), g_rake)
                notes.add(f"segment {k}: no RAKE column (line {col_line}); the rake of "
                          f"'% Mech', {g_rake:g} degrees, is used for its subfaults")
            else:
                raise SlipModelError(path, col_line, "no RAKE column and no rake in "
                                                     "'% Mech' for these subfaults")
        n_declared = meta.get("nsbfs")
        if n_declared is not None and int(n_declared[0]) != len(rows):
            notes.add(f"segment {k}: Nsbfs = {int(n_declared[0])} (line {n_declared[1]}), but "
                      f"{len(rows)} subfault rows follow; all {len(rows)} are read")
        lat = data[:, index["lat"]]
        lon = data[:, index["lon"]]
        bad = np.flatnonzero((np.abs(lat) > 90) | (np.abs(lon) > 360))
        if bad.size:
            raise SlipModelError(path, rows[bad[0]][0], "latitude or longitude out of range")
        depth = data[:, index["depth"]] * scales.get("depth", _DEFAULT_SCALE["depth"])

        # what the rows' coordinates give: an override, the file's statement, an inference
        stated = rows[0][3]
        top = meta.get("z2top", (htop if len(segments) == 1 else None, None))[0]
        top = _known(top)
        if point is not None:
            conv = point
            how = "as requested"
        elif stated is not None:
            conv = stated[0]
            how = f"as the file states (line {stated[1]})"
        else:
            conv = _infer_convention(depth.min(), None if top is None else top * 1e3, dz, dip)
            if conv is not None:
                how = "inferred from the depth to the top of the fault"
                notes.add(f"segment {k}: the file does not say what point of a subfault its "
                          f"coordinates give; {conv} {how}")
            else:
                conv = "centre"
                how = "assumed: the file does not say"
                notes.add(f"segment {k}: the file does not say what point of a subfault its "
                          "coordinates give, nor the depth to the top of the fault; the "
                          "centre is assumed")
        conventions.append(f"{conv} ({how})")
        row_lines += [r[0] for r in rows]
        n = len(rows)
        strikes, dips = np.full(n, strike), np.full(n, dip)
        if conv == "top-centre":
            lon, lat, depth = _top_centre_to_centre(lon, lat, depth, strikes, dips, dz)
        out["lon"].append(lon)
        out["lat"].append(lat)
        out["depth"].append(depth)
        out["strike"].append(strikes)
        out["dip"].append(dips)
        out["rake"].append(rake)
        out["slip"].append(slip)
        out["length"].append(np.full(n, dx))
        out["width"].append(np.full(n, dz))
        out["segment"].append(np.full(n, k))
        for q in ("trup", "rise", "moment"):
            if q in index:
                col = data[:, index[q]]
                out[q].append(col * scales.get(q, 1.0) if q == "moment" else col)
            else:
                out[q].append(np.full(n, np.nan))
    arrays = {k: np.concatenate(v) for k, v in out.items()}
    optional = {q: arrays.pop(q) for q in ("trup", "rise", "moment")}
    optional = {q: v for q, v in optional.items() if not np.isnan(v).all()}
    mo = _known(hdr.get("mo"), allow_zero=False)
    if mo is None and "moment" in optional:
        mo = float(np.nansum(optional["moment"]))
    hypo = {"hypocentre_lat": _known(hdr.get("lat")), "hypocentre_lon": _known(hdr.get("lon")),
            "hypocentre_depth_m": None if _known(hdr.get("dep")) is None else hdr["dep"] * 1e3,
            "moment_file_Nm": mo, "Mw_file": _known(hdr.get("mw"))}
    conv = _summarise(conventions)
    return _finish(path, arrays, optional, _base_attrs(path, "fsp", conv, hypo), notes,
                   row_lines)


def _infer_convention(zmin, ztop, width, dip):
    """``top-centre`` or ``centre`` from the shallowest row depth and the depth to the top
    [m], or None when the depth to the top is unknown or matches neither."""
    if ztop is None:
        return None
    half = width / 2 * math.sin(math.radians(dip))
    tol = max(0.25 * 2 * half, 1.0)
    near_top, near_centre = abs(zmin - ztop), abs(zmin - (ztop + half))
    if near_top <= tol and near_top < near_centre:
        return "top-centre"
    if near_centre <= tol and near_centre < near_top:
        return "centre"
    return None


def _summarise(conventions):
    unique = list(dict.fromkeys(conventions))
    if len(unique) == 1:
        c = unique[0]
    else:
        c = "; ".join(f"segment {k}: {c}" for k, c in enumerate(conventions, 1))
    return c + ("; moved to the centre" if "top-centre" in c else "")


def _finish(path, arrays, optional, attrs, notes, row_lines=None) -> xr.Dataset:
    """The checked patch table; a patch that breaks its conventions is reported at the line
    of the file it came from (``row_lines``: line of each patch)."""
    attrs.update(notes.attrs())
    try:
        return make_patch_table(**arrays, **optional, attrs=attrs)
    except ValueError as e:
        m = re.search(r"of patch (\d+)", str(e))
        line = None
        if m and row_lines is not None:
            line = row_lines[int(m.group(1))]
        raise SlipModelError(path, line, str(e)) from None


# ------------------------------------------------------------------ param
_PARAM_SEGMENT = re.compile(
    rf"Fault_segment\s*=\s*(\d+)\s+nx\s*\([^)]*\)\s*=\s*(\d+)\s+Dx\s*=\s*({_NUMBER})\s*km\s+"
    rf"ny\s*\([^)]*\)\s*=\s*(\d+)\s+Dy\s*=\s*({_NUMBER})\s*km", re.I)
_PARAM_NAMES = {"lat": "lat", "lon": "lon", "depth": "depth", "slip": "slip", "rake": "rake",
                "strike": "strike", "dip": "dip", "t_rup": "trup", "t_ris": "t_ris",
                "t_rise": "t_ris", "t_fal": "t_fal", "mo": "moment"}


def read_param(path, *, point: str | None = None) -> xr.Dataset:
    """Read the inversion "param" text format (see the module documentation).

    Slip is converted from cm to m, the moment column from dyne cm to N m, depth from km to
    m; ``rise`` is the duration of the slip-rate function, t_ris + t_fal. The format states
    no point convention: the centre is assumed (and noted) unless ``point`` says otherwise.
    Each segment's row count is checked against nx x ny.
    """
    notes = _Notes(path)
    lines = read_lines(path)
    declared = None
    segments: list[dict] = []
    state = None                    # None, "boundary", "rows"
    names = None
    for ln, raw in enumerate(lines, 1):
        s = raw.strip()
        if not s:
            continue
        if s.startswith("#"):
            body = s.lstrip("#").strip()
            if re.match(r"Total number of fault_segments", body, re.I):
                m = re.search(r"=\s*(\d+)", body)
                if not m:
                    raise SlipModelError(path, ln, "no number of fault segments")
                declared = (int(m.group(1)), ln)
            elif re.match(r"Fault_segment\s*=", body, re.I):
                m = _PARAM_SEGMENT.search(body)
                if not m:
                    raise SlipModelError(path, ln, "expected '#Fault_segment = k "
                                                   "nx(Along-strike)= .. Dx = ..km "
                                                   "ny(downdip)= .. Dy = ..km'")
                segments.append({"index": int(m.group(1)), "nx": int(m.group(2)),
                                 "dx": _float(m.group(3)), "ny": int(m.group(4)),
                                 "dy": _float(m.group(5)), "line": ln, "rows": []})
                state, names = None, None
            elif re.match(r"Boundary of Fault_segment", body, re.I):
                state = "boundary"
            elif re.match(r"Lon\.?\s+Lat\.?\s+Depth", body, re.I):
                state = "boundary"
            elif re.match(r"Lat\.?\s+Lon\.?", body, re.I):
                names = [n.rstrip(".").lower() for n in body.split()]
                unknown = [n for n in names if n not in _PARAM_NAMES]
                if unknown:
                    raise SlipModelError(path, ln, f"unknown columns {unknown}")
                for need in ("lat", "lon", "depth", "slip", "rake", "strike", "dip"):
                    if need not in names:
                        raise SlipModelError(path, ln, f"no {need} column")
                state = "rows"
            continue
        try:
            values = [_float(t) for t in s.split()]
        except ValueError:
            raise SlipModelError(path, ln, f"not a row of numbers: {s[:60]!r}") from None
        if state == "boundary":
            continue
        if state != "rows" or not segments:
            raise SlipModelError(path, ln, "a data row outside a fault segment's rows (after "
                                           "'#Fault_segment = ..' and '#Lat. Lon. depth ...')")
        if len(values) != len(names):
            raise SlipModelError(path, ln, f"{len(values)} values, but the column line names "
                                           f"{len(names)}: {' '.join(names)}")
        if not all(math.isfinite(v) for v in values):
            raise SlipModelError(path, ln, "a value that is not a finite number")
        segments[-1]["rows"].append((ln, values))
    if not segments or not any(sg["rows"] for sg in segments):
        raise SlipModelError(path, len(lines), "no subfault rows")
    if declared is not None and declared[0] != len(segments):
        notes.add(f"the file says {declared[0]} fault segments (line {declared[1]}) but has "
                  f"{len(segments)}")
    cols = {k: [] for k in ("lon", "lat", "depth", "strike", "dip", "rake", "slip", "length",
                            "width", "trup", "rise", "moment", "segment")}
    row_lines = [r[0] for seg in segments for r in seg["rows"]]
    for k, seg in enumerate(segments, 1):
        rows = seg["rows"]
        if len(rows) != seg["nx"] * seg["ny"]:
            notes.add(f"segment {k}: nx x ny = {seg['nx']} x {seg['ny']} (line {seg['line']}), "
                      f"but {len(rows)} subfault rows follow; all {len(rows)} are read")
        if not rows:
            continue
        if not (seg["dx"] > 0 and seg["dy"] > 0):
            raise SlipModelError(path, seg["line"], "subfault size Dx, Dy must be positive")
        data = np.array([r[1] for r in rows])
        col = {q: data[:, i] for i, n in enumerate(names) if (q := _PARAM_NAMES[n])}
        bad = np.flatnonzero((np.abs(col["lat"]) > 90) | (np.abs(col["lon"]) > 360))
        if bad.size:
            raise SlipModelError(path, rows[bad[0]][0], "latitude or longitude out of range")
        n = len(rows)
        cols["lon"].append(col["lon"])
        cols["lat"].append(col["lat"])
        cols["depth"].append(col["depth"] * 1e3)
        for q in ("strike", "dip", "rake"):
            cols[q].append(col[q])
        cols["slip"].append(col["slip"] * 1e-2)                 # cm -> m
        cols["length"].append(np.full(n, seg["dx"] * 1e3))
        cols["width"].append(np.full(n, seg["dy"] * 1e3))
        cols["segment"].append(np.full(n, k))
        cols["trup"].append(col.get("trup", np.full(n, np.nan)))
        rise = col.get("t_ris", np.full(n, np.nan)) + col.get("t_fal", np.zeros(n))
        cols["rise"].append(rise)
        cols["moment"].append(col["moment"] * 1e-7 if "moment" in col   # dyne cm -> N m
                              else np.full(n, np.nan))
    arrays = {k: np.concatenate(v) for k, v in cols.items()}
    if point == "top-centre":
        arrays["lon"], arrays["lat"], arrays["depth"] = _top_centre_to_centre(
            arrays["lon"], arrays["lat"], arrays["depth"], arrays["strike"], arrays["dip"],
            arrays["width"])
        conv = "top-centre (as requested); moved to the centre"
    elif point == "centre":
        conv = "centre (as requested)"
    else:
        conv = "centre (assumed: the param format does not say)"
        notes.add("the param format does not say what point of a subfault its coordinates "
                  "give; the centre is assumed (read the model's fsp file, which says, or "
                  "give point=)")
    optional = {q: arrays.pop(q) for q in ("trup", "rise", "moment")}
    optional = {q: v for q, v in optional.items() if not np.isnan(v).all()}
    extra = {}
    if "moment" in optional:
        extra["moment_file_Nm"] = float(np.nansum(optional["moment"]))
    return _finish(path, arrays, optional, _base_attrs(path, "param", conv, extra), notes,
                   row_lines)


# ------------------------------------------------------------------ GeoJSON
#: relative departure from a rectangle (edges not parallel or perpendicular, top edge not
#: level) above which a subfault is reported: corners are written with about 1e-5 degrees
_RECTANGLE_TOL = 0.01


def _feature_lines(text: str):
    """Line number of every ``"type": "Feature"`` in document order."""
    return [text.count("\n", 0, m.start()) + 1
            for m in re.finditer(r'"type"\s*:\s*"Feature"', text)]


def read_geojson(path) -> xr.Dataset:
    """Read a GeoJSON FeatureCollection of subfault polygons (see the module documentation).

    Each subfault's strike, dip, length, width and centre are derived from its four corners:
    strike is the azimuth of the top edge (corner 0 to 1), the down-dip edges (0 to 3 and
    1 to 2) lie to its right; length and width are the mean lengths of the opposite edges,
    dip the angle of the down-dip edges below the horizontal, the centre the mean of the
    corners. Corners are placed in a local frame at corner 0 by geodesic azimuth and
    distance on the WGS84 ellipsoid. Corner depths are in metres, positive down; a file whose
    depths are all <= 0 gives elevations, which are negated (and noted). Features other than
    polygons (the hypocentre point) are skipped.
    """
    notes = _Notes(path)
    text = "\n".join(read_lines(path))
    try:
        doc = json.loads(text)
    except json.JSONDecodeError as e:
        raise SlipModelError(path, e.lineno, f"not valid JSON ({e.msg})") from None
    feats = doc.get("features") if isinstance(doc, dict) else None
    if isinstance(doc, dict) and doc.get("type") == "Feature":
        feats = [doc]
    if not isinstance(feats, list):
        raise SlipModelError(path, 1, "not a GeoJSON FeatureCollection")
    flines = _feature_lines(text)
    line_of = (lambda i: flines[i]) if len(flines) == len(feats) else (lambda i: None)

    def fail(i, what):
        raise SlipModelError(path, line_of(i), f"feature {i + 1}: {what}")

    corners, props, where = [], [], []
    skipped = 0
    for i, f in enumerate(feats):
        geom = f.get("geometry") if isinstance(f, dict) else None
        if not isinstance(geom, dict):
            fail(i, "no geometry")
        gtype, coords = geom.get("type"), geom.get("coordinates")
        if gtype == "MultiPolygon" and isinstance(coords, list) and len(coords) == 1:
            gtype, coords = "Polygon", coords[0]
        if gtype != "Polygon":
            skipped += 1
            continue
        try:
            ring = np.array(coords[0], dtype=np.float64)
        except (TypeError, ValueError, IndexError):
            fail(i, "polygon coordinates are not a list of [lon, lat, depth] corners")
        if ring.ndim != 2 or ring.shape[1] != 3:
            fail(i, "polygon corners must be [lon, lat, depth] triples")
        if len(ring) == 5 and np.allclose(ring[0], ring[4]):
            ring = ring[:4]
        if len(ring) != 4:
            fail(i, f"a subfault polygon has 4 corners (5 with the closing one), not "
                    f"{len(ring)}")
        if not np.isfinite(ring).all():
            fail(i, "a corner coordinate is not a finite number")
        p = f.get("properties") or {}
        vals = {}
        for key, need in (("slip", True), ("rake", True), ("sf_moment", False),
                          ("trup", False), ("rise", False)):
            v = p.get(key)
            if v is None:
                if need:
                    fail(i, f"no property {key!r}")
                vals[key] = np.nan
                continue
            try:
                vals[key] = float(v)
            except (TypeError, ValueError):
                fail(i, f"property {key!r} is not a number ({v!r})")
        corners.append(ring)
        props.append(vals)
        where.append(i)
    if not corners:
        raise SlipModelError(path, 1, "no subfault polygons")
    if skipped:
        notes.items.append(f"{skipped} feature(s) other than polygons skipped")
    C = np.array(corners)                                   # (patch, corner, lon/lat/depth)
    if (C[:, :, 2] <= 0).all() and (C[:, :, 2] < 0).any():
        C[:, :, 2] = -C[:, :, 2]
        notes.add("all corner depths are <= 0: taken as elevations (depth = -z)")
    geom = _rectangles_from_corners(C)
    for key, msg in (("not_top", "corners 0-1 are not the top edge (corners 2, 3 must lie "
                                  "deeper)"),
                     ("left", "the down-dip edges lie to the left of the top edge's "
                              "direction (corners 0-1 must run along strike with the fault "
                              "dipping to their right)")):
        bad = np.flatnonzero(geom[key])
        if bad.size:
            fail(where[bad[0]], msg)
    worst = int(np.argmax(geom["departure"]))
    if geom["departure"][worst] > _RECTANGLE_TOL:
        notes.add(f"feature {where[worst] + 1} departs from a rectangle by "
                  f"{geom['departure'][worst]:.2%} of its size (largest of "
                  f"{int(np.sum(geom['departure'] > _RECTANGLE_TOL))} such subfaults); the "
                  "mean edges are used")
    arrays = {k: geom[k] for k in ("lon", "lat", "depth", "strike", "dip", "length", "width")}
    arrays["slip"] = np.array([p["slip"] for p in props])
    arrays["rake"] = np.array([p["rake"] for p in props])
    optional = {q: np.array([p[k] for p in props])
                for q, k in (("moment", "sf_moment"), ("trup", "trup"), ("rise", "rise"))}
    optional = {q: v for q, v in optional.items() if not np.isnan(v).all()}
    extra = {}
    if "moment" in optional:
        extra["moment_file_Nm"] = float(np.nansum(optional["moment"]))
    attrs = _base_attrs(path, "geojson", "centre (derived from the four corners)", extra)
    return _finish(path, arrays, optional, attrs, notes, [line_of(i) for i in where])


def _rectangles_from_corners(C: np.ndarray) -> dict:
    """Geometry of subfaults from their corners C (patch, 4, lon/lat/depth [m]).

    The corners are placed in a local (north, east, down) frame by geodesic azimuth and
    distance from a reference point: first corner 0, then the centre found with it, so
    that strike is measured from the meridian through the subfault's centre."""
    lon0, lat0 = C[:, 0, 0], C[:, 0, 1]
    for _ in range(2):
        P = np.zeros(C.shape)                               # (north, east, down)
        for k in range(4):
            az, _, d = _geod().inv(lon0, lat0, C[:, k, 0], C[:, k, 1])
            az = np.radians(np.asarray(az))
            P[:, k, 0], P[:, k, 1] = d * np.cos(az), d * np.sin(az)
        P[:, :, 2] = C[:, :, 2]
        mean = P.mean(axis=1)
        lon0, lat0 = _move(lon0, lat0, np.degrees(np.arctan2(mean[:, 1], mean[:, 0])),
                           np.hypot(mean[:, 0], mean[:, 1]))
    top, bottom = P[:, 1] - P[:, 0], P[:, 2] - P[:, 3]
    left, right = P[:, 3] - P[:, 0], P[:, 2] - P[:, 1]
    along, down = (top + bottom) / 2, (left + right) / 2
    length = np.linalg.norm(along, axis=1)
    width = np.linalg.norm(down, axis=1)
    strike = np.mod(np.degrees(np.arctan2(along[:, 1], along[:, 0])), 360.0)
    phi = np.radians(strike)
    h = -down[:, 0] * np.sin(phi) + down[:, 1] * np.cos(phi)   # horizontal, right of strike
    dz = down[:, 2]
    size = np.maximum(length, width)
    vertical = np.abs(h) <= 1e-4 * width
    dip = np.where(vertical, 90.0, np.degrees(np.arctan2(dz, np.where(vertical, 1.0, h))))
    # departure from a rectangle: unequal opposite edges, edges not at right angles, a
    # sloping top edge, all relative to the subfault's size
    departure = np.max(np.stack([
        np.linalg.norm(top - bottom, axis=1) / size,
        np.linalg.norm(left - right, axis=1) / size,
        np.abs(np.sum(along * down, axis=1)) / np.maximum(length * width, 1e-300),
        np.abs(top[:, 2]) / size]), axis=0)
    return {"lon": lon0, "lat": lat0, "depth": mean[:, 2], "strike": strike,
            "dip": dip, "length": length, "width": width, "departure": departure,
            "not_top": dz <= 0, "left": (h < 0) & ~vertical}


# ------------------------------------------------------------------ CSV patch table
#: the documented CSV columns: name -> (variable, factor to the table's unit)
CSV_COLUMNS = {
    "lon": ("lon", 1.0), "lat": ("lat", 1.0),
    "north_m": ("north", 1.0), "east_m": ("east", 1.0),
    "north_km": ("north", 1e3), "east_km": ("east", 1e3),
    "depth_km": ("depth", 1e3), "depth_m": ("depth", 1.0),
    "strike": ("strike", 1.0), "dip": ("dip", 1.0), "rake": ("rake", 1.0),
    "slip_m": ("slip", 1.0), "slip_cm": ("slip", 1e-2),
    "length_km": ("length", 1e3), "length_m": ("length", 1.0),
    "width_km": ("width", 1e3), "width_m": ("width", 1.0),
    "start_time_days": ("start_time", 1.0), "trup_s": ("trup", 1.0), "rise_s": ("rise", 1.0),
    "moment_nm": ("moment", 1.0), "segment": ("segment", 1.0),
}
_UNITLESS = {"depth", "slip", "length", "width", "north", "east", "moment", "trup", "rise",
             "start_time"}


def read_patch_csv(path) -> xr.Dataset:
    """Read the documented CSV patch table (one row per patch, a header naming the columns).

    Required: the centre as ``lon, lat`` [degrees] or ``north_m, east_m`` (or ``north_km,
    east_km``); ``depth_km`` (or ``depth_m``) of the centre; ``strike, dip, rake``
    [degrees]; ``slip_m`` (or ``slip_cm``); ``length_km, width_km`` (or ``_m``). Optional:
    ``start_time_days``, ``trup_s``, ``rise_s``, ``moment_Nm``, ``segment``. Column names
    are case-insensitive; lines starting with ``#`` and blank lines are skipped; a column of
    another name is an error (a misspelt optional column would otherwise vanish).
    """
    notes = _Notes(path)
    lines = read_lines(path)
    table = csv_table(lines)
    if table is None:
        raise SlipModelError(path, None, "no header line and no patches")
    hline, names, body = table
    where = {}
    for i, n in enumerate(names):
        if n in _UNITLESS:
            raise SlipModelError(path, hline, f"column {n!r} has no unit: name it with its "
                                              f"unit, e.g. {n}_{'km' if n != 'slip' else 'm'}")
        if n not in CSV_COLUMNS:
            raise SlipModelError(path, hline, f"unknown column {n!r}; the columns are "
                                              f"{', '.join(CSV_COLUMNS)}")
        var = CSV_COLUMNS[n][0]
        if var in where:
            raise SlipModelError(path, hline, f"two columns for {var}")
        where[var] = (i, CSV_COLUMNS[n][1])
    geographic = "lon" in where or "lat" in where
    local = "north" in where or "east" in where
    if geographic == local:
        raise SlipModelError(path, hline, "give the centre either as lon, lat or as "
                                          "north_m, east_m")
    required = (("lon", "lat") if geographic else ("north", "east")) + \
        ("depth", "strike", "dip", "rake", "slip", "length", "width")
    missing = [v for v in required if v not in where]
    if missing:
        raise SlipModelError(path, hline, f"missing columns for {', '.join(missing)}")
    values = {v: [] for v in where}
    for ln, cells in body:
        if len(cells) != len(names):
            raise SlipModelError(path, ln, f"{len(cells)} values, the header names "
                                           f"{len(names)}")
        for v, (i, f) in where.items():
            try:
                x = float(cells[i])
            except ValueError:
                raise SlipModelError(path, ln, f"{names[i]} is not a number: "
                                               f"{cells[i].strip()!r}") from None
            if not math.isfinite(x) and v not in ("trup", "rise", "moment", "start_time"):
                raise SlipModelError(path, ln, f"{names[i]} is not a finite number")
            values[v].append(x * f)
    if not values["strike"]:
        raise SlipModelError(path, hline, "no patches")
    arrays = {v: np.array(x) for v, x in values.items()}
    if geographic:
        bad = np.flatnonzero((np.abs(arrays["lat"]) > 90) | (np.abs(arrays["lon"]) > 360))
        if bad.size:
            raise SlipModelError(path, body[bad[0]][0], "latitude or longitude out of range")
    for v, ok, what in (("dip", lambda d: (d > 0) & (d <= 90), "dip outside (0, 90] degrees"),
                        ("length", lambda x: x > 0, "length is not positive"),
                        ("width", lambda x: x > 0, "width is not positive"),
                        ("depth", lambda x: x >= 0, "depth above the surface")):
        bad = np.flatnonzero(~ok(arrays[v]))
        if bad.size:
            raise SlipModelError(path, body[bad[0]][0], what)
    optional = {v: arrays.pop(v) for v in ("start_time", "trup", "rise", "moment", "segment")
                if v in arrays}
    extra = {}
    if "moment" in optional and np.isfinite(optional["moment"]).any():
        extra["moment_file_Nm"] = float(np.nansum(optional["moment"]))
    attrs = _base_attrs(path, "csv", "centre (the CSV patch table gives centres)", extra)
    return _finish(path, arrays, optional, attrs, notes)


def write_patch_csv(table: xr.Dataset, path) -> None:
    """Write a patch table as the documented CSV, lengths in metres and every value with the
    shortest repr that round-trips, so that :func:`read_patch_csv` reads it back exactly."""
    geographic = table.attrs.get("frame") == "geographic"
    cols = [("lon", "lon"), ("lat", "lat")] if geographic else \
        [("north_m", "north"), ("east_m", "east")]
    cols += [("depth_m", "depth"), ("strike", "strike"), ("dip", "dip"), ("rake", "rake"),
             ("slip_m", "slip"), ("length_m", "length"), ("width_m", "width")]
    cols += [(n, v) for n, v in (("start_time_days", "start_time"), ("trup_s", "trup"),
                                 ("rise_s", "rise"), ("moment_Nm", "moment"),
                                 ("segment", "segment")) if v in table]
    with open(path, "w", newline="", encoding="utf-8") as f:
        f.write(f"# patch table (centres) from {table.attrs.get('source_file', '?')} "
                f"({table.attrs.get('format', '?')})\n")
        w = csv.writer(f)
        w.writerow([c[0] for c in cols])
        data = [table[v].values for _, v in cols]
        for i in range(table.sizes["patch"]):
            w.writerow([str(int(d[i])) if v == "segment" else repr(float(d[i]))
                        for (_, v), d in zip(cols, data)])


# ------------------------------------------------------------------ one rectangle
def patches_from_fault(fault, *, attrs=None) -> xr.Dataset:
    """The one-rectangle :class:`tirax.Fault` (or its dict) as a one-patch table.

    The fault gives the centre of its top edge (``north``, ``east``, ``top`` [m], local
    frame); the table the centre of the rectangle, half a width down dip.
    """
    from .fault import Fault
    if isinstance(fault, dict):
        fault = Fault.from_mapping(fault)
    fault.check()
    dn, de, dz = _down_dip_offset(fault.strike, fault.dip, fault.width / 2)
    base = {"format": "fault-json", "point_convention": "top-centre (the fault's north, east, "
                                                        "top); moved to the centre"}
    return make_patch_table(north=fault.north + dn, east=fault.east + de,
                            depth=fault.top + dz, strike=fault.strike, dip=fault.dip,
                            rake=fault.rake, slip=fault.slip, length=fault.length,
                            width=fault.width, attrs={**base, **(attrs or {})})


def read_fault_json(path) -> xr.Dataset:
    """Read the one-rectangle fault JSON (the nine fields of :class:`tirax.Fault`)."""
    from .fault import Fault
    try:
        fault = Fault.from_json(str(path))
        fault.check()
    except json.JSONDecodeError as e:
        raise SlipModelError(path, e.lineno, e.msg) from None
    except ValueError as e:
        text = str(e)
        prefix = f"{path}: "
        raise SlipModelError(path, None, text[len(prefix):] if text.startswith(prefix)
                             else text) from None
    return patches_from_fault(fault, attrs={"source_file": os.path.abspath(str(path))})


# ------------------------------------------------------------------ moment report
def magnitude(moment_Nm):
    """Moment magnitude Mw = 2/3 (log10 M0 - 9.1), M0 in N m."""
    return 2.0 / 3.0 * (np.log10(moment_Nm) - 9.1)


def source_mu(tables: xr.Dataset, depth) -> np.ndarray:
    """Shear modulus [Pa] of the tables' source layer for sources at ``depth`` [m].

    Every tabulated source depth stands for its cell of one depth step (the convention of
    the fault summation): a depth takes the ``source_mu`` of the nearest tabulated depth,
    and depths more than half a step outside the tabulated range are an error.
    """
    if "source_mu" not in tables.coords and "source_mu" not in tables:
        raise ValueError("the tables dataset has no source_mu (open it with "
                         "tirax.open_tables or tirax.open_collection)")
    zs = np.asarray(tables["zs"].values, dtype=np.float64)
    mu = np.asarray(tables["source_mu"].values, dtype=np.float64)
    depth = np.atleast_1d(np.asarray(depth, dtype=np.float64))
    half = 0.5 * float(np.min(np.diff(zs))) if zs.size > 1 else 0.0
    tol = 1e-6 * max(1.0, float(np.abs(zs).max()))
    bad = np.flatnonzero((depth < zs.min() - half - tol) | (depth > zs.max() + half + tol))
    if bad.size:
        i = int(bad[0])
        raise ValueError(f"patch {i} at depth {depth[i]:.6g} m lies outside the tables' source "
                         f"depths {zs.min():.6g} .. {zs.max():.6g} m (and half a step beyond)")
    nearest = np.abs(depth[:, None] - zs[None, :]).argmin(axis=1)
    out = mu[nearest]
    if np.isnan(out).any():
        i = int(np.flatnonzero(np.isnan(out))[0])
        raise ValueError(f"the tables have no source layer at {zs[nearest[i]]:.6g} m "
                         f"(patch {i}): an incomplete run")
    return out


def moment_report(patches: xr.Dataset, tables: xr.Dataset) -> xr.Dataset:
    """The model's seismic moment with the tables' source-layer moduli, beside the file's.

    Parameters
    ----------
    patches : xarray.Dataset
        A canonical patch table (:func:`read_slip_model`).
    tables : xarray.Dataset
        Tables of a run (:func:`tirax.open_tables` or :func:`tirax.open_collection`), for
        their coordinate ``source_mu`` over ``zs``.

    Returns
    -------
    xarray.Dataset
        Per patch: ``mu`` [Pa] of the source layer at the patch depth (:func:`source_mu`),
        ``moment`` [N m] = mu x slip x length x width and, where the file gives them,
        ``moment_file`` [N m]. Attributes ``moment_Nm`` and ``Mw`` of the model,
        ``moment_file_Nm`` and ``Mw_file`` (the file's total), ``ratio`` = moment_Nm /
        moment_file_Nm: far from 1 it flags a unit or convention error (slip in cm,
        dyne cm, areas in km^2) or an earth model unlike the one of the inversion.
    """
    mu = source_mu(tables, patches["depth"].values)
    area = patches["length"].values * patches["width"].values
    moment = mu * np.abs(patches["slip"].values) * area
    total = float(np.sum(moment))
    rep = xr.Dataset({"mu": ("patch", mu, {"units": "Pa", "long_name": "shear modulus of the "
                                                                       "tables' source layer"}),
                      "moment": ("patch", moment, {"units": "N m"})},
                     coords={"patch": patches["patch"].values})
    attrs = {"moment_Nm": total, "Mw": float(magnitude(total)),
             "source_file": patches.attrs.get("source_file", "")}
    if "moment" in patches:
        rep["moment_file"] = ("patch", patches["moment"].values, {"units": "N m"})
    mo = patches.attrs.get("moment_file_Nm")
    if mo is not None and mo > 0:
        attrs.update(moment_file_Nm=float(mo), Mw_file=float(magnitude(mo)),
                     ratio=total / float(mo))
    rep.attrs.update(attrs)
    return rep


def describe(table: xr.Dataset, report: xr.Dataset | None = None) -> str:
    """A few lines for a person: format, patches, segments, conventions, notes, moments."""
    a = table.attrs
    nseg = int(np.unique(table["segment"].values).size) if "segment" in table else 1
    lines = [f"{a.get('source_file', '?')}: {a.get('format', '?')}, {table.sizes['patch']} "
             f"patches in {nseg} segment(s), frame {a.get('frame')}",
             f"  coordinates: {a.get('point_convention', '?')}",
             f"  slip {float(table['slip'].min()):.4g} .. {float(table['slip'].max()):.4g} m, "
             f"centre depths {float(table['depth'].min()) / 1e3:.4g} .. "
             f"{float(table['depth'].max()) / 1e3:.4g} km"]
    if a.get("notes"):
        lines += [f"  note: {n}" for n in a["notes"].split("\n")]
    if a.get("moment_file_Nm"):
        lines.append(f"  moment in the file: {a['moment_file_Nm']:.4e} N m "
                     f"(Mw {float(magnitude(a['moment_file_Nm'])):.2f})")
    if report is not None:
        r = report.attrs
        lines.append(f"  moment with the tables' source-layer moduli: {r['moment_Nm']:.4e} N m "
                     f"(Mw {r['Mw']:.2f})")
        if "ratio" in r:
            lines.append(f"  ratio tables / file: {r['ratio']:.4f}")
    return "\n".join(lines)
