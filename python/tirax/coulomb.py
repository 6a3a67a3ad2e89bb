"""Coulomb failure stress change on receiver faults.

The stress change of a slip model (:func:`tirax.forward`, tension positive, in
east/north/up) resolved onto receiver planes, each given by strike, dip and rake (the
conventions of the patch table: strike clockwise from north, the plane dipping to the right of
it, Aki & Richards rake of the receiver's own slip, i.e. of its hanging wall):

* ``normal``: the normal stress change n.s.n on the plane, positive in tension (the plane is
  unclamped); n the unit normal (its sign does not matter);
* ``shear``: the shear stress change in the rake direction, d.s.n with d the slip direction of
  the hanging wall and n the normal pointing into the hanging wall: positive when it pushes
  the receiver to slip in its rake direction;
* ``dcfs`` = shear + mu_eff x normal with the effective friction coefficient mu_eff; or, with
  Skempton's coefficient B, the undrained form shear + mu x (normal + dp) with the pore
  pressure change dp = -B s_kk / 3 (s_kk the trace of the stress change; tension positive, so
  that a compression raises the pore pressure), reported as ``pore_pressure``.

Positive dCFS brings the receiver closer to failure. All in Pa (1 bar = 1e5 Pa, 1 kPa = 1e3
Pa, 1 MPa = 10 bar).

Receivers at depth take the stress of the collection file's receiver depths, interpolated
only within one layer (:mod:`tirax.depths`); a receiver on a layer interface takes the side
named by ``interface``.
"""

from __future__ import annotations

import numpy as np
import xarray as xr

from .depths import forward_at_depths
from .forward import fault_vectors

STRESS = ("s_ee", "s_nn", "s_uu", "s_en", "s_eu", "s_nu")

ATTRS = {
    "normal": dict(units="Pa", long_name="normal stress change on the receiver plane",
                   convention="positive in tension: the plane is unclamped"),
    "shear": dict(units="Pa", long_name="shear stress change in the receiver's rake direction",
                  convention="positive when it drives the receiver's hanging wall in its rake "
                             "direction"),
    "dcfs": dict(units="Pa", long_name="Coulomb failure stress change", short_name="dCFS",
                 convention="positive towards failure: shear + friction x normal (undrained: "
                            "shear + friction x (normal + pore pressure change))"),
    "pore_pressure": dict(units="Pa", long_name="undrained pore pressure change",
                          convention="-B x (trace of the stress change) / 3: positive when "
                                     "the rock is compressed"),
}


def plane_vectors(strike, dip, rake):
    """Unit normal into the hanging wall and slip direction of the hanging wall, as (east,
    north, up) tuples of arrays [degrees in]."""
    _, _, n, d = fault_vectors(strike, dip, rake)              # (north, east, down)
    return (n[1], n[0], -n[2]), (d[1], d[0], -d[2])


def resolve(stress: dict, strike, dip, rake, friction: float, skempton: float | None = None):
    """Normal, shear and Coulomb stress changes on planes.

    Parameters
    ----------
    stress : dict
        ``s_ee``, ``s_nn``, ``s_uu``, ``s_en``, ``s_eu``, ``s_nu`` [Pa, tension positive],
        arrays over (point, ...) (e.g. (point, time)).
    strike, dip, rake : array_like
        One plane per point [degrees], or one for all.
    friction : float
        mu_eff (or mu with ``skempton``), >= 0.
    skempton : float, optional
        Skempton's coefficient B in [0, 1]: the undrained form (module docstring).

    Returns
    -------
    dict of arrays: ``normal``, ``shear``, ``dcfs`` and, with ``skempton``,
    ``pore_pressure``.
    """
    friction = float(friction)
    if not np.isfinite(friction) or friction < 0:
        raise ValueError(f"friction must be a number >= 0, not {friction:g}")
    if skempton is not None and not 0.0 <= float(skempton) <= 1.0:
        raise ValueError(f"Skempton's coefficient must lie in [0, 1], not {skempton:g}")
    n, d = plane_vectors(strike, dip, rake)
    s = {k: np.asarray(stress[k], dtype=np.float64) for k in STRESS}
    extra = s["s_ee"].ndim - np.ndim(n[0])

    def col(v):                     # one value per point against (point, ...) arrays
        v = np.asarray(v, dtype=np.float64)
        return v.reshape(v.shape + (1,) * extra)

    ne, nn, nu = (col(v) for v in n)
    de, dn, du = (col(v) for v in d)
    te = s["s_ee"] * ne + s["s_en"] * nn + s["s_eu"] * nu        # traction s.n
    tn = s["s_en"] * ne + s["s_nn"] * nn + s["s_nu"] * nu
    tu = s["s_eu"] * ne + s["s_nu"] * nn + s["s_uu"] * nu
    normal = te * ne + tn * nn + tu * nu
    shear = te * de + tn * dn + tu * du
    out = {"normal": normal, "shear": shear}
    if skempton is None:
        out["dcfs"] = shear + friction * normal
    else:
        dp = -float(skempton) * (s["s_ee"] + s["s_nn"] + s["s_uu"]) / 3.0
        out["pore_pressure"] = dp
        out["dcfs"] = shear + friction * (normal + dp)
    return out


def _planes(receivers: xr.Dataset, mechanism=None):
    """(strike, dip, rake) of every receiver: its own, or the one ``mechanism`` for all."""
    own = all(v in receivers for v in ("strike", "dip", "rake"))
    if mechanism is not None:
        if own:
            raise ValueError("the receivers carry their own strike, dip and rake; do not give "
                             "a mechanism as well")
        st, di, ra = (float(v) for v in mechanism)
        if not 0 <= di <= 90:
            raise ValueError(f"mechanism: dip {di:g} outside [0, 90] degrees")
        return st, di, ra
    if not own:
        raise ValueError("the receivers have no strike, dip and rake: give them in the "
                         "receivers file or as one mechanism (STRIKE/DIP/RAKE)")
    return tuple(receivers[v].values for v in ("strike", "dip", "rake"))


def coulomb(tables, patches, receivers, friction, *, skempton=None, mechanism=None,
            interface=None, times=None, dates=None, origin=None, **kwargs) -> xr.Dataset:
    """Coulomb failure stress change on receiver faults at every time.

    Parameters
    ----------
    tables, patches : see :func:`tirax.forward` (a patch table with ``start_time`` is a
        slip history, :mod:`tirax.history`).
    receivers : xarray.Dataset or dict
        Points with ``depth`` [m] and ``strike``, ``dip``, ``rake`` (:func:`tirax.
        read_receivers`, :func:`receiver_grid`, :func:`receivers_from_model`).
    friction : float
        Effective friction coefficient (with ``skempton``: the friction coefficient).
    skempton : float, optional
        Skempton's coefficient B: the undrained form with the pore pressure change.
    mechanism : (strike, dip, rake), optional
        One plane for receivers that carry none.
    interface : {"above", "below"}, optional
        The side of a layer interface for receivers exactly on one.
    times, dates, origin : see :func:`tirax.observe.los`
    **kwargs
        Further arguments of :func:`tirax.forward`.

    Returns
    -------
    xarray.Dataset
        ``normal``, ``shear``, ``dcfs`` (and ``pore_pressure``) [Pa] over (point, time
        [days]); coordinates of the receivers, ``depth`` and the planes; attributes
        ``friction`` (and ``skempton``).
    """
    from .forward import _as_points
    from .observe import difference, requested_times
    pts = _as_points(receivers)
    st, di, ra = _planes(pts, mechanism)
    resolve({k: np.zeros(1) for k in STRESS}, 0.0, 45.0, 0.0, friction, skempton)   # check
    t, diff = requested_times(times, dates, origin)
    res = forward_at_depths(tables, patches, pts, components="stress", interface=interface,
                            times=t, **kwargs)
    if diff:
        res = difference(res, t[0], t[1])
    parts = resolve({k: res[k].values for k in STRESS}, st, di, ra, friction, skempton)
    coords = {k: v for k, v in res.coords.items()}
    for name, v in zip(("strike", "dip", "rake"), (st, di, ra)):
        coords[name] = ("point", np.broadcast_to(np.asarray(v, dtype=np.float64),
                                                 (pts.sizes["point"],)).copy(),
                        {"units": "degree", "long_name": f"{name} of the receiver plane"})
    data = {k: (("point", "time"), v, dict(ATTRS[k])) for k, v in parts.items()}
    err = max(float(res[k].attrs.get("time_interpolation_error", 0.0)) for k in STRESS)
    attrs = dict(res.attrs)
    attrs.update(title="Coulomb failure stress change summed from TIRAX tables",
                 friction=float(friction))
    if skempton is not None:
        attrs["skempton"] = float(skempton)
    if err:
        attrs["stress_time_interpolation_error"] = err
    out = xr.Dataset(data, coords=coords, attrs=attrs)
    return out


def receiver_grid(region, spacing_km, depth, mechanism, frame="geographic") -> xr.Dataset:
    """Receivers on a regular grid at one depth [m] with one mechanism (strike, dip, rake),
    in the points layout; the grid of :func:`tirax.observe.grid_axes` (attributes ``nx``,
    ``ny``: the points run east fastest)."""
    from .observe import grid_axes
    from .points import make_points
    x, y = grid_axes(region, spacing_km, frame)
    xx, yy = np.meshgrid(x, y)
    st, di, ra = (np.full(xx.size, float(v)) for v in mechanism)
    pos = {"lon": xx.ravel(), "lat": yy.ravel()} if frame == "geographic" else \
        {"north": yy.ravel(), "east": xx.ravel()}
    pts = make_points(**pos, depth=np.full(xx.size, float(depth)), strike=st, dip=di, rake=ra)
    pts.attrs.update(nx=x.size, ny=y.size)
    return pts.assign_coords(grid_x=("grid_x", x), grid_y=("grid_y", y))


def receivers_from_model(model: xr.Dataset) -> xr.Dataset:
    """The patches of a receiver fault (any slip model; its slip is ignored) as receivers:
    each patch's centre, depth and its strike, dip and rake."""
    from .patches import POSITION
    from .points import make_points
    frame = model.attrs["frame"]
    pos = {v: model[v].values for v in POSITION[frame]}
    names = [f"patch{int(j)}" for j in model["patch"].values]
    return make_points(**pos, name=names, depth=model["depth"].values,
                       strike=model["strike"].values, dip=model["dip"].values,
                       rake=model["rake"].values,
                       attrs={"source_file": model.attrs.get("source_file", "")})


def coulomb_grid(tables, patches, region, spacing_km, depth, mechanism, friction, *,
                 skempton=None, interface=None, times=None, dates=None, origin=None,
                 **kwargs) -> xr.Dataset:
    """dCFS on a regular grid at one depth [m] for one receiver mechanism, as a CF grid
    (:mod:`tirax.cfgrid`) with the fields ``normal``, ``shear``, ``dcfs`` (and
    ``pore_pressure``) over (time, lat, lon) or (time, y, x)."""
    from .cfgrid import grid_dataset
    frame = patches.attrs.get("frame", "geographic")
    rec = receiver_grid(region, spacing_km, depth, mechanism, frame)
    res = coulomb(tables, patches, rec, friction, skempton=skempton, interface=interface,
                  times=times, dates=dates, origin=origin, **kwargs)
    x, y = rec["grid_x"].values, rec["grid_y"].values
    fields = {k: res[k].values.T.reshape((res.sizes["time"], y.size, x.size))
              for k in res.data_vars}
    st, di, ra = (float(v) for v in mechanism)
    attrs = {"title": "Coulomb failure stress change on a grid, summed from TIRAX tables",
             "receiver_mechanism": f"strike {st:g}, dip {di:g}, rake {ra:g} degrees",
             "friction": float(friction)}
    if skempton is not None:
        attrs["skempton"] = float(skempton)
    for key in ("reference_time_days", "difference", "patches_source_file",
                "tables_input_file", "depth_interpolation"):
        if key in res.attrs:
            attrs[key] = res.attrs[key]
    return grid_dataset(fields, x, y, res["time"].values, frame=frame, depth=float(depth),
                        origin=origin, field_attrs={k: dict(ATTRS[k]) for k in fields},
                        attrs=attrs)


__all__ = ["coulomb", "coulomb_grid", "resolve", "plane_vectors", "receiver_grid",
           "receivers_from_model", "STRESS", "ATTRS"]
