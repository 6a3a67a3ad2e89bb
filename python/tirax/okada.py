"""Displacements of shear and tensile sources in an elastic homogeneous half-space.

Two closed forms (Okada 1985, 1992), vectorised over arrays of observation points:

* :func:`point_source` - a point source at depth (displacements of the point-source
  solution, any observation depth);
* :func:`rectangle_surface` - a finite rectangular fault with uniform slip, observation
  points on the free surface (the finite-source solution of :mod:`tirax.rectangle`, which
  also gives the displacement gradient at any depth).

Frame of both (the frame of the published solutions): x along the strike, y horizontal to
the left of the strike, z upward, free surface z = 0. The fault dips towards -y, i.e. to
the right of the strike direction (Aki & Richards), so its hanging wall lies at y < 0.
Strike-slip positive = left-lateral, dip-slip positive = thrust (hanging wall up-dip),
tensile positive = opening; the slips are those of the hanging wall relative to the
footwall.

The medium enters through alpha = (lambda + mu) / (lambda + 2 mu) only.
"""

from __future__ import annotations

import numpy as np

from .rectangle import dip_constants, rectangle

TWO_PI = 2.0 * np.pi


def medium_alpha(la: float, mu: float) -> float:
    """The medium constant alpha = (lambda + mu)/(lambda + 2 mu) of Lame constants la, mu."""
    return (la + mu) / (la + 2.0 * mu)


def point_source(alpha, x, y, z, depth, dip, pot1=0.0, pot2=0.0, pot3=0.0, pot4=0.0):
    """Displacement of a point source in a half-space (point-source solution).

    Parameters
    ----------
    alpha : float
        (lambda + mu)/(lambda + 2 mu).
    x, y, z : array_like
        Observation points [m], z <= 0 (upward axis, surface z = 0).
    depth : float
        Source depth [m], > 0; the source lies at (0, 0, -depth).
    dip : float
        Dip of the source plane [degrees]; strike along x.
    pot1, pot2, pot3, pot4 : float
        Strike-slip, dip-slip, tensile and inflation potencies [m^3] (moment / mu).

    Returns
    -------
    ux, uy, uz : ndarray
        Displacement [m] in the frame above. A point at the source gives NaN.
    """
    x, y, z = np.broadcast_arrays(*(np.asarray(v, dtype=np.float64) for v in (x, y, z)))
    if np.any(z > 0):
        raise ValueError("point_source: observation point above the surface (z > 0)")
    sd, cd = (float(v) for v in dip_constants(dip))
    m1, m2, m3, m4, m5 = (1 - alpha) / 2, alpha / 2, (1 - alpha) / alpha, 1 - alpha, alpha
    ss, cc, sc = sd * sd, cd * cd, sd * cd
    s2, c2 = 2 * sc, cc - ss
    pots = (pot1, pot2, pot3, pot4)

    def geometry(d):
        xx = np.where(np.abs(x) < 1e-6, 0.0, x)
        yy = np.where(np.abs(y) < 1e-6, 0.0, y)
        d = np.where(np.abs(d) < 1e-6, 0.0, d)
        g = dict(x=xx, y=yy, d=d)
        g["p"] = yy * cd + d * sd
        g["q"] = yy * sd - d * cd
        g["s"] = g["p"] * sd + g["q"] * cd
        g["t"] = g["p"] * cd - g["q"] * sd
        g["x2"], g["y2"], g["d2"] = xx * xx, yy * yy, d * d
        R2 = g["x2"] + g["y2"] + g["d2"]
        with np.errstate(divide="ignore", invalid="ignore"):
            R = np.sqrt(R2)
            g.update(R2=R2, R=R, R3=R * R2, R5=R * R2 * R2)
            g["A3"] = 1 - 3 * g["x2"] / R2
            g["Q"] = 3 * g["q"] / g["R5"]
        return g

    def group_a(g):
        x, yy, d, p, q, s, t = g["x"], g["y"], g["d"], g["p"], g["q"], g["s"], g["t"]
        R3, Q = g["R3"], g["Q"]
        out = np.zeros((3,) + x.shape)
        terms = (
            (q / R3, x / R3 * sd, -x / R3 * cd, g["x2"] * Q, x * yy * Q, x * d * Q),
            (0.0 * x, s / R3, -t / R3, x * p * Q, yy * p * Q, d * p * Q),
            (x / R3, t / R3, s / R3, -x * q * Q, -yy * q * Q, -d * q * Q),
            (-x / R3, -yy / R3, -d / R3, 0.0 * x, 0.0 * x, 0.0 * x),
        )
        for pot, tm in zip(pots, terms):
            if pot != 0:
                f = pot / TWO_PI
                for i in range(3):
                    out[i] += f * (m1 * tm[i] + m2 * tm[3 + i])
        return out

    def group_b(g):
        x, yy, d, p, q = g["x"], g["y"], g["d"], g["p"], g["q"]
        R, R2, R3, Q = g["R"], g["R2"], g["R3"], g["Q"]
        c = d + z
        Rd = R + d
        h12 = 1 / (R * Rd * Rd)
        h32 = h12 * (2 * R + d) / R2
        h33 = h12 * (3 * R + d) / (R2 * Rd)
        I1 = yy * (h12 - g["x2"] * h33)
        I2 = x * (h12 - g["y2"] * h33)
        I3 = x / R3 - I2
        I4 = -x * yy * h32
        I5 = 1 / (R * Rd) - g["x2"] * h32
        out = np.zeros((3,) + x.shape)
        terms = (
            ((-g["x2"] * Q, -x * yy * Q, -c * x * Q), (-I1 * sd, -I2 * sd, -I4 * sd)),
            ((-x * p * Q, -yy * p * Q, -c * p * Q), (I3 * sc, I1 * sc, I5 * sc)),
            ((x * q * Q, yy * q * Q, c * q * Q), (-I3 * ss, -I1 * ss, -I5 * ss)),
            ((0.0 * x, 0.0 * x, 0.0 * x), (x / R3, yy / R3, d / R3)),
        )
        for pot, (main, coef) in zip(pots, terms):
            if pot != 0:
                f = pot / TWO_PI
                for i in range(3):
                    out[i] += f * (main[i] + m3 * coef[i])
        return out

    def group_c(g):
        x, yy, d, s, t = g["x"], g["y"], g["d"], g["s"], g["t"]
        R2, R3, R5, Q, A3, q, p = g["R2"], g["R3"], g["R5"], g["Q"], g["A3"], g["q"], g["p"]
        c = d + z
        A5 = 1 - 5 * g["x2"] / R2
        C3 = 1 - 3 * g["d2"] / R2
        Q5 = 5 * q / R2
        Qx = 5 * Q * x / R2
        out = np.zeros((3,) + x.shape)
        terms = (
            ((-A3 / R3 * cd, 3 * x / R5 * yy * cd, -3 * x / R5 * yy * sd),
             (c * Q * A5, 3 * x / R5 * c * (sd - yy * Q5), 3 * x / R5 * c * (cd + d * Q5))),
            ((3 * x * t / R5, -1 / R3 * (c2 - 3 * yy * t / R2), -A3 / R3 * sc),
             (-c * p * Qx, 3 * c / R5 * (s - yy * p * Q5), 3 * c / R5 * (t + d * p * Q5))),
            ((-3 * x / R5 * s, 1 / R3 * (s2 - 3 * yy * s / R2), -1 / R3 * (1 - A3 * ss)),
             (3 * x / R5 * (c * q * Q5 - z), 3 / R5 * (c * (t - yy + yy * q * Q5) - yy * z),
              -3 / R5 * (c * (s - d + d * q * Q5) - d * z))),
            ((3 * x * d / R5, 3 * yy * d / R5, C3 / R3), (0.0 * x, 0.0 * x, 0.0 * x)),
        )
        for pot, (cm4, cm5) in zip(pots, terms):
            if pot != 0:
                f = pot / TWO_PI
                for i in range(3):
                    out[i] += f * (m4 * cm4[i] + m5 * cm5[i])
        return out

    with np.errstate(divide="ignore", invalid="ignore"):
        g1 = geometry(depth + z)
        u = -group_a(g1)
        g2 = geometry(depth - z)
        u += group_a(g2) + group_b(g2) + z * group_c(g2)
        u[:, g1["R"] == 0] = np.nan
    return u[0], u[1], u[2]


def rectangle_surface(alpha, x, y, depth, dip, al1, al2, aw1, aw2, disl1=0.0, disl2=0.0,
                      disl3=0.0):
    """Surface displacement of a rectangular fault with uniform slip in a half-space.

    The finite-source solution at z = 0 (:func:`tirax.rectangle.rectangle` without the
    derivatives): the fault plane passes through (0, 0, -depth) with strike along x and dip
    ``dip``; it spans al1 <= xi <= al2 along the strike and aw1 <= eta <= aw2 up the dip from
    that reference point (eta > 0 shallower).

    Parameters
    ----------
    alpha : float
        (lambda + mu)/(lambda + 2 mu).
    x, y : array_like
        Surface points [m].
    depth : float
        Depth of the reference point [m].
    dip : float
        Dip [degrees].
    al1, al2, aw1, aw2 : float
        Extent of the fault [m].
    disl1, disl2, disl3 : float
        Strike-slip (left-lateral positive), dip-slip (thrust positive) and tensile
        (opening) dislocation [m].

    Returns
    -------
    ux, uy, uz : ndarray
        Displacement [m]; uz positive up. NaN on the fault's surface trace (where the
        displacement jumps) and on the other edges.
    """
    U, iret = rectangle(alpha, x, y, 0.0, depth, dip, al1, al2, aw1, aw2, disl1, disl2, disl3,
                        derivatives=False)
    U[:, iret != 0] = np.nan
    return U[0], U[1], U[2]
