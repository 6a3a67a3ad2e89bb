"""The table plot stays readable for many source depths."""

from __future__ import annotations

import matplotlib
import numpy as np
import pytest
import xarray as xr

from tirax import conventions as cv
from tirax.plot import plot_tables

matplotlib.use("Agg")


@pytest.fixture
def fifteen_depths():
    """Tables of 15 source depths, distances from 0, a gravity component in m/s^2."""
    zs = np.linspace(1e3, 29e3, 15)
    r = np.array(cv.distances(21, 0.0, 100e3, 5.0))
    time = np.array(cv.times(3, 1e8))
    base = (1.0 + zs[:, None, None] / 1e4) * np.exp(-r[None, :, None] / 3e4) * (1 + time / 1e9)
    data = {c: (("source", "zs", "r", "time"), np.stack([base * 1e-9] * 4),
                dict(cv.COMPONENT_ATTRS[c])) for c in ("Uz", "Gr")}
    return xr.Dataset(data, coords={"source": list(cv.SOURCES), "zs": zs, "r": r, "time": time})


def _coseismic_lines(fig):
    return [ln for ln in fig.axes[0].get_lines() if len(ln.get_xdata()) > 2]


def test_every_depth_has_its_own_colour_and_the_bar_spans_the_depths(fifteen_depths):
    fig = plot_tables(fifteen_depths, "Uz", "ss")
    lines = _coseismic_lines(fig)
    assert len(lines) == 15
    rgba = {tuple(np.round(matplotlib.colors.to_rgba(ln.get_color()), 6)) for ln in lines}
    assert len(rgba) == 15                       # a 10-colour cycle would repeat five of them
    bar = fig.axes[-1]
    assert bar.get_ylabel() == "source depth [km]"
    assert bar.get_ylim() == pytest.approx((1.0, 29.0))


@pytest.mark.parametrize("component, factor, unit", [("Gr", 1e8, "µGal"), ("Uz", 1.0, "m")])
def test_units_of_the_axes(fifteen_depths, component, factor, unit):
    """1 µGal = 1e-8 m/s^2."""
    fig = plot_tables(fifteen_depths, component, "ds")
    assert fig.axes[0].get_ylabel() == f"coseismic {component} [{unit}]"
    first = _coseismic_lines(fig)[0]
    expected = fifteen_depths[component].sel(source="ds").isel(zs=0, time=0).values * factor
    np.testing.assert_allclose(first.get_ydata(), expected, rtol=1e-15)


def test_logarithmic_distance_leaves_out_distance_zero(fifteen_depths):
    fig = plot_tables(fifteen_depths, "Uz", "ss", log_distance=True)
    ax = fig.axes[0]
    assert ax.get_xscale() == "log"
    for ln in _coseismic_lines(fig):
        x = np.asarray(ln.get_xdata())
        assert x.size == 20 and np.all(x > 0)
