"""Receivers at any depth: interpolation between the tables' receiver depths within one layer.

The collection file holds the response at a few receiver depths. A receiver between two of
them is interpolated linearly in depth, but only when both lie in the receiver's own layer
(same elastic and viscous parameters, no interface between them): across an interface the
horizontal stresses and the strain normal to it jump, and no interpolation can be right
there. A receiver exactly on an interface (within 1 mm) belongs to neither layer; it takes
the side the caller names (``interface="above"`` or ``"below"``), else it is an error.

Both sides come from the tables at the interface's depth, which the program computes in the
layer below it (a receiver on an interface belongs to the layer below):

* ``below``: those values as they are;
* ``above``: the same point seen from the upper layer. Across a welded interface the
  displacement (hence the horizontal strains e_ee, e_nn, e_en) and the traction on it
  (s_uu, s_eu, s_nu) are continuous; with the upper layer's elastic moduli they give its
  remaining strains and stresses: e_uu = (s_uu - la (e_ee + e_nn)) / (la + 2 mu), e_eu =
  s_eu / (2 mu), e_nu = s_nu / (2 mu), and s_ee, s_nn, s_en by Hooke's law. This is exact
  for the elastic response; where either layer creeps, the postseismic values need the
  strain history and are NaN (with a warning).

The layers are those of the collection file's layer listing (``layer_top``, ``layer_mu``,
...); tables without it (text tables, datasets) are split into layers where the receiver
sites' moduli differ, and their interfaces are not known exactly (a depth between two
sites of different moduli is refused).
"""

from __future__ import annotations

import os
import warnings
from dataclasses import dataclass, field

import numpy as np
import xarray as xr

from . import conventions as cv
from .forward import (_DEPTH_TOL, GROUPS, _point_label, forward, point_depths,
                      receiver_sites)

SIDES = ("above", "below")


@dataclass
class Interface:
    """A depth [m] where the layer parameters change, with those above and below it."""

    depth: float
    above: dict
    below: dict


@dataclass
class DepthPlan:
    """How each receiver's values are made: ``entries`` (receiver index, tabulated depth,
    weight); ``above`` maps the receivers taken on the upper side of an interface to that
    layer's parameters."""

    entries: list = field(default_factory=list)
    above: dict = field(default_factory=dict)
    notes: list = field(default_factory=list)


def _datasets(tables) -> list:
    from .forward import _load
    items = tables if isinstance(tables, (list, tuple)) else [tables]
    out = []
    for item in items:
        out += _load(item) if isinstance(item, (str, os.PathLike)) else [item]
    return out


def interfaces(tables) -> list | None:
    """The interfaces of the tables' layer listing (collection file), or None when no
    dataset has one."""
    for ds in _datasets(tables):
        if not isinstance(ds, xr.Dataset) or "layer_top" not in ds:
            continue
        top = np.asarray(ds["layer_top"].values, dtype=np.float64)
        params = [{f: float(ds[f"layer_{f}"].values[k]) for f in cv.LAYER_FIELDS}
                  for k in range(top.size)]
        return [Interface(float(top[k]), params[k - 1], params[k])
                for k in range(1, top.size) if params[k] != params[k - 1]]
    return None


def plan_depths(tables, depths, interface=None, labels=None) -> DepthPlan:
    """The tabulated depths and weights of every receiver depth (see the module docstring).

    Parameters
    ----------
    tables : path, Dataset or list
        As :func:`tirax.forward` takes them.
    depths : array_like
        Receiver depths [m].
    interface : {"above", "below"} or None
        The side taken by receivers exactly on an interface.
    labels : sequence of str, optional
        How to name each receiver in errors.

    Raises
    ------
    ValueError
        A receiver on an interface without a side, or one whose side the tables cannot give
        (no receiver depth at the interface); a receiver outside the tables' receiver
        depths; one whose neighbouring receiver depths lie in different layers.
    """
    if interface not in (None, *SIDES):
        raise ValueError(f"interface must be 'above' or 'below', not {interface!r}")
    sites = receiver_sites(tables)
    sd = np.array([s.depth for s in sites])
    moduli = [(s.la, s.mu, s.etk, s.etm, s.alpha) for s in sites]
    faces = interfaces(tables)
    depths = np.atleast_1d(np.asarray(depths, dtype=np.float64))
    plan = DepthPlan()

    def name(i):
        return labels[i] if labels is not None else f"receiver {i}"

    def site_at(z):
        k = np.flatnonzero(np.abs(sd - z) <= _DEPTH_TOL)
        return int(k[0]) if k.size else None

    for i, z in enumerate(depths):
        face = None if faces is None else next(
            (f for f in faces if abs(f.depth - z) <= _DEPTH_TOL), None)
        if face is not None:
            if interface is None:
                raise ValueError(f"{name(i)} at {z / 1e3:g} km lies on the interface between "
                                 "two layers, where the stresses jump: name the side "
                                 "(interface='above' or 'below', --interface above|below)")
            k = site_at(face.depth)
            if k is None:
                raise ValueError(f"{name(i)} at {z / 1e3:g} km lies on a layer interface; "
                                 "the tables hold no receiver depth there, so neither side "
                                 f"can be given (receiver depths: {_km_list(sd)} km)")
            plan.entries.append((i, sd[k], 1.0))
            if interface == "above":
                plan.above[i] = face.above
            continue
        k = site_at(z)
        if k is not None:
            plan.entries.append((i, sd[k], 1.0))
            continue
        lo = np.flatnonzero(sd < z)
        hi = np.flatnonzero(sd > z)
        if lo.size == 0 or hi.size == 0:
            raise ValueError(f"{name(i)} at {z / 1e3:g} km lies outside the tables' receiver "
                             f"depths ({_km_list(sd)} km)")
        k0, k1 = int(lo[-1]), int(hi[0])
        crossing = [f for f in (faces or []) if sd[k0] + _DEPTH_TOL < f.depth <= sd[k1] +
                    _DEPTH_TOL]
        if crossing or (faces is None and moduli[k0] != moduli[k1]):
            where = f"the interface at {crossing[0].depth / 1e3:g} km" if crossing else \
                "an interface (their moduli differ)"
            raise ValueError(f"{name(i)} at {z / 1e3:g} km: the receiver depths around it, "
                             f"{sd[k0] / 1e3:g} and {sd[k1] / 1e3:g} km, lie on two sides of "
                             f"{where}; receiver depths are interpolated only within one "
                             "layer: add receiver depths of its layer to the run")
        w = (z - sd[k0]) / (sd[k1] - sd[k0])
        plan.entries.append((i, sd[k0], 1.0 - w))
        plan.entries.append((i, sd[k1], w))
    return plan


def _km_list(d) -> str:
    return ", ".join(f"{v / 1e3:g}" for v in d)


def _elastic(p: dict) -> bool:
    return (p["etk"] <= 0 or p["alpha"] >= 1) and p["etm"] <= 0


def upper_side(values: dict, p: dict) -> dict:
    """Strain and stress just above an interface from those just below it (arrays over
    (..., time)), with the upper layer's parameters ``p`` (see the module docstring)."""
    la, mu = p["la"], p["mu"]
    out = dict(values)
    e_ee, e_nn, e_en = values["e_ee"], values["e_nn"], values["e_en"]
    e_uu = (values["s_uu"] - la * (e_ee + e_nn)) / (la + 2 * mu)
    out["e_uu"] = e_uu
    out["e_eu"] = values["s_eu"] / (2 * mu)
    out["e_nu"] = values["s_nu"] / (2 * mu)
    tr = e_ee + e_nn + e_uu
    out["s_ee"] = la * tr + 2 * mu * e_ee
    out["s_nn"] = la * tr + 2 * mu * e_nn
    out["s_en"] = 2 * mu * e_en
    if not _elastic(p):
        for c in ("e_uu", "e_eu", "e_nu", "s_ee", "s_nn", "s_en"):
            out[c] = np.array(out[c], dtype=np.float64, copy=True)
            out[c][..., 1:] = np.nan
    return out


_TENSORS = set(GROUPS["strain"]) | set(GROUPS["stress"])
_ORDER = tuple(c for g in GROUPS.values() for c in g)


def forward_at_depths(tables, patches, points, components=None, depth=None, interface=None,
                      **kwargs) -> xr.Dataset:
    """:func:`tirax.forward` at any receiver depth: the points' own ``depth`` (or ``depth``
    for all) may lie between the tables' receiver depths within one layer, or on an
    interface with the side named by ``interface`` (see the module docstring).

    Returns the Dataset of :func:`tirax.forward` with the points' true depths; the attribute
    ``depth_interpolation`` says how the values were made.
    """
    from .forward import _as_points
    tables = _datasets(tables)                  # read once: a folder's tables are parsed
    pts = _as_points(points)
    npt = pts.sizes["point"]
    zr = point_depths(pts, receiver_sites(tables), depth)
    labels = [_point_label(pts, i) for i in range(npt)]
    plan = plan_depths(tables, zr, interface, labels)
    if all(w == 1.0 for _, _, w in plan.entries) and not plan.above and \
            all(abs(d - zr[i]) <= _DEPTH_TOL for i, d, _ in plan.entries):
        res = forward(tables, patches, pts.assign(depth=("point", zr)), components,
                      **kwargs)
        res.attrs["depth_interpolation"] = "none: every receiver at a tabulated depth"
        return res
    from .forward import _resolve_components
    wanted = None if components is None else _resolve_components(components)
    comps = components
    if plan.above and wanted is not None and any(c in _TENSORS for c in wanted):
        comps = [c for c in _ORDER if c in wanted or c in _TENSORS]     # both for the side
    idx = np.array([i for i, _, _ in plan.entries])
    zz = np.array([d for _, d, _ in plan.entries])
    ww = np.array([w for _, _, w in plan.entries])
    expanded = pts.isel(point=idx)
    expanded = expanded.assign_coords(name=("point", [f"{n}#{k}" for k, n in
                                                       enumerate(expanded["name"].values)]))
    expanded = expanded.drop_vars("depth", errors="ignore").assign(depth=("point", zz))
    res = forward(tables, patches, expanded, comps, **kwargs)
    out = {}
    for c in res.data_vars:
        v = res[c].values
        acc = np.zeros((npt, v.shape[1]))
        np.add.at(acc, idx, ww[:, None] * v)
        out[c] = acc
    if plan.above:
        rows = np.array(sorted(plan.above))
        groups = {}
        for i in rows:
            groups.setdefault(tuple(sorted(plan.above[i].items())), []).append(i)
        visco = False
        for key, members in groups.items():
            p = dict(key)
            members = np.array(members)
            if all(c in out for c in _TENSORS):
                side = upper_side({c: out[c][members] for c in _TENSORS}, p)
                for c in _TENSORS:
                    out[c][members] = side[c]
                visco = visco or not _elastic(p)
        if visco and out[next(iter(out))].shape[1] > 1:
            warnings.warn("receivers on the upper side of an interface with a viscoelastic "
                          "upper layer: their postseismic strain and horizontal stress need "
                          "the strain history and are NaN", RuntimeWarning, stacklevel=2)
    wanted = list(res.data_vars) if wanted is None else wanted
    data = {c: (("point", "time"), out[c], dict(res[c].attrs)) for c in wanted}
    coords = {k: v for k, v in pts.coords.items()}
    for k in ("lon", "lat", "north", "east"):
        if k in pts.variables:
            coords[k] = ("point", pts[k].values, dict(pts[k].attrs))
    coords["depth"] = ("point", zr, {"units": "m", "long_name": "receiver depth",
                                     "positive": "down"})
    coords["time"] = res["time"]
    ds = xr.Dataset(data, coords=coords, attrs=dict(res.attrs))
    if "point" not in ds.coords:
        ds = ds.assign_coords(point=np.arange(npt))
    ds.attrs["depth_interpolation"] = (
        "linear in depth between the two receiver depths of the receiver's layer; on an "
        f"interface the side named ({interface}), see tirax.depths")
    return ds


__all__ = ["plan_depths", "forward_at_depths", "interfaces", "upper_side", "Interface",
           "DepthPlan", "SIDES"]
