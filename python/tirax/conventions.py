"""Names, units and sign conventions of the TIRAX tables.

The four point sources and the 14 components, in the order in which TIRAX computes and
writes them, with the texts that the table headers carry and the attributes that the
readers attach to each variable.

Frame of the tables: x1, x2 horizontal, x3 = z pointing down (a right-handed frame such
as north, east, down); r is the horizontal distance from the source, the azimuth theta is
measured from x1 towards x2 (clockwise from north seen from above when x1 = north,
x2 = east). Ur points away from the source, Ut towards increasing theta, Uz down.
"""

from __future__ import annotations

#: short source names (file extensions without the dot), in table order
SOURCES = ("ep", "ss", "ds", "cl")

#: header texts of the sources (line 6 of every table, "# Source type: ...")
SOURCE_NAMES = {
    "ep": "explosion (M11=M22=M33=1*kappa)",
    "ss": "strike-slip (M12=M21=1*mue)",
    "ds": "dip-slip (M13=M31=1*mue)",
    "cl": "clvd (M33=1*mue, M11=M22=-M33/2)",
}

#: components in table order
COMPONENTS = ("Uz", "Ur", "Ut", "Szz", "Srr", "Stt", "Szr", "Srt", "Stz",
              "Tr", "Tt", "Rot", "Gd", "Gr")

#: header texts of the components (line 4 of every table)
COMPONENT_NAMES = {
    "Uz": "Uz (vertical displacement)",
    "Ur": "Ur (radial displacement)",
    "Ut": "Ut (tangential displacement)",
    "Szz": "Szz (linear stress)",
    "Srr": "Srr (linear stress)",
    "Stt": "Stt (linear stress)",
    "Szr": "Szr (shear stress)",
    "Srt": "Srt (shear stress)",
    "Stz": "Stz (shear stress)",
    "Tr": "Tr (tilt -dUr/dz)",
    "Tt": "Tt (tilt -dUt/dz)",
    "Rot": "Rot (rotation ar. z-axis)",
    "Gd": "Gd (geoid changes)",
    "Gr": "Gr (gravity changes)",
}

#: components without a table for the axially symmetric sources (explosion, clvd)
AXISYMMETRIC_MISSING = ("Ut", "Srt", "Stz", "Tt", "Rot")

#: the components stored in the collection file grnfun.all (Uz .. Tr)
COLLECTION_COMPONENTS = COMPONENTS[:10]


def has_table(source: str, component: str) -> bool:
    """True when TIRAX writes a table for this (source, component) pair."""
    return not (source in ("ep", "cl") and component in AXISYMMETRIC_MISSING)


#: CF-style attributes of every component variable: units, long_name and the sign
#: convention in words (``convention``); the frame is that of the module docstring
COMPONENT_ATTRS = {
    "Uz": dict(units="m", long_name="vertical displacement",
               convention="Uz positive downward"),
    "Ur": dict(units="m", long_name="radial displacement",
               convention="Ur positive away from the source"),
    "Ut": dict(units="m", long_name="tangential displacement",
               convention="Ut positive towards increasing azimuth (from x1 towards x2)"),
    "Szz": dict(units="Pa", long_name="normal stress zz",
                convention="stress positive in tension; z down"),
    "Srr": dict(units="Pa", long_name="normal stress rr",
                convention="stress positive in tension"),
    "Stt": dict(units="Pa", long_name="normal stress tt (tangential)",
                convention="stress positive in tension"),
    "Szr": dict(units="Pa", long_name="shear stress zr",
                convention="traction on the plane of normal z (down) in the direction r (away "
                           "from the source), and its symmetric partner"),
    "Srt": dict(units="Pa", long_name="shear stress rt",
                convention="traction on the plane of normal r (away from the source) in the "
                           "direction t (increasing azimuth), and its symmetric partner"),
    "Stz": dict(units="Pa", long_name="shear stress tz",
                convention="traction on the plane of normal t (increasing azimuth) in the "
                           "direction z (down), and its symmetric partner"),
    "Tr": dict(units="rad", long_name="radial tilt -dUr/dz",
               convention="-dUr/dz with z down: positive when the radial displacement grows "
                          "upward (includes the tilt of the geoid)"),
    "Tt": dict(units="rad", long_name="tangential tilt -dUt/dz",
               convention="-dUt/dz with z down: positive when the tangential displacement "
                          "grows upward (includes the tilt of the geoid)"),
    "Rot": dict(units="rad", long_name="rotation about the vertical axis",
                convention="half the vertical curl about z (down): positive from x1 towards "
                           "x2, i.e. clockwise seen from above when x1 = north, x2 = east"),
    "Gd": dict(units="m", long_name="geoid change",
               convention="potential change divided by g = 9.82 m s-2; positive when the "
                          "geoid rises"),
    "Gr": dict(units="m s-2", long_name="gravity change",
               convention="positive when gravity increases; at the station moving with the "
                          "ground: includes the free-air term 3.0827e-6 s-2 x Uz"),
}

#: azimuth pattern of each (source, component): the tabulated value times this factor of the
#: azimuth theta gives the response at theta. Strike-slip: sin(2 theta) for the components that
#: are even about the strike, cos(2 theta) for Ut, Srt, Stz, Tt, Rot; dip-slip: cos(theta) and
#: sin(theta); explosion and clvd: 1.
_ODD = ("Ut", "Srt", "Stz", "Tt", "Rot")
AZIMUTH_FACTOR = {
    "ep": {c: "1" for c in COMPONENTS if has_table("ep", c)},
    "ss": {c: ("cos(2*theta)" if c in _ODD else "sin(2*theta)") for c in COMPONENTS},
    "ds": {c: ("sin(theta)" if c in _ODD else "cos(theta)") for c in COMPONENTS},
    "cl": {c: "1" for c in COMPONENTS if has_table("cl", c)},
}

FRAME = ("x1, x2 horizontal and z down (right-handed, e.g. north, east, down); r horizontal "
         "distance, azimuth theta from x1 towards x2; Uz positive downward, Ur away from the "
         "source, Ut towards increasing theta")

LAYER_FIELDS = ("la", "mu", "rho", "etk", "etm", "alpha")
LAYER_UNITS = {"la": "Pa", "mu": "Pa", "rho": "kg m-3", "etk": "Pa s", "etm": "Pa s",
               "alpha": "1", "thick": "m", "depth": "m"}
LAYER_LONG = {"la": "Lame constant lambda", "mu": "shear modulus",
              "rho": "density", "etk": "Kelvin (transient) viscosity",
              "etm": "Maxwell (steady-state) viscosity",
              "alpha": "relaxed to unrelaxed ratio of the Kelvin element",
              "thick": "layer thickness (0 for the half-space)"}


def distances(nr: int, r1: float, r2: float, samp_ratio: float):
    """The distance list of a run, in m, exactly as TIRAX forms it.

    Steps grow linearly from the first step dr1 to samp_ratio*dr1, with
    dr1 = 2 (r2 - r1) / ((nr - 1)(1 + samp_ratio)); the same double arithmetic as the
    program, so that a run's own r1, r2, samp_ratio give its distances bit for bit.
    """
    if nr == 1 or r1 == r2:
        return [r1]
    if nr == 2:
        return [r1, r2]
    dr1 = 2.0 * (r2 - r1) / (float(nr - 1) * (1.0 + samp_ratio))
    r = [r1]
    for i in range(nr - 1):
        r.append(r[i] + dr1 * (1.0 + float(i) * (samp_ratio - 1.0) / float(nr - 2)))
    return r


def times(nt: int, twindow: float):
    """Times of the samples in s: sample 1 (index 0) is the coseismic response at time 0.

    With nt = 2 the second sample is the fully relaxed value; it is given the time twindow.
    """
    if nt == 1:
        return [0.0]
    dt = twindow / float(nt - 1) if nt > 2 else twindow
    return [float(n) * dt for n in range(nt)]
