"""The summation of slip models (tirax.forward) against independent references: the exact
rectangles in a homogeneous half-space, finite differences of the summed displacement, the
same fault in one piece, the same points in another frame, and the jump across a fault."""

from __future__ import annotations

import math

import numpy as np
import pytest
import xarray as xr

import tirax
from tirax.forward import GROUPS, FaultEdgeWarning, OutOfRangeWarning, subdivide
from tirax.patches import make_patch_table
from tirax.rectangle import rectangle

# A variable-slip model in a local frame: a 3 x 2 patch thrust (strike 30, dip 55, slip and
# rake varying) and one patch of a second, steeper segment.
_ALONG = np.array([-2500.0, 0.0, 2500.0, -2500.0, 0.0, 2500.0])
_DOWN = np.array([1250.0] * 3 + [3750.0] * 3)
_PHI, _DIP = math.radians(30.0), math.radians(55.0)
VARIABLE = dict(
    north=list(_ALONG * math.cos(_PHI) - _DOWN * math.cos(_DIP) * math.sin(_PHI)) + [-6000.0],
    east=list(_ALONG * math.sin(_PHI) + _DOWN * math.cos(_DIP) * math.cos(_PHI)) + [5000.0],
    depth=list(3000.0 + _DOWN * math.sin(_DIP)) + [7000.0],
    strike=[30.0] * 6 + [110.0], dip=[55.0] * 6 + [80.0],
    rake=[90.0, 70.0, 110.0, 80.0, 100.0, 60.0, -20.0],
    slip=[1.0, 2.0, 1.5, 0.5, 2.5, 1.0, 0.8],
    length=[2500.0] * 7, width=[2500.0] * 6 + [3000.0])

_G = np.meshgrid(np.linspace(-18e3, 18e3, 5), np.linspace(-18e3, 18e3, 5), indexing="ij")
GRID = {"north": _G[0].ravel() + 700.0, "east": _G[1].ravel() - 300.0}


def rectangles(model: dict, north, east, depth, la, mu):
    """The sum of the patches' half-space rectangles, straight from the closed form: the
    displacement (east, north, up) and its gradient G[i, j] = d u_i / d x_j."""
    alpha = (la + mu) / (la + 2 * mu)
    n = np.size(north)
    u, G = np.zeros((3, n)), np.zeros((3, 3, n))
    for j in range(len(model["depth"])):
        phi = math.radians(model["strike"][j])
        # the rectangle's axes (along strike, to its left, up) in east/north/up
        B = np.array([[math.sin(phi), -math.cos(phi), 0.0],
                      [math.cos(phi), math.sin(phi), 0.0], [0.0, 0.0, 1.0]])
        dE, dN = east - model["east"][j], north - model["north"][j]
        x, y = B[0, 0] * dE + B[1, 0] * dN, B[0, 1] * dE + B[1, 1] * dN
        half_l, half_w = model["length"][j] / 2, model["width"][j] / 2
        lam = math.radians(model["rake"][j])
        U, iret = rectangle(alpha, x, y, -depth, model["depth"][j], model["dip"][j], -half_l,
                            half_l, -half_w, half_w, model["slip"][j] * math.cos(lam),
                            model["slip"][j] * math.sin(lam))
        assert np.all(iret == 0)
        u += B @ U[:3]
        Gl = np.transpose(U[3:].reshape(3, 3, n), (1, 0, 2))     # [i, j]: d u_i / d x_j
        G += np.einsum("ai,ijn,bj->abn", B, Gl, B)
    return u, G


def derived(u, G, la, mu):
    """Every output of the elastic half-space part from displacement and gradient."""
    eps = (G + np.swapaxes(G, 0, 1)) / 2
    div = np.trace(eps)
    out = {"u_east": u[0], "u_north": u[1], "u_up": u[2], "tilt_east": G[0, 2],
           "tilt_north": G[1, 2], "rotation": (G[1, 0] - G[0, 1]) / 2}
    for t, (a, b) in {"ee": (0, 0), "nn": (1, 1), "uu": (2, 2), "en": (0, 1), "eu": (0, 2),
                      "nu": (1, 2)}.items():
        out[f"e_{t}"] = eps[a, b]
        out[f"s_{t}"] = 2 * mu * eps[a, b] + (la * div if a == b else 0.0)
    return out


def test_homogeneous_halfspace_every_component_is_the_sum_of_rectangles(tirax_run):
    """(a) In a homogeneous half-space the tables vanish (but for the geoid, which the
    half-space solution lacks), so every component of a variable-slip model must be the sum
    of the exact rectangles, at the surface (text tables) and at 3 and 6 km (collection
    file): 1e-6 of each group's largest value. The tilts also carry the geoid tilt of the
    self-gravitating half-space, 0.3 % of them here: it is taken out as the finite
    difference of the summed geoid, which matches the tabulated geoid tilt to 0.1 % of
    itself (linear interpolation in distance): 1e-5 for the tilts (measured 1.3e-6)."""
    out = tirax_run("halfspace")[0]
    patches = make_patch_table(**VARIABLE)
    for depth in (0.0, 3000.0, 6000.0):
        res = tirax.forward(out, patches, GRID, depth=depth)
        expect = ["displacement", "strain", "stress"] + (
            ["tilt", "rotation", "geoid", "gravity"] if depth == 0 else [])
        assert sorted(res.data_vars) == sorted(c for g in expect for c in GROUPS[g])
        la, mu = _receiver_moduli(res, out, depth)
        ref = derived(*rectangles(VARIABLE, GRID["north"], GRID["east"], depth, la, mu), la, mu)
        if depth == 0:
            h = 1.0
            for c, dn, de in (("tilt_east", 0, h), ("tilt_north", h, 0)):
                p1 = {"north": GRID["north"] + dn, "east": GRID["east"] + de}
                p0 = {"north": GRID["north"] - dn, "east": GRID["east"] - de}
                geoid = [tirax.forward(out, patches, p, components="geoid")["geoid"].values
                         for p in (p1, p0)]
                ref[c] = ref[c] + (geoid[0][:, 0] - geoid[1][:, 0]) / (2 * h)
        for group in expect[:5]:
            names = GROUPS[group]
            scale = max(np.abs(ref[c]).max() for c in names)
            tol = 1e-5 if group == "tilt" else 1e-6
            for c in names:
                np.testing.assert_allclose(res[c].values[:, 0], ref[c], rtol=0,
                                           atol=tol * scale, err_msg=f"{c} at {depth} m")


def _receiver_moduli(res, out, depth):
    col = tirax.open_collection(out + "/grnfun.all")
    k = int(np.argmin(np.abs(col["zrec"].values - depth)))
    return float(col["receiver_la"].values[k]), float(col["receiver_mu"].values[k])


def test_thin_surface_layer_gives_the_half_space_below(tirax_run):
    """Every tabulated component's azimuth pattern and sign against a closed form: a 5 m
    surface layer with lambda = mu over a half-space with lambda = 2 mu (same mu and
    density) deforms at the surface like that half-space alone. Its tables hold the layered
    response minus the half-space of the thin layer (4 to 8 % of the displacements and
    strains, 52 % of the gravity, whose free-air term the tables take from the reduced
    displacement), the homogeneous run's tables almost nothing. Displacement, tilt,
    rotation, geoid, gravity and the horizontal strains must agree; the thin layer's
    stresses are those of plane stress with its own moduli: s_hh = 2 mu (e_hh +
    lambda/(lambda + 2 mu) (e_ee + e_nn)), and e_uu = -lambda/(lambda + 2 mu) (e_ee + e_nn).
    Each patch is one point source at its centre (patch_size=0): the centres lie at 4.0, 6.1
    and 7.0 km, next to tabulated depths, while between these tables' depths (2.7 km apart)
    the linear interpolation of the near field right above a 3 km deep source errs by 5 to
    8 %. Measured: 1.8e-3 of the largest value (displacement), 6e-4 (gravity), 4.7e-3 (e_ee,
    s_ee); tolerances 3e-3 and 1e-2."""
    patches = make_patch_table(**VARIABLE)
    thin = tirax.forward(tirax_run("thinlayer")[0], patches, GRID, patch_size=0)
    deep = tirax.forward(tirax_run("deep")[0], patches, GRID, patch_size=0)
    la = mu = 2700.0 * 3000.0 ** 2
    k = la / (la + 2 * mu)
    ee, nn = deep["e_ee"].values, deep["e_nn"].values
    ref = {c: deep[c].values for c in ("u_east", "u_north", "u_up", "tilt_east", "tilt_north",
                                       "rotation", "geoid", "gravity", "e_ee", "e_nn", "e_en")}
    ref.update(s_ee=2 * mu * (ee + k * (ee + nn)), s_nn=2 * mu * (nn + k * (ee + nn)),
               s_en=2 * mu * deep["e_en"].values, e_uu=-k * (ee + nn))
    for c, r in ref.items():
        tol = 1e-2 if c[:2] in ("e_", "s_") else 3e-3
        np.testing.assert_allclose(thin[c].values, r, rtol=0, atol=tol * np.abs(r).max(),
                                   err_msg=c)


# ---- (c) derived components against finite differences of the summed displacement ----------

# Patches of several mechanisms, depths and sizes around one epicentre, each one point source
# for the tables, seen at distances that are nodes of the tables (8, 12, 16 km): there the
# derivative of the linear interpolation in distance is the mean of the two neighbouring
# slopes, accurate to second order.
STACK = dict(north=[0.0] * 3, east=[0.0] * 3, depth=[5000.0, 6300.0, 8000.0],
             strike=[20.0, 75.0, 300.0], dip=[90.0, 40.0, 65.0], rake=[0.0, 90.0, -140.0],
             slip=[1.0, 2.0, 1.5], length=[2000.0, 1500.0, 2500.0],
             width=[2000.0, 1800.0, 1000.0])
_AZ = np.radians(np.arange(7.0, 360.0, 23.0))
RING = {"north": (np.array([8e3, 12e3, 16e3])[:, None] * np.cos(_AZ)).ravel(),
        "east": (np.array([8e3, 12e3, 16e3])[:, None] * np.sin(_AZ)).ravel()}


def _shifted(dn=0.0, de=0.0):
    return {"north": RING["north"] + dn, "east": RING["east"] + de}


@pytest.mark.parametrize("run", ["layered", "layered_depth"])
def test_tilt_rotation_and_stress_equal_finite_differences(tirax_run, run):
    """(c) On a layered model with gravity, at the surface and at 1.9 km (text tables):
    tilt = s_eu/mu + d(geoid - up)/dx_h (the tables' tilt -dU/dz includes the geoid tilt and
    -dU_h/dz = dU_z/dx_h - 2 e_hz), rotation and the horizontal stresses from central
    differences (1 m) of the summed displacement. The tables' part is 7 to 26 % of each
    value here; measured agreement 8e-4 of the largest value for the tilts (2.1e-3 at depth),
    7e-4 for the stresses, 1e-4 for the rotation; tolerances 4e-3 and 1e-3: a wrong sign or
    azimuth pattern of any tabulated component would be off by 10 % or more."""
    out = tirax_run(run)[0]
    tab = tirax.open_tables(out)
    mu = tirax.receiver_site(tab)["mu"]
    patches = make_patch_table(**STACK)
    h = 1.0

    def at(dn=0.0, de=0.0):
        return tirax.forward(tab, patches, _shifted(dn, de), patch_size=0)

    c, e1, e0, n1, n0 = at(), at(de=h), at(de=-h), at(dn=h), at(dn=-h)

    def d(v, a, b):
        return (a[v].values - b[v].values) / (2 * h)

    checks = [
        ("tilt_east", c["s_eu"].values / mu + d("geoid", e1, e0) - d("u_up", e1, e0), 4e-3),
        ("tilt_north", c["s_nu"].values / mu + d("geoid", n1, n0) - d("u_up", n1, n0), 4e-3),
        ("rotation", (d("u_north", e1, e0) - d("u_east", n1, n0)) / 2, 1e-3),
        ("s_en", mu * (d("u_east", n1, n0) + d("u_north", e1, e0)), 1e-3),
        ("e_en", (d("u_east", n1, n0) + d("u_north", e1, e0)) / 2, 1e-3),
    ]
    for name, ref, tol in checks:
        np.testing.assert_allclose(c[name].values, ref, rtol=0, atol=tol * np.abs(ref).max(),
                                   err_msg=name)
    diff = 2 * mu * (d("u_east", e1, e0) - d("u_north", n1, n0))
    np.testing.assert_allclose(c["s_ee"].values - c["s_nn"].values, diff, rtol=0,
                               atol=1e-3 * np.abs(diff).max())
    if run == "layered":            # the free surface: no traction
        scale = float(np.abs(c["s_ee"]).max())
        for name in ("s_uu", "s_eu", "s_nu"):
            assert np.abs(c[name]).max() < 1e-9 * scale, name


def test_stress_at_depth_is_the_moduli_times_the_strain(tirax_run):
    """(c) At 2.0 km (collection file): all six stresses equal lambda tr(e) + 2 mu e of the
    strain from central differences of the summed displacement, horizontally (1 m) and
    between the receiver depths 1.9 and 2.1 km; and the strain output equals that strain.
    Measured: 5e-4 of the largest stress (the vertical difference over 200 m)."""
    out = tirax_run("layered_depth")[0]
    col = tirax.open_collection(out + "/grnfun.all")
    z_lo, z0, z_hi = (float(z) for z in col["zrec"].values)
    patches = make_patch_table(**STACK)
    h = 1.0

    def u(dn, de, z):
        r = tirax.forward(out, patches, _shifted(dn, de), depth=z, components="displacement",
                          patch_size=0)
        return np.array([r[c].values for c in GROUPS["displacement"]])

    G = np.stack([(u(0, h, z0) - u(0, -h, z0)) / (2 * h),
                  (u(h, 0, z0) - u(-h, 0, z0)) / (2 * h),
                  -(u(0, 0, z_hi) - u(0, 0, z_lo)) / (z_hi - z_lo)], axis=1)
    res = tirax.forward(out, patches, _shifted(), depth=z0, patch_size=0)
    k = 1
    la, mu = float(col["receiver_la"].values[k]), float(col["receiver_mu"].values[k])
    ref = derived(np.zeros((3,) + G.shape[2:]), G, la, mu)
    s_scale = max(np.abs(ref[f"s_{t}"]).max() for t in ("ee", "nn", "uu", "en", "eu", "nu"))
    e_scale = max(np.abs(ref[f"e_{t}"]).max() for t in ("ee", "nn", "uu", "en", "eu", "nu"))
    for t in ("ee", "nn", "uu", "en", "eu", "nu"):
        np.testing.assert_allclose(res[f"s_{t}"].values, ref[f"s_{t}"], rtol=0,
                                   atol=2e-3 * s_scale, err_msg=f"s_{t}")
        np.testing.assert_allclose(res[f"e_{t}"].values, ref[f"e_{t}"], rtol=0,
                                   atol=2e-3 * e_scale, err_msg=f"e_{t}")


# ---- (b) one fault split into patches ------------------------------------------------------

#: the free surface carries no traction: these vanish there (to rounding)
ZERO_AT_SURFACE = ("s_uu", "s_eu", "s_nu", "e_eu", "e_nu")
FAULT = tirax.Fault(north=0.0, east=0.0, top=6000.0, length=6000.0, width=4000.0,
                    strike=40.0, dip=60.0, rake=120.0, slip=1.5)
ONE_PIECE = tirax.patches_from_fault(FAULT)
_RING_AZ = np.radians(np.arange(0.0, 360.0, 30.0))


def _ring(radius):
    return {"north": float(ONE_PIECE["north"][0]) + radius * np.cos(_RING_AZ),
            "east": float(ONE_PIECE["east"][0]) + radius * np.sin(_RING_AZ)}


def test_split_fault_equals_the_fault_in_one_piece(tirax_run):
    """(b) The half-space part of a fault cut into 12 x 8 patches equals that of the fault in
    one piece to rounding, near the fault too (the rectangles add up to the whole one): in a
    homogeneous half-space, at the surface and at 3 km. On a layered model the one piece is a
    single point source for the tables' part: against 24 x 16 patches, at 12 to 20 km (2 to
    3 fault lengths), it is off by at most 0.3 % of the largest value for the components
    with the exact half-space part (measured 0.26 %) and 8 % for the geoid and gravity, which
    the tables alone give (measured 7.7 %, gravity at 16 km); cutting it into 4 x 4 patches
    lowers that error by a factor of 6 to 16 (second order in the patch size)."""
    hs = tirax_run("halfspace")[0]
    near = {"north": np.array([0.0, 2000.0, -1500.0, 4000.0, 9000.0]),
            "east": np.array([500.0, 3000.0, 1000.0, -2500.0, 6000.0])}
    split = subdivide(ONE_PIECE, 500.0, 500.0)
    assert split.sizes["patch"] == 12 * 8
    for depth in (0.0, 3000.0):
        one = tirax.forward(hs, ONE_PIECE, near, depth=depth, patch_size=0)
        many = tirax.forward(hs, split, near, depth=depth, patch_size=0)
        for group in ("displacement", "strain", "stress"):
            scale = max(float(np.abs(one[c]).max()) for c in GROUPS[group])
            for c in GROUPS[group]:
                np.testing.assert_allclose(many[c], one[c], rtol=0, atol=1e-9 * scale,
                                           err_msg=f"{c} at {depth} m")
    tab = tirax.open_tables(tirax_run("tiny")[0])
    for radius in (12e3, 16e3, 20e3):
        ref = tirax.forward(tab, ONE_PIECE, _ring(radius), patch_size=250.0)
        err = []
        for n in (1, 2, 4):
            res = tirax.forward(tab, ONE_PIECE, _ring(radius),
                                patch_size=(6000.0 / n, 4000.0 / n))
            err.append({c: float(np.abs(res[c] - ref[c]).max() / np.abs(ref[c]).max())
                        for c in res.data_vars})
        for c, e in err[0].items():
            if c in ZERO_AT_SURFACE:
                continue
            assert e < (0.08 if c in ("geoid", "gravity") else 3e-3), (c, radius, e)
            assert err[2][c] < e / 5, (c, radius, e, err[2][c])


# ---- (d) geographic coordinates ------------------------------------------------------------

def test_lon_lat_equal_north_east(tirax_run):
    """(d) The same model and points in lon/lat (WGS84, at 60 N) and in north/east metres of
    an azimuthal equidistant projection centred on the fault. The projection's grid north
    turns against true north by up to 0.23 degrees over these 15 km (the convergence of the
    meridians), and so do the patches' strikes: the local results, turned by that angle
    at each station, must equal the geographic ones: 1e-5 of the largest value (measured
    7.5e-7; the projection distorts the patch-station distances by about that much)."""
    from pyproj import Proj
    proj = Proj("+proj=aeqd +lat_0=60 +lon_0=10 +datum=WGS84 +units=m")
    tab = tirax.open_tables(tirax_run("tiny")[0])
    local = make_patch_table(north=[2000.0, -3000.0, 1000.0], east=[-4000.0, 2500.0, 6000.0],
                             depth=[6000.0, 8000.0, 7000.0], strike=[10.0, 100.0, 250.0],
                             dip=[45.0, 80.0, 60.0], rake=[90.0, 0.0, -45.0],
                             slip=[1.0, 2.0, 1.5], length=[3000.0] * 3, width=[2000.0] * 3)
    rng = np.random.default_rng(5)
    pn, pe = rng.uniform(-15e3, 15e3, 20), rng.uniform(-15e3, 15e3, 20)

    def grid_north(east, north):
        """lon, lat and the grid azimuth of true north [rad] at projected points."""
        lon, lat = proj(east, north, inverse=True)
        e2, n2 = proj(lon, lat + 1e-4)
        return lon, lat, np.arctan2(e2 - east, n2 - north)

    plon, plat, pc = grid_north(local["east"].values, local["north"].values)
    geo = make_patch_table(lon=plon, lat=plat,
                           **{v: local[v].values for v in ("depth", "dip", "rake", "slip",
                                                           "length", "width")},
                           strike=local["strike"].values - np.degrees(pc))
    lon, lat, c = grid_north(pe, pn)
    a = tirax.forward(tab, local, {"north": pn, "east": pe})
    b = tirax.forward(tab, geo, {"lon": lon, "lat": lat})
    assert np.degrees(np.abs(c)).max() > 0.2
    cc, sc = np.cos(c)[:, None], np.sin(c)[:, None]

    def turned(e, n):              # grid components -> true east, north
        return e * cc - n * sc, e * sc + n * cc

    ref = {}
    for e, n in (("u_east", "u_north"), ("tilt_east", "tilt_north")):
        ref[e], ref[n] = turned(a[e].values, a[n].values)
    for pair in (("s_eu", "s_nu"), ("e_eu", "e_nu")):
        ref[pair[0]], ref[pair[1]] = turned(a[pair[0]].values, a[pair[1]].values)
    for kind in ("s", "e"):        # horizontal tensor: T' = Q T Q^T
        ee, nn, en = (a[f"{kind}_{t}"].values for t in ("ee", "nn", "en"))
        ref[f"{kind}_ee"] = ee * cc * cc - 2 * en * cc * sc + nn * sc * sc
        ref[f"{kind}_nn"] = ee * sc * sc + 2 * en * cc * sc + nn * cc * cc
        ref[f"{kind}_en"] = (ee - nn) * cc * sc + en * (cc * cc - sc * sc)
    for c_ in a.data_vars:
        if c_ in ZERO_AT_SURFACE:
            continue
        r = ref.get(c_, a[c_].values)
        np.testing.assert_allclose(b[c_].values, r, rtol=0, atol=1e-5 * np.abs(r).max(),
                                   err_msg=c_)


# ---- range checks, the fault's trace, slip histories, receiver layers, table forms ----------

ONE = dict(north=[0.0], east=[0.0], depth=[7000.0], strike=[30.0], dip=[60.0], rake=[90.0],
           slip=[1.0], length=[2000.0], width=[2000.0])
THREE = {"north": np.array([5000.0, -8000.0, 45000.0]), "east": np.array([0.0, 3000.0, 0.0]),
         "name": np.array(["A", "B", "FAR"])}
TWO = {k: v[:2] for k, v in THREE.items()}


@pytest.mark.parametrize("patches, points, kwargs, match", [
    (ONE, THREE, {"patch_size": 0}, r"point 2 \(FAR\) at north 45000, east 0 m lies 45000 m "
                                    r"from patch 0, outside the tables' distances 0 \.\. "
                                    r"40000 m \(1 of 3 points"),
    (ONE, THREE, {}, r"point 2 \(FAR\) .* lies 45433\.7 m from patch 0 \(from a point source "
                     r"of it\), outside"),
    (dict(ONE, depth=[12000.0]), THREE, {}, r"patch 0 \(centre at 12000 m depth\) lies "
                                             r"outside the tables' source depths"),
    (dict(ONE, depth=[10500.0], dip=[30.0], width=[3000.0]), THREE, {},
     r"patch 0 \(centre at 10500 m, a point source of it at 10875 m depth\) lies outside"),
    (dict(ONE, depth=[500.0]), THREE, {}, r"patch 0 reaches 366\.025 m above the surface"),
    (ONE, THREE, {"depth": 1000.0}, r"no tables for the receiver depth 1000 m; the tables "
                                    r"hold the depths \[0\.0, 3000\.0, 6000\.0\]"),
    (ONE, THREE, {"depth": 3000.0, "components": "tilt"}, "collection file at 3000 m hold "
                                                          "no Tr, Tt"),
    (ONE, {"lon": [10.0], "lat": [50.0]}, {}, "the patches are in the local frame and the "
                                               "points in the geographic frame"),
    (ONE, THREE, {"components": "displacment"}, "unknown component 'displacment'"),
])
def test_errors_name_the_point_and_the_patch(tirax_run, patches, points, kwargs, match):
    out = tirax_run("halfspace")[0]
    with pytest.raises(ValueError, match=match):
        tirax.forward(out, make_patch_table(**patches), points, **kwargs)


def test_out_of_range_points_can_be_nan_with_one_warning(tirax_run):
    out = tirax_run("halfspace")[0]
    with pytest.warns(OutOfRangeWarning, match=r"1 of 3 points are out of range") as rec:
        res = tirax.forward(out, make_patch_table(**ONE), THREE, out_of_range="nan")
    assert len(rec) == 1
    assert np.isnan(res["u_up"].values[2]).all() and np.isfinite(res["u_up"].values[:2]).all()
    assert list(res["name"].values) == ["A", "B", "FAR"]


def test_the_displacement_jumps_by_the_slip_across_the_trace(tirax_run):
    """A vertical left-lateral fault from the surface to 5 km on a layered model: 1 mm east
    of its trace the ground has moved north by the slip more than 1 mm west of it (the
    hanging wall relative to the footwall); on the trace itself the values are NaN, with
    one warning."""
    tab = tirax.open_tables(tirax_run("tiny")[0])
    fault = make_patch_table(north=[0.0], east=[0.0], depth=[2500.0], strike=[0.0], dip=[90.0],
                             rake=[0.0], slip=[2.0], length=[8000.0], width=[5000.0])
    pts = {"north": np.array([1000.0, 1000.0, 1000.0, 6000.0]),
           "east": np.array([1e-3, -1e-3, 0.0, 0.0])}
    with pytest.warns(FaultEdgeWarning, match=r"1 of 4 points lie on an edge of a patch"):
        res = tirax.forward(tab, fault, pts, components=["displacement", "geoid"])
    jump = res["u_north"].values[0] - res["u_north"].values[1]
    np.testing.assert_allclose(jump, 2.0, rtol=1e-3)
    np.testing.assert_allclose(res["u_east"].values[0], res["u_east"].values[1], rtol=1e-3)
    assert np.isnan(res["u_north"].values[2]).all() and np.isnan(res["geoid"].values[2]).all()
    assert np.isfinite(res["u_north"].values[3]).all()     # beyond the end, on the trace line


def test_a_later_slip_is_the_same_response_later(tirax_run):
    """A patch that slips at the second time of the tables gives, at each later time, what
    the same patch slipping at time 0 gives one sample earlier, and nothing before."""
    tab = tirax.open_tables(tirax_run("tiny")[0])
    t = tab["time"].values / 86400.0
    now = tirax.forward(tab, make_patch_table(**ONE), TWO, components="displacement")
    later = tirax.forward(tab, make_patch_table(**ONE, start_time=[t[1]]), TWO,
                          components="displacement")
    for c in GROUPS["displacement"]:
        np.testing.assert_array_equal(later[c].values[:, 0], 0.0)
        np.testing.assert_allclose(later[c].values[:, 1:], now[c].values[:, :-1], rtol=1e-12)


def test_strain_of_a_viscoelastic_receiver_layer_is_coseismic_only(tirax_run):
    """In a receiver layer with creep the postseismic strain does not follow from the stress
    by the elastic moduli: after time 0 it is NaN, with a warning; the stress stays."""
    col = tirax.open_collection(tirax_run("tiny")[0] + "/grnfun.all")
    col = col.assign_coords(receiver_etm=("zrec", [0.0, 1e19]))
    with pytest.warns(RuntimeWarning, match="viscoelastic"):
        res = tirax.forward(col, make_patch_table(**ONE), TWO, depth=1000.0)
    assert np.isfinite(res["e_ee"].values[:, 0]).all()
    assert np.isnan(res["e_ee"].values[:, 1:]).all()
    assert np.isfinite(res["s_ee"].values).all()


def test_tables_as_folder_collection_netcdf_or_datasets(tirax_run, tmp_path):
    """The run's folder (text tables and grnfun.all), its collection file, a NetCDF export
    and the datasets give the same sums; at depth the folder uses its collection file."""
    from tirax.export import to_netcdf
    out = tirax_run("tiny")[0]
    tab, col = tirax.open_tables(out), tirax.open_collection(out + "/grnfun.all")
    to_netcdf(tab, str(tmp_path / "tab.nc"))
    to_netcdf(col, str(tmp_path / "col.nc"))
    pt, pts = make_patch_table(**ONE), TWO
    surface = tirax.forward(tab, pt, pts)
    xr.testing.assert_identical(tirax.forward(out, pt, pts), surface)
    xr.testing.assert_identical(tirax.forward(str(tmp_path / "tab.nc"), pt, pts), surface)
    deep = tirax.forward([tab, col], pt, pts, depth=1000.0)
    assert sorted(deep.data_vars) == sorted(GROUPS["displacement"] + GROUPS["strain"]
                                            + GROUPS["stress"])
    for source in (out, out + "/grnfun.all", str(tmp_path / "col.nc")):
        xr.testing.assert_allclose(tirax.forward(source, pt, pts, depth=1000.0), deep,
                                   rtol=1e-13, atol=0)
    mixed = tirax.forward(out, pt, dict(pts, depth=np.array([0.0, 1000.0])),
                          components="displacement")
    np.testing.assert_array_equal(mixed["u_up"].values[0], surface["u_up"].values[0])
    np.testing.assert_array_equal(mixed["u_up"].values[1], deep["u_up"].values[1])


def test_missing_source_depths_matter_only_where_a_patch_needs_them(tirax_run):
    """Tables of an interrupted run (the second source depth NaN): a patch at the first
    depth is summed, one between the two raises naming the depth; the caller's dataset keeps
    its NaN."""
    tab = tirax.open_tables(tirax_run("tiny")[0])
    for c in tirax.COMPONENTS:
        tab[c][:, 1] = np.nan
    res = tirax.forward(tab, make_patch_table(**dict(ONE, depth=[5000.0])), TWO)
    assert all(np.isfinite(res[c]).all() for c in res.data_vars)
    with pytest.raises(ValueError, match=r"no numbers \(NaN\) for Uz of the ss source at the "
                                         r"source depth 10000 m"):
        tirax.forward(tab, make_patch_table(**ONE), TWO)
    assert np.isnan(tab["Uz"].values[:, 1]).all()
