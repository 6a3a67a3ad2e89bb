"""Response of a finite rectangular fault, summed from the TIRAX point-source tables.

The tables hold, for four unit point sources at a grid of source depths, the layered
response minus the response of an elastic homogeneous half-space with the moduli of the
receiver site. A fault with uniform slip is therefore

    u(t) = sum over patches of [the tables' response to the patch's moment tensor]
           + the half-space solution of the whole rectangle (receiver-site moduli),

where every patch is a point source at its centre: its potency tensor (moment / mu of the
source layer) is split into the four tabulated sources with their azimuth factors, and the
tables are interpolated linearly in distance and source depth. The subtracted half-space
part, which varies fastest near the fault, is restored in closed form for the whole
rectangle, so the point-source sum only carries the smoother layering effect.

Frame: ``north``, ``east`` [m] horizontal, depth positive down (the tables' x1, x2, z);
strike clockwise from north, dip and rake in degrees (Aki & Richards: the fault dips to the
right of the strike direction; rake 0 left-lateral, 90 thrust; slip of the hanging wall
relative to the footwall).

Only the surface displacement is summed for now. Other components fit the same scheme:
the decomposition (:func:`decompose`) and the weights of the two azimuth patterns
(:func:`azimuth_weights`) are shared; a horizontal vector component pair (Ur, Ut or
Tr, Tt) is rotated like the displacement, a stress tensor with the usual 2-D rotation.
"""

from __future__ import annotations

import json
import math
from dataclasses import asdict, dataclass

import numpy as np
import xarray as xr

from . import okada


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
        phi, delta, lam = (math.radians(a) for a in (self.strike, self.dip, self.rake))
        # the local frame of the closed-form solutions: x along strike, y to the left, z up
        ex = np.array([math.cos(phi), math.sin(phi), 0.0])
        ey = np.array([math.sin(phi), -math.cos(phi), 0.0])
        ez = np.array([0.0, 0.0, -1.0])
        e_strike = ex
        e_updip = math.cos(delta) * ey + math.sin(delta) * ez
        normal = -math.sin(delta) * ey + math.cos(delta) * ez
        slip = math.cos(lam) * e_strike + math.sin(lam) * e_updip
        return e_strike, e_updip, normal, slip

    def potency_tensor(self, area: float = 1.0) -> np.ndarray:
        """Potency tensor (moment tensor / mu) of an area of the fault [m^3], (north, east,
        down) components: slip x area x (s n^T + n s^T)."""
        _, _, n, s = self.unit_vectors()
        return self.slip * area * (np.outer(s, n) + np.outer(n, s))


def decompose(P: np.ndarray, mu_over_kappa: float = 1.0) -> dict:
    """Split a potency tensor into the four tabulated point sources.

    The unit sources of the tables are, in units of the source layer's moduli:
    explosion M = kappa I, strike-slip M12 = M21 = mu, dip-slip M13 = M31 = mu,
    clvd M33 = mu, M11 = M22 = -mu/2. With P = M/mu (x1 = north, x2 = east, x3 = down):

    ep = tr(P)/3 * mu/kappa, cl = P33 - tr(P)/3,
    A = (P11 - P22)/2, B = P12 (horizontal double couple, azimuthal order 2),
    C = P13, E = P23 (vertical dip-slip couples, order 1).

    Returns
    -------
    dict with keys ep, cl, A, B, C, E
    """
    iso = (P[0, 0] + P[1, 1] + P[2, 2]) / 3.0
    return {"ep": iso * mu_over_kappa, "cl": P[2, 2] - iso, "A": (P[0, 0] - P[1, 1]) / 2.0,
            "B": P[0, 1], "C": P[0, 2], "E": P[1, 2]}


def azimuth_weights(w: dict, theta):
    """Weights of the four tables at azimuth theta [rad] for a decomposed source ``w``.

    Returns two dicts ``even`` and ``odd`` (source -> weight): ``even`` for the components
    tabulated at the maximum of sin(2 theta) / cos(theta) (Uz, Ur, Szz, Srr, Stt, Szr, Tr,
    Gd, Gr), ``odd`` for those of cos(2 theta) / sin(theta) (Ut, Srt, Stz, Tt, Rot). A
    horizontal double couple (A, B) is the unit strike-slip source rotated by phi with
    A = -amp sin(2 phi), B = amp cos(2 phi); a vertical couple (C, E) the unit dip-slip
    source rotated with C = amp cos(phi), E = amp sin(phi).
    """
    s1, c1 = np.sin(theta), np.cos(theta)
    s2, c2 = np.sin(2 * theta), np.cos(2 * theta)
    even = {"ep": w["ep"], "cl": w["cl"], "ss": w["B"] * s2 + w["A"] * c2,
            "ds": w["C"] * c1 + w["E"] * s1}
    odd = {"ss": w["B"] * c2 - w["A"] * s2, "ds": w["C"] * s1 - w["E"] * c1}
    return even, odd


def default_patch_size(ds: xr.Dataset):
    """Patch size [m] from the tables: (along strike, down dip).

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


def _receiver_moduli(ds: xr.Dataset):
    if "zrec" in ds.dims:
        raise ValueError("the dataset has several receiver depths: select one first, e.g. "
                         "ds.isel(zrec=0)")
    if "receiver_la" in ds.coords:          # a collection file with zrec selected
        depth = float(ds["zrec"]) if "zrec" in ds.coords else 0.0
        return depth, float(ds["receiver_la"]), float(ds["receiver_mu"])
    try:
        return (float(ds.attrs["receiver_depth"]), float(ds.attrs["receiver_la"]),
                float(ds.attrs["receiver_mu"]))
    except KeyError:
        raise ValueError("dataset without the receiver-site moduli (attributes receiver_la, "
                         "receiver_mu): open it with tirax.open_tables") from None


def _interp_index(grid: np.ndarray, x: np.ndarray):
    """Left node and weight of linear interpolation of x on an increasing grid."""
    if grid.size == 1:
        return np.zeros(x.shape, dtype=np.intp), np.zeros(x.shape)
    i = np.clip(np.searchsorted(grid, x, side="right") - 1, 0, grid.size - 2)
    w = (x - grid[i]) / (grid[i + 1] - grid[i])
    return i, np.clip(w, 0.0, 1.0)


def fault_displacement(ds: xr.Dataset, fault, north, east, patch_size=None) -> xr.Dataset:
    """Surface displacement of a rectangular fault with uniform slip, at every table time.

    Parameters
    ----------
    ds : xarray.Dataset
        Tables of one run (:func:`tirax.open_tables`, or :func:`tirax.open_collection` with
        one receiver depth selected); the receiver depth must be 0 (the surface).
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
        Variables ``north``, ``east``, ``up`` [m] over (point, time): time 0 the coseismic
        displacement, later times the total (coseismic plus postseismic) displacement.
        Coordinates ``point_north``, ``point_east``.

    Raises
    ------
    ValueError
        A point farther from (or nearer to) a patch than the tables' distance range, a
        patch outside their source depths, receivers below the surface, missing tables.
    """
    if isinstance(fault, dict):
        fault = Fault.from_mapping(fault)
    fault.check()
    zrec, la_rec, mu_rec = _receiver_moduli(ds)
    if zrec != 0.0:
        raise ValueError(f"the tables are for receivers at {zrec} m depth; the fault "
                         "response is implemented for surface receivers (depth 0) only")
    north = np.atleast_1d(np.asarray(north, dtype=np.float64))
    east = np.atleast_1d(np.asarray(east, dtype=np.float64))
    if north.shape != east.shape or north.ndim != 1:
        raise ValueError("north and east must be 1-D arrays of the same length")
    for comp in ("Uz", "Ur", "Ut"):
        if comp not in ds:
            raise ValueError(f"the dataset has no {comp}")

    zs = np.asarray(ds["zs"].values, dtype=np.float64)
    r = np.asarray(ds["r"].values, dtype=np.float64)
    time = np.asarray(ds["time"].values, dtype=np.float64)
    srcs = list(ds["source"].values)
    tab = {c: ds[c].transpose("source", "zs", "r", "time").values for c in ("Uz", "Ur", "Ut")}

    # ---- patches ----
    if patch_size is None:
        dl, dw = default_patch_size(ds)
    elif np.ndim(patch_size) == 0:
        dl = dw = float(patch_size)
    else:
        dl, dw = (float(v) for v in patch_size)
    if not (dl > 0 and dw > 0):
        raise ValueError("patch size must be positive")
    nl = max(1, int(math.ceil(fault.length / dl - 1e-9)))
    nw = max(1, int(math.ceil(fault.width / dw - 1e-9)))
    dl, dw = fault.length / nl, fault.width / nw
    phi, delta = math.radians(fault.strike), math.radians(fault.dip)
    along = -fault.length / 2 + (np.arange(nl) + 0.5) * dl
    down = (np.arange(nw) + 0.5) * dw
    pn = fault.north + along[:, None] * math.cos(phi) - down[None, :] * math.cos(delta) * math.sin(phi)
    pe = fault.east + along[:, None] * math.sin(phi) + down[None, :] * math.cos(delta) * math.cos(phi)
    depth_rows = fault.top + down * math.sin(delta)         # one depth per down-dip row

    # every tabulated depth stands for its cell of one depth step (the program's grid starts
    # half a step below the surface for this): patches in the outer half cells take the
    # table of the first or last depth
    half = 0.5 * float(np.min(np.diff(zs))) if zs.size > 1 else 0.0
    tol = 1e-6 * max(1.0, float(zs.max()))
    if depth_rows.min() < zs.min() - half - tol or depth_rows.max() > zs.max() + half + tol:
        raise ValueError(f"the fault's patches reach depths {depth_rows.min():.6g} .. "
                         f"{depth_rows.max():.6g} m, outside the tables' source depths "
                         f"{zs.min():.6g} .. {zs.max():.6g} m (and half a step beyond)")
    P = fault.potency_tensor(dl * dw)
    iz, wz = _interp_index(zs, np.clip(depth_rows, zs.min(), zs.max()))
    mu_s = np.asarray(ds["source_mu"].values) if "source_mu" in ds.coords else None
    la_s = np.asarray(ds["source_la"].values) if "source_la" in ds.coords else None

    npt, nt = north.size, time.size
    un = np.zeros((npt, nt))
    ue = np.zeros((npt, nt))
    uz = np.zeros((npt, nt))
    rtol = 1e-9 * max(1.0, float(r.max()))
    idx = {s: srcs.index(s) for s in ("ep", "ss", "ds", "cl")}
    for j in range(nw):
        mu_over_kappa = 1.0
        if mu_s is not None and abs(P.trace()) > 0:
            k = iz[j] + (1 if wz[j] > 0.5 else 0)
            mu_over_kappa = mu_s[k] / (la_s[k] + 2.0 / 3.0 * mu_s[k])
        w = decompose(P, mu_over_kappa)
        # tables at this row's depth, linear in zs: (source, r, time)
        rows = {}
        for c in ("Uz", "Ur", "Ut"):
            a = tab[c][:, iz[j]]
            rows[c] = a if zs.size == 1 else (1 - wz[j]) * a + wz[j] * tab[c][:, iz[j] + 1]
        dn = north[None, :] - pn[:, j, None]                # (patch, point)
        de = east[None, :] - pe[:, j, None]
        dist = np.hypot(dn, de)
        if dist.min() < r.min() - rtol or dist.max() > r.max() + rtol:
            bad = np.argmax(dist) if dist.max() > r.max() + rtol else np.argmin(dist)
            ip, ipt = np.unravel_index(bad, dist.shape)
            raise ValueError(f"point {ipt} (north {north[ipt]:.6g}, east {east[ipt]:.6g} m) "
                             f"lies {dist[ip, ipt]:.6g} m from a fault patch, outside the "
                             f"tables' distance range {r.min():.6g} .. {r.max():.6g} m")
        theta = np.arctan2(de, dn)
        ir, wr = _interp_index(r, dist)
        even, odd = azimuth_weights(w, theta)
        # sources without weight (e.g. the explosion of a shear fault) are left out
        used_even = [s for s in ("ep", "ss", "ds", "cl") if np.any(even[s] != 0)]
        used_odd = [s for s in ("ss", "ds") if np.any(odd[s] != 0)]
        # patches in chunks, so that the (patch, point, time) arrays stay small
        step = max(1, 2_000_000 // max(1, npt * nt))
        for a0 in range(0, nl, step):
            sl = slice(a0, min(nl, a0 + step))
            i0, i1, wt = ir[sl], np.minimum(ir[sl] + 1, r.size - 1), wr[sl][..., None]

            def interp(c, s):
                a = rows[c][idx[s]]                         # (r, time)
                return (1 - wt) * a[i0] + wt * a[i1]

            def weighted(c, weights, used):
                tot = np.zeros((i0.shape[0], npt, nt))
                for s in used:
                    wgt = np.broadcast_to(weights[s], theta.shape)[sl]
                    tot += wgt[..., None] * interp(c, s)
                return tot

            Uz = weighted("Uz", even, used_even)
            Ur = weighted("Ur", even, used_even)
            Ut = weighted("Ut", odd, used_odd)
            ct, st = np.cos(theta[sl])[..., None], np.sin(theta[sl])[..., None]
            un += np.sum(Ur * ct - Ut * st, axis=0)
            ue += np.sum(Ur * st + Ut * ct, axis=0)
            uz += np.sum(Uz, axis=0)
    if np.isnan(un).any() or np.isnan(uz).any():
        raise ValueError("the tables hold NaN where the fault needs them (missing tables or "
                         "blocks of an interrupted run)")

    # total = coseismic + postseismic for the later samples
    for u in (un, ue, uz):
        u[:, 1:] += u[:, :1]
    # the elastic half-space of the whole rectangle, receiver-site moduli
    alpha = okada.medium_alpha(la_rec, mu_rec)
    ref_n = fault.north - fault.width * math.cos(delta) * math.sin(phi)
    ref_e = fault.east + fault.width * math.cos(delta) * math.cos(phi)
    ref_depth = fault.top + fault.width * math.sin(delta)
    x = (north - ref_n) * math.cos(phi) + (east - ref_e) * math.sin(phi)
    y = (north - ref_n) * math.sin(phi) - (east - ref_e) * math.cos(phi)
    lam = math.radians(fault.rake)
    ox, oy, oz = okada.rectangle_surface(alpha, x, y, ref_depth, fault.dip,
                                         -fault.length / 2, fault.length / 2, 0.0, fault.width,
                                         fault.slip * math.cos(lam), fault.slip * math.sin(lam))
    hs_n = ox * math.cos(phi) + oy * math.sin(phi)
    hs_e = ox * math.sin(phi) - oy * math.cos(phi)
    un += hs_n[:, None]
    ue += hs_e[:, None]
    up = oz[:, None] - uz                                   # tables: Uz positive down

    out = xr.Dataset(
        {"north": (("point", "time"), un, {"units": "m", "long_name": "northward displacement"}),
         "east": (("point", "time"), ue, {"units": "m", "long_name": "eastward displacement"}),
         "up": (("point", "time"), up, {"units": "m", "long_name": "upward displacement"})},
        coords={"point": np.arange(npt), "time": time,
                "point_north": ("point", north, {"units": "m"}),
                "point_east": ("point", east, {"units": "m"})},
        attrs={"description": "surface displacement of a rectangular fault with uniform slip; "
                              "time 0 coseismic, later times coseismic plus postseismic",
               "fault": json.dumps(asdict(fault)),
               "patches_along_strike": nl, "patches_down_dip": nw,
               "patch_length": dl, "patch_width": dw,
               "tables_input_file": ds.attrs.get("input_file", "")})
    out["time"].attrs.update(units="s")
    return out
