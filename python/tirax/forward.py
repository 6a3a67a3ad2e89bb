"""Every component of a finite-fault slip model, summed from the TIRAX tables.

The tables hold, for four unit point sources (potency 1 m^3: "M12=M21=1*mue" and so on) on a
grid of source depths, the response of the layered model minus that of an elastic homogeneous
half-space with the moduli of the receiver's layer ("Okada solutions subtracted"). A slip model
(the canonical patch table of :mod:`tirax.patches`) is therefore summed in two parts:

* every patch as point sources: cut into pieces of the tables' sampling (:func:`subdivide`),
  each piece's potency tensor (slip x area x (s n + n s)) is split into the strike-slip,
  dip-slip and clvd sources with their azimuth patterns, the tables are interpolated linearly
  in distance and in source depth (never between two source depths that lie in different
  layers: there the nearer one is taken), and the radial and tangential components are
  turned into east/north at the station;
* the subtracted half-space part, restored exactly: each patch as a finite rectangle with
  uniform slip (:mod:`tirax.rectangle`) at the receiver's depth, with the receiver layer's
  elastic moduli; displacement and its nine derivatives, from which tilt, strain, stress and
  rotation follow. The geoid and gravity, which the tables do not reduce, are summed as they
  are; gravity gets back the free-air change of the half-space part of the displacement.

Receivers at depth come from a collection file, at its tabulated receiver depths only: the
summation never interpolates in receiver depth (stresses jump at layer interfaces).

Frame of the results: east, north, up; tensors in east/north/up with tension positive; times
in days after the event, time 0 the coseismic response, later times coseismic plus
postseismic. See docs/summation.md for every convention.
"""

from __future__ import annotations

import os
import warnings
from dataclasses import dataclass

import numpy as np
import xarray as xr

from . import conventions as cv
from .geodesy import pair_geometry
from .patches import POSITION, check_patch_table, make_patch_table
from .rectangle import rectangle

#: The program's free-air gravity gradient [s^-2] (2 g / earth radius), which it adds to Gr
#: times Uz (positive down): the tables' Gr is the gravity change at the moving station.
FREE_AIR = 3.0827185685135774e-06
#: The program's gravity [m s^-2], which turns potential into geoid and tilt.
G0 = 9.82
DAY = 86400.0

#: Output variables by group, in output order.
GROUPS = {
    "displacement": ("u_east", "u_north", "u_up"),
    "tilt": ("tilt_east", "tilt_north"),
    "strain": ("e_ee", "e_nn", "e_uu", "e_en", "e_eu", "e_nu"),
    "stress": ("s_ee", "s_nn", "s_uu", "s_en", "s_eu", "s_nu"),
    "rotation": ("rotation",),
    "geoid": ("geoid",),
    "gravity": ("gravity",),
}
COMPONENTS = tuple(c for g in GROUPS.values() for c in g)
_GROUP_OF = {c: g for g, cs in GROUPS.items() for c in cs}
#: The tables each group needs.
NEEDS = {"displacement": ("Uz", "Ur", "Ut"), "tilt": ("Tr", "Tt"),
         "strain": ("Szz", "Srr", "Stt", "Szr", "Srt", "Stz"),
         "stress": ("Szz", "Srr", "Stt", "Szr", "Srt", "Stz"),
         "rotation": ("Rot",), "geoid": ("Gd",), "gravity": ("Gr",)}
_TENSOR = ("ee", "nn", "uu", "en", "eu", "nu")
_TENSOR_INDEX = {"ee": (0, 0), "nn": (1, 1), "uu": (2, 2), "en": (0, 1), "eu": (0, 2),
                 "nu": (1, 2)}

_STRAIN = "strain in east/north/up, extension positive"
_STRESS = "stress in east/north/up, tension positive"
ATTRS = {
    "u_east": dict(units="m", long_name="eastward displacement",
                   convention="positive to the east"),
    "u_north": dict(units="m", long_name="northward displacement",
                    convention="positive to the north"),
    "u_up": dict(units="m", long_name="upward displacement", convention="positive upward"),
    "tilt_east": dict(units="rad", long_name="tilt towards east",
                      convention="-d(u_east)/dz with z down, plus d(geoid)/d(east) (the "
                                 "tables' tilt includes the geoid tilt); at the surface "
                                 "d(geoid - up)/d(east): positive when the ground descends "
                                 "eastward relative to the geoid"),
    "tilt_north": dict(units="rad", long_name="tilt towards north",
                       convention="-d(u_north)/dz with z down, plus d(geoid)/d(north)"),
    "rotation": dict(units="rad", long_name="rotation about the vertical",
                     convention="counterclockwise seen from above (right-handed about up): "
                                "(d u_north/d east - d u_east/d north)/2; the tables' Rot has "
                                "the opposite sign (right-handed about z down)"),
    "geoid": dict(units="m", long_name="geoid change",
                  convention="potential change at the fixed point divided by 9.82 m/s2"),
    "gravity": dict(units="m s-2", long_name="gravity change at the moving station",
                    convention="positive for an increase of gravity; what a gravimeter "
                               "fixed to the ground reads: the change at the fixed point "
                               "plus 3.0827185685135774e-6 s-2 times the downward "
                               "displacement (free-air term). The change at the fixed "
                               "point is gravity + 3.0827185685135774e-6 s-2 x up"),
}
for _t in _TENSOR:
    ATTRS[f"e_{_t}"] = dict(units="1", long_name=f"strain e_{_t}", convention=_STRAIN)
    ATTRS[f"s_{_t}"] = dict(units="Pa", long_name=f"stress s_{_t}", convention=_STRESS)

# The tables' part of each output: (table component, factor of the station's radial
# direction a) with sa = sin a, ca = cos a. Radial and tangential at the station are
# (north, east) = (cos a, sin a) and (-sin a, cos a); the tables' z points down.
_TERMS = {
    "u_east": (("Ur", lambda ca, sa: sa), ("Ut", lambda ca, sa: ca)),
    "u_north": (("Ur", lambda ca, sa: ca), ("Ut", lambda ca, sa: -sa)),
    "u_up": (("Uz", lambda ca, sa: -1.0),),
    "tilt_east": (("Tr", lambda ca, sa: sa), ("Tt", lambda ca, sa: ca)),
    "tilt_north": (("Tr", lambda ca, sa: ca), ("Tt", lambda ca, sa: -sa)),
    "rotation": (("Rot", lambda ca, sa: -1.0),),
    "geoid": (("Gd", lambda ca, sa: 1.0),),
    "gravity": (("Gr", lambda ca, sa: 1.0),),
    "s_ee": (("Srr", lambda ca, sa: sa * sa), ("Stt", lambda ca, sa: ca * ca),
             ("Srt", lambda ca, sa: 2 * sa * ca)),
    "s_nn": (("Srr", lambda ca, sa: ca * ca), ("Stt", lambda ca, sa: sa * sa),
             ("Srt", lambda ca, sa: -2 * sa * ca)),
    "s_uu": (("Szz", lambda ca, sa: 1.0),),
    "s_en": (("Srr", lambda ca, sa: sa * ca), ("Stt", lambda ca, sa: -sa * ca),
             ("Srt", lambda ca, sa: ca * ca - sa * sa)),
    "s_eu": (("Szr", lambda ca, sa: -sa), ("Stz", lambda ca, sa: -ca)),
    "s_nu": (("Szr", lambda ca, sa: -ca), ("Stz", lambda ca, sa: sa)),
}
_ODD = set(cv.AXISYMMETRIC_MISSING)          # Ut, Srt, Stz, Tt, Rot: cos(2 theta), sin(theta)


class OutOfRangeWarning(UserWarning):
    """Points outside the tables' distances from some patch were given NaN."""


class FaultEdgeWarning(UserWarning):
    """Points on an edge of a patch (a fault's surface trace included) were given NaN."""


# ---- the tables: receiver sites -------------------------------------------------------------

@dataclass
class ReceiverSite:
    """The tables of one receiver depth: components over (source, zs, r, time), the moduli
    of the receiver's layer and where they came from."""

    depth: float
    la: float
    mu: float
    etk: float
    etm: float
    alpha: float
    data: xr.Dataset
    origin: str

    @property
    def elastic(self) -> bool:
        """True when the receiver's layer has no creep element (its stresses are elastic)."""
        return (self.etk <= 0 or self.alpha >= 1) and self.etm <= 0

    @property
    def components(self) -> set:
        return {c for c in cv.COMPONENTS if c in self.data}


def _load(path) -> list:
    """The datasets of a run's folder (its text tables and its collection file) or of one
    file (a collection file or a NetCDF export)."""
    from .dataset import open_collection, open_run
    from .tables import find_tables
    path = os.fspath(path)
    if not os.path.isdir(path):
        return [open_run(path)]
    out = [open_run(path)] if find_tables(path) else []
    col = os.path.join(path, "grnfun.all")
    if os.path.isfile(col):
        out.append(open_collection(col))
    if not out:
        raise ValueError(f"{path}: neither TIRAX tables nor grnfun.all in this folder")
    return out


def receiver_sites(tables) -> list:
    """The receiver sites of tables given in any of the accepted forms.

    Parameters
    ----------
    tables : str, path, xarray.Dataset or list of them
        A run's output folder (its text tables and its grnfun.all), a collection file, a
        NetCDF export, or datasets of :func:`tirax.open_tables` / :func:`tirax.open_collection`.

    Returns
    -------
    list of ReceiverSite, by increasing depth; where the text tables and the collection file
    hold the same depth, the text tables (all 14 components) are kept.
    """
    from .dataset import receiver_site
    items = tables if isinstance(tables, (list, tuple)) else [tables]
    sites = []
    for item in items:
        if isinstance(item, (str, os.PathLike)):
            sites += receiver_sites(_load(item))
            continue
        if not isinstance(item, xr.Dataset):
            raise TypeError("tables: a path or an xarray.Dataset of TIRAX tables expected")
        if "zrec" in item.dims:
            for i in range(item.sizes["zrec"]):
                sites += receiver_sites(item.isel(zrec=i))
            continue
        site = receiver_site(item)
        comps = [c for c in cv.COMPONENTS if c in item]
        origin = "collection file" if "layer" in item.dims else "text tables"
        sites.append(ReceiverSite(site["depth"], site["la"], site["mu"], site.get("etk", 0.0),
                                  site.get("etm", 0.0), site.get("alpha", 1.0), item[comps],
                                  origin))
    sites.sort(key=lambda s: (s.depth, -len(s.components)))
    merged = []
    for s in sites:
        if merged and abs(merged[-1].depth - s.depth) <= _DEPTH_TOL:
            continue                                   # keep the one with more components
        merged.append(s)
    return merged


_DEPTH_TOL = 1e-3            # m: receiver depths closer than this are the same depth


# ---- points and patches ---------------------------------------------------------------------

def _as_points(points) -> xr.Dataset:
    """The points layout of :mod:`tirax.points`, checked, from a Dataset, a dict of arrays
    (the arguments of :func:`tirax.points.make_points`) or a pair (north, east)."""
    from .points import check_points, make_points
    if isinstance(points, xr.Dataset):
        check_points(points)
        return points
    if isinstance(points, tuple) and len(points) == 2:
        return make_points(north=points[0], east=points[1])
    if hasattr(points, "keys"):
        return make_points(**points)
    raise TypeError("points: an xarray.Dataset of tirax.points, a dict of arrays (lon, lat or "
                    "north, east; optional name, depth) or (north, east)")


def _point_label(ds: xr.Dataset, i: int) -> str:
    name = ""
    if "name" in ds.variables:
        name = f" ({str(np.asarray(ds['name'].values)[i]).strip()})"
    frame = ds.attrs.get("frame", "local")
    a, b = POSITION.get(frame, POSITION["local"])
    if a in ds and b in ds:
        va, vb = float(ds[a].values[i]), float(ds[b].values[i])
        unit = "" if frame == "geographic" else " m"
        return f"point {i}{name} at {a} {va:.6g}, {b} {vb:.6g}{unit}"
    return f"point {i}{name}"


def _as_patches(patches) -> xr.Dataset:
    if isinstance(patches, xr.Dataset):
        check_patch_table(patches)
        return patches
    if hasattr(patches, "keys"):
        return make_patch_table(**patches)
    raise TypeError("patches: a patch table (tirax.patches.make_patch_table) expected")


def _patch_label(pt: xr.Dataset, j: int) -> str:
    seg = f", segment {int(pt['segment'].values[j])}" if "segment" in pt else ""
    return f"patch {j}{seg}"


# ---- the summation --------------------------------------------------------------------------

def _resolve_components(components) -> list:
    if components is None:
        return list(COMPONENTS)
    if isinstance(components, str):
        components = [components]
    out = []
    for c in components:
        if c in GROUPS:
            out += [x for x in GROUPS[c] if x not in out]
        elif c in COMPONENTS:
            if c not in out:
                out.append(c)
        else:
            raise ValueError(f"unknown component {c!r}; components are {list(COMPONENTS)} "
                             f"and the groups {list(GROUPS)}")
    return [c for c in COMPONENTS if c in out]


def fault_vectors(strike, dip, rake):
    """Unit vectors of faults in (north, east, down), each component an array of the
    arguments' shape [degrees]: along strike, up the dip, the normal into the hanging wall,
    and the slip direction of the hanging wall (Aki & Richards rake)."""
    phi, delta, lam = (np.radians(np.asarray(a, dtype=np.float64)) for a in (strike, dip, rake))
    cp, sp, cd, sd = np.cos(phi), np.sin(phi), np.cos(delta), np.sin(delta)
    zero = np.zeros_like(cp)
    e_strike = (cp, sp, zero)
    e_updip = (cd * sp, -cd * cp, -sd)
    normal = (-sd * sp, sd * cp, -cd)
    slip = tuple(np.cos(lam) * a + np.sin(lam) * b for a, b in zip(e_strike, e_updip))
    return e_strike, e_updip, normal, slip


def _potency(pt: xr.Dataset):
    """Per patch: the potency tensor's parts that excite the tabulated sources, in
    (north, east, down): A = (P11 - P22)/2, B = P12 (strike-slip, order 2), C = P13,
    E = P23 (dip-slip, order 1), P33 (clvd; the trace of a slip tensor is 0). The unit
    sources of the tables are unit potencies (moment / mu of the source layer)."""
    _, _, nrm, s = fault_vectors(pt["strike"].values, pt["dip"].values, pt["rake"].values)
    dA = pt["slip"].values * pt["length"].values * pt["width"].values

    def P(i, j):
        return dA * (s[i] * nrm[j] + nrm[i] * s[j])

    return {"A": (P(0, 0) - P(1, 1)) / 2, "B": P(0, 1), "C": P(0, 2), "E": P(1, 2),
            "P33": P(2, 2)}


def _source_weights(pot, theta):
    """Weights of the tabulated sources at azimuth theta (patch, point): ``even`` for the
    components with the patterns sin(2 theta) / cos(theta) of the strike-slip / dip-slip
    source, ``odd`` for those with cos(2 theta) / sin(theta)."""
    s1, c1, s2, c2 = np.sin(theta), np.cos(theta), np.sin(2 * theta), np.cos(2 * theta)
    A, B, C, E = (pot[k][:, None] for k in "ABCE")
    even = {"ss": B * s2 + A * c2, "ds": C * c1 + E * s1,
            "cl": np.broadcast_to(pot["P33"][:, None], theta.shape)}
    odd = {"ss": B * c2 - A * s2, "ds": C * s1 - E * c1}
    return even, odd


class _Tables:
    """The numbers of one receiver site that the sum reads, and the depth interpolation."""

    def __init__(self, site: ReceiverSite, comps):
        ds = site.data
        self.zs = np.asarray(ds["zs"].values, dtype=np.float64)
        self.r = np.asarray(ds["r"].values, dtype=np.float64)
        self.time = np.asarray(ds["time"].values, dtype=np.float64)
        self.src = {s: i for i, s in enumerate(ds["source"].values)}
        # copies: NaN of unused tables are zeroed below, the caller's dataset stays as it is
        self.values = {c: np.array(ds[c].transpose("source", "zs", "r", "time").values,
                                   dtype=np.float64) for c in comps}
        layer = [np.asarray(ds[f"source_{f}"].values) if f"source_{f}" in ds.coords else None
                 for f in ("la", "mu", "rho")]
        self.layer = None if any(v is None for v in layer) else np.stack(layer, axis=1)

    def depth_nodes(self, depth):
        """The two source-depth nodes of each patch and their weights. Linear between two
        depths of one layer; between depths of different layers the nearer depth alone."""
        zs = self.zs
        if zs.size == 1:
            z0 = np.zeros(depth.shape, dtype=np.intp)
            return z0, z0, np.zeros(depth.shape)
        d = np.clip(depth, zs[0], zs[-1])
        k0 = np.clip(np.searchsorted(zs, d, side="right") - 1, 0, zs.size - 2)
        w = np.clip((d - zs[k0]) / (zs[k0 + 1] - zs[k0]), 0.0, 1.0)
        if self.layer is not None:
            other = np.any(self.layer[k0] != self.layer[k0 + 1], axis=1)
            w = np.where(other, np.where(w > 0.5, 1.0, 0.0), w)
        return k0, k0 + 1, w

    def distance_nodes(self, r):
        rr = self.r
        if rr.size == 1:
            j0 = np.zeros(r.shape, dtype=np.intp)
            return j0, j0, np.zeros(r.shape)
        j0 = np.clip(np.searchsorted(rr, r, side="right") - 1, 0, rr.size - 2)
        w = np.clip((r - rr[j0]) / (rr[j0 + 1] - rr[j0]), 0.0, 1.0)
        return j0, j0 + 1, w


def _table_part(tab: _Tables, outputs, pot, kz, jr, theta, alpha):
    """The tables' part of each output at the chunk's points: {output: (point, time)}, time 0
    coseismic, later samples postseismic (as the tables hold them).

    Every output is a linear map of the tabulated numbers: one matrix (point x table node)
    per output, built from the interpolation weights, times the table (node x time)."""
    k0, k1, wz = kz
    j0, j1, wr = jr
    npatch, m = theta.shape
    used = np.unique(np.concatenate([k0, k1]))
    nk, nr, nt = used.size, tab.r.size, tab.time.size
    kc0, kc1 = np.searchsorted(used, k0)[:, None], np.searchsorted(used, k1)[:, None]
    wz = wz[:, None]
    nodes = [(kc0 * nr + j0, (1 - wz) * (1 - wr)), (kc0 * nr + j1, (1 - wz) * wr),
             (kc1 * nr + j0, wz * (1 - wr)), (kc1 * nr + j1, wz * wr)]
    row = np.arange(m)[None, :]
    even, odd = _source_weights(pot, theta)
    ca, sa = np.cos(alpha), np.sin(alpha)
    out = {}
    for o in outputs:
        blocks = []                        # (table component, source, coefficient)
        for comp, factor in _TERMS[o]:
            f = factor(ca, sa)
            for s, w in (odd if comp in _ODD else even).items():
                if comp not in tab.values or not np.any(w != 0):
                    continue
                blocks.append((comp, s, f * w))
        if not blocks:
            out[o] = np.zeros((m, nt))
            continue
        ncols = len(blocks) * nk * nr
        flat, wts = [], []
        for b, (_, _, coef) in enumerate(blocks):
            for col, wn in nodes:
                flat.append((row * ncols + b * nk * nr + col).ravel())
                wts.append((coef * wn).ravel())
        A = np.bincount(np.concatenate(flat), np.concatenate(wts),
                        minlength=m * ncols).reshape(m, ncols)
        T = np.concatenate([tab.values[c][tab.src[s]][used].reshape(nk * nr, nt)
                            for c, s, _ in blocks])
        out[o] = A @ T
    return out


def _halfspace_part(site, pt, r, theta, alpha, derivatives, per_patch=False):
    """Sum over the patches of their exact rectangles at the chunk's points (r, theta,
    alpha: (patch, point)), turned into each point's east/north/up. Returns u (3, m), the
    gradient G[i, j] = d u_i / d x_j (3, 3, m) or None, and the (patch, point) mask of
    points on an edge of a patch. With ``per_patch`` every patch apart: u (3, patch, m)
    and G (3, 3, patch, m)."""
    strike, dip, depth, length, width, rake, slip = (
        pt[v].values.astype(float)[:, None]
        for v in ("strike", "dip", "depth", "length", "width", "rake", "slip"))
    phi, lam = np.radians(strike), np.radians(rake)
    # the point in the rectangle's frame (x along strike, y to its left, z up), from its
    # north, east offset in the patch's own tangent plane
    dn, de = r * np.cos(theta), r * np.sin(theta)
    x = dn * np.cos(phi) + de * np.sin(phi)
    y = dn * np.sin(phi) - de * np.cos(phi)
    # the strike seen in the point's frame: turned by the convergence of the meridians
    psi = phi + (alpha - theta)
    cps, sps = np.cos(psi), np.sin(psi)
    medium = (site.la + site.mu) / (site.la + 2.0 * site.mu)
    U, iret = rectangle(medium, x, y, -site.depth, depth, dip, -length / 2, length / 2, -width / 2,
                        width / 2, slip * np.cos(lam), slip * np.sin(lam), 0.0,
                        derivatives=derivatives)
    # rectangle frame -> east, north, up: e = (sin psi, -cos psi, 0), n = (cos psi, sin psi, 0)
    u = np.empty((3,) + x.shape)
    u[0] = sps * U[0] - cps * U[1]
    u[1] = cps * U[0] + sps * U[1]
    u[2] = U[2]
    G = None
    if derivatives:
        # G_loc[i, j] = d u_i / d x_j from the outputs (d/dx, d/dy, d/dz of ux, uy, uz)
        Gl = np.array([[U[3], U[6], U[9]], [U[4], U[7], U[10]], [U[5], U[8], U[11]]])
        R = np.zeros((3, 3) + x.shape)
        R[0, 0], R[0, 1], R[1, 0], R[1, 1], R[2, 2] = sps, -cps, cps, sps, 1.0
        G = np.einsum("ai...,ij...,bj...->ab...", R, Gl, R, optimize=True)
        if not per_patch:
            G = G.sum(axis=2)
    return (u if per_patch else u.sum(axis=1)), G, iret == 1


def _shift(series: np.ndarray, time: np.ndarray, t0: float, relaxed_last: bool,
           out_times: np.ndarray | None = None):
    """The total response of a slip that occurs at t0 instead of 0, at ``out_times`` (default
    the tables' times): zero before t0, the series at t - t0 (linear between samples) from t0
    on. With ``relaxed_last`` (two samples, the second the fully relaxed limit) only the times
    0 and the last are meaningful. Returns the series and the estimated largest error of the
    linear interpolation (:func:`interp_error`)."""
    tout = time if out_times is None else out_times
    if t0 == 0.0 and out_times is None:
        return series, 0.0
    tol = 1e-9 * max(1.0, float(time[-1]))
    out = np.zeros(series.shape[:-1] + (tout.size,))
    taus = tout - t0
    for k, tau in enumerate(taus):
        if tau < -tol:
            continue
        if relaxed_last:
            # the fully relaxed limit at the last time, the coseismic response at the onset
            out[..., k] = series[..., -1] if tout[k] >= time[-1] - tol else series[..., 0]
            continue
        i = min(int(np.searchsorted(time, tau, side="right")) - 1, time.size - 1)
        if i >= time.size - 1:
            out[..., k] = series[..., i]
            continue
        w = (tau - time[i]) / (time[i + 1] - time[i])
        out[..., k] = (1 - w) * series[..., i] + w * series[..., i + 1]
    return out, interp_error(series, time, taus, taus < -tol, relaxed_last)


def interp_error(v, tk, t, before, relaxed) -> float:
    """Largest estimated error of the linear interpolation of the series ``v`` (..., time),
    sampled at ``tk``, at the times ``t`` (those flagged ``before`` give 0): (t - t_k)(t_k+1 -
    t)/2 times the second time derivative, taken as the larger of the second differences at
    the interval's two end samples (where they exist). 0 when every t is a sample."""
    if tk.size < 3 or relaxed:
        return 0.0
    h = np.diff(tk)
    slope = np.diff(v, axis=-1) / h
    curv = np.abs(2 * np.diff(slope, axis=-1) / (h[1:] + h[:-1]))
    pad = np.full(v.shape[:-1] + (1,), np.nan)
    curv = np.concatenate([pad, curv, pad], axis=-1)        # one value per sample
    k = np.clip(np.searchsorted(tk, np.clip(t, tk[0], tk[-1]), side="right") - 1, 0,
                tk.size - 2)
    worst = 0.0
    for j, tj in enumerate(t):
        span = (tj - tk[k[j]]) * (tk[k[j] + 1] - tj) / 2
        if before[j] or span <= 0:
            continue
        c = curv[..., k[j]:k[j] + 2]
        if np.any(np.isfinite(c)):
            worst = max(worst, float(np.nanmax(c)) * span)
    return worst


def output_times(days, time: np.ndarray, relaxed: bool | None = None) -> np.ndarray:
    """Requested times [days after the event] in seconds, checked against the tables' times
    (in seconds): nothing after the last sample; when the last sample is the fully relaxed
    limit (``relaxed``, by default two samples) only 0 and the last time, or times before the
    event."""
    t = np.atleast_1d(np.asarray(days, dtype=np.float64)) * DAY
    if t.ndim != 1 or t.size == 0 or not np.all(np.isfinite(t)):
        raise ValueError("times: one or more finite numbers of days")
    tol = 1e-9 * max(1.0, float(time[-1]))
    late = t > time[-1] + tol
    if late.any():
        raise ValueError(f"time {t[late][0] / DAY:.6g} days lies after the tables' last time "
                         f"{time[-1] / DAY:.6g} days (nothing is extrapolated)")
    if time.size == 1 and np.any(t > tol):
        raise ValueError("the tables hold the coseismic response only (time 0)")
    if (time.size == 2) if relaxed is None else relaxed:
        between = (t > tol) & (np.abs(t - time[-1]) > tol)
        if between.any():
            raise ValueError(f"time {t[between][0] / DAY:.6g} days: the tables' second sample "
                             "is the fully relaxed limit, not a time; only 0 and "
                             f"{time[-1] / DAY:.6g} days (relaxed) can be given")
    return t


def default_patch_size(ds: xr.Dataset):
    """Point-source spacing [m] for the tables: (along strike, down dip).

    Down dip the source-depth step, so that the rows of a vertical fault starting at a cell
    boundary lie on the tabulated depths; along strike the smaller of that step and the
    first distance step. With one source depth both are the first distance step.
    """
    zs = np.asarray(ds["zs"].values)
    r = np.asarray(ds["r"].values)
    dzs = float(np.min(np.diff(zs))) if zs.size > 1 else None
    dr = float(r[1] - r[0]) if r.size > 1 else None
    if dzs is None and dr is None:
        raise ValueError("one distance and one source depth: give the patch size explicitly")
    if dzs is None:
        return dr, dr
    return (dzs if dr is None else min(dzs, dr)), dzs


def pieces(extent, size):
    """How many pieces of at most ``size`` (to 1e-9) cover ``extent``: at least one."""
    return np.maximum(1, np.ceil(np.asarray(extent, dtype=float) / size - 1e-9)).astype(int)


def subdivide(patches: xr.Dataset, along: float, down: float) -> xr.Dataset:
    """Every patch cut into equal pieces of at most ``along`` x ``down`` [m] with its slip.

    Returns a patch table in the same frame with the variable ``parent`` (the index of the
    patch each piece belongs to); the pieces keep strike, dip, rake, slip and start time and
    share the patch's moment. In lon/lat the pieces are placed along the geodesic from the
    patch centre (with the patch's strike).
    """
    if not (along > 0 and down > 0):
        raise ValueError("patch size must be positive")
    L, W = patches["length"].values, patches["width"].values
    nl, nw = pieces(L, along), pieces(W, down)
    parent = np.repeat(np.arange(L.size), nl * nw)
    i = np.concatenate([np.repeat(np.arange(a), b) for a, b in zip(nl, nw)])
    k = np.concatenate([np.tile(np.arange(b), a) for a, b in zip(nl, nw)])
    dl, dw = (L / nl)[parent], (W / nw)[parent]
    a = -L[parent] / 2 + (i + 0.5) * dl                 # along strike from the centre
    d = -W[parent] / 2 + (k + 0.5) * dw                 # down dip from the centre
    phi = np.radians(patches["strike"].values[parent].astype(float))
    delta = np.radians(patches["dip"].values[parent].astype(float))
    dn = a * np.cos(phi) - d * np.cos(delta) * np.sin(phi)
    de = a * np.sin(phi) + d * np.cos(delta) * np.cos(phi)
    out = {v: patches[v].values[parent] for v in patches.data_vars}
    out.update(depth=patches["depth"].values[parent] + d * np.sin(delta), length=dl, width=dw)
    if "moment" in out:                                 # shared by the pieces
        out["moment"] = out["moment"] / (nl * nw)[parent]
    if patches.attrs["frame"] == "geographic":
        from .geodesy import _geod
        lon, lat, _ = _geod().fwd(out["lon"], out["lat"], np.degrees(np.arctan2(de, dn)),
                                  np.hypot(dn, de))
        out.update(lon=np.asarray(lon), lat=np.asarray(lat))
    else:
        out.update(north=out["north"] + dn, east=out["east"] + de)
    ds = xr.Dataset({v: ("patch", np.asarray(x), dict(patches[v].attrs))
                     for v, x in out.items()},
                    coords={"patch": np.arange(parent.size)}, attrs=dict(patches.attrs))
    ds["parent"] = ("patch", parent, {"long_name": "index of the patch this piece belongs to"})
    return ds


def forward(tables, patches, points, components=None, depth=None, out_of_range="raise",
            patch_size=None, chunk_size=None, times=None) -> xr.Dataset:
    """Every component of a slip model at points, at every time of the tables.

    Parameters
    ----------
    tables : str, path, xarray.Dataset or list
        The Green's functions: a run's output folder (text tables and grnfun.all), a
        collection file, a NetCDF export, or datasets of :func:`tirax.open_tables` /
        :func:`tirax.open_collection` (see :func:`receiver_sites`).
    patches : xarray.Dataset or dict
        The canonical patch table (:func:`tirax.patches.make_patch_table`), in the frame of
        the points: centre lon/lat or north/east, depth [m] of the centre, strike, dip, rake
        [deg], slip, length, width [m], optional start_time [days].
    points : xarray.Dataset, dict or (north, east)
        Observation points in the layout of :mod:`tirax.points` (dimension ``point``,
        coordinate ``name``; ``lon``, ``lat`` [deg] (frame "geographic", WGS84) or
        ``north``, ``east`` [m] (frame "local"); optional ``depth`` [m] of each point), or a
        dict of arrays (the arguments of :func:`tirax.points.make_points`).
    components : str or list of str, optional
        Output names (:data:`COMPONENTS`) or groups (:data:`GROUPS`: displacement, tilt,
        strain, stress, rotation, geoid, gravity). Default: every component the tables hold
        at the points' depths (the text tables hold all 14 components, a collection file
        Uz..Tr: displacement, strain and stress).
    depth : float, optional
        Receiver depth [m] of all points; it must be a depth of the tables (they are never
        interpolated in receiver depth). Default: the points' ``depth``, else the only
        receiver depth of the tables, else the surface.
    out_of_range : {"raise", "nan"}
        A point farther from (or nearer to) some patch than the tables' distances: raise a
        ValueError naming the point and the patch, or give the point NaN and warn once
        (:class:`OutOfRangeWarning`) with their number.
    patch_size : float, (float, float) or 0, optional
        For the tables' part every patch is cut into point sources of at most this size
        along strike and down dip [m] (default :func:`default_patch_size`: the tables'
        sampling); 0 takes every patch as one point source. The half-space part is always
        the exact rectangle of the whole patch.
    chunk_size : int, optional
        Points per chunk (default: chosen to keep the work arrays near 64 MB).
    times : sequence of float, optional
        Output times [days after the event] instead of the tables' times: every slip's
        response (shifted to its start time) linear between the tables' samples, 0 before
        the event (and before a patch's start time); nothing after the last sample. Each
        variable's attribute ``time_interpolation_error`` estimates the largest error.

    Returns
    -------
    xarray.Dataset
        One variable per component over (point, time), in east/north/up, with its units and
        sign convention in the attributes; coordinates ``time`` [days after the event; 0 the
        coseismic response, later times coseismic plus postseismic], the points' position,
        ``name`` and ``depth``. Points on an edge of a patch (the surface trace of a fault
        that breaks the surface, within 1e-6 m) are NaN, with one
        :class:`FaultEdgeWarning`.

    Raises
    ------
    ValueError
        Patches outside the tables' source depths (half a depth step beyond the first and
        last allowed) or above the surface, points out of range, a depth the tables do not
        hold, components the tables at a depth do not hold, tables without numbers (NaN)
        where the sum needs them, patches and points in different frames.
    """
    s = _prepare(tables, patches, points, components, depth, out_of_range, patch_size,
                 chunk_size, _forward_chunk)
    sites, pts, pt, wanted, time = s.sites, s.pts, s.pt, s.wanted, s.time
    npt, m_chunk, site_of, used_sites = s.npt, s.m_chunk, s.site_of, s.used_sites
    tabs, src, groups, geometry, want_grad = s.tabs, s.src, s.groups, s.geometry, s.want_grad

    # ---- the sum, point chunk by point chunk ----
    tout = None if times is None else output_times(times, time)
    nout = time.size if tout is None else tout.size
    errors = {c: 0.0 for c in wanted}
    result = {c: np.full((npt, nout), np.nan) for c in wanted}
    on_edge = np.zeros(npt, dtype=bool)
    first_edge = None
    table_outputs = [c for c in wanted if _GROUP_OF[c] not in ("strain", "stress")]
    if any(_GROUP_OF[c] in ("strain", "stress") for c in wanted):
        table_outputs += [f"s_{t}" for t in _TENSOR]
    pot = _potency(src)
    for k in used_sites:
        site, tab = sites[k], tabs[k]
        kz_all = tab.depth_nodes(src["depth"].values.astype(float))
        for c0 in range(0, npt, m_chunk):
            sel = np.flatnonzero(site_of[c0:c0 + m_chunk] == k)
            if sel.size == 0:
                continue
            (r, theta, alpha), (rp, thp, alp) = (
                tuple(g[:, sel] for g in geo) for geo in geometry.chunk(c0))
            acc = {c: np.zeros((sel.size, nout)) for c in wanted}
            for t0, js, jp in groups:
                tp = _table_part(tab, table_outputs, {key: v[js] for key, v in pot.items()},
                                 tuple(v[js] for v in kz_all), tab.distance_nodes(r[js]),
                                 theta[js], alpha[js])
                for v in tp.values():
                    v[:, 1:] += v[:, :1]                   # total = coseismic + postseismic
                u, G, edge = _halfspace_part(site, pt.isel(patch=jp), rp[jp], thp[jp],
                                             alp[jp], want_grad)
                if edge.any():
                    on_edge[c0 + sel[edge.any(axis=0)]] = True
                    if first_edge is None:
                        j, i = np.argwhere(edge)[0]
                        first_edge = (int(c0 + sel[i]), int(jp[j]))
                part = _combine(site, wanted, tp, u, G)
                for c in wanted:
                    shifted, err = _shift(part[c], time, t0, time.size == 2, tout)
                    acc[c] += shifted
                    errors[c] += err
            for c in wanted:
                result[c][c0 + sel] = acc[c]
    _strain_of_viscoelastic_layers(result, wanted, sites, used_sites, site_of, time.size,
                                   tout)
    if first_edge is not None:
        i, j = first_edge
        warnings.warn(f"{int(on_edge.sum())} of {npt} points lie on an edge of a patch (the "
                      "surface trace of a fault that reaches the surface, or a patch border, "
                      "within 1e-6 m), where the displacement jumps and strain and stress "
                      f"are singular: they are NaN (the first: {_point_label(pts, i)}, "
                      f"{_patch_label(pt, j)}); move such points off the trace for the value "
                      "on one side", FaultEdgeWarning, stacklevel=2)
    for c in wanted:
        result[c][s.outside | on_edge] = np.nan
    res = _dataset(result, wanted, pts, s.pdepth, time if tout is None else tout, sites,
                   used_sites, pt, s.frame)
    res.attrs["fully_relaxed_last_sample"] = int(time.size == 2)
    if tout is not None:                      # the times as given, not through seconds
        res = res.assign_coords(time=("time", np.atleast_1d(np.asarray(times, dtype=float)),
                                      dict(res["time"].attrs)))
    if tout is not None or any(t0 != 0.0 for t0, _, _ in groups):
        for c in wanted:                      # the errors of the groups add up at most
            res[c].attrs["time_interpolation_error"] = errors[c]
        res.attrs["time_interpolation"] = (
            "linear in time between the tables' samples (of every slip's response shifted "
            "to its start time); 0 before the event")
    return res


@dataclass
class _Setup:
    """Everything a summation needs once its inputs are checked: the receiver sites and
    their tables, the points and patches, the point sources of the tables' part (``src``,
    with ``parent``), the groups of equal start time, the chunked geometry and the points
    out of range."""

    sites: list
    pts: xr.Dataset
    pt: xr.Dataset
    frame: str
    npt: int
    pdepth: np.ndarray
    site_of: np.ndarray
    used_sites: list
    wanted: list
    tabs: dict
    time: np.ndarray
    src: xr.Dataset
    groups: list
    m_chunk: int
    geometry: "_Geometry"
    outside: np.ndarray
    want_grad: bool


def _forward_chunk(nsrc, npatch, tab0, want_grad):
    """Points per chunk of :func:`forward`: its dense interpolation matrix (points x table
    nodes) near 32 MB, the pair arrays of point sources and of rectangles bounded."""
    ncols_max = 3 * 3 * min(tab0.zs.size, 2 * nsrc) * tab0.r.size
    return max(1, min(4_000_000 // max(1, ncols_max), 400_000 // max(1, nsrc),
                      (50_000 if want_grad else 200_000) // max(1, npatch)))


def _prepare(tables, patches, points, components, depth, out_of_range, patch_size,
             chunk_size, chunk_rule) -> _Setup:
    """The checks and the set-up shared by :func:`forward` and the Green's-function
    matrices: everything is checked before anything is summed (see :func:`forward` for the
    arguments; ``chunk_rule(nsrc, npatch, tab0, want_grad)`` gives the points per chunk)."""
    if out_of_range not in ("raise", "nan"):
        raise ValueError("out_of_range must be 'raise' or 'nan'")
    sites = receiver_sites(tables)
    pts = _as_points(points)
    pt = _as_patches(patches)
    frame = pts.attrs["frame"]
    if pt.attrs["frame"] != frame:
        raise ValueError(f"the patches are in the {pt.attrs['frame']} frame and the points in "
                         f"the {frame} frame; give both in one frame")
    npt = pts.sizes["point"]
    pdepth, site_of = _point_sites(pts, sites, depth)
    used_sites = sorted(set(site_of.tolist()))
    wanted = _available(_resolve_components(components), components is None, sites,
                        used_sites)
    times = [sites[k].data["time"].values for k in used_sites]
    if any(t.shape != times[0].shape or np.any(t != times[0]) for t in times):
        raise ValueError("the tables of the points' depths have different times")
    needed = sorted({t for c in wanted for t in NEEDS[_GROUP_OF[c]]})
    tabs = {k: _Tables(sites[k], needed) for k in used_sites}
    tab0 = tabs[used_sites[0]]
    time = tab0.time

    # ---- the patches, and the point sources that stand for them in the tables' part ----
    _check_patches(pt)
    if patch_size is None:
        size = default_patch_size(sites[used_sites[0]].data)
    elif np.ndim(patch_size) == 0:
        size = (float(patch_size),) * 2
    else:
        size = tuple(float(v) for v in patch_size)
    if size[0] == 0 or size[1] == 0:
        src = pt.assign(parent=("patch", np.arange(pt.sizes["patch"])))
    else:
        src = subdivide(pt, *size)
    _check_source_depths(tab0, src, pt)
    for tab in tabs.values():
        _check_finite(tab, src, wanted)
    t_start = pt["start_time"].values * DAY if "start_time" in pt else np.zeros(pt.sizes["patch"])
    if np.any(t_start < 0) or np.any(~np.isfinite(t_start)):
        raise ValueError("patch table: start_time must be finite and >= 0")
    groups = [(t0, np.flatnonzero(t_start[src["parent"].values] == t0),
               np.flatnonzero(t_start == t0)) for t0 in np.unique(t_start)]

    # ---- every point against every point source before anything is summed ----
    want_grad = any(_GROUP_OF[c] in ("tilt", "strain", "stress", "rotation") for c in wanted)
    nsrc = src.sizes["patch"]
    m_chunk = int(chunk_size) if chunk_size else chunk_rule(nsrc, pt.sizes["patch"], tab0,
                                                            want_grad)
    geometry = _Geometry(frame, src, pt, pts, m_chunk)
    outside = _check_distances(geometry, tab0, pts, src, out_of_range)

    return _Setup(sites=sites, pts=pts, pt=pt, frame=frame, npt=npt, pdepth=pdepth,
                  site_of=site_of, used_sites=used_sites, wanted=wanted, tabs=tabs, time=time,
                  src=src, groups=groups, m_chunk=m_chunk, geometry=geometry, outside=outside,
                  want_grad=want_grad)


def point_depths(pts, sites, depth) -> np.ndarray:
    """The receiver depth [m] of every point: ``depth`` for all, else each point's own
    ``depth``, else the only receiver depth of the tables, else the surface."""
    npt = pts.sizes["point"]
    if depth is not None:
        if "depth" in pts:
            raise ValueError("the points carry their own depth; do not give depth as well")
        return np.full(npt, float(depth))
    if "depth" in pts:
        return np.asarray(pts["depth"].values, dtype=np.float64)
    return np.full(npt, sites[0].depth if len(sites) == 1 else 0.0)


def _point_sites(pts, sites, depth):
    """The receiver depth of every point and the index of its site."""
    pdepth = point_depths(pts, sites, depth)
    npt = pts.sizes["point"]
    site_of = np.empty(npt, dtype=np.intp)
    for i, dz in enumerate(pdepth):
        k = [j for j, s in enumerate(sites) if abs(s.depth - dz) <= _DEPTH_TOL]
        if not k:
            raise ValueError(f"{_point_label(pts, i)}: no tables for the receiver depth "
                             f"{dz:.6g} m; the tables hold the depths "
                             f"{[round(s.depth, 3) for s in sites]} m (receiver depths are "
                             "never interpolated)")
        site_of[i] = k[0]
    return pdepth, site_of


def _available(wanted, by_default, sites, used_sites):
    """The wanted components that the tables of every used site hold: all of them when
    asked for by name (else an error), those that can be computed by default."""
    if by_default:
        wanted = [c for c in wanted if all(set(NEEDS[_GROUP_OF[c]]) <= sites[k].components
                                           for k in used_sites)]
    for k in used_sites:
        missing = sorted({c for c in wanted
                          if not set(NEEDS[_GROUP_OF[c]]) <= sites[k].components})
        if missing:
            raise ValueError(f"the {sites[k].origin} at {sites[k].depth:.6g} m hold no "
                             f"{', '.join(NEEDS[_GROUP_OF[missing[0]]])}: {missing} cannot "
                             f"be computed there (a collection file holds Uz..Tr only)")
    if not wanted:
        raise ValueError("no component can be computed from these tables at these depths")
    return wanted


def _check_patches(pt):
    top = pt["depth"].values - pt["width"].values / 2 * np.sin(np.radians(pt["dip"].values))
    bad = np.flatnonzero(top < -1e-3)
    if bad.size:
        j = int(bad[0])
        raise ValueError(f"{_patch_label(pt, j)} reaches {-top[j]:.6g} m above the surface "
                         f"(centre depth {pt['depth'].values[j]:.6g} m, width "
                         f"{pt['width'].values[j]:.6g} m, dip {pt['dip'].values[j]:.6g})")


def _check_source_depths(tab, src, pt):
    """Every point source within the tables' source depths, half a depth step beyond the
    first and the last allowed (each tabulated depth stands for its cell)."""
    zs, dep = tab.zs, src["depth"].values.astype(float)
    half = 0.5 * float(np.min(np.diff(zs))) if zs.size > 1 else 0.0
    tol = 1e-6 * max(1.0, float(zs.max()))
    bad = np.flatnonzero((dep < zs.min() - half - tol) | (dep > zs.max() + half + tol))
    if bad.size:
        j, d = int(src["parent"].values[bad[0]]), float(dep[bad[0]])
        centre = float(pt["depth"].values[j])
        where = f"centre at {centre:.6g} m depth" if abs(d - centre) <= tol else \
            f"centre at {centre:.6g} m, a point source of it at {d:.6g} m depth"
        n = np.unique(src["parent"].values[bad]).size
        raise ValueError(f"{_patch_label(pt, j)} ({where}) lies outside the tables' source "
                         f"depths {zs.min():.6g} .. {zs.max():.6g} m (and half a step beyond); "
                         f"{n} of {pt.sizes['patch']} patches do")


class _Geometry:
    """Distances and directions of the point sources and of the patches to the points, by
    chunk of points; kept from the range check for the sum when they fit in memory."""

    def __init__(self, frame, src, pt, pts, m_chunk):
        self.frame, self.m = frame, m_chunk
        self.src = [src[v].values for v in POSITION[frame]]
        self.pt = [pt[v].values for v in POSITION[frame]]
        self.pts = [pts[v].values for v in POSITION[frame]]
        npt = pts.sizes["point"]
        self.cache = {} if (src.sizes["patch"] + pt.sizes["patch"]) * npt <= 4_000_000 \
            else None

    def chunk(self, c0):
        if self.cache is not None and c0 in self.cache:
            return self.cache[c0]
        a, b = (v[c0:c0 + self.m] for v in self.pts)
        geo = (pair_geometry(self.frame, *self.src, a, b),
               pair_geometry(self.frame, *self.pt, a, b))
        if self.cache is not None:
            self.cache[c0] = geo
        return geo


def _check_distances(geometry, tab, pts, src, out_of_range):
    """Points farther from (or nearer to) a point source than the tables' distances: raise
    naming the first point and its patch, or mark them (one warning)."""
    npt = pts.sizes["point"]
    r_lo, r_hi = float(tab.r.min()), float(tab.r.max())
    rtol = 1e-9 * max(1.0, r_hi)
    outside = np.zeros(npt, dtype=bool)
    first = None
    for c0 in range(0, npt, geometry.m):
        r = geometry.chunk(c0)[0][0]
        off = (r < r_lo - rtol) | (r > r_hi + rtol)
        if off.any():
            outside[c0:c0 + geometry.m] |= off.any(axis=0)
            if first is None:
                j, i = np.argwhere(off)[0]
                first = (int(i) + c0, int(src["parent"].values[j]), float(r[j, i]))
    if first is None:
        return outside
    i, j, rr = first
    piece = "" if src.sizes["patch"] == np.unique(src["parent"]).size else \
        " (from a point source of it)"
    text = (f"{_point_label(pts, i)} lies {rr:.6g} m from patch {j}{piece}, outside the "
            f"tables' distances {r_lo:.6g} .. {r_hi:.6g} m")
    if out_of_range == "raise":
        raise ValueError(text + f" ({int(outside.sum())} of {npt} points are out of range)")
    warnings.warn(f"{int(outside.sum())} of {npt} points are out of range and set to NaN; "
                  f"the first: {text}", OutOfRangeWarning, stacklevel=4)
    return outside


def _strain_of_viscoelastic_layers(result, wanted, sites, used_sites, site_of, nt,
                                   tout=None):
    """In a receiver layer with creep the postseismic strain does not follow from the
    tabulated stress by the elastic moduli: NaN after time 0 there, with a warning."""
    strain = [c for c in wanted if _GROUP_OF[c] == "strain"]
    visco = [k for k in used_sites if not sites[k].elastic]
    if not strain or not visco or nt < 2 or (tout is not None and np.all(tout <= 0)):
        return
    later = slice(1, None) if tout is None else (tout > 0)
    warnings.warn(f"the receiver layer at {[sites[k].depth for k in visco]} m depth is "
                  "viscoelastic: its postseismic strain cannot be derived from the tabulated "
                  "stress; strain after time 0 is NaN there", RuntimeWarning, stacklevel=3)
    for k in visco:
        for c in strain:
            rows = np.flatnonzero(site_of == k)
            result[c][np.ix_(rows, np.arange(result[c].shape[1])[later])] = np.nan


def _check_finite(tab: _Tables, pt, wanted):
    """The tables must hold numbers at every source depth that a patch uses."""
    k0, k1, w = tab.depth_nodes(pt["depth"].values.astype(float))
    needed = {c for o in wanted for c in NEEDS[_GROUP_OF[o]]}
    comps = [c for c in cv.COMPONENTS if c in needed]
    for c in comps:
        srcs = ["ss", "ds"] + ([] if c in _ODD else ["cl"])
        for s in srcs:
            if s not in tab.src:
                continue
            vals = tab.values[c][tab.src[s]]
            for nodes, weight in ((k0, 1 - w), (k1, w)):
                need = np.unique(nodes[weight > 0])
                bad = [k for k in need if not np.all(np.isfinite(vals[k]))]
                if bad:
                    raise ValueError(f"the tables hold no numbers (NaN) for {c} of the {s} "
                                     f"source at the source depth {tab.zs[bad[0]]:.6g} m, which "
                                     "the patches need (missing table or interrupted run?)")
            tab.values[c][tab.src[s]] = np.nan_to_num(vals, nan=0.0)


def _combine(site, wanted, tp, u, G):
    """The outputs of one patch group at one chunk: the tables' totals plus the half-space."""
    out = {}
    la, mu = site.la, site.mu
    hs = {"u_east": u[0], "u_north": u[1], "u_up": u[2], "geoid": 0.0,
          "gravity": -FREE_AIR * u[2]}
    if G is not None:
        hs["tilt_east"], hs["tilt_north"] = G[0, 2], G[1, 2]
        hs["rotation"] = (G[1, 0] - G[0, 1]) / 2
        eps = (G + np.swapaxes(G, 0, 1)) / 2
        div = eps[0, 0] + eps[1, 1] + eps[2, 2]
        for t, (a, b) in _TENSOR_INDEX.items():
            hs[f"e_{t}"] = eps[a, b]
            hs[f"s_{t}"] = 2 * mu * eps[a, b] + (la * div if a == b else 0.0)
    if any(f"e_{t}" in wanted for t in _TENSOR):
        # strain of the tables' part from its stress (elastic moduli of the receiver layer)
        tr = tp["s_ee"] + tp["s_nn"] + tp["s_uu"]
        iso = la / (2 * mu * (3 * la + 2 * mu))
        for t in _TENSOR:
            e = tp[f"s_{t}"] / (2 * mu)
            tp[f"e_{t}"] = e - iso * tr if t in ("ee", "nn", "uu") else e
    for c in wanted:
        out[c] = tp[c] + np.asarray(hs[c])[:, None] if np.ndim(hs[c]) else tp[c] + hs[c]
    return out


def _dataset(result, wanted, pts, pdepth, time, sites, used_sites, pt, frame):
    coords = {"point": pts["point"].values if "point" in pts.coords else np.arange(pdepth.size),
              "time": ("time", time / DAY, {"units": "days", "long_name": "time after the event",
                                            "description": "0: coseismic response; later "
                                            "times: coseismic plus postseismic"})}
    for v in (*POSITION[frame], "name"):
        if v in pts.variables:
            coords[v] = ("point", pts[v].values, dict(pts[v].attrs))
    coords["depth"] = ("point", pdepth, {"units": "m", "long_name": "receiver depth",
                                         "positive": "down"})
    data = {c: (("point", "time"), result[c], dict(ATTRS[c])) for c in wanted}
    attrs = {"title": "finite-fault response summed from TIRAX tables",
             "frame": frame,
             "components": "east, north, up; tensors in east/north/up, tension positive",
             "receiver_sites": "; ".join(f"{sites[k].depth:.6g} m ({sites[k].origin})"
                                         for k in used_sites),
             "patches": int(pt.sizes["patch"]),
             "method": "tables (point source per patch, linear in distance and source depth) "
                       "plus the exact half-space rectangle of every patch",
             "fully_relaxed_last_sample": int(time.size == 2)}
    for key in ("source_file", "format"):
        if key in pt.attrs:
            attrs[f"patches_{key}"] = pt.attrs[key]
    input_file = sites[used_sites[0]].data.attrs.get("input_file")
    if input_file:
        attrs["tables_input_file"] = input_file
    return xr.Dataset(data, coords=coords, attrs=attrs)
