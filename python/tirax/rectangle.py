"""A finite rectangular dislocation in an elastic homogeneous half-space, at any depth.

The closed-form displacement and its nine spatial derivatives of Okada (1992), "Internal
deformation due to shear and tensile faults in a half-space", in the arrangement of the
published finite-rectangle routine (its 2002 revision): Chinnery's corner sum of a real-source
term (the full-space part, A group) and an image-source term (A, B and C groups), with the
routine's small-value rules, edge test and limit forms on the extensions of the edges. The
operation order follows the published formulas, because near an edge, far away and near a
vertical dip the corner sum cancels strongly and the rounding depends on it.

Everything is vectorised: every argument broadcasts against the others, so one call evaluates
any number of (rectangle, observation point) pairs.

Frame (that of the published solution): x along the strike, y horizontal to the left of the
strike, z upward, free surface z = 0, medium z <= 0. A point of the fault plane is
(s, w cos(dip), -depth + w sin(dip)) for al1 <= s <= al2 along the strike and aw1 <= w <= aw2
up the dip: the plane descends towards -y (to the right of the strike, Aki & Richards), and
its hanging wall lies on the -y side. Across the fault the hanging wall moves relative to the
footwall by disl1 along the strike (left-lateral), disl2 up the dip (thrust) and disl3 along
the normal (opening).
"""

from __future__ import annotations

import numpy as np

#: 2 pi as the published routine writes it (it scales the dislocations and forms the dip angle)
TWO_PI = 6.283185307179586
#: the routine's absolute threshold (in the unit of the lengths) below which a coordinate is 0
SMALL = 1e-6

#: names of the twelve outputs, in order: displacement, then d/dx, d/dy, d/dz of (ux, uy, uz)
OUTPUTS = ("ux", "uy", "uz", "uxx", "uyx", "uzx", "uxy", "uyy", "uzy", "uxz", "uyz", "uzz")


def _zeroed(v):
    return np.where(np.abs(v) < SMALL, 0.0, v)


def dip_constants(dip):
    """sin and cos of the dip [degrees] as the routine forms them: the angle is dip times
    (2 pi / 360), and a cosine below 1e-6 counts as a vertical fault (cos 0, sin +-1)."""
    delta = np.asarray(dip, dtype=np.float64) * (TWO_PI / 360.0)
    sd, cd = np.sin(delta), np.cos(delta)
    vertical = np.abs(cd) < SMALL
    return np.where(vertical, np.sign(sd), sd), np.where(vertical, 0.0, cd)


def _edge_functions(R, v, flag):
    """ln(R + v), 1/(R (R + v)) and (2R + v)/(R^3 (R + v)^2) of one corner coordinate v
    (xi or et) in the routine's operation order; where R + v vanishes (``flag``) the limit
    forms -ln(R - v), 0, 0 (the dropped part of the logarithm cancels in the corner sum)."""
    Rv = np.where(flag, 1.0, R + v)
    L = np.where(flag, -np.log(np.where(flag, R - v, 1.0)), np.log(Rv))
    F11 = np.where(flag, 0.0, 1.0 / (R * Rv))
    F32 = np.where(flag, 0.0, (R + Rv) * F11 * F11 / R)
    return L, F11, F32


class _Corner:
    """The geometry group of one corner (xi, et) for the normal coordinate q: the distances,
    logarithms and the reciprocal powers that the three function groups share."""

    def __init__(self, xi, et, q, kx, ke, sd, cd):
        self.xi, self.et, self.q, self.sd, self.cd = xi, et, q, sd, cd
        xi2, et2, q2 = xi * xi, et * et, q * q
        R2 = xi2 + et2 + q2
        R = np.sqrt(R2)
        R3 = R * R2
        self.xi2, self.et2, self.q2 = xi2, et2, q2
        self.R, self.R2, self.R3, self.R5 = R, R2, R3, R3 * R2
        self.yt = et * cd + q * sd
        self.dt = et * sd - q * cd
        qR = np.where(q == 0.0, 1.0, q * R)
        self.th = np.where(q == 0.0, 0.0, np.arctan(xi * et / qR))
        # along strike R + xi vanishes on the extension of the edge beyond s = al1 (flag kx),
        # along dip R + et below the lower edge on the line of an end edge (flag ke)
        self.Lx, self.X11, self.X32 = _edge_functions(R, xi, kx)
        self.Le, self.Y11, self.Y32 = _edge_functions(R, et, ke)
        yt, dt, X11, X32, Y11, Y32 = self.yt, self.dt, self.X11, self.X32, self.Y11, self.Y32
        self.Ey = sd / R - yt * q / R3
        self.Ez = cd / R + dt * q / R3
        self.Fy = dt / R3 + xi2 * Y32 * sd
        self.Fz = yt / R3 + xi2 * Y32 * cd
        self.Gy = 2 * X11 * sd - yt * q * X32
        self.Gz = 2 * X11 * cd + dt * q * X32
        self.Hy = dt * q * X32 + xi * q * Y32 * sd
        self.Hz = yt * q * X32 + xi * q * Y32 * cd
        self.xiY11 = xi * Y11
        self.qX11 = q * X11
        self.qY11 = q * Y11


def _combine(entries, disl, alphas):
    """Sum over the dislocation kinds of disl/(2 pi) * (main + m_a * coef_a + m_b * coef_b).

    ``entries`` holds per kind a list of (main, coef_a, coef_b) triples (one per output entry,
    None for a kind whose dislocation is zero everywhere); ``alphas`` the two medium factors.
    """
    out = None
    for k, rows in enumerate(entries):
        if rows is None:
            continue
        f = disl[k] / TWO_PI
        vals = [f * (main + alphas[0] * ca + alphas[1] * cb) for main, ca, cb in rows]
        out = vals if out is None else [o + v for o, v in zip(out, vals)]
    return out


def _group_a(c, disl, m1, m2, n):
    """A group (full-space part), entries 1..n of the three kinds."""
    xi, et, q, sd, cd = c.xi, c.et, c.q, c.sd, c.cd
    R, R3, th, Le, Lx = c.R, c.R3, c.th, c.Le, c.Lx
    qY11, qX11, xiY11 = c.qY11, c.qX11, c.xiY11
    z0 = 0.0
    ent = [None, None, None]
    if disl[0] is not None:
        rows = [(th / 2, z0, xi * qY11), (z0, z0, q / R), (z0, Le, -q * qY11)]
        if n == 12:
            rows += [(z0, -qY11, -c.xi2 * q * c.Y32), (z0, z0, -xi * q / R3),
                     (z0, xiY11, xi * c.q2 * c.Y32),
                     (c.dt / 2 * c.X11, xiY11 * sd, xi * c.Fy), (z0, z0, c.Ey),
                     (z0, cd / R + qY11 * sd, -q * c.Fy),
                     (c.yt / 2 * c.X11, xiY11 * cd, xi * c.Fz), (z0, z0, c.Ez),
                     (z0, -(sd / R - qY11 * cd), -q * c.Fz)]
        ent[0] = rows
    if disl[1] is not None:
        rows = [(z0, z0, q / R), (th / 2, z0, et * qX11), (z0, Lx, -q * qX11)]
        if n == 12:
            rows += [(z0, z0, -xi * q / R3), (-qY11 / 2, z0, -et * q / R3),
                     (z0, 1 / R, c.q2 / R3),
                     (z0, z0, c.Ey), (xiY11 / 2 * sd, c.dt * c.X11, et * c.Gy),
                     (z0, c.yt * c.X11, -q * c.Gy),
                     (z0, z0, c.Ez), (xiY11 / 2 * cd, c.yt * c.X11, et * c.Gz),
                     (z0, -c.dt * c.X11, -q * c.Gz)]
        ent[1] = rows
    if disl[2] is not None:
        rows = [(z0, -Le, -q * qY11), (z0, -Lx, -q * qX11), (th / 2, z0, -(et * qX11 + xi * qY11))]
        if n == 12:
            rows += [(z0, -xiY11, xi * c.q2 * c.Y32), (z0, -1 / R, c.q2 / R3),
                     (z0, -qY11, -q * c.q2 * c.Y32),
                     (z0, -(cd / R + qY11 * sd), -q * c.Fy), (z0, -c.yt * c.X11, -q * c.Gy),
                     (z0, c.dt * c.X11 + xiY11 * sd, q * c.Hy),
                     (z0, sd / R - qY11 * cd, -q * c.Fz), (z0, c.dt * c.X11, -q * c.Gz),
                     (z0, c.yt * c.X11 + xiY11 * cd, q * c.Hz)]
        ent[2] = rows
    return _combine(ent, disl, (m1, m2))


def _group_b(c, disl, m3, n):
    """B group (image part, first kind), entries 1..n of the three kinds."""
    xi, et, q, sd, cd = c.xi, c.et, c.q, c.sd, c.cd
    R, R3, th, Le = c.R, c.R3, c.th, c.Le
    qY11, qX11, xiY11, yt, dt = c.qY11, c.qX11, c.xiY11, c.yt, c.dt
    xi2, q2 = c.xi2, c.q2
    sc, ss = sd * cd, sd * sd
    vertical = cd == 0.0
    cd_s = np.where(vertical, 1.0, cd)          # the general branch, kept finite where unused
    cc_s = cd_s * cd_s
    Rd = R + dt
    LRd = np.log(Rd)
    D11 = 1 / (R * Rd)
    # I3, I4 (displacements) and, for the derivatives, J2, J5, K1, K3, J3, J6
    Xq = np.sqrt(xi2 + q2)
    xi_s = np.where(xi == 0.0, 1.0, xi)
    I4g = np.where(xi == 0.0, 0.0,
                   1 / cc_s * (xi / Rd * sc + 2 * np.arctan(
                       (et * (Xq + q * cd) + Xq * (R + Xq) * sd) / (xi_s * (R + Xq) * cd_s))))
    I3g = (yt * cd / Rd - Le + sd * LRd) / cc_s
    Rd2 = Rd * Rd
    I3v = (et / Rd + yt * q / Rd2 - Le) / 2
    I4v = xi * yt / Rd2 / 2
    I3 = np.where(vertical, I3v, I3g)
    I4 = np.where(vertical, I4v, I4g)
    I1 = -xi / Rd * cd - I4 * sd
    I2 = LRd + I3 * sd
    if n == 12:
        J2 = xi * yt / Rd * D11
        J5 = -(dt + yt * yt / Rd) * D11
        K1g = xi * (D11 - c.Y11 * sd) / cd_s
        K3g = (q * c.Y11 - yt * D11) / cd_s
        J3g = (K1g - J2 * sd) / cd_s
        J6g = (K3g - J5 * sd) / cd_s
        K1 = np.where(vertical, xi * q / Rd * D11, K1g)
        K3 = np.where(vertical, sd / Rd * (xi2 * D11 - 1), K3g)
        J3 = np.where(vertical, -xi / Rd2 * (q2 * D11 - 0.5), J3g)
        J6 = np.where(vertical, -yt / Rd2 * (xi2 * D11 - 0.5), J6g)
        K2 = 1 / R + K3 * sd
        K4 = xiY11 * cd - K1 * sd
        J1 = J5 * cd - J6 * sd
        J4 = -xiY11 - J2 * cd + J3 * sd
    zero = 0.0
    ent = [None, None, None]
    if disl[0] is not None:
        rows = [(-xi * qY11 - th, -I1 * sd, zero), (-q / R, yt / Rd * sd, zero),
                (q * qY11, -I2 * sd, zero)]
        if n == 12:
            rows += [(xi2 * q * c.Y32, -J1 * sd, zero), (xi * q / R3, -J2 * sd, zero),
                     (-xi * q2 * c.Y32, -J3 * sd, zero),
                     (-xi * c.Fy - dt * c.X11, (xiY11 + J4) * sd, zero),
                     (-c.Ey, (1 / R + J5) * sd, zero), (q * c.Fy, -(qY11 - J6) * sd, zero),
                     (-xi * c.Fz - yt * c.X11, K1 * sd, zero), (-c.Ez, yt * D11 * sd, zero),
                     (q * c.Fz, K2 * sd, zero)]
        ent[0] = rows
    if disl[1] is not None:
        rows = [(-q / R, I3 * sc, zero), (-et * qX11 - th, -xi / Rd * sc, zero),
                (q * qX11, I4 * sc, zero)]
        if n == 12:
            rows += [(xi * q / R3, J4 * sc, zero), (et * q / R3 + qY11, J5 * sc, zero),
                     (-q2 / R3, J6 * sc, zero),
                     (-c.Ey, J1 * sc, zero), (-et * c.Gy - xiY11 * sd, J2 * sc, zero),
                     (q * c.Gy, J3 * sc, zero),
                     (-c.Ez, -K3 * sc, zero), (-et * c.Gz - xiY11 * cd, -xi * D11 * sc, zero),
                     (q * c.Gz, -K4 * sc, zero)]
        ent[1] = rows
    if disl[2] is not None:
        rows = [(q * qY11, -I3 * ss, zero), (q * qX11, xi / Rd * ss, zero),
                (et * qX11 + xi * qY11 - th, -I4 * ss, zero)]
        if n == 12:
            rows += [(-xi * q2 * c.Y32, -J4 * ss, zero), (-q2 / R3, -J5 * ss, zero),
                     (q * q2 * c.Y32, -J6 * ss, zero),
                     (q * c.Fy, -J1 * ss, zero), (q * c.Gy, -J2 * ss, zero),
                     (-q * c.Hy, -J3 * ss, zero),
                     (q * c.Fz, K3 * ss, zero), (q * c.Gz, xi * D11 * ss, zero),
                     (-q * c.Hz, K4 * ss, zero)]
        ent[2] = rows
    return _combine(ent, disl, (m3, 0.0))


def _group_c(c, disl, z, m4, m5, n):
    """C group (image part, second kind, later multiplied by z), entries 1..n."""
    xi, et, q, sd, cd = c.xi, c.et, c.q, c.sd, c.cd
    R, R2, R3, R5 = c.R, c.R2, c.R3, c.R5
    qY11, xiY11, yt, dt = c.qY11, c.xiY11, c.yt, c.dt
    X11, Y11, X32, Y32 = c.X11, c.Y11, c.X32, c.Y32
    xi2, et2, q2 = c.xi2, c.et2, c.q2
    ss, cc, sc = sd * sd, cd * cd, sd * cd
    ct = dt + z
    h = q * cd - z
    Z32 = sd / R3 - h * Y32
    if n == 12:
        X53 = (8 * R2 + 9 * R * xi + 3 * xi2) * X11 * X11 * X11 / R2
        Y53 = (8 * R2 + 9 * R * et + 3 * et2) * Y11 * Y11 * Y11 / R2
        Z53 = 3 * sd / R5 - h * Y53
        Y0 = Y11 - xi2 * Y32
        Z0 = Z32 - xi2 * Z53
        Py = cd / R3 + q * Y32 * sd
        Pz = sd / R3 - q * Y32 * cd
        QQ = z * Y32 + Z32 + Z0
        QQy = 3 * ct * dt / R5 - QQ * sd
        QQz = 3 * ct * yt / R5 - QQ * cd + q * Y32
        QR = 3 * q / R5
        CDR = (ct + dt) / R3
        YY0 = yt / R3 - Y0 * cd
    zero = 0.0
    ent = [None, None, None]
    if disl[0] is not None:
        rows = [(zero, xiY11 * cd, -xi * q * Z32), (zero, cd / R + 2 * qY11 * sd, -ct * q / R3),
                (zero, qY11 * cd, -(ct * et / R3 - z * Y11 + xi2 * Z32))]
        if n == 12:
            rows += [(zero, Y0 * cd, -q * Z0),
                     (zero, -xi * (cd / R3 + 2 * q * Y32 * sd), ct * xi * QR),
                     (zero, -xi * q * Y32 * cd, xi * (3 * ct * et / R5 - QQ)),
                     (zero, -xi * Py * cd, -xi * QQy),
                     (-yt / R3 * cd, 2 * (dt / R3 - Y0 * sd) * sd,
                      -(CDR * sd - et / R3 - ct * yt * QR)),
                     (YY0 * sd, -q / R3, CDR * cd + ct * dt * QR - (Y0 * cd + q * Z0) * sd),
                     (zero, xi * Pz * cd, -xi * QQz),
                     (dt / R3 * cd, 2 * (yt / R3 - Y0 * cd) * sd, -(CDR * cd + ct * dt * QR)),
                     (YY0 * cd, zero, -(CDR * sd - ct * yt * QR - Y0 * ss + q * Z0 * cd))]
        ent[0] = rows
    if disl[1] is not None:
        rows = [(-qY11 * sd, cd / R, -ct * q / R3), (zero, yt * X11, -ct * et * q * X32),
                (-dt * X11 - xiY11 * sd, zero, -ct * (X11 - q2 * X32))]
        if n == 12:
            rows += [(xi * q * Y32 * sd, -xi / R3 * cd, ct * xi * QR),
                     (zero, -yt / R3, ct * et * QR),
                     (dt / R3 - Y0 * sd, zero, ct / R3 * (1 - 3 * q2 / R2)),
                     (Y0 * ss, -et / R3, -(CDR * sd - ct * yt * QR)),
                     (zero, X11 - yt * yt * X32,
                      -ct * ((dt + 2 * q * cd) * X32 - yt * et * q * X53)),
                     (xi * Py * sd + yt * dt * X32, zero,
                      ct * ((yt + 2 * q * sd) * X32 - yt * q2 * X53)),
                     (-q / R3 + Y0 * sc, zero, -(CDR * cd + ct * dt * QR)),
                     (zero, yt * dt * X32, -ct * ((yt - 2 * q * sd) * X32 + dt * et * q * X53)),
                     (-xi * Pz * sd + X11 - dt * dt * X32, zero,
                      -ct * ((dt - 2 * q * cd) * X32 - dt * q2 * X53))]
        ent[1] = rows
    if disl[2] is not None:
        rows = [(zero, -(sd / R + qY11 * cd), -(z * Y11 - q2 * Z32)),
                (dt * X11, 2 * xiY11 * sd, -ct * (X11 - q2 * X32)),
                (zero, yt * X11 + xiY11 * cd, q * (ct * et * X32 + xi * Z32))]
        if n == 12:
            rows += [(xi * q * Y32 * cd, xi / R3 * sd, xi * (3 * ct * et / R5 - 2 * Z32 - Z0)),
                     (-dt / R3, 2 * Y0 * sd, ct / R3 * (1 - 3 * q2 / R2)),
                     (zero, -YY0, -(ct * et * QR - q * Z0)),
                     (zero, q / R3 + Y0 * sc, z / R3 * cd + ct * dt * QR - q * Z0 * sd),
                     (-yt * dt * X32, -2 * xi * Py * sd,
                      ct * ((yt + 2 * q * sd) * X32 - yt * q2 * X53)),
                     (zero, -(xi * Py * cd - X11 + yt * yt * X32),
                      ct * ((dt + 2 * q * cd) * X32 - yt * et * q * X53) + xi * QQy),
                     (-et / R3 + Y0 * cc, zero,
                      -(z / R3 * sd - ct * yt * QR - Y0 * ss + q * Z0 * cd)),
                     (-X11 + dt * dt * X32, 2 * xi * Pz * sd,
                      -ct * ((dt - 2 * q * cd) * X32 - dt * q2 * X53)),
                     (zero, xi * Pz * cd + yt * dt * X32,
                      ct * ((yt - 2 * q * sd) * X32 + dt * et * q * X53) + xi * QQz)]
        ent[2] = rows
    return _combine(ent, disl, (m4, m5))


def _term(xiA, xiB, d, y, aw1, aw2, sd, cd):
    """Fault-frame coordinates of one term (vertical offset d), the edge test and the flags."""
    p = y * cd + d * sd
    q = _zeroed(y * sd - d * cd)
    etA = _zeroed(p - aw1)
    etB = _zeroed(p - aw2)
    xx, ee = xiA * xiB, etA * etB
    edge = (q == 0.0) & (((xx <= 0.0) & (ee == 0.0)) | ((ee <= 0.0) & (xx == 0.0)))
    q2 = q * q
    RcAB = np.sqrt(xiA * xiA + etB * etB + q2)
    RcBA = np.sqrt(xiB * xiB + etA * etA + q2)
    RcBB = np.sqrt(xiB * xiB + etB * etB + q2)
    kxA = (xiA < 0.0) & (RcBA + xiB < SMALL)
    kxB = (xiA < 0.0) & (RcBB + xiB < SMALL)
    keA = (etA < 0.0) & (RcAB + etB < SMALL)
    keB = (etA < 0.0) & (RcBB + etB < SMALL)
    corners = ((xiA, etA, kxA, keA, 1.0), (xiB, etA, kxA, keB, -1.0),
               (xiA, etB, kxB, keA, -1.0), (xiB, etB, kxB, keB, 1.0))
    return q, edge, corners


def rectangle(alpha, x, y, z, depth, dip, al1, al2, aw1, aw2, disl1=0.0, disl2=0.0, disl3=0.0,
              derivatives=True):
    """Displacement and displacement gradient of a rectangular dislocation in a half-space.

    Parameters
    ----------
    alpha : array_like
        Medium constant (lambda + mu)/(lambda + 2 mu), in (0, 1].
    x, y, z : array_like
        Observation points in the frame of the module documentation; z <= 0.
    depth : array_like
        Depth of the reference point (0, 0, -depth) of the fault.
    dip : array_like
        Dip [degrees].
    al1, al2, aw1, aw2 : array_like
        Extent along the strike and up the dip from the reference point (al1 <= al2,
        aw1 <= aw2); e.g. -L/2, L/2, -W/2, W/2 with ``depth`` the depth of the centre.
    disl1, disl2, disl3 : array_like
        Strike-slip (left-lateral), dip-slip (thrust) and tensile (opening) dislocation.
    derivatives : bool
        False: the three displacements only (about a third of the work).

    Returns
    -------
    out : ndarray
        Shape (12, ...) with the outputs :data:`OUTPUTS` (ux, uy, uz, d/dx, d/dy, d/dz of
        (ux, uy, uz)), or (3, ...) without derivatives; lengths in the unit of the
        dislocations, derivatives per unit length of the coordinates. All arguments broadcast.
    iret : ndarray of int
        0 regular; 1 point on an edge of the fault (within 1e-6 of it, corners and a
        surface trace included): outputs 0; 2 point above the surface (z > 0): outputs 0.
        On the fault surface inside the rectangle the displacement is the mean of its two
        sides and the derivatives their common limit (iret 0).
    """
    arrays = np.broadcast_arrays(*(np.asarray(v, dtype=np.float64) for v in
                                   (alpha, x, y, z, depth, dip, al1, al2, aw1, aw2)))
    alpha, x, y, z, depth, dip, al1, al2, aw1, aw2 = arrays
    shape = x.shape
    disl = [np.broadcast_to(np.asarray(v, dtype=np.float64), shape) for v in
            (disl1, disl2, disl3)]
    # a kind whose dislocation is zero everywhere is not evaluated (its terms are 0)
    kinds = [d if np.any(d != 0.0) else None for d in disl]
    n = 12 if derivatives else 3
    U = np.zeros((n,) + shape)
    iret = np.zeros(shape, dtype=np.int8)
    if all(k is None for k in kinds):
        iret[z > 0] = 2
        return U, iret
    m1, m2, m3 = (1 - alpha) / 2, alpha / 2, (1 - alpha) / alpha
    m4, m5 = 1 - alpha, alpha
    sd, cd = dip_constants(dip)
    xiA = _zeroed(x - al1)
    xiB = _zeroed(x - al2)

    with np.errstate(divide="ignore", invalid="ignore", over="ignore"):
        # real-source term, d = depth + z
        q, edge_real, corners = _term(xiA, xiB, depth + z, y, aw1, aw2, sd, cd)
        for xi, et, kx, ke, sgn in corners:
            c = _Corner(xi, et, q, kx, ke, sd, cd)
            gA = _group_a(c, kinds, m1, m2, n)
            for b in range(0, min(n, 9), 3):
                U[b] -= sgn * gA[b]
                U[b + 1] += sgn * (-gA[b + 1] * cd + gA[b + 2] * sd)
                U[b + 2] += sgn * (-gA[b + 1] * sd - gA[b + 2] * cd)
            if n == 12:
                U[9] += sgn * gA[9]
                U[10] += sgn * (gA[10] * cd - gA[11] * sd)
                U[11] += sgn * (gA[10] * sd + gA[11] * cd)
        # image-source term, d = depth - z
        q, edge_image, corners = _term(xiA, xiB, depth - z, y, aw1, aw2, sd, cd)
        for xi, et, kx, ke, sgn in corners:
            c = _Corner(xi, et, q, kx, ke, sd, cd)
            gA = _group_a(c, kinds, m1, m2, n)
            gB = _group_b(c, kinds, m3, n)
            gC = _group_c(c, kinds, z, m4, m5, n)
            for b in range(0, n, 3):
                s1 = gA[b + 1] + gB[b + 1]
                s2 = gA[b + 2] + gB[b + 2]
                zc1, zc2 = z * gC[b + 1], z * gC[b + 2]
                w0 = gA[b] + gB[b] + z * gC[b]
                w1 = (s1 + zc1) * cd - (s2 + zc2) * sd
                w2 = (s1 - zc1) * sd + (s2 - zc2) * cd
                if b == 9:
                    w0 = w0 + gC[0]
                    w1 = w1 + gC[1] * cd - gC[2] * sd
                    w2 = w2 - gC[1] * sd - gC[2] * cd
                U[b] += sgn * w0
                U[b + 1] += sgn * w1
                U[b + 2] += sgn * w2
    singular = edge_real | edge_image
    iret[singular] = 1
    iret[z > 0] = 2
    U[:, iret != 0] = 0.0
    return U, iret
