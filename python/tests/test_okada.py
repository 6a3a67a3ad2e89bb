"""Half-space solutions: published check values, reference vectors, and the rectangle as the
limit of a dense sum of point sources."""

from __future__ import annotations

import numpy as np
import pytest

from tirax import okada

from conftest import REPO

REFERENCE = REPO / "tests" / "wavenumber" / "data" / "dc3d0_reference.tsv"


def test_point_source_against_reference_vectors():
    """Displacements of the point-source solution on every row of the reference file (made by
    the published routine in double precision): 1e-12 of the row's largest displacement."""
    if not REFERENCE.is_file():
        pytest.skip(f"reference vectors not found at {REFERENCE}")
    rows = np.loadtxt(REFERENCE, skiprows=1)
    for k, row in enumerate(rows, start=1):
        alpha, x, y, z, depth, dip, p1, p2, p3, p4 = row[:10]
        ref, iret = row[10:13], int(row[22])
        u = np.array(okada.point_source(alpha, x, y, z, depth, dip, p1, p2, p3, p4), float)
        if iret == 1:                                   # observation point at the source
            assert np.all(np.isnan(u)), k
            continue
        scale = np.abs(ref).max()
        assert np.abs(u - ref).max() <= 1e-12 * scale + 1e-30, k


# Check list of the published half-space solution (Okada 1985, Table 2; the finite-source
# solution of Okada 1992 reduces to it at z = 0): x = 2, y = 3, reference depth 4, dip 70,
# lambda = mu, unit dislocation; finite fault L = 3, W = 2; 4 significant digits printed.
CHECK = [
    ("strike-slip", (1, 0, 0), (-8.689e-3, -4.298e-3, -2.747e-3), (-9.447e-4, -1.023e-3, -7.420e-4)),
    ("dip-slip", (0, 1, 0), (-4.682e-3, -3.527e-2, -3.564e-2), (-1.172e-3, -2.082e-3, -2.532e-3)),
    ("tensile", (0, 0, 1), (-2.660e-4, 1.056e-2, 3.214e-3), (-3.572e-4, 3.531e-4, -2.007e-4)),
]


@pytest.mark.parametrize("kind, disl, finite, point", CHECK, ids=[c[0] for c in CHECK])
def test_published_check_values(kind, disl, finite, point):
    u = okada.rectangle_surface(2 / 3, 2.0, 3.0, 4.0, 70.0, 0.0, 3.0, 0.0, 2.0, *disl)
    np.testing.assert_allclose(np.array(u, float), finite, rtol=6e-4)   # half a unit in digit 4
    v = okada.point_source(2 / 3, 2.0, 3.0, 0.0, 4.0, 70.0, *disl, 0.0)
    np.testing.assert_allclose(np.array(v, float), point, rtol=6e-4)


GEOMETRIES = [
    # dip, rake-like dislocation (strike, dip, tensile), alpha, reference depth, al1, al2, aw1, aw2
    (90.0, (1.0, 0.0, 0.0), 2 / 3, 10e3, -6e3, 6e3, 0.0, 8e3),     # vertical strike-slip
    (30.0, (0.0, 1.0, 0.0), 0.75, 8e3, -5e3, 5e3, 0.0, 10e3),      # shallow thrust, to 3 km
    (63.5, (0.6, -0.8, 0.3), 0.55, 12e3, -2e3, 7e3, 1e3, 9e3),     # oblique, opening, offset
]


@pytest.mark.parametrize("dip, disl, alpha, depth, al1, al2, aw1, aw2", GEOMETRIES)
def test_rectangle_equals_dense_sum_of_point_sources(dip, disl, alpha, depth, al1, al2, aw1, aw2):
    """The finite-source formula against a different method: 100 x 100 point sources of the
    point-source solution, each carrying its share of the potency, at points 2 km and more
    from the fault. The midpoint rule errs by O((h/d)^2): 2e-5 to 8e-5 of the largest value
    here."""
    n = 100
    sd, cd = np.sin(np.radians(dip)), np.cos(np.radians(dip))
    xi = al1 + (np.arange(n) + 0.5) * (al2 - al1) / n
    eta = aw1 + (np.arange(n) + 0.5) * (aw2 - aw1) / n
    area = (al2 - al1) * (aw2 - aw1) / n / n
    rng = np.random.default_rng(7)
    px = rng.uniform(-30e3, 30e3, 40)
    py = rng.uniform(-30e3, 30e3, 40)
    ref = np.array(okada.rectangle_surface(alpha, px, py, depth, dip, al1, al2, aw1, aw2, *disl))
    tot = np.zeros((3, px.size))
    for e in eta:                   # point source at (xi, eta cos(dip), -(depth - eta sin(dip)))
        ysrc, dsrc = e * cd, depth - e * sd
        u = okada.point_source(alpha, px[:, None] - xi[None, :], py[:, None] - ysrc, 0.0, dsrc,
                               dip, disl[0] * area, disl[1] * area, disl[2] * area, 0.0)
        tot += np.array([c.sum(axis=1) for c in u])
    # keep the points at least 2 km (horizontally) from the surface projection of the fault
    xs, ys = np.meshgrid(xi[::5], aw1 * cd + (eta[::5] - aw1) * cd)
    dmin = np.min(np.hypot(px[:, None] - xs.ravel(), py[:, None] - ys.ravel()), axis=1)
    far = dmin > 2e3
    assert far.sum() > 25
    np.testing.assert_allclose(tot[:, far], ref[:, far], rtol=0, atol=5e-4 * np.abs(ref).max())


def test_rectangle_symmetries():
    """Strike-slip on a vertical fault: fault-parallel displacement odd across the fault, the
    vertical one odd along it; a thrust lifts its hanging wall (y < 0) more than the footwall."""
    x = np.array([3e3, 7e3, -4e3])
    y = np.array([2e3, 5e3, 9e3])
    ux, uy, uz = okada.rectangle_surface(2 / 3, x, y, 10e3, 90.0, -5e3, 5e3, 0.0, 10e3, 1.0)
    mx, my, mz = okada.rectangle_surface(2 / 3, x, -y, 10e3, 90.0, -5e3, 5e3, 0.0, 10e3, 1.0)
    np.testing.assert_allclose(mx, -ux, atol=1e-15)
    np.testing.assert_allclose(my, uy, atol=1e-15)
    np.testing.assert_allclose(mz, -uz, atol=1e-15)
    # thrust dipping 30 degrees from 2 km to 12 km depth; its top edge lies above y = 17.3 km,
    # the hanging wall over the fault (y < 17.3 km), the footwall beyond the top edge
    _, _, up = okada.rectangle_surface(2 / 3, 0.0, np.array([10e3, 25e3]), 12e3, 30.0,
                                       -10e3, 10e3, 0.0, 20e3, 0.0, 1.0)
    assert up[0] > 0.1 and up[0] > 3 * abs(up[1])
