"""Displacements of shear and tensile sources in an elastic homogeneous half-space.

Two closed forms (Okada 1985, 1992), vectorised over arrays of observation points:

* :func:`point_source` - a point source at depth (displacements of the point-source
  solution, any observation depth);
* :func:`rectangle_surface` - a finite rectangular fault with uniform slip, observation
  points on the free surface (Chinnery's corner sum of the finite-source solution).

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

TWO_PI = 2.0 * np.pi


def medium_alpha(la: float, mu: float) -> float:
    """The medium constant alpha = (lambda + mu)/(lambda + 2 mu) of Lame constants la, mu."""
    return (la + mu) / (la + 2.0 * mu)


def _dip_constants(dip: float):
    """sin and cos of the dip (degrees); a cosine below 1e-6 counts as a vertical fault."""
    delta = np.deg2rad(dip)
    sd, cd = np.sin(delta), np.cos(delta)
    if abs(cd) < 1e-6:
        cd = 0.0
        sd = 1.0 if sd > 0 else -1.0
    return sd, cd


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
    sd, cd = _dip_constants(dip)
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

    The finite-source solution at z = 0: the fault plane passes through (0, 0, -depth) with
    strike along x and dip ``dip``; it spans al1 <= xi <= al2 along the strike and
    aw1 <= eta <= aw2 up the dip from that reference point (eta > 0 shallower).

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
        Displacement [m]; uz positive up. On the fault's own surface trace the
        displacement jumps; there the value is that of the limit from one side.
    """
    x, y = np.broadcast_arrays(np.asarray(x, dtype=np.float64), np.asarray(y, dtype=np.float64))
    sd, cd = _dip_constants(dip)
    mu_lm = (1.0 - alpha) / alpha          # mu / (lambda + mu)
    p = y * cd + depth * sd
    q = y * sd - depth * cd
    u = np.zeros((3,) + x.shape)
    for xi_ref, eta_ref, sign in ((al1, aw1, 1.0), (al1, aw2, -1.0), (al2, aw1, -1.0),
                                  (al2, aw2, 1.0)):
        xi = x - xi_ref
        eta = p - eta_ref
        u += sign * _corner(xi, eta, q, sd, cd, mu_lm, disl1, disl2, disl3)
    return u[0], u[1], u[2]


def _corner(xi, eta, q, sd, cd, mu_lm, disl1, disl2, disl3):
    """f(xi, eta) of the corner sum: the three displacement components."""
    # values within 1e-6 m of zero count as zero, as in the point-source solution
    xi = np.where(np.abs(xi) < 1e-6, 0.0, xi)
    eta = np.where(np.abs(eta) < 1e-6, 0.0, eta)
    q = np.where(np.abs(q) < 1e-6, 0.0, q)
    R = np.sqrt(xi * xi + eta * eta + q * q)
    X = np.sqrt(xi * xi + q * q)
    ytil = eta * cd + q * sd
    dtil = eta * sd - q * cd
    with np.errstate(divide="ignore", invalid="ignore"):
        # R + eta vanishes on the downward extension of the fault plane through a corner
        # (xi = q = 0, eta < 0): the terms in 1/(R + eta) go to zero there and
        # ln(R + eta) takes the form -ln(R - eta) that is regular.
        Reta0 = (R + eta) <= 0.0
        ln_Reta = np.where(Reta0, -np.log(np.where(Reta0, R - eta, 1.0)),
                           np.log(np.where(Reta0, 1.0, R + eta)))
        inv_Reta = np.where(Reta0, 0.0, 1.0 / np.where(Reta0, 1.0, R + eta))
        Rxi0 = (R + xi) <= 0.0
        inv_Rxi = np.where(Rxi0, 0.0, 1.0 / np.where(Rxi0, 1.0, R + xi))
        theta = np.where(q == 0.0, 0.0, np.arctan(xi * eta / np.where(q == 0.0, 1.0, q * R)))
        Rd = R + dtil
        if cd != 0.0:
            I5 = np.where(xi == 0.0, 0.0,
                          mu_lm * 2.0 / cd * np.arctan(
                              (eta * (X + q * cd) + X * (R + X) * sd)
                              / np.where(xi == 0.0, 1.0, xi * (R + X) * cd)))
            I4 = mu_lm / cd * (np.log(Rd) - sd * ln_Reta)
            I3 = mu_lm * (1.0 / cd * ytil / Rd - ln_Reta) + sd / cd * I4
            I1 = mu_lm * (-1.0 / cd * xi / Rd) - sd / cd * I5
        else:
            I1 = -mu_lm / 2.0 * xi * q / (Rd * Rd)
            I3 = mu_lm / 2.0 * (eta / Rd + ytil * q / (Rd * Rd) - ln_Reta)
            I4 = -mu_lm * q / Rd
            I5 = -mu_lm * xi * sd / Rd
        I2 = mu_lm * (-ln_Reta) - I3
        out = np.zeros((3,) + xi.shape)
        if disl1 != 0.0:
            f = -disl1 / TWO_PI
            out[0] += f * (xi * q / R * inv_Reta + theta + I1 * sd)
            out[1] += f * (ytil * q / R * inv_Reta + q * cd * inv_Reta + I2 * sd)
            out[2] += f * (dtil * q / R * inv_Reta + q * sd * inv_Reta + I4 * sd)
        if disl2 != 0.0:
            f = -disl2 / TWO_PI
            out[0] += f * (q / R - I3 * sd * cd)
            out[1] += f * (ytil * q / R * inv_Rxi + cd * theta - I1 * sd * cd)
            out[2] += f * (dtil * q / R * inv_Rxi + sd * theta - I5 * sd * cd)
        if disl3 != 0.0:
            f = disl3 / TWO_PI
            out[0] += f * (q * q / R * inv_Reta - I3 * sd * sd)
            out[1] += f * (-dtil * q / R * inv_Rxi - sd * (xi * q / R * inv_Reta - theta)
                           - I1 * sd * sd)
            out[2] += f * (ytil * q / R * inv_Rxi + cd * (xi * q / R * inv_Reta - theta)
                           - I5 * sd * sd)
    return out
