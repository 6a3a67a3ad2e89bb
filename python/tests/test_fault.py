"""Finite faults from the tables, against independent solutions."""

from __future__ import annotations

import math
import re

import numpy as np
import pytest

import tirax
from tirax import okada


def halfspace_rectangle(fault: dict, north, east, alpha):
    """The rectangle's surface displacement (north, east, up) in a half-space, straight from
    the closed form (the reference that the fault sum must reproduce)."""
    f = tirax.Fault.from_mapping(fault)
    phi, d, lam = (math.radians(a) for a in (f.strike, f.dip, f.rake))
    ref_n = f.north - f.width * math.cos(d) * math.sin(phi)
    ref_e = f.east + f.width * math.cos(d) * math.cos(phi)
    x = (north - ref_n) * math.cos(phi) + (east - ref_e) * math.sin(phi)
    y = (north - ref_n) * math.sin(phi) - (east - ref_e) * math.cos(phi)
    ux, uy, uz = okada.rectangle_surface(alpha, x, y, f.top + f.width * math.sin(d), f.dip,
                                         -f.length / 2, f.length / 2, 0.0, f.width,
                                         f.slip * math.cos(lam), f.slip * math.sin(lam))
    return np.array([ux * math.cos(phi) + uy * math.sin(phi),
                     ux * math.sin(phi) - uy * math.cos(phi), uz])


OBLIQUE = dict(north=1000.0, east=-500.0, top=1500.0, length=6000.0, width=4000.0,
               strike=30.0, dip=50.0, rake=60.0, slip=1.0)
PN = np.array([-8000.0, -3000, 0, 4000, 9000, 15000, 3000, 500])
PE = np.array([5000.0, 12000, -9000, 2000, -4000, 3000, -12000, 1500])


def _as_array(out, k=0):
    return np.array([out["north"].values[:, k], out["east"].values[:, k], out["up"].values[:, k]])


def test_homogeneous_halfspace_gives_the_rectangle(tirax_run):
    """(a) Tables of a homogeneous half-space vanish; the response is the closed form."""
    ds = tirax.open_tables(tirax_run("halfspace")[0])
    assert np.nanmax(np.abs(ds["Uz"].values)) < 1e-20
    out = tirax.fault_displacement(ds, OBLIQUE, PN, PE)
    ref = halfspace_rectangle(OBLIQUE, PN, PE, 2 / 3 * 1.0)
    np.testing.assert_allclose(_as_array(out), ref, rtol=0, atol=1e-9 * np.abs(ref).max())


def test_thin_surface_layer_gives_the_deeper_halfspace(tirax_run):
    """The decomposition into the four tabulated sources, their azimuth factors and
    normalisation, against a closed form: a 5 m surface layer with lambda = mu over a
    half-space with lambda = 2 mu. The tables hold (layered - half-space of the surface
    layer), so tables + rectangle(surface layer) must equal the rectangle of the deeper
    half-space (alpha 3/4), which differs from the surface layer's by up to 30 % here.
    Tolerance 1.5 % of the largest displacement: the 5 m layer itself (~0.3 %), the
    wavenumber integration (accuracy 0.05) and the linear interpolation."""
    ds = tirax.open_tables(tirax_run("thinlayer")[0])
    out = tirax.fault_displacement(ds, OBLIQUE, PN, PE)
    ref = halfspace_rectangle(OBLIQUE, PN, PE, 0.75)
    top = halfspace_rectangle(OBLIQUE, PN, PE, 2 / 3)
    assert np.abs(ref - top).max() > 0.03 * np.abs(ref).max()     # the tables matter
    np.testing.assert_allclose(_as_array(out), ref, rtol=0, atol=0.015 * np.abs(ref).max())


def test_strike_slip_antisymmetric_and_thrust_lifts_hanging_wall(tirax_run):
    """(c) On a viscoelastic model at every time: a vertical strike-slip fault striking north
    gives u_north odd and u_east even across the fault, u_up odd; a thrust dipping east lifts
    the ground over the fault (its hanging wall) and barely the footwall."""
    ds = tirax.open_tables(tirax_run("tiny")[0])
    ss = dict(north=0.0, east=0.0, top=5000.0, length=6000.0, width=5000.0, strike=0.0,
              dip=90.0, rake=0.0, slip=1.0)
    n = np.array([2000.0, -7000.0, 9000.0, 0.0])
    e = np.array([3000.0, 6000.0, 12000.0, 8000.0])
    a = tirax.fault_displacement(ds, ss, n, e)
    b = tirax.fault_displacement(ds, ss, n, -e)
    scale = float(np.abs(a["north"]).max())
    np.testing.assert_allclose(b["north"], -a["north"], atol=1e-6 * scale)
    np.testing.assert_allclose(b["east"], a["east"], atol=1e-6 * scale)
    np.testing.assert_allclose(b["up"], -a["up"], atol=1e-6 * scale)
    assert np.all(a["north"].values[0] > 0)             # left-lateral: the east side moves north
    thrust = dict(north=0.0, east=0.0, top=5000.0, length=10000.0, width=5000.0 / math.sin(
        math.radians(45)), strike=0.0, dip=45.0, rake=90.0, slip=1.0)
    # fault from 5 to 10 km depth, its surface projection 0 .. 5 km east
    up = tirax.fault_displacement(ds, thrust, np.zeros(2), np.array([3000.0, -6000.0]))["up"]
    assert np.all(up.values[0] > 0.05) and np.all(up.values[0] > 3 * np.abs(up.values[1]))


def test_rotation_of_fault_and_points_rotates_the_response(tirax_run):
    """Turning the fault's strike and the points by the same angle turns the horizontal
    displacement by that angle and leaves the vertical one: the azimuth factors of all four
    sources (oblique slip excites all of ss, ds, cl) are consistent."""
    ds = tirax.open_tables(tirax_run("tiny")[0])
    f = dict(north=0.0, east=0.0, top=6000.0, length=4000.0, width=3000.0, strike=20.0,
             dip=60.0, rake=-130.0, slip=2.0)
    n = np.array([8000.0, -5000.0, 2000.0])
    e = np.array([3000.0, 9000.0, -12000.0])
    a = tirax.fault_displacement(ds, f, n, e, patch_size=500.0)
    g = math.radians(75.0)
    c, s = math.cos(g), math.sin(g)
    f2 = dict(f, strike=f["strike"] + 75.0)
    b = tirax.fault_displacement(ds, f2, c * n - s * e, s * n + c * e, patch_size=500.0)
    scale = float(np.abs(a["up"]).max())
    np.testing.assert_allclose(b["north"], c * a["north"] - s * a["east"], atol=1e-9 * scale)
    np.testing.assert_allclose(b["east"], s * a["north"] + c * a["east"], atol=1e-9 * scale)
    np.testing.assert_allclose(b["up"], a["up"], atol=1e-9 * scale)


@pytest.mark.parametrize("fault, points, match", [
    (dict(OBLIQUE, top=20000.0), (PN, PE), "outside the tables' source depths"),
    (OBLIQUE, (np.array([60000.0]), np.array([0.0])), "outside the tables' distances"),
    (dict(OBLIQUE, dip=0.0), (PN, PE), r"dip must lie in \(0, 90\]"),
    ({"north": 0.0}, (PN, PE), "missing"),
])
def test_errors(tirax_run, fault, points, match):
    ds = tirax.open_tables(tirax_run("halfspace")[0])
    with pytest.raises(ValueError, match=match):
        tirax.fault_displacement(ds, fault, *points)


def test_collection_file_gives_the_text_tables_result(tirax_run):
    """The collection file of the same run, with its two receiver depths, sums at the surface
    by default, like the text tables (whose coseismic values have 6 digits, the collection's
    all 17: 1e-5 of the largest value); its second depth gives another result."""
    out = tirax_run("tiny")[0]
    col = tirax.open_collection(out + "/grnfun.all")
    a = tirax.fault_displacement(tirax.open_tables(out), OBLIQUE, PN, PE)
    b = tirax.fault_displacement(col, OBLIQUE, PN, PE)
    scale = float(np.abs(a["up"]).max())
    for c in ("north", "east", "up"):
        np.testing.assert_allclose(b[c], a[c], rtol=0, atol=1e-5 * scale)
    deeper = tirax.fault_displacement(col.isel(zrec=1), OBLIQUE, PN, PE)
    assert deeper.attrs["receiver_depth"] == 1000.0
    assert np.abs(deeper["up"] - a["up"]).max() > 1e-3 * np.abs(a["up"]).max()


# ---- (b) elastic layer over a Maxwell half-space ------------------------------------------

def savage_prescott(x, t, slip, depth, thickness, tau, nterms=400):
    """Fault-parallel surface displacement of an infinitely long vertical strike-slip fault
    from the surface to ``depth`` in an elastic layer of ``thickness`` over a Maxwell
    half-space of the same rigidity, after a slip ``slip`` at t = 0 (Savage & Prescott 1978).

    The images of the layer over a half-space of rigidity ratio carry the factor
    Gamma^n = (1 + s tau)^-n in the Laplace domain, tau = 2 eta / mu; a step response of
    Gamma^n is the regularised incomplete gamma function P(n, t/tau).
    """
    x = np.asarray(x, dtype=float)
    u = np.arctan(depth / x)
    a = t / tau
    term = math.exp(-a)             # e^-a a^k / k!, k = 0
    cum = 0.0
    for n in range(1, nterms + 1):
        cum += term                 # sum_{k<n} e^-a a^k/k!
        pn = 1.0 - cum              # P(n, a)
        term *= a / n
        if pn < 1e-16:
            break
        u = u + pn * (np.arctan((2 * n * thickness + depth) / x)
                      - np.arctan((2 * n * thickness - depth) / x))
    return slip / math.pi * u


def _frequencies_by_distance(console: str, r: np.ndarray) -> np.ndarray:
    """nf of the sub-profile of every distance, from the console of the run (first source
    depth that lists the distance)."""
    nf = np.zeros(r.size)
    pattern = re.compile(r"sub-profile:\s+([\d.]+)\s+->\s+([\d.]+) km"
                         r"(?:(?!sub-profile).)*?(\d+) frequencies will be used", re.S)
    found = pattern.findall(console)
    assert found, "no sub-profile lines on the console"
    for r1, r2, n in found:
        sel = (r >= float(r1) * 1e3 - 1.0) & (r <= float(r2) * 1e3 + 1.0) & (nf == 0)
        nf[sel] = int(n)
    return nf


@pytest.mark.slow
def test_elastic_layer_over_maxwell_halfspace(tirax_run):
    """(b) A 3000 km long vertical strike-slip fault from the surface to 15 km in a 30 km
    elastic layer over a Maxwell half-space, at its middle, against the 2-D solution.

    The time transform evaluates its damping factor one transform step late, so every
    postseismic sample of the tables carries the factor exp(pi/nf) of its sub-profile's nf
    (64 here: 5 %); the test removes it (per distance, from the run's console) before the sum.
    Measured: coseismic within 0.2 mm of up to 0.4 m; postseismic 2.3 to 3.5 % below the 2-D
    values (about half of it the finite length: 2000 km instead of 3000 km lowers them by
    another 0.5 to 1.5 %), hence 4.5 % of each value."""
    out, console = tirax_run("maxwell")
    ds = tirax.open_tables(out)
    mu = float(ds["receiver_mu"])
    tau = 2.0 * 1.0e19 / mu
    nf = _frequencies_by_distance(console, ds["r"].values)
    assert np.all(nf > 0)
    factor = np.exp(np.pi / nf)
    for c in ("Uz", "Ur", "Ut"):
        ds[c][..., 1:] = ds[c][..., 1:] / factor[None, None, :, None]
    fault = dict(north=0.0, east=0.0, top=0.0, length=3000e3, width=15e3, strike=0.0,
                 dip=90.0, rake=0.0, slip=1.0)
    x = np.array([5e3, 10e3, 20e3, 40e3, 80e3])
    res = tirax.fault_displacement(ds, fault, np.zeros(x.size), x)
    assert res.attrs["patch_width"] == 5e3                  # the source-depth step
    assert res.attrs["patch_length"] < 1e3                  # the first distance step
    t = res["time"].values
    assert t[-1] / tau > 4                                  # well into the relaxation
    ref = np.array([savage_prescott(x, tt, 1.0, 15e3, 30e3, tau) for tt in t]).T
    got = res["north"].values
    np.testing.assert_allclose(got[:, 0], ref[:, 0], rtol=0, atol=5e-4)
    post_ref = ref[:, 1:] - ref[:, :1]
    post_got = got[:, 1:] - got[:, :1]
    np.testing.assert_allclose(post_got, post_ref, rtol=0.045)
    # the fault-normal and vertical displacements of a pure antiplane problem vanish
    assert np.abs(res["east"]).max() < 1e-6 and np.abs(res["up"]).max() < 1e-6
