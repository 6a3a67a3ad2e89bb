"""Plots of the tables and of the layer model (matplotlib, no display needed)."""

from __future__ import annotations

import numpy as np
import xarray as xr

from . import conventions as cv
from .inputfile import Profile

YEAR = 365.25 * 86400.0


def _time_axis(time: np.ndarray):
    """Times in a readable unit: (values, label)."""
    tmax = float(np.max(time)) if time.size else 0.0
    if tmax >= 2 * YEAR:
        return time / YEAR, "time after the source [years]"
    if tmax >= 2 * 86400.0:
        return time / 86400.0, "time after the source [days]"
    return time, "time after the source [s]"


#: components drawn in other units than the tables': name -> (factor, units)
DISPLAY_UNITS = {"Gr": (1e8, "µGal")}      # 1 µGal = 1e-8 m/s^2


def display_scale(component: str, units: str):
    """(factor, units) in which a component is drawn: gravity in µGal, the rest as stored."""
    return DISPLAY_UNITS.get(component, (1.0, units))


def plot_tables(ds: xr.Dataset, component: str = "Uz", source: str = "ss", zs=None,
                distances=None, log_distance: bool = False, fig=None):
    """Coseismic response against distance for every source depth, and the postseismic
    series at a few distances.

    The source depths are coloured by a colour map over depth (colour bar in km), so that
    any number of depths stays readable; gravity is drawn in µGal.

    Parameters
    ----------
    ds : xarray.Dataset
        From :func:`tirax.open_tables` (or a collection dataset with one receiver depth).
    component, source : str
        E.g. "Uz" and "ss".
    zs : float, optional
        Source depth [m] of the postseismic panel; default the middle depth of the tables.
    distances : sequence of float, optional
        Distances [m] of the postseismic panel (nearest tabulated ones are used); default
        four distances spread over the range.
    log_distance : bool
        Logarithmic distance axis in the coseismic panel (distance 0 is left out), which
        shows the decay beyond the first kilometres that a linear axis flattens.
    fig : matplotlib Figure, optional

    Returns
    -------
    matplotlib.figure.Figure
    """
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib import cm, colors

    if component not in ds:
        raise ValueError(f"no component {component!r}; the dataset has "
                         f"{[c for c in cv.COMPONENTS if c in ds]}")
    if source not in list(ds["source"].values):
        raise ValueError(f"no source {source!r}; choose one of {list(ds['source'].values)}")
    var = ds[component].sel(source=source)
    if "zrec" in var.dims:
        var = var.isel(zrec=0)
    if bool(np.all(np.isnan(var.values))):
        raise ValueError(f"TIRAX writes no {component} table for the {source} source")
    attrs = ds[component].attrs
    factor, units = display_scale(component, attrs.get("units", ""))
    values = var.values * factor                       # (zs, r, time)
    r_km = ds["r"].values / 1e3
    zs_km = ds["zs"].values / 1e3
    shown = r_km > 0 if log_distance else np.ones(r_km.size, bool)
    if fig is None:
        fig = plt.figure(figsize=(12, 4.8))
    ax1, ax2 = fig.subplots(1, 2)
    cmap = plt.get_cmap("viridis")
    lo, hi = float(np.nanmin(zs_km)), float(np.nanmax(zs_km))
    norm = colors.Normalize(lo, hi if hi > lo else lo + 1.0)
    for k, z in enumerate(zs_km):
        ax1.plot(r_km[shown], values[k, shown, 0], color=cmap(norm(z)), lw=1.2,
                 marker="." if shown.sum() <= 40 else None, ms=3)
    sm = cm.ScalarMappable(norm=norm, cmap=cmap)
    bar = fig.colorbar(sm, ax=ax1, pad=0.02)
    bar.set_label("source depth [km]")
    if zs_km.size <= 12:
        bar.set_ticks(zs_km)
    ax1.axhline(0.0, color="0.6", lw=0.6)
    if log_distance:
        ax1.set_xscale("log")
    ax1.set_xlabel("epicentral distance r [km]" + (" (log scale)" if log_distance else ""))
    ax1.set_ylabel(f"coseismic {component} [{units}]")
    ax1.set_title(f"{component}, {cv.SOURCE_NAMES[source]}\ncoseismic, {zs_km.size} source "
                  "depths", fontsize=10)
    ax1.grid(alpha=0.3, which="both" if log_distance else "major")

    kz = zs_km.size // 2 if zs is None else int(np.argmin(np.abs(ds["zs"].values - zs)))
    t, tlabel = _time_axis(ds["time"].values)
    if distances is None:
        pick = np.unique(np.linspace(0, r_km.size - 1, 5).round().astype(int)[1:])
    else:
        pick = np.unique([int(np.argmin(np.abs(ds["r"].values - d))) for d in distances])
    for i in pick:
        ax2.plot(t[1:], values[kz, i, 1:], marker=".", label=f"r = {r_km[i]:.4g} km")
    ax2.axhline(0.0, color="0.6", lw=0.6)
    ax2.set_xlabel(tlabel)
    ax2.set_ylabel(f"postseismic {component} [{units}]")
    ax2.set_title(f"postseismic part (total minus coseismic), zs = {zs_km[kz]:g} km",
                  fontsize=10)
    ax2.legend(fontsize=8)
    ax2.grid(alpha=0.3)
    conv = attrs.get("convention", "")
    fig.text(0.01, 0.01, f"{conv}; per unit source; {ds.attrs.get('remark', '')}; "
             f"input {ds.attrs.get('input_file', '')}", fontsize=7, color="0.3")
    fig.tight_layout(rect=(0, 0.04, 1, 1))
    return fig


def _profile_curve(depth: np.ndarray, value: np.ndarray, bottom: float):
    """Depth/value pairs of the profile: linear between points, the last point extended
    to ``bottom`` (the half-space)."""
    return np.append(depth, bottom), np.append(value, value[-1])


def plot_model(profile: Profile, fig=None, title: str = ""):
    """The layer model: velocities, density and viscosities against depth.

    Parameters
    ----------
    profile : Profile
        From :func:`tirax.inputfile.read_profile`.

    Returns
    -------
    matplotlib.figure.Figure
    """
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    zmax = float(profile.depth.max())
    bottom = 1.25 * zmax if zmax > 0 else 10e3
    if fig is None:
        fig = plt.figure(figsize=(10, 5.5))
    ax = fig.subplots(1, 3, sharey=True)
    z, vp = _profile_curve(profile.depth, profile.vp, bottom)
    _, vs = _profile_curve(profile.depth, profile.vs, bottom)
    ax[0].plot(vp / 1e3, z / 1e3, label="vp")
    ax[0].plot(vs / 1e3, z / 1e3, label="vs")
    ax[0].set_xlabel("velocity [km/s]")
    ax[0].set_ylabel("depth [km]")
    ax[0].legend(fontsize=8)
    _, rho = _profile_curve(profile.depth, profile.rho, bottom)
    ax[1].plot(rho, z / 1e3, color="C2")
    ax[1].set_xlabel("density [kg/m$^3$]")
    for name, vals, col in (("Maxwell etm", profile.etm, "C3"), ("Kelvin etk", profile.etk, "C4")):
        _, v = _profile_curve(profile.depth, vals, bottom)
        v = np.where(v > 0, v, np.nan)
        if np.any(np.isfinite(v)):
            ax[2].plot(v, z / 1e3, color=col, label=name)
    ax[2].set_xscale("log")
    ax[2].set_xlabel("viscosity [Pa s] (none: elastic)")
    if ax[2].get_legend_handles_labels()[0]:
        ax[2].legend(fontsize=8)
    else:
        ax[2].text(0.5, 0.5, "elastic model\n(no viscosity)", transform=ax[2].transAxes,
                   ha="center", va="center")
    for a in ax:
        a.grid(alpha=0.3)
    ax[0].invert_yaxis()
    ax[0].axhline(zmax / 1e3, color="0.5", lw=0.6, ls="--")
    ax[1].text(0.02, zmax / 1e3, " half-space below", fontsize=8, va="bottom",
               transform=ax[1].get_yaxis_transform())
    fig.suptitle(title or "layer model", fontsize=11)
    fig.tight_layout()
    return fig


# ---- maps -----------------------------------------------------------------------------------

def display_units(units: str, values) -> tuple:
    """(factor, units) in which map values of these units read well: displacements in mm,
    cm or m, stresses in kPa or MPa, gravity in µGal."""
    vmax = float(np.nanmax(np.abs(values))) if np.size(values) and \
        np.any(np.isfinite(values)) else 0.0
    if units == "m":
        if vmax < 0.01:
            return 1e3, "mm"
        if vmax < 1.0:
            return 1e2, "cm"
        return 1.0, "m"
    if units == "Pa":
        return (1e-3, "kPa") if vmax < 1e6 else (1e-6, "MPa")
    if units in ("m s-2", "m/s^2"):
        return 1e8, "µGal"
    if units == "1":
        return 1e6, "microstrain"
    return 1.0, units


def patch_outlines(patches):
    """The surface projection of every patch: an array (patch, 5, 2) of the corners (closed
    ring) as (lon, lat) [degrees] or (east, north) [km], the top edge first."""
    L, W = patches["length"].values, patches["width"].values
    phi = np.radians(patches["strike"].values.astype(float))
    delta = np.radians(patches["dip"].values.astype(float))
    a = np.array([-0.5, 0.5, 0.5, -0.5, -0.5])[None, :] * L[:, None]     # along strike
    d = np.array([-0.5, -0.5, 0.5, 0.5, -0.5])[None, :] * W[:, None]     # down dip
    dn = a * np.cos(phi)[:, None] - d * (np.cos(delta) * np.sin(phi))[:, None]
    de = a * np.sin(phi)[:, None] + d * (np.cos(delta) * np.cos(phi))[:, None]
    if patches.attrs.get("frame") == "geographic":
        from .geodesy import _geod
        lon0 = np.broadcast_to(patches["lon"].values[:, None], dn.shape)
        lat0 = np.broadcast_to(patches["lat"].values[:, None], dn.shape)
        lon, lat, _ = _geod().fwd(lon0.ravel(), lat0.ravel(),
                                  np.degrees(np.arctan2(de, dn)).ravel(),
                                  np.hypot(dn, de).ravel())
        return np.stack([np.reshape(lon, dn.shape), np.reshape(lat, dn.shape)], axis=-1)
    north = patches["north"].values[:, None] + dn
    east = patches["east"].values[:, None] + de
    return np.stack([east / 1e3, north / 1e3], axis=-1)


def plot_map(grid: xr.Dataset, field: str, time=None, *, patches=None, stations=None,
             wrap=None, title=None, fig=None, ax=None, vmax=None, display=None):
    """A map of one field of a grid, with the fault's patches and stations.

    Parameters
    ----------
    grid : xarray.Dataset
        A grid of :func:`tirax.observe.grid` (or :func:`tirax.cfgrid.grid_dataset`): dims
        (time, lat, lon) or (time, y, x) [m].
    field : str
        The variable to draw (``up``, ``los``, ``dcfs``, ...); drawn in readable units
        (:func:`display_units`) on a colour scale symmetric about 0.
    time : float, optional
        Days after the event (a time of the grid); default the last.
    patches : xarray.Dataset, optional
        The patch table: the surface projection of every patch, coloured by slip (its own
        colour bar).
    stations : xarray.Dataset, optional
        Station positions with, when it holds ``u_east`` and ``u_north`` over (point) at the
        map's time, their horizontal displacement as arrows with a scale arrow.
    wrap : float, optional
        Draw the field modulo this value (in the field's units, e.g. 0.028 m: one fringe
        per half a C-band wavelength) on a cyclic colour scale, as interferograms are shown.
    vmax : float, optional
        Colour scale limit in the field's units (default: the 99th percentile of the
        absolute values, so that the singular values next to a fault do not wash out the
        map).
    display : (factor, units), optional
        The display units (default :func:`display_units` of the values).
    fig, ax : matplotlib Figure and Axes, optional

    Returns
    -------
    matplotlib.figure.Figure
    """
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib import colors
    from matplotlib.collections import LineCollection, PolyCollection

    if field not in grid:
        raise ValueError(f"no field {field!r} in the grid; it has {list(grid.data_vars)}")
    var = grid[field]
    if "time" in var.dims:
        if time is None:
            var = var.isel(time=-1)
        else:
            tk = grid["time"].values
            tnum = tk if np.issubdtype(tk.dtype, np.number) else \
                (tk - tk[0]) / np.timedelta64(1, "D")
            k = int(np.argmin(np.abs(tnum - float(time))))
            if abs(tnum[k] - float(time)) > 1e-6 * max(1.0, abs(float(time))):
                raise ValueError(f"the grid has no time {time:g} days (its times: "
                                 f"{', '.join(f'{v:g}' for v in tnum)})")
            var = var.isel(time=k)
    geographic = "lon" in var.dims
    xname, yname = ("lon", "lat") if geographic else ("x", "y")
    x, y = grid[xname].values, grid[yname].values
    km = 1.0 if geographic else 1e-3
    values = var.transpose(yname, xname).values
    units = var.attrs.get("units", "")
    factor, shown_units = display or display_units(units, values)
    shown = values * factor
    if fig is None:
        stretch = 1.0 / np.cos(np.radians(np.mean(y))) if geographic else 1.0
        ratio = float(np.ptp(y) / np.ptp(x)) * stretch
        fig = plt.figure(figsize=(8.0, float(np.clip(5.6 * ratio + 2.0, 4.0, 11.0))),
                         layout="constrained")
    if ax is None:
        ax = fig.add_subplot(1, 1, 1)
    if wrap is not None:
        wrapped = np.mod(values, float(wrap))
        mesh = ax.pcolormesh(x * km, y * km, wrapped * factor, cmap="twilight", shading="auto",
                             vmin=0.0, vmax=float(wrap) * factor)
        label = f"{var.attrs.get('long_name', field)} modulo {float(wrap) * factor:g} " \
                f"{shown_units} [{shown_units}]"
    else:
        lim = vmax * factor if vmax is not None else \
            (float(np.nanpercentile(np.abs(shown), 99)) if np.any(np.isfinite(shown)) else 1.0)
        lim = lim if lim > 0 else 1.0
        mesh = ax.pcolormesh(x * km, y * km, shown, cmap="RdBu_r", shading="auto",
                             vmin=-lim, vmax=lim)
        label = f"{var.attrs.get('long_name', field)} [{shown_units}]"
    conv = var.attrs.get("convention")
    if conv:                       # its first clause, e.g. "positive towards the satellite"
        short = conv.replace("(", ";").replace(":", ";").split(";")[0].strip()
        if 0 < len(short) <= 45:
            label += f"\n{short}"
    bar = fig.colorbar(mesh, ax=ax, pad=0.02, shrink=0.9)
    bar.set_label(label)
    if patches is not None:
        rings = patch_outlines(patches)
        slip = patches["slip"].values
        norm = colors.Normalize(0.0, float(np.max(slip)) if np.max(slip) > 0 else 1.0)
        # a (nearly) vertical patch projects onto a line: drawn as its thick top edge
        steep = np.cos(np.radians(patches["dip"].values.astype(float))) * \
            patches["width"].values < 0.02 * patches["length"].values
        shown = None
        if np.any(~steep):
            shown = PolyCollection(list(rings[~steep, :4]), array=slip[~steep], cmap="YlOrBr",
                                   norm=norm, edgecolors="0.25", linewidths=0.4, alpha=0.9,
                                   zorder=3)
            ax.add_collection(shown)
        if np.any(steep):
            # patches above each other project onto one segment: the largest slip on top
            order = np.flatnonzero(steep)[np.argsort(slip[steep], kind="stable")]
            lines = LineCollection(list(rings[order, :2]), array=slip[order], cmap="YlOrBr",
                                   norm=norm, linewidths=5, zorder=3)
            ax.add_collection(lines)
            ax.add_collection(LineCollection(list(rings[order, :2]), colors="0.2",
                                             linewidths=0.4, zorder=4))
            shown = shown or lines
        sbar = fig.colorbar(shown, ax=ax, orientation="horizontal", fraction=0.05, pad=0.02,
                            aspect=40, shrink=0.7)
        sbar.set_label("slip [m]")
    if stations is not None:
        sx = stations["lon"].values if geographic else stations["east"].values * km
        sy = stations["lat"].values if geographic else stations["north"].values * km
        ax.plot(sx, sy, "k^", ms=6, mfc="white", mew=1.2, zorder=5)
        for i, nm in enumerate(stations["name"].values):
            ax.annotate(str(nm), (sx[i], sy[i]), xytext=(4, 4), textcoords="offset points",
                        fontsize=7, zorder=6)
        if "u_east" in stations and "u_north" in stations:
            ue, un = stations["u_east"].values, stations["u_north"].values
            hmax = float(np.nanmax(np.hypot(ue, un))) if np.any(np.isfinite(ue)) else 0.0
            if hmax > 0:
                vf, vunit = display_units("m", [hmax])
                ref = _round_length(hmax * vf)
                if geographic:                    # arrows in degrees of the local scale
                    scale_x = np.cos(np.radians(np.mean(sy)))
                    uu, vv = ue / scale_x, un
                else:
                    uu, vv = ue, un
                span = max(np.ptp(x * km), np.ptp(y * km))
                scale = hmax / (0.12 * span)      # the largest arrow: 12 % of the map
                q = ax.quiver(sx, sy, uu, vv, angles="xy", scale_units="xy", scale=scale,
                              color="k", width=0.004, zorder=7)
                ax.quiverkey(q, 0.8, -0.085, ref / vf, f"{ref:g} {vunit} horizontal",
                             labelpos="E", coordinates="axes", fontproperties={"size": 8})
    if geographic:
        ax.set_xlabel("longitude [°E]")
        ax.set_ylabel("latitude [°N]")
        ax.set_aspect(1.0 / np.cos(np.radians(np.mean(y))))
    else:
        ax.set_xlabel("east [km]")
        ax.set_ylabel("north [km]")
        ax.set_aspect("equal")
    ax.set_xlim(x[0] * km, x[-1] * km)
    ax.set_ylim(y[0] * km, y[-1] * km)
    if title is None:
        t_show = float(var["time"].values) if "time" in var.coords and \
            np.issubdtype(np.asarray(var["time"].values).dtype, np.number) else time
        if "reference_time_days" in grid.attrs and t_show is not None:
            when = f"change from {float(grid.attrs['reference_time_days']):g} to " \
                   f"{t_show:g} days after the event"
        else:
            when = f"{t_show:g} days after the event" if t_show is not None else ""
        title = var.attrs.get("short_name", var.attrs.get("long_name", field)) + (
            f", {when}" if when else "")
        if "depth" in grid.coords and float(grid["depth"]) > 0:
            title += f", depth {float(grid['depth']) / 1e3:g} km"
    ax.set_title(title, fontsize=10)
    return fig


def _round_length(v: float) -> float:
    """A round number (1, 2 or 5 times a power of ten) near v / 2."""
    if not v > 0:
        return 1.0
    p = 10.0 ** np.floor(np.log10(v / 2))
    for m in (5.0, 2.0, 1.0):
        if m * p <= v:
            return float(m * p)
    return float(p)


def plot_series(ds: xr.Dataset, names=None, max_points: int = 8, fig=None, title=None):
    """Displacement time series of stations: east, north and up against time, one line per
    station (the first ``max_points``, or those named).

    Parameters
    ----------
    ds : xarray.Dataset
        From :func:`tirax.observe.gnss` (``u_east``, ``u_north``, ``u_up`` over (point,
        time [days])).
    names : sequence of str, optional
        The stations to draw.

    Returns
    -------
    matplotlib.figure.Figure
    """
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    all_names = [str(s) for s in ds["name"].values]
    if names is None:
        pick = list(range(min(len(all_names), max_points)))
    else:
        missing = [n for n in names if n not in all_names]
        if missing:
            raise ValueError(f"no station {missing[0]!r}; the stations are {all_names}")
        pick = [all_names.index(n) for n in names]
    t_days = np.asarray(ds["time"].values, dtype=np.float64)
    t, tlabel = _time_axis(t_days * 86400.0)
    factor, unit = display_units("m", np.concatenate(
        [ds[c].values[pick].ravel() for c in ("u_east", "u_north", "u_up")]))
    if fig is None:
        fig = plt.figure(figsize=(8.0, 7.0), layout="constrained")
    axes = fig.subplots(3, 1, sharex=True)
    for ax, c, label in zip(axes, ("u_east", "u_north", "u_up"), ("east", "north", "up")):
        for i in pick:
            ax.plot(t, ds[c].values[i] * factor, marker="." if t.size <= 80 else None,
                    label=all_names[i])
        ax.set_ylabel(f"{label} [{unit}]")
        ax.grid(alpha=0.3)
        ax.axhline(0.0, color="0.6", lw=0.6)
    axes[-1].set_xlabel(tlabel)
    axes[0].legend(fontsize=7, ncol=4)
    axes[0].set_title(title or "displacement since before the event (time 0: coseismic)",
                      fontsize=10)
    return fig


def plot_maps(grid: xr.Dataset, field: str, times, *, patches=None, stations=None,
              vmax=None, percentile=99.0):
    """Maps of one field at several times side by side, on one colour scale in the same
    units: ``vmax`` (in the field's units) or the ``percentile`` of the absolute values over
    all of them (stress next to a fault is far larger than around it: 90 shows the lobes of
    a stress map); see :func:`plot_map`.

    Returns
    -------
    matplotlib.figure.Figure
    """
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    times = [float(t) for t in np.atleast_1d(times)]
    var = grid[field]
    tk = np.asarray(grid["time"].values, dtype=np.float64)
    ks = [int(np.argmin(np.abs(tk - t))) for t in times]
    values = var.isel(time=ks).values
    display = display_units(var.attrs.get("units", ""), values)
    if vmax is None:
        vmax = float(np.nanpercentile(np.abs(values), percentile)) \
            if np.any(np.isfinite(values)) else 1.0
    geographic = "lon" in var.dims
    y = grid["lat" if geographic else "y"].values
    x = grid["lon" if geographic else "x"].values
    stretch = 1.0 / np.cos(np.radians(np.mean(y))) if geographic else 1.0
    ratio = float(np.ptp(y) / np.ptp(x)) * stretch
    n = len(times)
    fig = plt.figure(figsize=(6.6 * n, float(np.clip(4.9 * ratio + 2.2, 4.0, 11.0))),
                     layout="constrained")
    axes = np.atleast_1d(fig.subplots(1, n))
    for ax, t in zip(axes, times):
        plot_map(grid, field, t, patches=patches, stations=stations, fig=fig, ax=ax,
                 vmax=vmax if vmax > 0 else None, display=display)
    return fig
