"""Observation operators: what a slip model does to what users measure.

Built on the summation (:func:`tirax.forward`), every operator returns an
:class:`xarray.Dataset`:

* :func:`gnss`: displacement time series (east, north, up) at GNSS stations, at the tables'
  times or at any times (days after the event, or dates with the event's origin time);
* :func:`los` and :func:`line_of_sight`: the displacement along the line of sight to a radar
  satellite, positive towards the satellite, for points or grids, with one geometry or one
  per point or pixel; :func:`difference` turns a series into the change between two dates
  (an interferogram);
* :func:`grid`: any component on a regular longitude/latitude or north/east grid, as the CF
  grid of :mod:`tirax.cfgrid` (which GMT and xarray read);
* :func:`field`: every component at points, at the surface or at a receiver depth.

Times between the tables' samples are interpolated linearly (:func:`interpolate_time`):
the sum itself is made once, at the tables' times, so any number of requested times costs
no more summing; the interpolation error is at most dt^2/8 times the largest second time
derivative, and its estimate from the series' second differences is stored with every
variable (attribute ``time_interpolation_error``).

Angles of the line of sight (:func:`los_vector`):

* ``incidence``: the angle at the ground point between the upward vertical and the line to
  the satellite [degrees, 0 <= incidence < 90];
* ``los_azimuth``: the azimuth of the horizontal direction from the ground point towards the
  satellite, clockwise from north [degrees] (the look direction of the radar plus 180);
* ``heading``: the azimuth of the satellite's flight direction, clockwise from north
  [degrees]; a right-looking radar (the usual case, ``looking="right"``) sees the ground to
  the right of its track, so the satellite lies to the left of the point:
  los_azimuth = heading - 90 (left-looking: heading + 90).

The unit vector from the ground to the satellite is (east, north, up) = (sin i sin a,
sin i cos a, cos i) with i the incidence and a the LOS azimuth, and the LOS displacement is
its scalar product with the displacement: positive when the ground moves towards the
satellite (the range shortens).
"""

from __future__ import annotations

import numpy as np
import xarray as xr

from .forward import ATTRS as FORWARD_ATTRS
from .forward import DAY, GROUPS, interp_error, output_times

#: displacement variables of the summation and of grids, in east, north, up order
DISPLACEMENT = ("u_east", "u_north", "u_up")
_GRID_NAME = {"u_east": "east", "u_north": "north", "u_up": "up"}

LOS_ATTRS = dict(units="m", long_name="line-of-sight displacement",
                 convention="positive towards the satellite (range decrease): the "
                            "displacement's scalar product with the unit vector from the "
                            "ground to the satellite")


# ---- times ----------------------------------------------------------------------------------

def days_after(values, origin=None) -> np.ndarray:
    """Times in days after the event.

    Parameters
    ----------
    values : float, str or sequence of them
        Numbers are days after the event; strings that are not numbers are dates and times
        (ISO, e.g. "2012-03-11" or "2012-03-11T05:46:24"), which need ``origin``.
    origin : str, optional
        Origin time of the event (ISO date and time), the zero of the time axis.

    Returns
    -------
    numpy.ndarray of float
    """
    items = np.atleast_1d(np.asarray(values, dtype=object)).tolist()
    out = []
    for v in items:
        try:
            out.append(float(v))
            continue
        except (TypeError, ValueError):
            pass
        if origin is None:
            raise ValueError(f"time {v!r}: a date needs the origin time of the event "
                             "(origin=, --origin), or give days after the event")
        try:
            t = np.datetime64(str(v).strip().replace(" ", "T"), "ms")
            t0 = np.datetime64(str(origin).strip().replace(" ", "T"), "ms")
        except ValueError:
            raise ValueError(f"time {v!r} or origin {origin!r}: not a number of days nor a "
                             "date such as 2012-03-11 or 2012-03-11T05:46:24") from None
        out.append(float((t - t0) / np.timedelta64(1, "ms")) / (DAY * 1e3))
    arr = np.asarray(out, dtype=np.float64)
    if not np.all(np.isfinite(arr)):
        raise ValueError("times must be finite numbers of days")
    return arr


def _sample_interval(t, tk):
    """Index k of the interval [tk[k], tk[k+1]] that holds each time t (last interval for the
    last sample)."""
    return np.clip(np.searchsorted(tk, t, side="right") - 1, 0, tk.size - 2)


def interpolate_time(ds: xr.Dataset, times) -> xr.Dataset:
    """The variables of a summation at other times, linear between the tables' samples.

    Parameters
    ----------
    ds : xarray.Dataset
        A result of :func:`tirax.forward` (or of the operators here) with the dimension
        ``time`` in days after the event: time 0 the coseismic response, later samples the
        total.
    times : sequence of float
        Days after the event. Times before the event (< 0) give 0; a time beyond the last
        sample is an error.

    Returns
    -------
    xarray.Dataset
        The same variables over the new times. Each variable's attribute
        ``time_interpolation_error`` estimates the largest error of the linear interpolation
        at the requested times: (t - t_k)(t_k+1 - t)/2 times the second derivative, taken from
        the second differences of the samples around the interval (0 at the samples).

    Raises
    ------
    ValueError
        A time after the last sample, or a time between the two samples of tables whose
        second sample is the fully relaxed limit (two time samples).
    """
    tk = np.asarray(ds["time"].values, dtype=np.float64)
    relaxed = bool(ds.attrs.get("fully_relaxed_last_sample", 0))
    output_times(times, tk * DAY, relaxed)                  # the checks
    t = np.atleast_1d(np.asarray(times, dtype=np.float64))
    before = t < -1e-9 * max(1.0, float(tk[-1]))
    if tk.size == 1:
        idx0, idx1, w = np.zeros(t.size, int), np.zeros(t.size, int), np.zeros(t.size)
    else:
        k = _sample_interval(np.clip(t, tk[0], tk[-1]), tk)
        w = np.clip((t - tk[k]) / (tk[k + 1] - tk[k]), 0.0, 1.0)
        idx0, idx1 = k, k + 1
    out = {}
    for name, var in ds.data_vars.items():
        if "time" not in var.dims:
            out[name] = var
            continue
        v = var.transpose(..., "time").values
        res = (1 - w) * v[..., idx0] + w * v[..., idx1]
        res[..., before] = 0.0
        attrs = dict(var.attrs)
        attrs["time_interpolation_error"] = interp_error(v, tk, t, before, relaxed)
        dims = var.transpose(..., "time").dims
        out[name] = xr.DataArray(res, dims=dims, attrs=attrs).transpose(*var.dims)
    coords = {k: c for k, c in ds.coords.items() if "time" not in c.dims}
    res = xr.Dataset(out, coords=coords, attrs=dict(ds.attrs))
    res = res.assign_coords(time=("time", t, dict(ds["time"].attrs)))
    res.attrs["time_interpolation"] = (
        "linear between the tables' samples; 0 before the event; the sum is made at the "
        "tables' times only")
    return res


def difference(ds: xr.Dataset, t1, t2) -> xr.Dataset:
    """The change of every variable from time t1 to time t2 [days after the event]: what an
    interferogram of these two dates shows. The result has one time, t2, and the attribute
    ``reference_time_days`` = t1. A dataset at other times is interpolated first."""
    t1, t2 = float(t1), float(t2)
    if not t2 > t1:
        raise ValueError(f"the second date ({t2:g} days) must come after the first "
                         f"({t1:g} days)")
    tk = np.asarray(ds["time"].values, dtype=np.float64)
    both = ds if tk.size == 2 and tk[0] == t1 and tk[1] == t2 else \
        interpolate_time(ds, [t1, t2])
    out = both.isel(time=[1]).copy()
    for name, var in both.data_vars.items():
        if "time" in var.dims:
            delta = var.isel(time=[1]).values - var.isel(time=[0]).values
            attrs = dict(var.attrs)
            if "time_interpolation_error" in attrs:          # of two values
                attrs["time_interpolation_error"] = 2 * attrs["time_interpolation_error"]
            out[name] = (var.dims, delta, attrs)
    out.attrs["reference_time_days"] = t1
    out.attrs["difference"] = (f"change from {t1:g} to {t2:g} days after the event "
                               "(the time coordinate is the later date)")
    return out


def requested_times(times=None, dates=None, origin=None):
    """The output times [days] that ``times`` or the two ``dates`` ask for (None: the tables'
    times) and whether a difference of two dates is wanted."""
    if times is not None and dates is not None:
        raise ValueError("give either times or two dates (a difference), not both")
    if dates is not None:
        d = days_after(dates, origin)
        if d.size != 2:
            raise ValueError(f"dates: two are needed (a difference), not {d.size}")
        if not d[1] > d[0]:
            raise ValueError(f"the second date ({d[1]:g} days) must come after the first "
                             f"({d[0]:g} days)")
        return d, True
    if times is not None:
        return days_after(times, origin), False
    return None, False


def select_times(ds: xr.Dataset, times=None, dates=None, origin=None) -> xr.Dataset:
    """The tables' times (both None), interpolated ``times``, or the difference between two
    ``dates`` (each a number of days or a date with ``origin``) of a result at the tables'
    times. (The operators below pass the times to :func:`tirax.forward` instead, which shifts
    every slip of a history exactly to its start time.)"""
    t, diff = requested_times(times, dates, origin)
    if t is None:
        return ds
    return difference(ds, t[0], t[1]) if diff else interpolate_time(ds, t)


def _summed(tables, patches, points, times, dates, origin, **kwargs):
    """tirax.forward at the requested times, or the difference of two dates; receivers at
    any depth within a layer (:func:`tirax.depths.forward_at_depths`)."""
    from .depths import forward_at_depths
    t, diff = requested_times(times, dates, origin)
    res = forward_at_depths(tables, patches, points, times=t, **kwargs)
    return difference(res, t[0], t[1]) if diff else res


# ---- GNSS -----------------------------------------------------------------------------------

def gnss(tables, patches, stations, times=None, *, origin=None, **kwargs) -> xr.Dataset:
    """Displacement time series at GNSS stations.

    Parameters
    ----------
    tables, patches : see :func:`tirax.forward`
    stations : xarray.Dataset or dict
        The stations (:func:`tirax.read_stations` or any points of :mod:`tirax.points`).
    times : sequence of float or str, optional
        Days after the event, or dates with ``origin``; default the tables' times.
    origin : str, optional
        Origin time of the event (for dates).
    **kwargs
        Further arguments of :func:`tirax.forward` (``out_of_range``, ``patch_size``, ...).

    Returns
    -------
    xarray.Dataset
        ``u_east``, ``u_north``, ``u_up`` [m] over (point, time [days]): time 0 the coseismic
        displacement, later times the total (coseismic plus postseismic), zero before the
        event.
    """
    res = _summed(tables, patches, stations, times, None, origin, components="displacement",
                  **kwargs)
    res.attrs["title"] = "GNSS displacement time series summed from TIRAX tables"
    return res


# ---- line of sight --------------------------------------------------------------------------

def los_vector(incidence, heading=None, los_azimuth=None, looking: str = "right"):
    """The unit vector from the ground to the satellite, (east, north, up).

    Parameters
    ----------
    incidence : float or array_like
        Degrees from the upward vertical, 0 <= incidence < 90.
    heading : float or array_like, optional
        Flight direction of the satellite [degrees clockwise from north].
    los_azimuth : float or array_like, optional
        Azimuth of the horizontal direction from the ground towards the satellite [degrees
        clockwise from north]. Give exactly one of ``heading`` and ``los_azimuth``.
    looking : {"right", "left"}
        Side to which the radar looks, seen along its track (with ``heading``).

    Returns
    -------
    tuple of three arrays (or floats): east, north, up
    """
    if (heading is None) == (los_azimuth is None):
        raise ValueError("give the satellite heading or the LOS azimuth (exactly one)")
    if looking not in ("right", "left"):
        raise ValueError(f"looking must be 'right' or 'left', not {looking!r}")
    inc = np.asarray(incidence, dtype=np.float64)
    if not np.all(np.isfinite(inc)) or np.any(inc < 0) or np.any(inc >= 90):
        raise ValueError("incidence angles must lie in [0, 90) degrees")
    if los_azimuth is None:
        az = np.asarray(heading, dtype=np.float64) + (-90.0 if looking == "right" else 90.0)
    else:
        az = np.asarray(los_azimuth, dtype=np.float64)
    if not np.all(np.isfinite(az)):
        raise ValueError("heading and LOS azimuth must be finite numbers of degrees")
    i, a = np.radians(inc), np.radians(az)
    return np.sin(i) * np.sin(a), np.sin(i) * np.cos(a), np.cos(i)


def _displacements(ds: xr.Dataset):
    """The (east, north, up) displacement variables of a summation or of a grid."""
    for names in (DISPLACEMENT, ("east", "north", "up")):
        if all(n in ds for n in names):
            return [ds[n] for n in names]
    raise ValueError("no displacement (u_east, u_north, u_up or east, north, up) to project "
                     "onto the line of sight")


def line_of_sight(ds: xr.Dataset, incidence, heading=None, los_azimuth=None,
                  looking: str = "right") -> xr.DataArray:
    """The displacement of a summation or grid along the line of sight [m], positive towards
    the satellite.

    The angles are numbers (one geometry) or arrays: an array over the points (or
    :class:`xarray.DataArray` over the grid's dimensions, e.g. (lat, lon)) gives every
    point or pixel its own geometry; see :func:`los_vector` for the conventions.
    """
    east, north, up = _displacements(ds)
    pe, pn, pu = los_vector(incidence, heading, los_azimuth, looking)

    def angle_array(p):
        if isinstance(p, xr.DataArray) or np.ndim(p) == 0:
            return p
        if "point" in ds.dims and np.shape(p) == (ds.sizes["point"],):
            return xr.DataArray(p, dims=("point",))
        raise ValueError(f"angles of shape {np.shape(p)}: give one value, one per point, or "
                         "a DataArray over the grid's dimensions")

    if isinstance(incidence, xr.DataArray) or isinstance(heading, xr.DataArray) or \
            isinstance(los_azimuth, xr.DataArray):
        like = next(a for a in (incidence, heading, los_azimuth) if isinstance(a, xr.DataArray))
        pe, pn, pu = (xr.DataArray(np.broadcast_to(p, like.shape), dims=like.dims,
                                   coords=like.coords) for p in (pe, pn, pu))
    else:
        pe, pn, pu = (angle_array(p) for p in (pe, pn, pu))
    out = east * pe + north * pn + up * pu
    out.attrs = dict(LOS_ATTRS)
    geometry = {"incidence_deg": incidence, "heading_deg": heading,
                "los_azimuth_deg": los_azimuth}
    for key, val in geometry.items():
        if val is not None and np.ndim(val) == 0:
            out.attrs[key] = float(val)
    if heading is not None:
        out.attrs["looking"] = looking
    return out.rename("los")


def los(tables, patches, points, incidence=None, heading=None, los_azimuth=None, *,
        looking: str = "right", times=None, dates=None, origin=None, **kwargs) -> xr.Dataset:
    """Line-of-sight displacement at points, over time or between two dates.

    Parameters
    ----------
    tables, patches, points : see :func:`tirax.forward`
    incidence, heading, los_azimuth, looking : see :func:`los_vector`
        One value, or one per point.
    times : sequence, optional
        Days after the event or dates (with ``origin``); default the tables' times.
    dates : pair, optional
        Two dates (days or dates): the LOS change from the first to the second, as an
        interferogram shows it (one time, the second date; attribute
        ``reference_time_days``).
    **kwargs
        Further arguments of :func:`tirax.forward`.

    Returns
    -------
    xarray.Dataset
        ``los`` [m] over (point, time), positive towards the satellite, and the
        displacement it comes from.
    """
    if incidence is None:
        raise ValueError("the incidence angle is needed")
    los_vector(incidence, heading, los_azimuth, looking)         # check before summing
    res = _summed(tables, patches, points, times, dates, origin, components="displacement",
                  **kwargs)
    res["los"] = line_of_sight(res, incidence, heading, los_azimuth, looking)
    res.attrs["title"] = "line-of-sight displacement summed from TIRAX tables"
    return res


# ---- grids ----------------------------------------------------------------------------------

def grid_axes(region, spacing_km: float, frame: str = "geographic"):
    """Grid coordinates of a region.

    Parameters
    ----------
    region : (west, east, south, north)
        Degrees (frame "geographic") or km of a local frame (east, north).
    spacing_km : float
        Node spacing [km]. In longitude/latitude it becomes the degrees of that length
        along the meridian and along the parallel at the region's middle latitude (WGS84).
    frame : {"geographic", "local"}

    Returns
    -------
    x, y : numpy.ndarray
        Longitudes and latitudes [degrees] or east and north [m]. The region's edges are
        nodes; the number of intervals is the extent over the spacing, rounded (at least 1),
        so the actual step may differ from the spacing by up to half a step over the
        region.
    """
    w, e, s, n = (float(v) for v in region)
    if not (e > w and n > s):
        raise ValueError(f"region {w:g}/{e:g}/{s:g}/{n:g}: west < east and south < north "
                         "are needed")
    spacing = float(spacing_km)
    if not spacing > 0:
        raise ValueError("the grid spacing must be positive")
    if frame == "geographic":
        if s < -90 or n > 90:
            raise ValueError("region: latitudes beyond +-90 degrees")
        from .geodesy import _geod
        mid = 0.5 * (s + n)
        g = _geod()
        lat_deg = g.inv(0.0, mid - 0.5, 0.0, mid + 0.5)[2] / 1e3        # km per degree
        lon_deg = g.inv(0.0, mid, 1.0, mid)[2] / 1e3
        dx, dy = spacing / lon_deg, spacing / lat_deg
    elif frame == "local":
        w, e, s, n, dx, dy = w * 1e3, e * 1e3, s * 1e3, n * 1e3, spacing * 1e3, spacing * 1e3
    else:
        raise ValueError(f"frame {frame!r}: geographic or local")
    nx = max(1, int(round((e - w) / dx))) + 1
    ny = max(1, int(round((n - s) / dy))) + 1
    if nx * ny > 4_000_000:
        raise ValueError(f"a grid of {nx} x {ny} nodes: choose a larger spacing")
    return np.linspace(w, e, nx), np.linspace(s, n, ny)


def parse_region(text: str):
    """"W/E/S/N" -> (west, east, south, north)."""
    parts = str(text).split("/")
    try:
        vals = [float(p) for p in parts]
    except ValueError:
        vals = []
    if len(vals) != 4:
        raise ValueError(f"region {text!r}: expected W/E/S/N, e.g. 141/143/37/39")
    return tuple(vals)


def _on_grid(angle, dims, x, y, what, azimuth=False):
    """An angle for every node of the grid: a number stays a number; a 2-D DataArray (its
    first dimension north, its second east, e.g. a GMT grid of lat, lon) is interpolated
    bilinearly onto the nodes (azimuths through their sine and cosine, so that 359 and 1
    degrees average to 0). Nodes outside the angle grid are an error."""
    if angle is None or not isinstance(angle, xr.DataArray):
        return angle
    if angle.ndim != 2:
        raise ValueError(f"{what}: an angle grid must be two-dimensional, not {angle.dims}")
    a = xr.DataArray(np.asarray(angle.values, dtype=np.float64), dims=dims,
                     coords={d: np.asarray(angle[old].values, dtype=np.float64)
                             for d, old in zip(dims, angle.dims)})
    at = {dims[0]: y, dims[1]: x}
    if azimuth:
        r = np.radians(a)
        out = np.degrees(np.arctan2(np.sin(r).interp(at), np.cos(r).interp(at)))
    else:
        out = a.interp(at)
    if not np.all(np.isfinite(out.values)):
        raise ValueError(f"{what}: the angle grid does not cover the grid's region (or holds "
                         "NaN)")
    return out.transpose(*dims).drop_vars([d for d in out.coords if d not in dims])


def _grid_field_name(name: str) -> str:
    return _GRID_NAME.get(name, name)


def grid(tables, patches, region, spacing_km, *, depth=None, components="displacement",
         times=None, dates=None, origin=None, incidence=None, heading=None, los_azimuth=None,
         looking="right", interface=None, **kwargs) -> xr.Dataset:
    """Components of a slip model on a regular grid, as a CF grid (:mod:`tirax.cfgrid`).

    Parameters
    ----------
    tables, patches : see :func:`tirax.forward`; the grid is in the patches' frame
        (longitude/latitude or local north/east).
    region : (west, east, south, north)
        Degrees, or km of the local frame.
    spacing_km : float
        Node spacing [km] (see :func:`grid_axes`).
    depth : float, optional
        Depth of the grid [m]; the surface by default. Between two receiver depths of the
        tables' layer the values are interpolated in depth (:mod:`tirax.depths`).
    interface : {"above", "below"}, optional
        The side taken when ``depth`` is on a layer interface.
    components : str or list
        Groups or names of :data:`tirax.forward.COMPONENTS` (default the displacement).
    times, dates, origin : see :func:`los`
    incidence, heading, los_azimuth, looking : optional
        With an incidence, the line-of-sight displacement ``los`` is added; the angles may
        be DataArrays over (lat, lon) (or (y, x)) of the grid: one geometry per pixel.
    **kwargs
        Further arguments of :func:`tirax.forward`.

    Returns
    -------
    xarray.Dataset
        Fields over (time, lat, lon) or (time, y, x): displacements as ``east``, ``north``,
        ``up``; other components under their names in :func:`tirax.forward`; ``los``.
    """
    from .cfgrid import grid_dataset
    frame = patches.attrs.get("frame", "geographic") if isinstance(patches, xr.Dataset) \
        else ("geographic" if "lon" in patches else "local")
    x, y = grid_axes(region, spacing_km, frame)
    xx, yy = np.meshgrid(x, y)                  # (ny, nx): point index = iy * nx + ix
    pts = {"lon": xx.ravel(), "lat": yy.ravel()} if frame == "geographic" else \
        {"north": yy.ravel(), "east": xx.ravel()}
    comps = [components] if isinstance(components, str) else list(components)
    dims = ("lat", "lon") if frame == "geographic" else ("y", "x")
    want_los = incidence is not None
    if want_los:
        incidence = _on_grid(incidence, dims, x, y, "incidence")
        heading = _on_grid(heading, dims, x, y, "heading", azimuth=True)
        los_azimuth = _on_grid(los_azimuth, dims, x, y, "los_azimuth", azimuth=True)
        los_vector(incidence, heading, los_azimuth, looking)        # check before summing
        if "displacement" not in comps and not set(DISPLACEMENT) <= set(comps):
            comps.append("displacement")
    res = _summed(tables, patches, pts, times, dates, origin, components=comps, depth=depth,
                  interface=interface, **kwargs)
    shape = (y.size, x.size)
    fields, field_attrs = {}, {}
    for name, var in res.data_vars.items():
        arr = var.values.T.reshape((res.sizes["time"],) + shape)
        key = _grid_field_name(name)
        fields[key] = xr.DataArray(arr, dims=("time",) + dims)
        if key == name:
            field_attrs[key] = dict(FORWARD_ATTRS.get(name, var.attrs))
    g = xr.Dataset({k: v for k, v in fields.items()},
                   coords={"time": res["time"].values, dims[0]: y, dims[1]: x})
    for k, v in res.data_vars.items():
        if "time_interpolation_error" in v.attrs:
            g[_grid_field_name(k)].attrs["time_interpolation_error"] = \
                v.attrs["time_interpolation_error"]
    if want_los:
        g["los"] = line_of_sight(g, incidence, heading, los_azimuth, looking)
    g.attrs.update({k: res.attrs[k] for k in ("reference_time_days", "difference",
                                              "time_interpolation") if k in res.attrs})
    attrs = {"title": "finite-fault response on a grid, summed from TIRAX tables",
             "patches": int(res.attrs["patches"]),
             "receiver_sites": res.attrs.get("receiver_sites", "")}
    for key in ("patches_source_file", "tables_input_file", "reference_time_days",
                "difference", "time_interpolation"):
        if key in res.attrs or key in g.attrs:
            attrs[key] = g.attrs.get(key, res.attrs.get(key))
    extra = {k: dict(v.attrs) for k, v in g.data_vars.items()
             if "time_interpolation_error" in v.attrs}
    for k, a in extra.items():
        field_attrs.setdefault(k, {}).update(time_interpolation_error=a[
            "time_interpolation_error"])
    if want_los:
        field_attrs.setdefault("los", {}).update({k: v for k, v in g["los"].attrs.items()
                                                 if k.endswith(("_deg", "looking"))})
    out = grid_dataset({k: v.transpose("time", *dims).values for k, v in g.data_vars.items()},
                       x, y, g["time"].values, frame=frame,
                       depth=None if depth is None else float(depth), origin=origin,
                       field_attrs=field_attrs, attrs=attrs)
    return out


# ---- every component at points -------------------------------------------------------------

def field(tables, patches, points, *, depth=None, components=None, times=None, origin=None,
          interface=None, **kwargs) -> xr.Dataset:
    """Every component (or those named) at points, at the surface or at a depth [m] (the
    points' own ``depth`` or ``depth`` for all; between the tables' receiver depths of one
    layer interpolated, on an interface the side ``interface``, :mod:`tirax.depths`); the
    result of :func:`tirax.forward` at the tables' or the requested times."""
    return _summed(tables, patches, points, times, None, origin, components=components,
                   depth=depth, interface=interface, **kwargs)


# ---- CSV and NetCDF of point results --------------------------------------------------------

#: CSV column of each variable
CSV_COLUMNS = {"u_east": "east_m", "u_north": "north_m", "u_up": "up_m",
               "tilt_east": "tilt_east", "tilt_north": "tilt_north",
               **{f"e_{t}": f"e_{t}" for t in ("ee", "nn", "uu", "en", "eu", "nu")},
               **{f"s_{t}": f"s_{t}" for t in ("ee", "nn", "uu", "en", "eu", "nu")},
               "rotation": "rotation", "geoid": "geoid_m", "gravity": "gravity_m_s2",
               "los": "los_m", "normal": "normal_pa", "shear": "shear_pa", "dcfs": "dcfs_pa",
               "pore_pressure": "pore_pressure_pa"}


def _fmt(v) -> str:
    return repr(float(v))


def write_csv(ds: xr.Dataset, path, variables, *, first: str = "point",
              depth: bool = False) -> None:
    """One row per point and time: ``first`` (the point's name), its position (``lon, lat``
    or ``x_east_m, y_north_m`` in a local frame), ``depth_km`` when asked, ``time_days``,
    then one column per variable (:data:`CSV_COLUMNS`). Values are written with the
    shortest repr that reads back exactly; NaN as ``nan``."""
    import csv
    geographic = "lon" in ds.coords or "lon" in ds
    pos = [("lon", "lon"), ("lat", "lat")] if geographic else \
        [("x_east_m", "east"), ("y_north_m", "north")]
    header = [first] + [p[0] for p in pos] + (["depth_km"] if depth else []) + ["time_days"]
    header += [CSV_COLUMNS[v] for v in variables]
    names = [str(s) for s in ds["name"].values] if "name" in ds.coords else \
        [str(i) for i in range(ds.sizes["point"])]
    posv = [ds[p[1]].values for p in pos]
    dep = ds["depth"].values / 1e3 if depth else None
    t = ds["time"].values
    vals = [ds[v].transpose("point", "time").values for v in variables]
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(header)
        for i, nm in enumerate(names):
            head = [nm] + [_fmt(p[i]) for p in posv] + ([_fmt(dep[i])] if depth else [])
            for k in range(t.size):
                w.writerow(head + [_fmt(t[k])] + [_fmt(v[i, k]) for v in vals])


def write_series_netcdf(ds: xr.Dataset, path, origin=None) -> None:
    """Point results over (point, time) as a CF NetCDF-4 file of time series
    (``featureType = "timeSeries"``): the point names as the series' identifiers, time in
    days since the origin time of the event, positions with their standard names."""
    from .export import cf_encoding, cf_time_attrs
    out = ds.copy()
    out.attrs = dict(ds.attrs, Conventions="CF-1.8", featureType="timeSeries")
    out.attrs.setdefault("history", "written by the tirax Python toolkit")
    t = dict(cf_time_attrs("days", origin), long_name="time after the event")
    out["time"].attrs = t
    if "name" in out.coords:
        out["name"] = out["name"].astype(str)
        out["name"].attrs.update(cf_role="timeseries_id", long_name="point name")
    for c, std in (("lon", "longitude"), ("lat", "latitude"), ("depth", "depth")):
        if c in out.coords:
            out[c].attrs["standard_name"] = std
    if "depth" in out.coords:
        out["depth"].attrs.update(units="m", positive="down")
    for name in out.data_vars:
        out[name].attrs.pop("positive", None)
    out.to_netcdf(path, format="NETCDF4", engine="netcdf4", encoding=cf_encoding(out))


__all__ = ["gnss", "los", "line_of_sight", "los_vector", "grid", "grid_axes", "field",
           "interpolate_time", "difference", "days_after", "select_times", "requested_times",
           "write_csv",
           "write_series_netcdf", "GROUPS"]
