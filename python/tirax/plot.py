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
