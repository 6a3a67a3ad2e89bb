"""A rectangular fault with uniform slip, summed from the TIRAX tables.

:class:`Fault` describes one rectangle (the existing one-rectangle JSON), and
:func:`fault_displacement` sums it with :func:`tirax.forward.forward`: cut into point sources
for the tables, plus the exact half-space solution of the whole rectangle that the tables
have subtracted.

Frame: ``north``, ``east`` [m] horizontal, depth positive down (the tables' x1, x2, z);
strike clockwise from north, dip and rake in degrees (Aki & Richards: the fault dips to the
right of the strike direction; rake 0 left-lateral, 90 thrust; slip of the hanging wall
relative to the footwall).
"""

from __future__ import annotations

import json
import math
from dataclasses import asdict, dataclass

import numpy as np
import xarray as xr

from .forward import (DAY, default_patch_size, fault_vectors, forward,  # noqa: F401
                      pieces, receiver_sites)
from .slipmodels import patches_from_fault


@dataclass
class Fault:
    """A rectangular fault with uniform slip.

    Attributes
    ----------
    north, east : float
        Centre of the top edge [m], in the frame of the observation points.
    top : float
        Depth of the top edge [m] (>= 0).
    length : float
        Length along the strike [m].
    width : float
        Width down the dip [m].
    strike, dip, rake : float
        Degrees: strike clockwise from north, 0 < dip <= 90, rake (Aki & Richards).
    slip : float
        Slip [m].
    """

    north: float
    east: float
    top: float
    length: float
    width: float
    strike: float
    dip: float
    rake: float
    slip: float

    @classmethod
    def from_mapping(cls, d: dict) -> "Fault":
        """A Fault from a dict (e.g. parsed JSON) holding exactly the nine fields."""
        names = [f for f in cls.__dataclass_fields__]
        missing = [n for n in names if n not in d]
        extra = [k for k in d if k not in names]
        if missing or extra:
            raise ValueError(f"fault description: missing {missing}, unknown {extra}; "
                             f"expected the fields {names}")
        try:
            vals = {n: float(d[n]) for n in names}
        except (TypeError, ValueError):
            raise ValueError("fault description: every field must be a number") from None
        return cls(**vals)

    @classmethod
    def from_json(cls, path: str) -> "Fault":
        """Read a fault from a JSON file holding one object with the nine fields."""
        with open(path, encoding="utf-8") as f:
            try:
                d = json.load(f)
            except json.JSONDecodeError as e:
                raise ValueError(f"{path}: not valid JSON ({e})") from None
        try:
            return cls.from_mapping(d)
        except ValueError as e:
            raise ValueError(f"{path}: {e}") from None

    def check(self) -> None:
        """Raise ValueError for a geometrically meaningless fault."""
        vals = asdict(self)
        bad = [k for k, v in vals.items() if not math.isfinite(v)]
        if bad:
            raise ValueError(f"fault: non-finite {bad}")
        if self.top < 0:
            raise ValueError("fault: top edge above the surface (top < 0)")
        if self.length <= 0 or self.width <= 0:
            raise ValueError("fault: length and width must be positive")
        if not 0 < self.dip <= 90:
            raise ValueError("fault: dip must lie in (0, 90] degrees")

    def unit_vectors(self):
        """Strike, up-dip and normal unit vectors and the slip vector per unit slip, in
        (north, east, down) coordinates. The normal points into the hanging wall."""
        return tuple(np.array(v, dtype=float) for v in
                     fault_vectors(self.strike, self.dip, self.rake))

    def potency_tensor(self, area: float = 1.0) -> np.ndarray:
        """Potency tensor (moment tensor / mu) of an area of the fault [m^3], (north, east,
        down) components: slip x area x (s n^T + n s^T)."""
        _, _, n, s = self.unit_vectors()
        return self.slip * area * (np.outer(s, n) + np.outer(n, s))


def fault_displacement(ds, fault, north, east, patch_size=None) -> xr.Dataset:
    """Displacement of a rectangular fault with uniform slip, at every table time.

    Parameters
    ----------
    ds : xarray.Dataset or str
        Tables of one run (anything :func:`tirax.forward.forward` takes); the points are at
        its receiver depth (the surface, or one receiver depth selected from a collection
        file, e.g. ``col.isel(zrec=1)``; with several depths, the surface).
    fault : Fault or dict
        The fault (fields of :class:`Fault`).
    north, east : array_like
        Observation points [m] in the frame of the fault's ``north``, ``east``.
    patch_size : float or (float, float), optional
        Patch size along strike and down dip [m]; default :func:`default_patch_size`.
        Patches deeper or shallower than the tabulated source depths by up to half a
        depth step take the table of the nearest depth.

    Returns
    -------
    xarray.Dataset
        Variables ``north``, ``east``, ``up`` [m] over (point, time [s]): time 0 the
        coseismic displacement, later times the total (coseismic plus postseismic).
        Coordinates ``point_north``, ``point_east``.

    Raises
    ------
    ValueError
        A point farther from (or nearer to) a patch than the tables' distance range, a
        patch outside their source depths, missing tables.
    """
    if isinstance(fault, dict):
        fault = Fault.from_mapping(fault)
    fault.check()
    north = np.atleast_1d(np.asarray(north, dtype=np.float64))
    east = np.atleast_1d(np.asarray(east, dtype=np.float64))
    if north.shape != east.shape or north.ndim != 1:
        raise ValueError("north and east must be 1-D arrays of the same length")
    if patch_size is None:
        dl, dw = default_patch_size(receiver_sites(ds)[0].data)
    elif np.ndim(patch_size) == 0:
        dl = dw = float(patch_size)
    else:
        dl, dw = (float(v) for v in patch_size)
    if not (dl > 0 and dw > 0):
        raise ValueError("patch size must be positive")
    res = forward(ds, patches_from_fault(fault), (north, east), components="displacement",
                  patch_size=(dl, dw))
    nl, nw = int(pieces(fault.length, dl)), int(pieces(fault.width, dw))
    time = res["time"].values * DAY
    out = xr.Dataset(
        {"north": (("point", "time"), res["u_north"].values,
                   {"units": "m", "long_name": "northward displacement"}),
         "east": (("point", "time"), res["u_east"].values,
                  {"units": "m", "long_name": "eastward displacement"}),
         "up": (("point", "time"), res["u_up"].values,
                {"units": "m", "long_name": "upward displacement"})},
        coords={"point": np.arange(north.size), "time": time,
                "point_north": ("point", north, {"units": "m"}),
                "point_east": ("point", east, {"units": "m"})},
        attrs={"description": "displacement of a rectangular fault with uniform slip; "
                              "time 0 coseismic, later times coseismic plus postseismic",
               "fault": json.dumps(asdict(fault)),
               "receiver_depth": float(res["depth"].values[0]) if north.size else 0.0,
               "patches_along_strike": nl, "patches_down_dip": nw,
               "patch_length": fault.length / nl, "patch_width": fault.width / nw,
               "tables_input_file": res.attrs.get("tables_input_file", "")})
    out["time"].attrs.update(units="s")
    return out
