"""Green's-function matrices for inversions: the response to unit slip on every patch.

``G[observation, patch, slip_component, time]`` is the value of an observation at a time for
1 m of slip on one patch, in one of two directions:

* ``slip_component = "strike"``: slip along the patch's strike (rake 0, left-lateral);
* ``slip_component = "dip"``: slip up its dip (rake 90, thrust).

A slip model with slip s and rake r on every patch has the components
``slip[patch, :] = (s cos r, s sin r)``, and its prediction is

    d[observation, time] = sum over patch and slip_component of G * slip
                         = numpy.einsum("opct,pc->ot", G, slip)
                         = xarray.dot(G, slip, dims=("patch", "slip_component"))

which equals :func:`tirax.forward` of the model (and the observation operators) to rounding:
both sum the same point sources and rectangles. Times are the tables' times in days after the
event (time 0 coseismic, later times the total): G is the response to slip at time 0; slip
at a later time t0 enters through G shifted by t0 (see :mod:`tirax.history`).

Observations, in this order (the documented order of the ``observation`` dimension):

1. GNSS: every station in file order, and for each its components (``east``, ``north``,
   ``up`` by default) [m per m of slip];
2. InSAR: every point in file order, the displacement along its line of sight, positive
   towards the satellite [m per m];
3. dCFS: every receiver in file order, the Coulomb failure stress change on its plane with
   the friction (and Skempton coefficient) given [Pa per m].

The NetCDF file (:func:`greens_matrix` with ``path``) holds ``G`` (float64, chunked by blocks
of observations and one time, so that one time or one block of observations is read alone),
the observation table (``obs_kind``, ``obs_name``, ``obs_component``, ``obs_units``, the
positions, the LOS unit vectors, the receiver planes) and the patch table (``patch_*``, the
model's ``slip`` in the two components) as variables over their dimensions, and is written
observation block by observation block: memory stays at one block whatever the size.
"""

from __future__ import annotations

import os
import resource

import numpy as np
import xarray as xr

from .forward import (_GROUP_OF, _ODD, _TERMS, DAY, _combine, _halfspace_part, _potency,
                      _prepare, _source_weights)

SLIP_COMPONENTS = ("strike", "dip")
_RAKES = {"strike": 0.0, "dip": 90.0}
GNSS_COMPONENTS = ("east", "north", "up")
_DISP = {"east": "u_east", "north": "u_north", "up": "u_up"}
DISPLACEMENT = ("u_east", "u_north", "u_up")


# ---- the response of every patch to unit slip, chunk by chunk -------------------------------

def _unit_patches(pt: xr.Dataset, q: str) -> xr.Dataset:
    """The patch table with 1 m of slip in the direction ``q`` on every patch, from time 0."""
    out = pt.copy()
    out["slip"] = ("patch", np.ones(pt.sizes["patch"]), dict(pt["slip"].attrs))
    out["rake"] = ("patch", np.full(pt.sizes["patch"], _RAKES[q]), dict(pt["rake"].attrs))
    return out.drop_vars("start_time", errors="ignore")


class _PerPatch:
    """Per-patch responses for the points of one prepared summation (:func:`_prepare`).

    ``outputs``: names of :func:`tirax.forward` outputs, each returned as it is; or
    ``projections``: name -> [(displacement output, weight per point)], each returned as the
    weighted sum (a line of sight), which costs one pass over the tables instead of three.
    """

    def __init__(self, setup, outputs=(), projections=None):
        self.s = setup
        self.outputs = list(outputs)
        self.projections = projections or {}
        if any(b not in DISPLACEMENT for terms in self.projections.values() for b, _ in terms):
            raise ValueError("projections of the displacement only")
        parent = setup.src["parent"].values
        if np.any(np.diff(parent) < 0):
            raise AssertionError("point sources must come in patch order")
        self.starts = np.flatnonzero(np.r_[True, np.diff(parent) != 0])
        self.npatch = setup.pt.sizes["patch"]
        counts = np.diff(np.r_[self.starts, parent.size])
        # pieces per patch: one number when all patches have it (a reshape sums them)
        self.pieces = int(counts[0]) if np.all(counts == counts[0]) else None
        self.pots = {q: _potency(_unit_patches(setup.src, q)) for q in SLIP_COMPONENTS}
        self.units = {q: _unit_patches(setup.pt, q) for q in SLIP_COMPONENTS}
        tabout = [c for c in self.outputs if _GROUP_OF[c] not in ("strain", "stress")]
        if any(_GROUP_OF[c] in ("strain", "stress") for c in self.outputs):
            tabout += [f"s_{t}" for t in ("ee", "nn", "uu", "en", "eu", "nu")]
        self.targets = {o: [(o, None)] for o in tabout}
        self.targets.update(self.projections)
        self.want_grad = any(_GROUP_OF[c] in ("tilt", "strain", "stress", "rotation")
                             for c in self.outputs)
        self.buffers = {}
        self.depth_tables = {}

    def names(self):
        return self.outputs + list(self.projections)

    def chunk(self, c0):
        """{output: array (point, patch, slip_component, time)} for the points c0 .. c0+m
        (NaN for points out of range or on a patch edge), and those points' indices."""
        s = self.s
        idx = np.arange(c0, min(c0 + s.m_chunk, s.npt))
        (r, theta, alpha), (rp, thp, alp) = s.geometry.chunk(c0)
        nt = s.time.size
        out = {c: np.full((idx.size, self.npatch, 2, nt), np.nan) for c in self.names()}
        bad = s.outside[idx].copy()
        for k in np.unique(s.site_of[idx]):
            sel = np.flatnonzero(s.site_of[idx] == k)
            site, tab = s.sites[k], s.tabs[k]
            kz = tab.depth_nodes(s.src["depth"].values.astype(float))
            jr = tab.distance_nodes(r[:, sel])
            weights = {name: [(b, None if w is None else w[idx[sel]]) for b, w in terms]
                       for name, terms in self.targets.items()}
            cache = {}
            m = sel.size
            for qi, q in enumerate(SLIP_COMPONENTS):
                tp = self._table_part(tab, self.pots[q], kz, jr, theta[:, sel], alpha[:, sel],
                                      cache, weights)
                u, G, edge = _halfspace_part(site, self.units[q], rp[:, sel], thp[:, sel],
                                             alp[:, sel], self.want_grad, per_patch=True)
                bad[sel[edge.any(axis=0)]] = True
                for name, terms in self.projections.items():
                    hs = sum(w[None, :] * u[DISPLACEMENT.index(b)] for b, w in weights[name])
                    out[name][sel, :, qi, :] = np.swapaxes(tp[name] + hs[..., None], 0, 1)
                if not self.outputs:
                    continue
                flat_tp = {c: tp[c].reshape(self.npatch * m, nt) for c in tp
                           if c not in self.projections}
                flat_u = u.reshape(3, self.npatch * m)
                flat_G = None if G is None else G.reshape(3, 3, self.npatch * m)
                part = _combine(site, self.outputs, flat_tp, flat_u, flat_G)
                for c in self.outputs:
                    out[c][sel, :, qi, :] = np.swapaxes(
                        part[c].reshape(self.npatch, m, nt), 0, 1)
                if not site.elastic:
                    # a creeping receiver layer: the strain after time 0 does not follow
                    # from the stress (as in tirax.forward)
                    for c in self.outputs:
                        if _GROUP_OF[c] == "strain":
                            out[c][sel, :, qi, 1:] = np.nan
        for c in out:
            out[c][bad] = np.nan
        return out, idx, bad

    def _buffer(self, key, shape):
        """A work array kept between chunks (chunks but the last have one shape)."""
        b = self.buffers.get(key)
        if b is None or b.shape != shape:
            b = self.buffers[key] = np.empty(shape)
        return b

    def _depth_table(self, tab, comp, src_type, kz):
        """The table of one component and source at the depths of the point sources, linear
        in source depth: (distinct depth x distance, time) and each point source's row
        block. Point sources share few depths (the rows of the patches), so this is small and
        made once for all chunks."""
        key = (id(tab), comp, src_type)
        if key not in self.depth_tables:
            k0, k1, wz = kz
            nodes, which = np.unique(np.stack([k0, k1, wz]), axis=1, return_inverse=True)
            a, b = nodes[0].astype(np.intp), nodes[1].astype(np.intp)
            w = nodes[2][:, None, None]
            T = tab.values[comp][tab.src[src_type]]                # (zs, r, time)
            Tz = (1 - w) * T[a] + w * T[b]
            self.depth_tables[key] = (Tz.reshape(-1, T.shape[-1]), np.ravel(which))
        return self.depth_tables[key]

    def _interpolated(self, tab, comp, src_type, kz, jr, cache):
        """The tables of one component and source at every (point source, point): linear in
        source depth (:meth:`_depth_table`) and distance, gathered into work arrays."""
        key = (comp, src_type)
        if key in cache:
            return cache[key]
        j0, j1, wr = jr
        Tz, which = self._depth_table(tab, comp, src_type, kz)
        rows = (which * tab.r.size)[:, None]
        shape = j0.shape + (tab.time.size,)
        res = self._buffer(("I",) + key, shape)
        tmp = self._buffer("gather", shape)
        np.take(Tz, rows + j0, axis=0, out=res)
        res *= (1 - wr)[..., None]
        np.take(Tz, rows + j1, axis=0, out=tmp)
        tmp *= wr[..., None]
        res += tmp
        cache[key] = res
        return res

    def _table_part(self, tab, pot, kz, jr, theta, alpha, cache, weights):
        """{target: (patch, point, time)}: the tables' part of every patch, total (coseismic
        plus postseismic). The coefficients of a target's terms that read the same table are
        added first, so every table is read once per target."""
        nt = tab.time.size
        even, odd = _source_weights(pot, theta)
        ca, sa = np.cos(alpha), np.sin(alpha)
        out = {}
        for name, terms in weights.items():
            coefs = {}
            for base, w_point in terms:
                for comp, factor in _TERMS[base]:
                    if comp not in tab.values:
                        continue
                    f = factor(ca, sa)
                    if w_point is not None:
                        f = f * w_point[None, :]
                    for src_type, w in (odd if comp in _ODD else even).items():
                        coef = f * w
                        if np.any(coef != 0):
                            key = (comp, src_type)
                            coefs[key] = coefs[key] + coef if key in coefs else coef
            shape = theta.shape + (nt,)
            acc = self._buffer("acc", shape)
            acc[...] = 0.0
            tmp = self._buffer("term", shape)
            for (comp, src_type), coef in coefs.items():
                I = self._interpolated(tab, comp, src_type, kz, jr, cache)
                np.multiply(I, np.broadcast_to(coef, theta.shape)[..., None], out=tmp)
                acc += tmp
            if self.pieces is not None:
                per_patch = acc.reshape((self.npatch, self.pieces) + acc.shape[1:]).sum(axis=1)
            else:
                per_patch = np.add.reduceat(acc, self.starts, axis=0)
            per_patch[..., 1:] += per_patch[..., :1]        # total = coseismic + postseismic
            out[name] = per_patch
        return out


def _chunk_rule(budget_bytes):
    """Points per chunk: the interpolated tables (point source x point x time, one array per
    table component and source) and the outputs (patch x 2 x point x time) near the budget."""
    def rule(nsrc, npatch, tab0, want_grad):
        nt = tab0.time.size
        arrays = 16 if want_grad else 8
        per_point = 8 * nt * ((arrays + 3) * nsrc + 12 * 2 * npatch) + 8 * 60 * npatch
        return max(1, int(budget_bytes // per_point))
    return rule


# ---- observations ---------------------------------------------------------------------------

def _obs_table(stations, gnss_components, insar, los_unit, receivers, planes, frame):
    """The observation table (dict of arrays in the documented order)."""
    from .patches import POSITION
    a, b = POSITION[frame]
    cols = {k: [] for k in ("kind", "name", "component", "units", a, b, "depth", "los_east",
                            "los_north", "los_up", "strike", "dip", "rake")}

    def add(kind, ds, i, comp, units, los=(np.nan,) * 3, plane=(np.nan,) * 3, depth=0.0):
        cols["kind"].append(kind)
        cols["name"].append(str(ds["name"].values[i]))
        cols["component"].append(comp)
        cols["units"].append(units)
        cols[a].append(float(ds[a].values[i]))
        cols[b].append(float(ds[b].values[i]))
        cols["depth"].append(depth)
        for k, v in zip(("los_east", "los_north", "los_up"), los):
            cols[k].append(float(v))
        for k, v in zip(("strike", "dip", "rake"), plane):
            cols[k].append(float(v))

    if stations is not None:
        for i in range(stations.sizes["point"]):
            for comp in gnss_components:
                add("gnss", stations, i, comp, "m")
    if insar is not None:
        for i in range(insar.sizes["point"]):
            add("los", insar, i, "los", "m", los=[p[i] for p in los_unit])
    if receivers is not None:
        for i in range(receivers.sizes["point"]):
            add("dcfs", receivers, i, "dcfs", "Pa", plane=[p[i] for p in planes],
                depth=float(receivers["depth"].values[i]))
    return cols


def greens_matrix(tables, patches, *, stations=None, gnss_components=GNSS_COMPONENTS,
                  insar=None, incidence=None, heading=None, los_azimuth=None, looking="right",
                  receivers=None, friction=None, skempton=None, mechanism=None, interface=None,
                  path=None, out_of_range="raise", patch_size=None, memory_mb=256,
                  origin=None):
    """The Green's-function matrix of a patch table for a set of observations.

    Parameters
    ----------
    tables, patches : see :func:`tirax.forward` (the patches' slip and rake only fill the
        ``slip`` variable; G is for unit slip).
    stations : points Dataset, optional
        GNSS stations (:func:`tirax.read_stations`), at the surface.
    gnss_components : sequence of {"east", "north", "up"}
    insar : points Dataset, optional
        InSAR points at the surface, with ``incidence`` and ``heading`` or ``los_azimuth``
        (numbers or one per point; :func:`tirax.observe.los_vector`).
    receivers : points Dataset, optional
        Receivers with depth and planes (:func:`tirax.read_receivers`), with ``friction``
        and optionally ``skempton`` (:func:`tirax.coulomb.resolve`), ``mechanism`` for
        receivers without planes, ``interface`` for receivers on a layer interface.
    path : str, optional
        Write the matrix to this NetCDF-4 file block by block and return it opened lazily;
        without it the matrix is returned in memory (small problems).
    memory_mb : float
        Working memory per block of observations [MB].
    origin : str, optional
        Origin time of the event for the file's CF time axis.

    Returns
    -------
    xarray.Dataset
        ``G`` over (observation, patch, slip_component, time) with the observation and
        patch tables (module docstring).
    """
    from .coulomb import _planes, resolve
    from .depths import _datasets
    from .forward import _as_patches, _as_points
    from .observe import los_vector
    tables = _datasets(tables)                  # read once for every pass
    if stations is None and insar is None and receivers is None:
        raise ValueError("no observations: give stations, InSAR points or receivers")
    pt = _as_patches(patches)
    frame = pt.attrs["frame"]
    bad = [c for c in gnss_components if c not in GNSS_COMPONENTS]
    if bad or not gnss_components:
        raise ValueError(f"GNSS components are east, north, up; not {bad}")
    stations = None if stations is None else _as_points(stations)
    insar = None if insar is None else _as_points(insar)
    receivers = None if receivers is None else _as_points(receivers)
    los_unit = planes = None
    if insar is not None:
        if incidence is None:
            raise ValueError("InSAR points need the incidence angle")
        los_unit = [np.broadcast_to(np.asarray(p, dtype=np.float64),
                                    (insar.sizes["point"],))
                    for p in los_vector(incidence, heading, los_azimuth, looking)]
    if receivers is not None:
        if "depth" not in receivers:
            raise ValueError("receivers need their depth (depth_km in the receivers file)")
        if friction is None:
            raise ValueError("receivers need the friction coefficient")
        resolve({k: np.zeros(1) for k in ("s_ee", "s_nn", "s_uu", "s_en", "s_eu",
                                          "s_nu")}, 0.0, 45.0, 0.0, friction, skempton)
        planes = [np.broadcast_to(np.asarray(p, dtype=np.float64),
                                  (receivers.sizes["point"],))
                  for p in _planes(receivers, mechanism)]
    for ds in (stations, insar, receivers):
        if ds is not None and ds.attrs["frame"] != frame:
            raise ValueError(f"the patches are in the {frame} frame and the observations in "
                             f"the {ds.attrs['frame']} frame; give both in one frame")
    obs = _obs_table(stations, gnss_components, insar, los_unit, receivers, planes, frame)
    nobs = len(obs["kind"])
    kw = dict(out_of_range=out_of_range, patch_size=patch_size)
    rule = _chunk_rule(memory_mb * 2 ** 20)
    jobs = []                  # (first row, prepared summations with weights, kind)
    row = 0
    surface = []
    if stations is not None:
        surface.append(("gnss", stations))
    if insar is not None:
        surface.append(("los", insar))
    for kind, pts in surface:
        s = _prepare(tables, pt, pts.drop_vars("depth", errors="ignore"), "displacement",
                     None, out_of_range, patch_size, None, rule)
        jobs.append((row, kind, [(s, None)], pts))
        row += pts.sizes["point"] * (len(gnss_components) if kind == "gnss" else 1)
    if receivers is not None:
        jobs.append((row, "dcfs", _receiver_setups(tables, pt, receivers, interface, kw,
                                                   rule), receivers))
    time = jobs[0][2][0][0].time
    sink = _Sink(path, obs, pt, time, frame, nobs, origin, skempton, friction)
    try:
        for first, kind, setups, pts in jobs:
            s0 = setups[0][0]
            if kind == "los":
                engines = [(_PerPatch(s, projections={"los": list(zip(DISPLACEMENT,
                                                                      los_unit))}), None)
                           for s, _ in setups]
            else:
                outputs = list(DISPLACEMENT) if kind == "gnss" else list(_STRESS) + (
                    list(_STRAIN) if any(e["above"] for _, e in setups) else [])
                engines = [(_PerPatch(s, outputs), extra) for s, extra in setups]
            for c0 in range(0, s0.npt, s0.m_chunk):
                block = None
                for eng, extra in engines:
                    vals, idx, _ = eng.chunk(c0)
                    if kind == "dcfs":
                        w = extra["weight"][idx]
                        vals = {c: v * w[:, None, None, None] for c, v in vals.items()}
                    if block is None:
                        block = vals
                    else:
                        block = {c: block[c] + vals[c] for c in block}
                if kind == "gnss":
                    G = np.stack([block[_DISP[c]] for c in gnss_components], axis=1)
                    G = G.reshape((-1,) + G.shape[2:])
                    rows = first + idx[0] * len(gnss_components) + np.arange(G.shape[0])
                elif kind == "los":
                    G = block["los"]
                    rows = first + idx
                else:
                    stress = _receiver_side(block, setups, idx)
                    parts = resolve(stress, *(p[idx] for p in planes), friction, skempton)
                    G = parts["dcfs"]
                    rows = first + idx
                sink.write(rows, G)
        return sink.close()
    except BaseException:
        sink.abort()
        raise


_STRESS = ("s_ee", "s_nn", "s_uu", "s_en", "s_eu", "s_nu")
_STRAIN = ("e_ee", "e_nn", "e_uu", "e_en", "e_eu", "e_nu")


def _receiver_setups(tables, pt, receivers, interface, kw, rule):
    """Prepared summations for the receivers: one at the lower (or only) tabulated depth of
    each receiver and, where some receiver lies between two, one at the upper depth, with
    the weights of :func:`tirax.depths.plan_depths`; the upper-side layer parameters of
    receivers on an interface."""
    from .depths import plan_depths
    from .forward import _point_label
    n = receivers.sizes["point"]
    labels = [_point_label(receivers, i) for i in range(n)]
    plan = plan_depths(tables, receivers["depth"].values, interface, labels)
    entries = {}
    for i, d, w in plan.entries:
        entries.setdefault(i, []).append((d, w))
    lo_d = np.array([entries[i][0][0] for i in range(n)])
    lo_w = np.array([entries[i][0][1] for i in range(n)])
    two = [i for i in range(n) if len(entries[i]) == 2]
    hi_d = lo_d.copy()
    hi_w = np.zeros(n)
    for i in two:
        hi_d[i], hi_w[i] = entries[i][1]
    above = plan.above or None
    base = receivers.drop_vars("depth")
    comps = ["stress"] + (["strain"] if above else [])
    setups = []
    for d, w in ((lo_d, lo_w), (hi_d, hi_w)) if two else ((lo_d, lo_w),):
        s = _prepare(tables, pt, base.assign(depth=("point", d)), comps, None,
                     kw["out_of_range"], kw["patch_size"], None, rule)
        setups.append((s, {"weight": w, "above": above}))
    # both depths are summed chunk by chunk side by side: the same points per chunk
    assert all(s.m_chunk == setups[0][0].m_chunk for s, _ in setups)
    return setups


def _receiver_side(block, setups, idx):
    """The stress tensor of a block of receivers, the upper side of an interface where it was
    asked for (:func:`tirax.depths.upper_side`)."""
    from .depths import upper_side
    above = setups[0][1]["above"]
    stress = {c: block[c] for c in _STRESS}
    if not above:
        return stress
    for j, i in enumerate(idx):
        if i in above:
            side = upper_side({c: block[c][j] for c in _STRESS + _STRAIN}, above[i])
            for c in _STRESS:
                stress[c][j] = side[c]
    return stress


class _Sink:
    """Where the blocks of G go: a NetCDF-4 file written block by block, or an array."""

    def __init__(self, path, obs, pt, time, frame, nobs, origin, skempton, friction):
        self.path, self.obs, self.pt, self.frame = path, obs, pt, frame
        self.time_days = time / DAY
        self.shape = (nobs, pt.sizes["patch"], 2, time.size)
        self.attrs = {"friction": friction, "skempton": skempton, "origin": origin}
        self.nc = None
        self.array = None
        if path is None:
            self.array = np.full(self.shape, np.nan)
        else:
            self._create()

    def _create(self):
        import netCDF4
        from .export import cf_time_attrs
        from .patches import POSITION
        tmp = self.path + ".part"
        nc = netCDF4.Dataset(tmp, "w", format="NETCDF4")
        self.nc, self.tmp = nc, tmp
        nobs, npatch, _, nt = self.shape
        nc.createDimension("observation", nobs)
        nc.createDimension("patch", npatch)
        nc.createDimension("slip_component", 2)
        nc.createDimension("time", nt)
        block = max(1, min(nobs, (4 * 2 ** 20) // max(1, 8 * npatch * 2)))
        g = nc.createVariable("G", "f8", ("observation", "patch", "slip_component", "time"),
                              chunksizes=(block, npatch, 2, 1), fill_value=np.nan)
        g.units = "m per m of slip (gnss, los); Pa per m of slip (dcfs): see obs_units"
        g.long_name = "response of each observation to 1 m of slip on each patch"
        g.comment = ("d[observation, time] = sum over patch and slip_component of "
                     "G * slip[patch, slip_component]; slip_component strike: rake 0 "
                     "(left-lateral), dip: rake 90 (thrust)")
        t = nc.createVariable("time", "f8", ("time",))
        for k, v in dict(cf_time_attrs("days", self.attrs["origin"]),
                         long_name="time after the event").items():
            t.setncattr(k, v)
        t[:] = self.time_days
        sc = nc.createVariable("slip_component", str, ("slip_component",))
        sc[0], sc[1] = "strike", "dip"
        sc.long_name = "unit slip along strike (rake 0) or up dip (rake 90)"
        units = {"lon": "degrees_east", "lat": "degrees_north", "north": "m", "east": "m",
                 "depth": "m", "strike": "degree", "dip": "degree", "rake": "degree"}
        for key, vals in self.obs.items():
            if isinstance(vals[0], str):
                v = nc.createVariable(f"obs_{key}", str, ("observation",))
                v[:] = np.array(vals, dtype=object)
            else:
                v = nc.createVariable(f"obs_{key}", "f8", ("observation",))
                v[:] = np.asarray(vals, dtype=np.float64)
                v.units = units.get(key, "1")
        for key in ("lon", "lat"):
            if f"obs_{key}" in nc.variables:
                nc[f"obs_{key}"].standard_name = {"lon": "longitude", "lat": "latitude"}[key]
        for var in (*POSITION[self.frame], "depth", "strike", "dip", "rake", "length", "width",
                    "slip"):
            v = nc.createVariable(f"patch_{var}", "f8", ("patch",))
            v[:] = self.pt[var].values.astype(np.float64)
            v.units = str(self.pt[var].attrs.get("units", ""))
        # the observation and patch tables as auxiliary coordinates of G
        g.coordinates = " ".join(v for v in nc.variables
                                 if v.startswith(("obs_", "patch_")))
        slip = nc.createVariable("slip", "f8", ("patch", "slip_component"))
        slip[:] = self._model_slip()
        slip.units = "m"
        slip.long_name = "the model's slip in the two slip components (slip cos rake, " \
                         "slip sin rake)"
        nc.Conventions = "CF-1.8"
        nc.title = "Green's-function matrix summed from TIRAX tables"
        nc.observation_order = ("gnss stations in file order, each with its components; then "
                                "InSAR points in file order (los, positive towards the "
                                "satellite); then receivers in file order (dcfs)")
        nc.frame = self.frame
        if self.attrs["friction"] is not None:
            nc.friction = float(self.attrs["friction"])
        if self.attrs["skempton"] is not None:
            nc.skempton = float(self.attrs["skempton"])
        for key in ("source_file", "format"):
            if key in self.pt.attrs:
                nc.setncattr(f"patches_{key}", str(self.pt.attrs[key]))

    def _model_slip(self):
        lam = np.radians(self.pt["rake"].values.astype(np.float64))
        s = self.pt["slip"].values.astype(np.float64)
        return np.stack([s * np.cos(lam), s * np.sin(lam)], axis=1)

    def write(self, rows, G):
        rows = np.asarray(rows)
        if self.array is not None:
            self.array[rows] = G
            return
        self.nc["G"][int(rows[0]):int(rows[-1]) + 1] = G

    def close(self):
        if self.array is not None:
            return self._in_memory()
        self.nc.close()
        os.replace(self.tmp, self.path)
        return xr.open_dataset(self.path, decode_times=False)

    def abort(self):
        if self.nc is not None:
            try:
                self.nc.close()
            finally:
                if os.path.exists(self.tmp):
                    os.remove(self.tmp)

    def _in_memory(self):
        from .patches import POSITION
        coords = {"time": ("time", self.time_days, {"units": "days",
                                                     "long_name": "time after the event"}),
                  "slip_component": ("slip_component", list(SLIP_COMPONENTS))}
        for key, vals in self.obs.items():
            coords[f"obs_{key}"] = ("observation", np.asarray(vals))
        for var in (*POSITION[self.frame], "depth", "strike", "dip", "rake", "length",
                    "width", "slip"):
            coords[f"patch_{var}"] = ("patch", self.pt[var].values.astype(np.float64))
        ds = xr.Dataset({"G": (("observation", "patch", "slip_component", "time"), self.array,
                               {"units": "m or Pa per m of slip: see obs_units"}),
                         "slip": (("patch", "slip_component"), self._model_slip(),
                                  {"units": "m"})}, coords=coords)
        ds.attrs["observation_order"] = ("gnss stations, each with its components; InSAR "
                                         "points; receivers (dcfs)")
        return ds


def peak_memory_mb() -> float:
    """Peak resident memory of this process so far [MB]."""
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0


__all__ = ["greens_matrix", "SLIP_COMPONENTS", "GNSS_COMPONENTS", "peak_memory_mb"]
