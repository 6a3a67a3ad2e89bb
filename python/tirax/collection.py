"""The binary collection file ``grnfun.all``, read through a memory map.

Layout (little-endian, no record markers): a run record (84 bytes), one record per model
layer (56 bytes), then for every receiver depth a receiver record (56 bytes) followed, for
every source depth, by a source record (60 bytes) and the data of 34 (source, component)
pairs: the coseismic value at every distance (nr float64), one decimal exponent per distance
(nr int32) and one row of nr scaled int32 per postseismic sample (nt - 1 rows).

Opening a file reads the run, layer, receiver and source records only (a few hundred bytes
per source depth, checked on the way); the data stay on disk until they are indexed, and
then only the pages holding the requested (receiver depth, source depth, distance, time)
samples are touched. A collection of several GB opens at once.
"""

from __future__ import annotations

import os
import struct

import numpy as np
from xarray.backends import BackendArray
from xarray.core import indexing

from . import conventions as cv
from .tables import TiraxFormatError, decode_scaled

RUN = struct.Struct("<ii3di2di2did")       # 84 bytes
LAYER = struct.Struct("<7d")              # 56 bytes
SOURCE = struct.Struct("<i7d")            # 60 bytes

#: (source index, component) pairs of one source depth, in file order (34)
PAIRS = [(i, c) for i, s in enumerate(cv.SOURCES) for c in cv.COLLECTION_COMPONENTS
         if cv.has_table(s, c)]
_PAIR_INDEX = {p: n for n, p in enumerate(PAIRS)}
_INT_MIN = np.iinfo(np.int32).min


def _plausible_run(nlay, nr, r1, r2, samp_ratio, nzs, zs1, zs2, nzrec, zrec1, zrec2, nt,
                   twindow):
    """(byte offset, ok, what) of each check of the run record."""
    return [(0, 1 <= nlay <= 100, "number of layers"), (4, 1 <= nr <= 401, "nr"),
            (8, 0 <= r1 <= r2 and np.isfinite(r2), "r1, r2"),
            (24, samp_ratio >= 1 and np.isfinite(samp_ratio), "samp_ratio"),
            (32, 1 <= nzs <= 50, "nzs"), (36, 0 <= zs1 <= zs2 and np.isfinite(zs2), "zs1, zs2"),
            (52, nzrec >= 0, "nzrec"), (72, 1 <= nt <= 2048, "nt"),
            (76, twindow > 0 and np.isfinite(twindow), "time window")]


def looks_like_collection(path: str) -> bool:
    """True when the file starts with a plausible run record and its size fits the layout
    (complete, or cut short by an interrupted run)."""
    try:
        size = os.path.getsize(path)
        with open(path, "rb") as f:
            head = f.read(RUN.size)
    except OSError:
        return False
    if len(head) < RUN.size:
        return False
    rec = RUN.unpack(head)
    if not all(ok for _, ok, _ in _plausible_run(*rec)):
        return False
    nlay, nr, nzs, nzrec, nt = rec[0], rec[1], rec[5], rec[8], rec[11]
    per_source = SOURCE.size + len(PAIRS) * (8 * nr + 4 * nr * nt)
    full = RUN.size + LAYER.size * nlay + nzrec * (LAYER.size + nzs * per_source)
    return RUN.size + LAYER.size * nlay <= size <= full


class CollectionFile:
    """The records of one collection file and a memory map of its data.

    Attributes
    ----------
    path : str
    size : int, bytes on disk
    nlay, nr, nzs, nzrec, nt : int
    r1, r2, samp_ratio, zs1, zs2, zrec1, zrec2, twindow : float (m, s)
    layers : (nlay, 7) thick, la, mu, rho, etk, etm, alpha of every model layer
    zrec : (nzrec,) receiver depths [m] (from the receiver records where written)
    receiver_layers : (nzrec, 6) la .. alpha of the receiver layer of each receiver depth
    zs : (nzs,) source depths [m] (from the source records where written)
    source_layers : (nzs, 6) la .. alpha of the source layer of each source depth
    complete_blocks : number of complete (receiver depth, source depth) blocks
    expected : size in bytes of the complete file

    Raises
    ------
    TiraxFormatError
        A foreign or damaged file, or one cut inside its run or layer records; the message
        names the file and the byte offset.
    """

    def __init__(self, path: str):
        self.path = os.fspath(path)
        self.size = os.path.getsize(self.path)
        with open(self.path, "rb") as f:
            head = f.read(RUN.size)
        if len(head) < RUN.size:
            raise self.error(len(head), f"truncated run record ({len(head)} of 84 bytes); "
                                        "not a TIRAX collection file?")
        rec = RUN.unpack(head)
        for off, ok, what in _plausible_run(*rec):
            if not ok:
                raise self.error(off, f"implausible {what} in the run record; not a TIRAX "
                                      "collection file")
        (self.nlay, self.nr, self.r1, self.r2, self.samp_ratio, self.nzs, self.zs1, self.zs2,
         self.nzrec, self.zrec1, self.zrec2, self.nt, self.twindow) = rec
        self.fixed = RUN.size + LAYER.size * self.nlay
        if self.size < self.fixed:
            raise self.error(self.size, f"truncated layer records (file has {self.size} "
                                        f"bytes, the layer model needs {self.fixed})")
        self.per_pair = 8 * self.nr + 4 * self.nr * self.nt
        self.per_source = SOURCE.size + len(PAIRS) * self.per_pair
        self.per_receiver = LAYER.size + self.nzs * self.per_source
        self.expected = self.fixed + self.nzrec * self.per_receiver
        if self.size > self.expected:
            raise self.error(self.expected, f"{self.size - self.expected} bytes beyond the end "
                                            f"of the run's data ({self.expected} bytes "
                                            "expected)")
        # The map covers the whole file; numpy views of it read pages on demand (and may be
        # read from several threads at once).
        self._map = np.memmap(self.path, dtype=np.uint8, mode="r")
        self.layers = np.array([LAYER.unpack_from(self._map, RUN.size + LAYER.size * k)
                                for k in range(self.nlay)]).reshape(self.nlay, 7)
        self._read_depth_records()

    def error(self, offset: int, what: str) -> TiraxFormatError:
        return TiraxFormatError(f"{self.path}, byte {offset}: {what}")

    def _read_depth_records(self) -> None:
        nzs, nzrec = self.nzs, self.nzrec
        dzs = (self.zs2 - self.zs1) / (nzs - 1) if nzs > 1 else 0.0
        self.zs = self.zs1 + dzs * np.arange(nzs)
        dzrec = (self.zrec2 - self.zrec1) / (nzrec - 1) if nzrec > 1 else 0.0
        self.zrec = self.zrec1 + dzrec * np.arange(nzrec)
        self.receiver_layers = np.full((nzrec, 6), np.nan)
        self.source_layers = np.full((nzs, 6), np.nan)
        half = (self.nt + 1) // 2
        self.complete_blocks = 0
        for i in range(nzrec):
            off = self.fixed + i * self.per_receiver
            if off + LAYER.size > self.size:
                return
            rec = LAYER.unpack_from(self._map, off)
            self.zrec[i] = rec[0]
            self.receiver_layers[i] = rec[1:]
            for j in range(nzs):
                off = self.block_offset(i, j)
                if off + self.per_source > self.size:
                    return
                m, *src = SOURCE.unpack_from(self._map, off)
                if m != half:
                    raise self.error(off, f"source record of receiver depth {i + 1}, source "
                                          f"depth {j + 1}: (nt+1)/2 = {m} instead of {half}")
                self.zs[j] = src[0]
                self.source_layers[j] = src[1:]
                self.complete_blocks += 1

    def block_offset(self, i: int, j: int) -> int:
        """Byte offset of the source record of receiver depth i and source depth j (0-based)."""
        return self.fixed + i * self.per_receiver + LAYER.size + j * self.per_source

    def pair_offset(self, i: int, j: int, q: int, component: str) -> int:
        """Byte offset of the coseismic record of (source q, component) in block (i, j)."""
        return (self.block_offset(i, j) + SOURCE.size
                + _PAIR_INDEX[(q, component)] * self.per_pair)

    def read(self, component: str, q: int, i: int, j: int, r_index, t_index) -> np.ndarray:
        """Decoded values of one block at the given distance and time indices.

        Parameters
        ----------
        component : one of the collection components (Uz .. Tr)
        q, i, j : source index, receiver-depth index, source-depth index (0-based)
        r_index, t_index : integer index arrays

        Returns
        -------
        ndarray (len(r_index), len(t_index)); NaN for a pair that the file does not hold
        (Ut of the explosion, ...) and for a block of an interrupted run that is missing.
        """
        out = np.full((len(r_index), len(t_index)), np.nan)
        if (q, component) not in _PAIR_INDEX or i * self.nzs + j >= self.complete_blocks:
            return out
        nr, nt = self.nr, self.nt
        off = self.pair_offset(i, j, q, component)
        cos = np.asarray(self._map[off:off + 8 * nr]).view("<f8")
        ints = np.asarray(self._map[off + 8 * nr:off + self.per_pair]).view("<i4").reshape(nt, nr)
        t_index = np.asarray(t_index)
        first = t_index == 0
        if first.any():
            out[:, first] = cos[r_index][:, None]
        later = ~first
        if later.any():
            n = ints[t_index[later]][:, r_index]          # touches only these rows
            if (n == _INT_MIN).any():
                raise self.error(off + 8 * nr, "a sample marked as not a finite number")
            out[:, later] = decode_scaled(n, ints[0, r_index][None, :]).T
        return out


class CollectionArray(BackendArray):
    """One component of a collection file, dims (source, zrec, zs, r, time), read on indexing."""

    def __init__(self, cfile: CollectionFile, component: str):
        self.cfile = cfile
        self.component = component
        self.shape = (len(cv.SOURCES), cfile.nzrec, cfile.nzs, cfile.nr, cfile.nt)
        self.dtype = np.dtype(np.float64)

    def __getitem__(self, key: indexing.ExplicitIndexer) -> np.ndarray:
        return indexing.explicit_indexing_adapter(key, self.shape, indexing.IndexingSupport.OUTER,
                                                  self._raw_indexing)

    def _raw_indexing(self, key: tuple) -> np.ndarray:
        # Each entry of an outer key is an integer, a slice or an integer array; integers
        # drop their dimension.
        idx = [np.arange(n)[k] for k, n in zip(key, self.shape)]
        keep = [np.ndim(a) == 1 for a in idx]
        idx = [np.atleast_1d(a) for a in idx]
        qs, iz, js, rs, ts = idx
        out = np.empty(tuple(len(a) for a in idx))
        for a, q in enumerate(qs):
            for b, i in enumerate(iz):
                for c, j in enumerate(js):
                    out[a, b, c] = self.cfile.read(self.component, int(q), int(i), int(j), rs, ts)
        return out.reshape(tuple(len(a) for a, k in zip(idx, keep) if k))
