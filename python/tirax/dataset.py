"""The output of a TIRAX run as an xarray Dataset.

Layout shared by :func:`open_tables` and :func:`open_collection`:

* dims ``source`` (ep, ss, ds, cl), ``zs`` (source depth, m), ``r`` (distance, m),
  ``time`` (s); the collection file adds ``zrec`` (receiver depth, m) and ``layer``;
* one variable per component (Uz, Ur, ...), NaN where TIRAX writes no table (Ut of the
  explosion, ...) and for blocks an interrupted run did not finish;
* time 0 is the coseismic response, later samples the postseismic part as written
  (total minus coseismic); all values are for the unit sources of the ``source_name``
  coordinate and have the elastic homogeneous half-space of the receiver layer subtracted
  (attribute ``remark``);
* the moduli of the source layer of each depth as coordinates ``source_la``, ... over zs;
  the receiver site as attributes (tables) or coordinates over zrec (collection).
"""

from __future__ import annotations

import os
import struct
import warnings

import numpy as np
import xarray as xr

from . import conventions as cv
from .tables import (IncompleteRunWarning, TiraxFormatError, decode_scaled, find_tables,
                     read_table)


def _component_attrs(comp: str) -> dict:
    a = dict(cv.COMPONENT_ATTRS[comp])
    a["azimuth_factor"] = "; ".join(
        f"{s}: {cv.AZIMUTH_FACTOR[s][comp]}" for s in cv.SOURCES if cv.has_table(s, comp))
    a["per_unit_source"] = "values for the unit source named by the source_name coordinate"
    return a


def _base_dataset(data: dict, dims: tuple, coords: dict, attrs: dict) -> xr.Dataset:
    ds = xr.Dataset(coords=coords, attrs=attrs)
    for comp, arr in data.items():
        ds[comp] = (dims, arr, _component_attrs(comp))
    ds["source"].attrs.update(long_name="point source type",
                              description="ep explosion, ss strike-slip, ds dip-slip, cl clvd")
    ds["zs"].attrs.update(units="m", long_name="source depth", positive="down")
    ds["r"].attrs.update(units="m", long_name="epicentral distance")
    ds["time"].attrs.update(units="s", long_name="time after the source",
                            description="time 0: coseismic response; later samples: "
                                        "postseismic part (total minus coseismic)")
    for f in cv.LAYER_FIELDS:
        name = f"source_{f}"
        if name in ds.coords:
            ds[name].attrs.update(units=cv.LAYER_UNITS[f],
                                  long_name=f"{cv.LAYER_LONG[f]} of the source layer")
    return ds


def _common_attrs(remark: str, input_file: str, nr, r1, r2, samp_ratio, nt, twindow) -> dict:
    return {
        "title": "TIRAX Green's functions of four point sources",
        "input_file": input_file,
        "remark": remark,
        "frame": cv.FRAME,
        "nr": int(nr), "r1": float(r1), "r2": float(r2), "samp_ratio": float(samp_ratio),
        "nt": int(nt), "twindow": float(twindow),
        "fully_relaxed_last_sample": int(nt == 2),
    }


def open_tables(outdir: str) -> xr.Dataset:
    """Read all text tables of one TIRAX run into one Dataset.

    Parameters
    ----------
    outdir : str
        The output folder of the run. Tables are recognised by their headers, whatever
        their file names; other files (grnfun.all, plots, ...) are ignored.

    Returns
    -------
    xarray.Dataset
        dims (source, zs, r, time); one variable per component, NaN where a source has no
        such table or a block is missing. Attributes: ``input_file``, ``remark`` (header
        line 5), the sampling, ``receiver_depth`` and ``receiver_la`` .. ``receiver_alpha``
        (the moduli of the receiver site, which the fault response uses), ``complete``.

    Raises
    ------
    TiraxFormatError
        No table in the folder, a damaged table, two tables of the same component and
        source, or tables of different runs.
    """
    paths = find_tables(outdir)
    if not paths:
        raise TiraxFormatError(f"{outdir}: no TIRAX table found")
    tables = {}
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        for p in paths:
            t = read_table(p)
            key = (t.source, t.component)
            if key in tables:
                raise TiraxFormatError(f"{p}, line 4: a second table of {t.component} of the "
                                       f"{t.source} source (first: {tables[key].path})")
            tables[key] = t
    for w in caught:
        if not issubclass(w.category, IncompleteRunWarning):
            warnings.warn(w.message, w.category, stacklevel=2)

    ref = next(iter(tables.values()))
    keys = ("input_file", "remark", "nr", "r1", "r2", "samp_ratio", "receiver", "nzs", "zs1",
            "zs2", "nt", "twindow")
    for t in tables.values():
        for k in keys:
            if getattr(t, k) != getattr(ref, k):
                raise TiraxFormatError(f"{t.path}: header differs from {ref.path} in {k} "
                                       "(tables of different runs in one folder?)")
    nr, nzs, nt = ref.nr, ref.nzs, ref.nt
    r = np.array(cv.distances(nr, ref.r1, ref.r2, ref.samp_ratio))
    time = np.array(cv.times(nt, ref.twindow))
    # source depths: the header grid, replaced by the block values where a block exists
    dzs = (ref.zs2 - ref.zs1) / (nzs - 1) if nzs > 1 else 0.0
    zs = ref.zs1 + dzs * np.arange(nzs)
    layers = np.full((nzs, 7), np.nan)
    nblocks = min(t.values.shape[0] for t in tables.values())
    most = max(t.values.shape[0] for t in tables.values())
    for t in tables.values():
        nb = t.values.shape[0]
        layers[:nb] = t.source_layers
    zs[:most] = layers[:most, 0]

    data = {}
    for comp in cv.COMPONENTS:
        arr = np.full((4, nzs, nr, nt), np.nan)
        present = False
        for i, s in enumerate(cv.SOURCES):
            t = tables.get((s, comp))
            if t is not None:
                nb = t.values.shape[0]
                arr[i, :nb] = np.transpose(t.values, (0, 2, 1))
                present = True
        if present:
            data[comp] = arr
    complete = nblocks == nzs and len(tables) == 46
    if nblocks < nzs:
        warnings.warn(f"{outdir}: incomplete run, {nblocks} of {nzs} source depths complete "
                      "in every table; missing blocks are NaN", IncompleteRunWarning,
                      stacklevel=2)
    coords = {"source": list(cv.SOURCES), "zs": zs, "r": r, "time": time,
              "source_name": ("source", [cv.SOURCE_NAMES[s] for s in cv.SOURCES])}
    for k, f in enumerate(cv.LAYER_FIELDS):
        coords[f"source_{f}"] = ("zs", layers[:, k + 1])
    attrs = _common_attrs(ref.remark, ref.input_file, nr, ref.r1, ref.r2, ref.samp_ratio, nt,
                          ref.twindow)
    rec = ref.receiver
    attrs["receiver_depth"] = rec["depth"]
    for f in cv.LAYER_FIELDS:
        attrs[f"receiver_{f}"] = rec[f]
    attrs["complete"] = int(complete)
    attrs["complete_source_depths"] = int(nblocks)
    attrs["source_files"] = ", ".join(os.path.basename(t.path) for t in tables.values())
    return _base_dataset(data, ("source", "zs", "r", "time"), coords, attrs)


# ---- collection file grnfun.all ---------------------------------------------------------------

_RUN = struct.Struct("<ii3di2di2did")       # 84 bytes
_LAYER = struct.Struct("<7d")              # 56 bytes
_SOURCE = struct.Struct("<i7d")            # 60 bytes


def _pairs():
    """(source index, component) pairs of one source depth, in file order (34)."""
    return [(i, c) for i, s in enumerate(cv.SOURCES) for c in cv.COLLECTION_COMPONENTS
            if cv.has_table(s, c)]


def open_collection(path: str) -> xr.Dataset:
    """Read the binary collection file ``grnfun.all`` of a TIRAX run.

    Parameters
    ----------
    path : str
        The file (little-endian int32/float64 stream without record markers).

    Returns
    -------
    xarray.Dataset
        The layout of :func:`open_tables` plus a ``zrec`` dimension (every receiver depth of
        the run; components Uz .. Tr only) and the layer model: variables ``layer_thick``,
        ``layer_la`` .. ``layer_alpha`` over ``layer`` and ``layer_top`` (depth of the top of
        each layer, m); the receiver sites as coordinates ``receiver_la`` .. over zrec.

    Raises
    ------
    TiraxFormatError
        A foreign or damaged file, or one cut inside its run or layer records; the message
        names the file and the byte offset. A file cut inside the data of an interrupted
        run gives an :class:`IncompleteRunWarning` and the complete blocks (the rest NaN).
    """
    with open(path, "rb") as f:
        buf = f.read()
    size = len(buf)

    def err(offset: int, what: str) -> TiraxFormatError:
        return TiraxFormatError(f"{path}, byte {offset}: {what}")

    if size < _RUN.size:
        raise err(size, f"truncated run record ({size} of 84 bytes); not a TIRAX "
                        "collection file?")
    (nlay, nr, r1, r2, samp_ratio, nzs, zs1, zs2, nzrec, zrec1, zrec2, nt,
     twindow) = _RUN.unpack_from(buf, 0)
    checks = [(0, 1 <= nlay <= 100, "number of layers"), (4, 1 <= nr <= 401, "nr"),
              (8, 0 <= r1 <= r2 and np.isfinite(r2), "r1, r2"),
              (24, samp_ratio >= 1 and np.isfinite(samp_ratio), "samp_ratio"),
              (32, 1 <= nzs <= 50, "nzs"), (36, 0 <= zs1 <= zs2 and np.isfinite(zs2), "zs1, zs2"),
              (52, nzrec >= 0, "nzrec"), (72, 1 <= nt <= 2048, "nt"),
              (76, twindow > 0 and np.isfinite(twindow), "time window")]
    for off, ok, what in checks:
        if not ok:
            raise err(off, f"implausible {what} in the run record; not a TIRAX collection file")
    fixed = _RUN.size + _LAYER.size * nlay
    if size < fixed:
        raise err(size, f"truncated layer records (file has {size} bytes, the layer model "
                        f"needs {fixed})")
    layers = np.array([_LAYER.unpack_from(buf, _RUN.size + _LAYER.size * l)
                       for l in range(nlay)])
    pairs = _pairs()
    per_pair = 8 * nr + 4 * nr * nt
    per_source = _SOURCE.size + len(pairs) * per_pair
    per_receiver = _LAYER.size + nzs * per_source
    expected = fixed + nzrec * per_receiver
    if size > expected:
        raise err(expected, f"{size - expected} bytes beyond the end of the run's data "
                            f"({expected} bytes expected)")

    r = np.array(cv.distances(nr, r1, r2, samp_ratio))
    time = np.array(cv.times(nt, twindow))
    dzs = (zs2 - zs1) / (nzs - 1) if nzs > 1 else 0.0
    zs = zs1 + dzs * np.arange(nzs)
    dzrec = (zrec2 - zrec1) / (nzrec - 1) if nzrec > 1 else 0.0
    zrec = zrec1 + dzrec * np.arange(nzrec)
    rec_layers = np.full((nzrec, 6), np.nan)
    src_layers = np.full((nzs, 6), np.nan)
    comps = {c: np.full((4, nzrec, nzs, nr, nt), np.nan) for c in cv.COLLECTION_COMPONENTS}
    half = (nt + 1) // 2
    off = fixed
    complete_blocks = 0
    done = False
    for i in range(nzrec):
        if off + _LAYER.size > size:
            break
        rec = _LAYER.unpack_from(buf, off)
        zrec[i] = rec[0]
        rec_layers[i] = rec[1:]
        off += _LAYER.size
        for j in range(nzs):
            if off + per_source > size:
                done = True
                break
            m, *src = _SOURCE.unpack_from(buf, off)
            if m != half:
                raise err(off, f"source record of receiver depth {i + 1}, source depth {j + 1}: "
                               f"(nt+1)/2 = {m} instead of {half}")
            zs[j] = src[0]
            src_layers[j] = src[1:]
            off += _SOURCE.size
            for (q, c) in pairs:
                cos = np.frombuffer(buf, "<f8", nr, off)
                ints = np.frombuffer(buf, "<i4", nr * nt, off + 8 * nr).reshape(nt, nr)
                vals = np.empty((nt, nr))
                vals[0] = cos
                if nt > 1:
                    if (ints[1:] == np.iinfo(np.int32).min).any():
                        raise err(off + 8 * nr, "a sample marked as not a finite number")
                    vals[1:] = decode_scaled(ints[1:], ints[0][None, :])
                comps[c][q, i, j] = vals.T
                off += per_pair
            complete_blocks += 1
        if done:
            break
    complete = complete_blocks == nzrec * nzs
    if not complete:
        warnings.warn(f"{path}: incomplete run, {complete_blocks} of {nzrec * nzs} "
                      f"(receiver depth, source depth) blocks complete ({size} of {expected} "
                      "bytes); missing blocks are NaN", IncompleteRunWarning, stacklevel=2)
    coords = {"source": list(cv.SOURCES), "zrec": zrec, "zs": zs, "r": r, "time": time,
              "source_name": ("source", [cv.SOURCE_NAMES[s] for s in cv.SOURCES])}
    for k, f in enumerate(cv.LAYER_FIELDS):
        coords[f"source_{f}"] = ("zs", src_layers[:, k])
        coords[f"receiver_{f}"] = ("zrec", rec_layers[:, k])
    attrs = _common_attrs("(Okada solutions subtracted)", "", nr, r1, r2, samp_ratio, nt,
                          twindow)
    del attrs["input_file"]
    attrs["remark"] = "(Okada solutions subtracted) as written by the run (not stored in the file)"
    attrs["complete"] = int(complete)
    attrs["complete_blocks"] = int(complete_blocks)
    attrs["source_files"] = os.path.basename(path)
    ds = _base_dataset(comps, ("source", "zrec", "zs", "r", "time"), coords, attrs)
    ds["zrec"].attrs.update(units="m", long_name="receiver depth", positive="down")
    for f in cv.LAYER_FIELDS:
        ds[f"receiver_{f}"].attrs.update(units=cv.LAYER_UNITS[f],
                                         long_name=f"{cv.LAYER_LONG[f]} of the receiver layer")
    thick = layers[:, 0]
    ds["layer_top"] = ("layer", np.concatenate([[0.0], np.cumsum(thick)[:-1]]),
                       {"units": "m", "long_name": "depth of the top of the model layer"})
    ds["layer_thick"] = ("layer", thick, {"units": "m", "long_name": cv.LAYER_LONG["thick"]})
    for k, f in enumerate(cv.LAYER_FIELDS):
        ds[f"layer_{f}"] = ("layer", layers[:, k + 1],
                            {"units": cv.LAYER_UNITS[f], "long_name": cv.LAYER_LONG[f]})
    ds = ds.assign_coords(layer=np.arange(1, nlay + 1))
    return ds
