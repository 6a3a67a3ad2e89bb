"""The finite rectangle at any depth against the test vectors of the published routine."""

from __future__ import annotations

import numpy as np

from tirax.rectangle import rectangle

from conftest import DATA

#: rows whose reference values carry the routine's own rounding error (far field, a small
#: fault seen from far, dips within a degree of 90): the tolerance of the reference document.
#: Rows 77 and 78 lie 2e-6 from an edge, where the routine's own derivatives are off by up to
#: 7.9e-4 of their scale; one rounding of y moves them by 5e-9, so numpy's vectorised log and
#: arctan, whose last ulp differs between CPUs (with AVX-512 or not), show there at 1e-9.
TOLERANCE = {77: 1e-8, 78: 1e-8, 102: 1e-8, 103: 1e-6, 124: 1e-7, 125: 1e-9, 126: 1e-8}


def test_every_reference_row_in_one_vectorised_call():
    """All 152 rows at once (surface and depth, every dip from -90 to 270 with the vertical
    and horizontal cases, edges, their extensions and the 1e-6 thresholds, z > 0): iret
    equal, and every entry within tol x the largest reference entry of its kind
    (displacements 1-3, derivatives 4-12) of its row; tol 1e-10 but in five ill-conditioned
    rows. Rows whose entries of a kind are all zero must give zeros. One call evaluates all
    rows, so the per-element branches (vertical dip, flags, edges) are exercised side by side."""
    rows = np.loadtxt(DATA / "dc3d_reference.tsv", skiprows=1)
    assert rows.shape == (152, 26)
    U, iret = rectangle(*rows[:, :13].T)
    np.testing.assert_array_equal(iret, rows[:, 25].astype(int))
    for k, row in enumerate(rows, start=1):
        ref, got = row[13:25], U[:, k - 1]
        for kind in (slice(0, 3), slice(3, 12)):
            scale = np.abs(ref[kind]).max()
            tol = TOLERANCE.get(k, 1e-10) * scale
            assert np.abs(got[kind] - ref[kind]).max() <= tol, (k, kind)
    # without derivatives: the same displacements
    V, _ = rectangle(*rows[:, :13].T, derivatives=False)
    np.testing.assert_array_equal(V, U[:3])
