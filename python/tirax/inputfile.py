"""The layer profile of a TIRAX input file.

Data lines are the lines whose first non-blank character is not ``#`` (only the space counts
as a blank in front of ``#``) and that hold something besides blanks; values are separated by
blanks, tabs or a comma, texts are quoted with ' or ", an unquoted / ends the values. The
eleventh data line holds the number of profile lines, each of which follows as one data
line: index, depth [km], vp, vs [km/s], rho [kg/m^3], etk, etm [Pa*s], alpha.
"""

from __future__ import annotations

import re
from dataclasses import dataclass

import numpy as np

_TOKEN = re.compile(r"""\s*(?:'([^']*)'|"([^"]*)"|([^\s,'"/]+)|(/))\s*,?""")


def _tokens(line: str) -> list[str]:
    out, pos = [], 0
    while pos < len(line):
        if not line[pos:].strip():
            break
        m = _TOKEN.match(line, pos)
        if not m or m.end() == pos:
            if line[pos] == ",":
                pos += 1
                continue
            raise ValueError(f"unreadable text {line[pos:]!r}")
        if m.group(4):
            break
        out.append(next(g for g in m.groups()[:3] if g is not None))
        pos = m.end()
    return out


def _real(text: str) -> float:
    return float(text.replace("D", "E").replace("d", "E"))


@dataclass
class Profile:
    """Profile points of an input file (SI units: m, m/s, kg/m^3, Pa*s).

    Arrays of equal length, one entry per profile line: depth, vp, vs, rho, etk, etm, alpha.
    The last point stands for the homogeneous half-space below it.
    """

    depth: np.ndarray
    vp: np.ndarray
    vs: np.ndarray
    rho: np.ndarray
    etk: np.ndarray
    etm: np.ndarray
    alpha: np.ndarray


def read_profile(path: str) -> Profile:
    """Read the profile lines of a TIRAX input file.

    Raises
    ------
    ValueError
        A profile line that is missing or unreadable; the message names the file and line.
    """
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8-sig", errors="replace").replace("\r\n", "\n").replace("\r", "\n")
    data = []
    for no, line in enumerate(text.split("\n"), start=1):
        if line.lstrip(" ").startswith("#") or not line.strip():
            continue
        data.append((no, line))
    if len(data) < 11:
        raise ValueError(f"{path}: end of file before the number of profile lines")
    no, line = data[10]
    try:
        nprof = int(_tokens(line)[0])
    except (ValueError, IndexError):
        raise ValueError(f"{path}, line {no}: unreadable number of profile lines") from None
    if not 1 <= nprof <= 100:
        raise ValueError(f"{path}, line {no}: number of profile lines {nprof} outside 1..100")
    if len(data) < 11 + nprof:
        raise ValueError(f"{path}: end of file before the last profile line")
    rows = []
    for no, line in data[11:11 + nprof]:
        try:
            t = _tokens(line)
            rows.append([_real(v) for v in t[1:8]])
            if len(rows[-1]) < 7:
                raise ValueError
        except (ValueError, IndexError):
            raise ValueError(f"{path}, line {no}: unreadable profile line {line.strip()!r}") \
                from None
    a = np.array(rows)
    return Profile(depth=a[:, 0] * 1e3, vp=a[:, 1] * 1e3, vs=a[:, 2] * 1e3, rho=a[:, 3],
                   etk=a[:, 4], etm=a[:, 5], alpha=a[:, 6])
