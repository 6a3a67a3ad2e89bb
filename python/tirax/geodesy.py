"""Distances and azimuths between fault patches and observation points.

The tables are functions of the horizontal distance r from a point source and of the azimuth
theta at the source (clockwise from north). On the WGS84 ellipsoid r is the geodesic distance
and theta the geodesic's azimuth at the patch (pyproj); a vector or tensor that the tables give
in the radial/tangential frame is turned into east/north at the station with the direction of
the same geodesic at the station, which differs from theta by the convergence of the meridians.
In a local Cartesian frame (north, east in metres) both directions are the same.

The tables belong to a flat layered half-space: mapping them onto the ellipsoid this way is
the flat-earth approximation, good to a few hundred kilometres (see docs/summation.md).
"""

from __future__ import annotations

import numpy as np

_GEOD = None


def _geod():
    global _GEOD
    if _GEOD is None:
        from pyproj import Geod         # only geographic coordinates need pyproj
        _GEOD = Geod(ellps="WGS84")
    return _GEOD


def pair_geometry(frame: str, src_a, src_b, pt_a, pt_b):
    """Distance and directions of every (source, point) pair.

    Parameters
    ----------
    frame : {"geographic", "local"}
        "geographic": ``src_a``, ``pt_a`` are longitudes and ``src_b``, ``pt_b`` latitudes
        [degrees, WGS84]; "local": ``*_a`` north and ``*_b`` east [m].
    src_a, src_b : array_like, shape (nsrc,)
        The sources (patch centres).
    pt_a, pt_b : array_like, shape (npt,)
        The observation points.

    Returns
    -------
    r : ndarray (nsrc, npt)
        Horizontal distance [m].
    theta : ndarray (nsrc, npt)
        Azimuth of the point seen from the source, at the source [rad, clockwise from north].
    alpha : ndarray (nsrc, npt)
        Direction at the point of the line from the source, continued beyond the point
        [rad, clockwise from the point's north]: the radial direction at the station.
        Equal to theta in a local frame; theta where r = 0.
    """
    sa, sb = (np.asarray(v, dtype=np.float64)[:, None] for v in (src_a, src_b))
    pa, pb = (np.asarray(v, dtype=np.float64)[None, :] for v in (pt_a, pt_b))
    if frame == "local":
        dn, de = pa - sa, pb - sb
        theta = np.arctan2(de, dn)
        return np.hypot(dn, de), theta, theta
    if frame != "geographic":
        raise ValueError(f"unknown frame {frame!r} (geographic or local)")
    shape = np.broadcast_shapes(sa.shape, pa.shape)
    lon1, lat1, lon2, lat2 = (np.broadcast_to(v, shape).ravel() for v in (sa, sb, pa, pb))
    az12, az21, dist = _geod().inv(lon1, lat1, lon2, lat2)
    r = np.asarray(dist).reshape(shape)
    theta = np.radians(np.asarray(az12).reshape(shape))
    alpha = np.radians(np.asarray(az21).reshape(shape) + 180.0)
    alpha = np.where(r > 0.0, alpha, theta)
    return r, theta, alpha
