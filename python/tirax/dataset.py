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
* the receiver site as coordinates in both: ``zrec`` (receiver depth, m) and ``receiver_la``
  .. ``receiver_alpha``, scalars for the tables (one receiver depth), over zrec for the
  collection file. So ``open_collection(path).isel(zrec=0)`` has the layout of the tables.

Both readers are also the xarray engine "tirax" (:mod:`tirax.backend`):
``xr.open_dataset(path, engine="tirax")`` opens a table folder or a collection file. The
collection file is read lazily through a memory map (:mod:`tirax.collection`).
"""

from __future__ import annotations

import os
import warnings

import numpy as np
import xarray as xr
from xarray.core import indexing

from . import conventions as cv
from .collection import CollectionArray, CollectionFile
from .tables import IncompleteRunWarning, TiraxFormatError, find_tables, read_table


def _component_attrs(comp: str) -> dict:
    a = dict(cv.COMPONENT_ATTRS[comp])
    a["azimuth_factor"] = "; ".join(
        f"{s}: {cv.AZIMUTH_FACTOR[s][comp]}" for s in cv.SOURCES if cv.has_table(s, comp))
    a["per_unit_source"] = "values for the unit source named by the source_name coordinate"
    return a


def _base_dataset(data: dict, dims: tuple, coords: dict, attrs: dict) -> xr.Dataset:
    ds = xr.Dataset(coords=coords, attrs=attrs)
    for comp, arr in data.items():
        ds[comp] = xr.Variable(dims, arr, _component_attrs(comp))
    ds["source"].attrs.update(long_name="point source type",
                              description="ep explosion, ss strike-slip, ds dip-slip, cl clvd")
    ds["zs"].attrs.update(units="m", long_name="source depth", positive="down")
    ds["r"].attrs.update(units="m", long_name="epicentral distance")
    ds["time"].attrs.update(units="s", long_name="time after the source",
                            description="time 0: coseismic response; later samples: "
                                        "postseismic part (total minus coseismic)")
    ds["zrec"].attrs.update(units="m", long_name="receiver depth", positive="down",
                            standard_name="depth")
    for f in cv.LAYER_FIELDS:
        ds[f"source_{f}"].attrs.update(units=cv.LAYER_UNITS[f],
                                       long_name=f"{cv.LAYER_LONG[f]} of the source layer")
        ds[f"receiver_{f}"].attrs.update(units=cv.LAYER_UNITS[f],
                                         long_name=f"{cv.LAYER_LONG[f]} of the receiver layer")
    return ds


def _common_attrs(remark: str, nr, r1, r2, samp_ratio, nt, twindow) -> dict:
    return {
        "title": "TIRAX Green's functions of four point sources",
        "remark": remark,
        "frame": cv.FRAME,
        "nr": int(nr), "r1": float(r1), "r2": float(r2), "samp_ratio": float(samp_ratio),
        "nt": int(nt), "twindow": float(twindow),
        "fully_relaxed_last_sample": int(nt == 2),
    }


def _dropped(drop_variables) -> set:
    if drop_variables is None:
        return set()
    return {drop_variables} if isinstance(drop_variables, str) else set(drop_variables)


def read_tables_dataset(outdir: str, drop_variables=None) -> xr.Dataset:
    """The text tables of a run folder as one Dataset (read at once; see :func:`open_tables`)."""
    outdir = os.fspath(outdir)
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

    drop = _dropped(drop_variables)
    data = {}
    for comp in cv.COMPONENTS:
        if comp in drop:
            continue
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
    rec = ref.receiver
    coords = {"source": list(cv.SOURCES), "zs": zs, "r": r, "time": time,
              "source_name": ("source", [cv.SOURCE_NAMES[s] for s in cv.SOURCES]),
              "zrec": ((), rec["depth"])}
    for k, f in enumerate(cv.LAYER_FIELDS):
        coords[f"source_{f}"] = ("zs", layers[:, k + 1])
        coords[f"receiver_{f}"] = ((), rec[f])
    attrs = _common_attrs(ref.remark, nr, ref.r1, ref.r2, ref.samp_ratio, nt, ref.twindow)
    attrs["input_file"] = ref.input_file
    attrs["complete"] = int(complete)
    attrs["complete_source_depths"] = int(nblocks)
    attrs["source_files"] = ", ".join(os.path.basename(t.path) for t in tables.values())
    return _base_dataset(data, ("source", "zs", "r", "time"), coords, attrs)


def read_collection_dataset(path: str, drop_variables=None) -> xr.Dataset:
    """The collection file as one Dataset whose components stay on disk until indexed
    (see :func:`open_collection`)."""
    cfile = CollectionFile(path)
    drop = _dropped(drop_variables)
    nblocks = cfile.nzrec * cfile.nzs
    if cfile.complete_blocks < nblocks:
        warnings.warn(f"{cfile.path}: incomplete run, {cfile.complete_blocks} of {nblocks} "
                      f"(receiver depth, source depth) blocks complete ({cfile.size} of "
                      f"{cfile.expected} bytes); missing blocks are NaN", IncompleteRunWarning,
                      stacklevel=2)
    data = {c: indexing.LazilyIndexedArray(CollectionArray(cfile, c))
            for c in cv.COLLECTION_COMPONENTS if c not in drop}
    coords = {"source": list(cv.SOURCES), "zrec": cfile.zrec, "zs": cfile.zs,
              "r": np.array(cv.distances(cfile.nr, cfile.r1, cfile.r2, cfile.samp_ratio)),
              "time": np.array(cv.times(cfile.nt, cfile.twindow)),
              "source_name": ("source", [cv.SOURCE_NAMES[s] for s in cv.SOURCES])}
    for k, f in enumerate(cv.LAYER_FIELDS):
        coords[f"source_{f}"] = ("zs", cfile.source_layers[:, k])
        coords[f"receiver_{f}"] = ("zrec", cfile.receiver_layers[:, k])
    attrs = _common_attrs("(Okada solutions subtracted) as written by the run (not stored in "
                          "the file)", cfile.nr, cfile.r1, cfile.r2, cfile.samp_ratio, cfile.nt,
                          cfile.twindow)
    attrs["complete"] = int(cfile.complete_blocks == nblocks)
    attrs["complete_blocks"] = int(cfile.complete_blocks)
    attrs["source_files"] = os.path.basename(cfile.path)
    ds = _base_dataset(data, ("source", "zrec", "zs", "r", "time"), coords, attrs)
    ds["zrec"].attrs["axis"] = "Z"
    thick = cfile.layers[:, 0]
    ds["layer_top"] = ("layer", np.concatenate([[0.0], np.cumsum(thick)[:-1]]),
                       {"units": "m", "long_name": "depth of the top of the model layer"})
    ds["layer_thick"] = ("layer", thick, {"units": "m", "long_name": cv.LAYER_LONG["thick"]})
    for k, f in enumerate(cv.LAYER_FIELDS):
        ds[f"layer_{f}"] = ("layer", cfile.layers[:, k + 1],
                            {"units": cv.LAYER_UNITS[f], "long_name": cv.LAYER_LONG[f]})
    return ds.assign_coords(layer=np.arange(1, cfile.nlay + 1))


def open_tables(outdir: str) -> xr.Dataset:
    """Read all text tables of one TIRAX run into one Dataset.

    The same as ``xr.open_dataset(outdir, engine="tirax")``.

    Parameters
    ----------
    outdir : str
        The output folder of the run. Tables are recognised by their headers, whatever
        their file names; other files (grnfun.all, plots, ...) are ignored.

    Returns
    -------
    xarray.Dataset
        dims (source, zs, r, time); one variable per component, NaN where a source has no
        such table or a block is missing. The receiver site as scalar coordinates ``zrec``
        (depth, m) and ``receiver_la`` .. ``receiver_alpha`` (the moduli of the receiver
        layer, which the fault response uses). Attributes: ``input_file``, ``remark``
        (header line 5), the sampling, ``complete``.

    Raises
    ------
    TiraxFormatError
        No table in the folder, a damaged table, two tables of the same component and
        source, or tables of different runs.
    """
    from .backend import TiraxBackendEntrypoint
    return xr.open_dataset(os.fspath(outdir), engine=TiraxBackendEntrypoint)


def open_collection(path: str) -> xr.Dataset:
    """Open the binary collection file ``grnfun.all`` of a TIRAX run.

    The same as ``xr.open_dataset(path, engine="tirax")``. Only the run, layer, receiver and
    source records are read at once; the components are read from a memory map when they
    are indexed (``ds.Uz.sel(source="ss", time=0).values`` reads the coseismic records of
    one source only), so a collection of several GB opens at once. ``ds.load()`` reads
    everything. Close the dataset (or use ``with``) to release the file.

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
    from .backend import TiraxBackendEntrypoint
    return xr.open_dataset(os.fspath(path), engine=TiraxBackendEntrypoint)


def receiver_site(ds: xr.Dataset) -> dict:
    """The receiver site of a dataset with one receiver depth: ``depth`` [m] and ``la``,
    ``mu`` [Pa], ``rho``, ``etk``, ``etm``, ``alpha`` of its layer.

    Reads the coordinates ``zrec`` and ``receiver_*``; NetCDF exports of older versions,
    which kept them as attributes ``receiver_depth``, ``receiver_la``, ..., are read too.

    Raises
    ------
    ValueError
        Several receiver depths (select one first), or no receiver site in the dataset.
    """
    if "zrec" in ds.dims:
        raise ValueError("the dataset has several receiver depths: select one first, e.g. "
                         "ds.isel(zrec=0)")
    if "receiver_mu" in ds.coords:
        site = {"depth": float(ds["zrec"]) if "zrec" in ds.coords else 0.0}
        site.update({f: float(ds[f"receiver_{f}"]) for f in cv.LAYER_FIELDS
                     if f"receiver_{f}" in ds.coords})
        return site
    if "receiver_mu" in ds.attrs:
        return {"depth": float(ds.attrs.get("receiver_depth", 0.0)),
                **{f: float(ds.attrs[f"receiver_{f}"]) for f in cv.LAYER_FIELDS
                   if f"receiver_{f}" in ds.attrs}}
    raise ValueError("dataset without the receiver site (coordinates zrec, receiver_la, "
                     "receiver_mu, ...): open it with tirax.open_tables or open_collection")


def open_run(path: str) -> xr.Dataset:
    """Open what a run left, whichever it is: its output folder (the text tables), its
    collection file, or a NetCDF export of either (:func:`tirax.export.to_netcdf`).

    A NetCDF export comes back in the layout of the readers: time in seconds after the
    source (the export writes a CF time axis with a reference date; its raw values are the
    seconds), the same variables, coordinates and attributes.

    Raises
    ------
    FileNotFoundError
        No such folder or file.
    TiraxFormatError
        A file that is neither a collection file nor a NetCDF export of TIRAX tables.
    """
    from .backend import TiraxBackendEntrypoint
    path = os.fspath(path)
    if not os.path.exists(path):
        raise FileNotFoundError(f"{path}: no such folder or file")
    if os.path.isdir(path) or TiraxBackendEntrypoint().guess_can_open(path):
        return xr.open_dataset(path, engine=TiraxBackendEntrypoint)
    with open(path, "rb") as f:
        magic = f.read(8)
    if magic[:3] != b"CDF" and magic != b"\x89HDF\r\n\x1a\n":
        return xr.open_dataset(path, engine=TiraxBackendEntrypoint)   # names the fault
    from .export import from_netcdf
    return from_netcdf(path)
