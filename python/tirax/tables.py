"""Readers of the TIRAX text tables (one file per source type and component).

A table is recognised by its 27 header lines, not by its file name: line 1 is 32 "#",
line 2 names the input file, line 4 the component, line 5 is a remark in parentheses
(normally "#(Okada solutions subtracted)"), line 6 the source type; lines 9, 12, 15 and 18
hold the distance sampling, the receiver site, the source-depth sampling and the time
sampling. Then one block per source depth:

    #################################
    # the  1. source depth:
    #################################
    source depth [m] and la, mu, rho, etk, etm, alpha of the source layer   (7 x E13.6)
    coseismic value at every distance                                       (nr x E14.6)
    idec, one decimal exponent per distance                                 (nr integers)
    one line per postseismic sample 2..nt                                   (nr integers)

A postseismic value is the integer times 10**idec of its distance; it is decoded exactly
(the double nearest to the decimal value n x 10^idec).
"""

from __future__ import annotations

import math
import os
import warnings
from dataclasses import dataclass, field

import numpy as np

from . import conventions as cv

HEADER_LINES = 27
_HASH32 = "#" * 32
_HASH33 = "#" * 33


class TiraxFormatError(ValueError):
    """A file that is not (or no longer) in the layout TIRAX writes.

    The message names the file and the line (text tables) or byte offset (collection file).
    """


class IncompleteRunWarning(UserWarning):
    """An interrupted run: the last block was cut short and has been left out."""


def _fnum(text: str) -> float:
    """Parse one Fortran-style real field (E, D, or a 3-digit exponent without the letter).

    A field of asterisks (a value that did not fit its field) gives NaN.
    """
    s = text.strip()
    if s and set(s) == {"*"}:
        return math.nan
    s = s.replace("D", "E").replace("d", "E")
    if "E" not in s.upper() and s not in ("NaN", "Infinity", "-Infinity"):
        # 0.123457-100: an exponent beyond 99 drops the letter
        k = max(s.rfind("-"), s.rfind("+"))
        if k > 0:
            s = s[:k] + "E" + s[k:]
    if s == "Infinity":
        return math.inf
    if s == "-Infinity":
        return -math.inf
    return float(s)


def decode_scaled(n: np.ndarray, idec: np.ndarray) -> np.ndarray:
    """Exact decoding of scaled integers: the double nearest to n x 10**idec.

    For |idec| <= 22 the power of ten is an exact double, so one multiplication or division
    rounds only once; other exponents go through the decimal text (correctly rounded by
    the float parser). n and idec broadcast against each other.
    """
    n = np.asarray(n, dtype=np.int64)
    idec = np.broadcast_to(np.asarray(idec, dtype=np.int64), n.shape)
    out = np.empty(n.shape, dtype=np.float64)
    pos = (idec >= 0) & (idec <= 22)
    neg = (idec < 0) & (idec >= -22)
    out[pos] = n[pos].astype(np.float64) * np.power(10.0, idec[pos].astype(np.float64))
    out[neg] = n[neg].astype(np.float64) / np.power(10.0, (-idec[neg]).astype(np.float64))
    rest = ~(pos | neg)
    if rest.any():
        out[rest] = [float(f"{a}e{b}") for a, b in zip(n[rest].ravel(), idec[rest].ravel())]
    return out


@dataclass
class Table:
    """One text table as read from disk.

    Attributes
    ----------
    path : file name
    input_file : the input file name recorded in the header
    component, source : short names ("Uz", "ss", ...)
    remark : the remark line 5 without its leading "#", e.g. "(Okada solutions subtracted)"
    nr, r1, r2, samp_ratio : distance sampling (m)
    receiver : dict with depth [m] and la, mu, rho, etk, etm, alpha of the receiver layer
    nzs, zs1, zs2 : source-depth sampling (m)
    nt, twindow : number of time samples and time window (s)
    source_layers : (nblocks, 7) source depth [m], la, mu, rho, etk, etm, alpha per block
    values : (nblocks, nt, nr) decoded values; time sample 0 coseismic, the others the
        postseismic part (total minus coseismic)
    incomplete : True when blocks are missing (a cut-off last block is dropped)
    """

    path: str
    input_file: str
    component: str
    source: str
    remark: str
    nr: int
    r1: float
    r2: float
    samp_ratio: float
    receiver: dict
    nzs: int
    zs1: float
    zs2: float
    nt: int
    twindow: float
    source_layers: np.ndarray = field(repr=False)
    values: np.ndarray = field(repr=False)
    incomplete: bool = False


def _fixed(line: str, widths: list[int]) -> list[str]:
    out, pos = [], 0
    for w in widths:
        out.append(line[pos:pos + w])
        pos += w
    return out


def looks_like_table(path: str) -> bool:
    """True when the file starts like a TIRAX table (first two header lines)."""
    try:
        with open(path, "rb") as f:
            head = f.read(200)
    except OSError:
        return False
    lines = head.split(b"\n")
    return (len(lines) >= 2 and lines[0].rstrip(b"\r") == _HASH32.encode()
            and lines[1].startswith(b"# The input file used:"))


def _parse_header(path: str, lines: list[str]) -> dict:
    def err(lineno: int, what: str) -> TiraxFormatError:
        return TiraxFormatError(f"{path}, line {lineno}: {what}")

    if len(lines) < HEADER_LINES:
        raise err(len(lines) + 1, f"truncated header ({len(lines)} of {HEADER_LINES} lines)")
    fixed_texts = {1: _HASH32, 3: _HASH32, 7: "# Observation distance sampling:",
                   10: "# Uniform obs. site parameters:", 13: "# Source depth sampling:",
                   16: "# Time sampling:", 19: "# Data in each source depth block"}
    for no, text in fixed_texts.items():
        if lines[no - 1].rstrip() != text:
            raise err(no, f"not a TIRAX table header (expected {text!r})")
    if not lines[1].startswith("# The input file used: "):
        raise err(2, "not a TIRAX table header (no input file line)")
    info: dict = {"input_file": lines[1][len("# The input file used: "):].strip()}

    prefix = "# Greens function component: "
    if not lines[3].startswith(prefix):
        raise err(4, "not a TIRAX table header (no component line)")
    cname = lines[3][len(prefix):].strip()
    comp = [k for k, v in cv.COMPONENT_NAMES.items() if v == cname]
    if not comp:
        raise err(4, f"unknown component {cname!r}")
    info["component"] = comp[0]

    # line 5: a remark in parentheses; its wording may carry more (e.g. an accuracy mode)
    if not (lines[4].startswith("#(") and lines[4].rstrip().endswith(")")):
        raise err(5, "not a TIRAX table header (no remark line '#(...)')")
    info["remark"] = lines[4].rstrip()[1:]

    prefix = "# Source type: "
    if not lines[5].startswith(prefix):
        raise err(6, "not a TIRAX table header (no source type line)")
    sname = lines[5][len(prefix):].strip()
    src = [k for k, v in cv.SOURCE_NAMES.items() if v == sname]
    if not src:
        raise err(6, f"unknown source type {sname!r}")
    info["source"] = src[0]
    if not cv.has_table(info["source"], info["component"]):
        raise err(4, f"no such table: {info['component']} of the {info['source']} source")

    try:
        f = _fixed(lines[8], [7, 14, 14, 10])
        info["nr"], info["r1"], info["r2"] = int(f[0]), _fnum(f[1]), _fnum(f[2])
        info["samp_ratio"] = _fnum(f[3])
    except ValueError:
        raise err(9, "unreadable distance sampling") from None
    try:
        vals = [_fnum(x) for x in _fixed(lines[11], [13] * 7)]
        info["receiver"] = dict(zip(("depth",) + cv.LAYER_FIELDS, vals))
    except ValueError:
        raise err(12, "unreadable receiver site parameters") from None
    try:
        f = _fixed(lines[14], [7, 14, 14])
        info["nzs"], info["zs1"], info["zs2"] = int(f[0]), _fnum(f[1]), _fnum(f[2])
    except ValueError:
        raise err(15, "unreadable source depth sampling") from None
    try:
        f = _fixed(lines[17], [7, 24])
        info["nt"], info["twindow"] = int(f[0]), _fnum(f[1])
    except ValueError:
        raise err(18, "unreadable time sampling") from None
    if info["nr"] < 1 or info["nzs"] < 1 or info["nt"] < 1:
        raise err(9, "non-positive number of distances, source depths or time samples")
    return info


def _coseismic(line: str, nr: int) -> list[float]:
    """Coseismic line: nr fields E14.6; values that are not finite are written shorter."""
    body = line.rstrip("\r\n")
    if len(body) == 14 * nr:
        return [_fnum(x) for x in _fixed(body, [14] * nr)]
    parts = body.split()
    if len(parts) != nr:
        raise ValueError(f"{len(parts)} values instead of {nr}")
    return [_fnum(x) for x in parts]


def _ints(line: str, nr: int) -> list[int]:
    parts = line.split()
    if len(parts) != nr:
        raise ValueError(f"{len(parts)} values instead of {nr}")
    return [int(x) for x in parts]


class _BlockError(Exception):
    """A line of a block that does not parse: its index in the block and the reason."""

    def __init__(self, index: int, reason: str):
        super().__init__(reason)
        self.index, self.reason = index, reason


def _parse_block(blk: list[str], nr: int, nt: int):
    """Parse the lines of one source-depth block; raise _BlockError at the first bad line."""
    def line(k: int) -> str:
        if k >= len(blk):
            raise _BlockError(len(blk), "block cut short")
        return blk[k]

    for k in (0, 2):
        if line(k) != _HASH33:
            raise _BlockError(k, "block separator expected")
    if not line(1).startswith("# the ") or not line(1).endswith(". source depth:"):
        raise _BlockError(1, "block title expected")
    try:
        if len(line(3).rstrip()) != 91:
            raise ValueError("source layer line of unexpected length")
        lay = [_fnum(x) for x in _fixed(line(3), [13] * 7)]
    except ValueError as e:
        raise _BlockError(3, str(e)) from None
    parsed = []
    for k in range(4, 6 + nt - 1):
        try:
            parsed.append(_coseismic(line(k), nr) if k == 4 else _ints(line(k), nr))
        except ValueError as e:
            raise _BlockError(k, str(e)) from None
    return lay, parsed[0], parsed[1], parsed[2:]


def read_table(path: str) -> Table:
    """Read one TIRAX text table.

    Parameters
    ----------
    path : str
        The table file.

    Returns
    -------
    Table
        Header data and the decoded values of every complete block.

    Raises
    ------
    TiraxFormatError
        The file is not a TIRAX table, or a block before the last one is damaged; the
        message names the file and the line. A last block cut short (an interrupted run)
        is dropped with an :class:`IncompleteRunWarning` instead.
    OSError
        The file cannot be read.
    """
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("ascii")
    except UnicodeDecodeError as e:
        line = raw[:e.start].count(b"\n") + 1
        raise TiraxFormatError(f"{path}, line {line} (byte {e.start}): not a TIRAX table "
                               "(non-ASCII bytes)") from None
    ends_with_newline = text.endswith("\n")
    lines = text.split("\n")
    if ends_with_newline:
        lines.pop()
    lines = [ln.rstrip("\r") for ln in lines]
    info = _parse_header(path, lines)
    nr, nt, nzs = info["nr"], info["nt"], info["nzs"]
    block_len = 6 + (nt - 1)

    layers, cos_rows, idec_rows, post_rows = [], [], [], []
    pos = HEADER_LINES
    incomplete = False
    j = 0
    while pos < len(lines):
        if j == nzs:
            raise TiraxFormatError(f"{path}, line {pos + 1}: data after the last of "
                                   f"{nzs} source-depth blocks")
        blk = lines[pos:pos + block_len]
        # a block is complete when all its lines are there and the file's last line ended
        last_block = pos + block_len >= len(lines)
        complete = len(blk) == block_len and (not last_block or ends_with_newline)
        try:
            lay, cos, idec, post = _parse_block(blk, nr, nt)
        except _BlockError as e:
            if last_block and not complete:
                incomplete = True
                break
            raise TiraxFormatError(f"{path}, line {pos + e.index + 1}: damaged block of source "
                                   f"depth {j + 1} ({e.reason})") from None
        if not complete:
            incomplete = True
            break
        layers.append(lay)
        cos_rows.append(cos)
        idec_rows.append(idec)
        post_rows.append(post)
        pos += block_len
        j += 1

    nb = len(layers)
    values = np.empty((nb, nt, nr))
    if nb:
        cosv = np.array(cos_rows, dtype=np.float64)
        if np.isnan(cosv).any():
            warnings.warn(f"{path}: coseismic values that did not fit their field "
                          "(asterisks) are read as NaN", RuntimeWarning, stacklevel=2)
        values[:, 0, :] = cosv
        if nt > 1:
            n = np.array(post_rows, dtype=np.int64).reshape(nb, nt - 1, nr)
            idec = np.array(idec_rows, dtype=np.int64).reshape(nb, 1, nr)
            values[:, 1:, :] = decode_scaled(n, idec)
    if incomplete:
        warnings.warn(f"{path}: the last block (source depth {nb + 1} of {nzs}) is incomplete "
                      "(interrupted run?); returning the complete blocks", IncompleteRunWarning,
                      stacklevel=2)
    elif nb < nzs:
        incomplete = True
        warnings.warn(f"{path}: {nb} of {nzs} source-depth blocks (interrupted run?)",
                      IncompleteRunWarning, stacklevel=2)
    return Table(path=path, source_layers=np.array(layers, dtype=np.float64).reshape(nb, 7),
                 values=values, incomplete=incomplete, **info)


def find_tables(outdir: str) -> list[str]:
    """The files of a folder that start like TIRAX tables (recognised by content)."""
    names = sorted(os.listdir(outdir))
    paths = [os.path.join(outdir, n) for n in names]
    return [p for p in paths if os.path.isfile(p) and looks_like_table(p)]
