"""Green's-function matrices: G @ slip against the forward sums of the observation operators
(displacement, LOS, dCFS), the documented order, the file written block by block."""

from __future__ import annotations

import numpy as np
import pytest
import xarray as xr

import tirax
from tirax.__main__ import main
from tirax.coulomb import coulomb
from tirax.greens import greens_matrix
from tirax.observe import gnss, los
from tirax.patches import make_patch_table

# three patches with different slip and rake in lon/lat, within the tiny run's tables
MODEL = dict(lon=[30.00, 30.03, 29.98], lat=[40.00, 40.02, 40.03], depth=[7500.0, 6000.0, 9000.0],
             strike=[20.0, 110.0, 200.0], dip=[45.0, 80.0, 60.0], rake=[90.0, 10.0, -120.0],
             slip=[1.5, 1.0, 0.7], length=[4000.0, 3000.0, 3000.0],
             width=[3000.0, 3000.0, 2000.0])
STATIONS = dict(lon=[30.02, 29.93, 30.05, 30.10], lat=[40.10, 39.99, 39.92, 40.05],
                name=["N", "W", "S", "E"])
INSAR = dict(lon=[29.95, 30.06, 30.01], lat=[40.06, 39.97, 39.95], name=["p1", "p2", "p3"])
# receivers at the surface, between the receiver depths 0 and 1 km (one layer) and at 1 km
RECEIVERS = dict(lon=[30.04, 29.96, 30.08], lat=[39.97, 40.07, 40.01], depth=[0.0, 600.0, 1000.0],
                 strike=[200.0, 20.0, 300.0], dip=[50.0, 90.0, 70.0], rake=[80.0, 0.0, -150.0],
                 name=["r1", "r2", "r3"])


@pytest.fixture(scope="module")
def tiny(tirax_run):
    return tirax_run("tiny")[0]


def _predict(G):
    return np.einsum("opct,pc->ot", G["G"].values, G["slip"].values)


def test_g_times_slip_is_the_forward_sum(tiny):
    """(d) For a three-patch model on the tiny run (viscoelastic layers, four times), G @
    slip equals the GNSS series, the LOS of one geometry per point and the dCFS (undrained,
    receivers at the surface, interpolated between receiver depths and at 1 km) of the
    observation operators, to rounding (1e-12 of each kind's largest value)."""
    model = make_patch_table(**MODEL)
    st, ins, rec = (tirax.make_points(**d) for d in (STATIONS, INSAR, RECEIVERS))
    heading = np.array([350.0, 190.0, 10.0])
    G = greens_matrix(tiny, model, stations=st, insar=ins, incidence=[30.0, 38.0, 43.0],
                      heading=heading, receivers=rec, friction=0.4, skempton=0.5)
    d = _predict(G)
    assert list(G["obs_kind"].values) == ["gnss"] * 12 + ["los"] * 3 + ["dcfs"] * 3
    assert list(G["obs_name"].values[:4]) == ["N", "N", "N", "W"]
    assert list(G["obs_component"].values[:3]) == ["east", "north", "up"]
    g = gnss(tiny, model, st)
    want = np.stack([g[f"u_{c}"].values for c in ("east", "north", "up")], 1).reshape(12, -1)
    l_ = los(tiny, model, ins, [30.0, 38.0, 43.0], heading=heading)["los"].values
    c_ = coulomb(tiny, model, rec, 0.4, skempton=0.5)["dcfs"].values
    for rows, ref in ((slice(0, 12), want), (slice(12, 15), l_), (slice(15, 18), c_)):
        np.testing.assert_allclose(d[rows], ref, rtol=0, atol=1e-12 * np.abs(ref).max())
    np.testing.assert_allclose(G["slip"].values[:, 0], np.array(MODEL["slip"]) *
                               np.cos(np.radians(MODEL["rake"])), rtol=1e-15)


def test_the_file_is_written_block_by_block(tiny, tmp_path):
    """A file written in blocks of one or two observations (a tiny memory budget) holds the
    matrix computed in memory; it reads lazily with the observation and patch tables, and
    its G @ slip is the forward sum."""
    model = make_patch_table(**MODEL)
    st, rec = tirax.make_points(**STATIONS), tirax.make_points(**RECEIVERS)
    mem = greens_matrix(tiny, model, stations=st, receivers=rec, friction=0.6)
    path = tmp_path / "G.nc"
    with greens_matrix(tiny, model, stations=st, receivers=rec, friction=0.6,
                       path=str(path), memory_mb=0.05, origin="2011-03-11 05:46:24") as f:
        np.testing.assert_array_equal(f["G"].values, mem["G"].values)
        assert f["G"].encoding["chunksizes"][1:] == (3, 2, 1)
        assert f["time"].attrs["units"] == "days since 2011-03-11 05:46:24"
        assert list(f["slip_component"].values) == ["strike", "dip"]
        np.testing.assert_array_equal(f["patch_lon"].values, MODEL["lon"])
        np.testing.assert_array_equal(f["obs_depth"].values[-3:], RECEIVERS["depth"])
        assert f.attrs["friction"] == 0.6 and "observation_order" in f.attrs
    with xr.open_dataset(path) as back:                # CF time decoding works
        assert str(back["time"].values[0])[:19] == "2011-03-11T05:46:24"
    assert not (tmp_path / "G.nc.part").exists()


def test_greens_verb_and_its_errors(tiny, tmp_path):
    """The verb writes the file of the function; a missing friction or incidence is an
    error that leaves no file."""
    (tmp_path / "m.csv").write_text("lon,lat,depth_km,strike,dip,rake,slip_m,length_km,"
                                    "width_km\n30.0,40.0,7.5,20,45,90,1.5,4,3\n")
    (tmp_path / "p.csv").write_text("name,lon,lat,incidence,los_azimuth\n"
                                    "p1,29.95,40.06,33,80\np2,30.06,39.97,35,82\n")
    out = tmp_path / "G.nc"
    base = ["greens", tiny, str(tmp_path / "m.csv")]
    assert main(base + ["--insar", str(tmp_path / "p.csv"), "-o", str(out)]) == 0
    model = tirax.read_slip_model(tmp_path / "m.csv")
    ref = greens_matrix(tiny, model, insar=tirax.read_points(tmp_path / "p.csv"),
                        incidence=[33.0, 35.0], los_azimuth=[80.0, 82.0])
    with xr.open_dataset(out, decode_times=False) as f:
        np.testing.assert_array_equal(f["G"].values, ref["G"].values)
    for extra in (["--receivers", str(tmp_path / "p.csv")],
                  ["--insar", str(tmp_path / "m.csv")]):
        bad = tmp_path / "bad.nc"
        assert main(base + extra + ["-o", str(bad)]) == 1
        assert not bad.exists()


def test_receivers_between_depths_and_on_an_interface(tirax_run):
    """G @ slip of receivers between two receiver depths and on both sides of a layer
    interface equals the Coulomb stress of the same rule (tirax.coulomb), to rounding."""
    col = tirax.open_collection(tirax_run("interface")[0] + "/grnfun.all")
    model = make_patch_table(north=[0.0, 2000.0], east=[0.0, -1000.0], depth=[8000.0, 7000.0],
                             strike=[30.0, 100.0], dip=[60.0, 80.0], rake=[45.0, 170.0],
                             slip=[1.0, 0.5], length=[3000.0, 2000.0], width=[3000.0, 2000.0])
    rec = tirax.make_points(north=[6000.0, -9000.0, 3000.0], east=[4000.0, 2000.0, -12000.0],
                            depth=[3100.0, 4000.0, 4000.0], strike=[10.0, 200.0, 300.0],
                            dip=[90.0, 45.0, 60.0], rake=[0.0, 90.0, -60.0])
    for side in ("above", "below"):
        G = greens_matrix(col, model, receivers=rec, friction=0.5, interface=side)
        ref = coulomb(col, model, rec, 0.5, interface=side)["dcfs"].values
        np.testing.assert_allclose(_predict(G), ref, rtol=0, atol=1e-12 * np.abs(ref).max())
