"""Coulomb stress on receiver faults: against the closed-form rectangle in a homogeneous
half-space, the signs of normal stress, shear and pore pressure on stress states written by
hand, the rule for receivers between receiver depths and on a layer interface, and the verb."""

from __future__ import annotations

import csv
import math

import numpy as np
import pytest
import xarray as xr

import tirax
from tirax.__main__ import main
from tirax.coulomb import coulomb, resolve
from tirax.depths import forward_at_depths
from tirax.patches import make_patch_table

from test_forward import _receiver_moduli, derived, rectangles

# a vertical right-lateral fault striking east, 10 km long, from 1 to 7 km depth
SOURCE = dict(north=[0.0], east=[0.0], depth=[4000.0], strike=[90.0], dip=[90.0],
              rake=[180.0], slip=[2.0], length=[10000.0], width=[6000.0])
# along strike beyond both ends, beside the middle, on the diagonals, far off the middle
POINTS = {"north": np.array([0.0, 0.0, 6000.0, -6000.0, 7000.0, -5000.0, 25000.0, -25000.0]),
          "east": np.array([9000.0, -11000.0, 0.0, 500.0, 9000.0, -8000.0, 0.0, 300.0])}
NP = POINTS["north"].size


def _stress(model, depth, out):
    la, mu = _receiver_moduli(None, out, depth)
    return derived(*rectangles(model, POINTS["north"], POINTS["east"], depth, la, mu), la, mu)


@pytest.mark.parametrize("mechanism, by_hand", [
    # the source's own mechanism: normal (0, -1, 0) into the hanging wall (south), slip west:
    # shear = s_en, normal stress = s_nn
    ((90.0, 90.0, 180.0), lambda s: (s["s_en"], s["s_nn"])),
    # a thrust striking north, dipping 45 degrees east: normal (1, 0, 1)/sqrt 2 (east and up,
    # into the hanging wall), slip up dip (-1, 0, 1)/sqrt 2
    ((0.0, 45.0, 90.0), lambda s: ((s["s_uu"] - s["s_ee"]) / 2,
                                   (s["s_ee"] + 2 * s["s_eu"] + s["s_uu"]) / 2)),
])
def test_dcfs_in_a_half_space_equals_the_closed_form(tirax_run, mechanism, by_hand):
    """(a) Receivers at 3 km in a homogeneous half-space: normal, shear and dCFS (drained
    and undrained) equal the stress of the exact rectangle resolved by hand onto the plane,
    to 1e-6 of the largest value."""
    out = tirax_run("halfspace")[0]
    s = _stress(SOURCE, 3000.0, out)
    shear, normal = by_hand(s)
    rec = dict(POINTS, depth=np.full(NP, 3000.0), strike=np.full(NP, mechanism[0]),
               dip=np.full(NP, mechanism[1]), rake=np.full(NP, mechanism[2]))
    for skempton in (None, 0.6):
        res = coulomb(out, make_patch_table(**SOURCE), rec, 0.4, skempton=skempton)
        dp = 0.0 if skempton is None else -0.6 * (s["s_ee"] + s["s_nn"] + s["s_uu"]) / 3
        want = {"normal": normal, "shear": shear, "dcfs": shear + 0.4 * (normal + dp)}
        scale = max(np.abs(v).max() for v in want.values())
        for k, v in want.items():
            np.testing.assert_allclose(res[k].values[:, 0], v, rtol=0, atol=1e-6 * scale,
                                       err_msg=k)
        if skempton is not None:
            np.testing.assert_allclose(res["pore_pressure"].values[:, 0], dp, rtol=0,
                                       atol=1e-6 * scale)


def test_four_lobes_of_a_strike_slip_fault(tirax_run):
    """The classic pattern on receivers parallel to a strike-slip source: loaded (dCFS > 0)
    in the lobes beyond both ends along strike, unloaded beside the fault and in the
    diagonal lobes, loaded again far off the middle (the outer lobes)."""
    out = tirax_run("halfspace")[0]
    rec = dict(POINTS, depth=np.full(NP, 3000.0), strike=np.full(NP, 90.0), dip=np.full(NP, 90.0),
               rake=np.full(NP, 180.0))
    d = coulomb(out, make_patch_table(**SOURCE), rec, 0.4)["dcfs"].values[:, 0]
    assert d[0] > 0 and d[1] > 0                 # along strike, beyond the ends
    assert d[2] < 0 and d[3] < 0                 # beside the middle
    assert d[4] < 0 and d[5] < 0                 # north-east and south-west
    assert d[6] > 0 and d[7] > 0                 # 25 km north and south


@pytest.mark.parametrize("stress, plane, expected", [
    # uniaxial tension across a vertical plane striking north: pulled apart, positive
    (dict(s_ee=1e5), (0.0, 90.0, 0.0), dict(normal=1e5, shear=0.0)),
    (dict(s_ee=-1e5), (0.0, 90.0, 0.0), dict(normal=-1e5, shear=0.0)),
    # a horizontal tension along the plane does not pull it apart
    (dict(s_nn=1e5), (0.0, 90.0, 0.0), dict(normal=0.0, shear=0.0)),
    # s_en > 0 drives the east side (hanging wall of a plane striking north) north:
    # left-lateral on that plane (rake 0), against right-lateral (rake 180)
    (dict(s_en=2e5), (0.0, 90.0, 0.0), dict(normal=0.0, shear=2e5)),
    (dict(s_en=2e5), (0.0, 90.0, 180.0), dict(normal=0.0, shear=-2e5)),
    # horizontal compression east-west on a plane dipping 30 degrees east: a thrust is
    # driven (shear > 0) and the plane clamped
    (dict(s_ee=-1e6), (0.0, 30.0, 90.0), dict(normal=-1e6 * 0.25,
                                              shear=1e6 * math.sin(math.radians(60)) / 2)),
])
def test_normal_stress_shear_and_their_signs(stress, plane, expected):
    """(b) Normal stress positive when the plane is pulled apart; shear positive when it
    drives the receiver's slip; stress states and answers written by hand."""
    full = {k: np.array([stress.get(k, 0.0)]) for k in ("s_ee", "s_nn", "s_uu", "s_en",
                                                         "s_eu", "s_nu")}
    got = resolve(full, *plane, friction=0.6)
    for k, v in expected.items():
        assert float(got[k][0]) == pytest.approx(v, abs=1e-9 * 1e6)
    assert float(got["dcfs"][0]) == pytest.approx(expected["shear"] + 0.6 * expected["normal"],
                                                  abs=1e-3)


def test_compression_raises_the_pore_pressure():
    """Undrained: an isotropic compression P raises the pore pressure by B P, which unclamps
    the plane by that much: dCFS = mu (-P + B P) on any plane."""
    P, B = 1e6, 0.5
    iso = {k: np.array([-P if k in ("s_ee", "s_nn", "s_uu") else 0.0])
           for k in ("s_ee", "s_nn", "s_uu", "s_en", "s_eu", "s_nu")}
    got = resolve(iso, 37.0, 62.0, -20.0, friction=0.6, skempton=B)
    assert float(got["pore_pressure"][0]) == pytest.approx(B * P)
    assert float(got["shear"][0]) == pytest.approx(0.0, abs=1e-6)
    assert float(got["dcfs"][0]) == pytest.approx(0.6 * (-P + B * P))


# ---- receivers between receiver depths and on a layer interface ----------------------------

INTERFACE_SOURCE = dict(north=[0.0], east=[0.0], depth=[8000.0], strike=[30.0], dip=[60.0],
                        rake=[45.0], slip=[1.0], length=[3000.0], width=[3000.0])
PTS = {"north": np.array([6000.0, -9000.0, 3000.0]), "east": np.array([4000.0, 2000.0,
                                                                        -12000.0])}
STRESS = ("s_ee", "s_nn", "s_uu", "s_en", "s_eu", "s_nu")


@pytest.fixture(scope="module")
def interface_run(tirax_run):
    """Receivers every 250 m from 3 to 5 km; the interface (softer layer above) at 4 km."""
    return tirax.open_collection(tirax_run("interface")[0] + "/grnfun.all")


def _at(tables, depth, side=None):
    return forward_at_depths(tables, make_patch_table(**INTERFACE_SOURCE), PTS, depth=depth,
                             interface=side, components=["displacement", "strain", "stress"])


def test_depths_between_receiver_depths_of_one_layer(interface_run):
    """(e) With only the receiver depths 3 and 3.75 km, receivers at 3.25 and 3.5 km are
    interpolated between them (weights 2/3, 1/3 and 1/3, 2/3): against the program's own
    values at those depths, to 3.5 % of each component's largest value (measured 3.1 %;
    weights in the wrong order give up to 14 %)."""
    coarse = interface_run.isel(zrec=[0, 3])
    for z in (3250.0, 3500.0):
        got, want = _at(coarse, z), _at(interface_run, z)
        for c in got.data_vars:
            scale = np.abs(want[c].values).max()
            np.testing.assert_allclose(got[c].values, want[c].values, rtol=0,
                                       atol=0.035 * scale, err_msg=f"{c} at {z} m")
        assert "linear in depth" in got.attrs["depth_interpolation"]


def test_receivers_on_and_across_a_layer_interface(interface_run):
    """(e) On the interface a side must be named. Below: the program's values at 4 km (it
    puts a receiver on an interface in the layer below). Above: continuity of displacement
    and traction with the upper layer's moduli; both agree with the linear extrapolation of
    their own layer's receivers at 250 and 500 m from the interface (to 6 % of the stress,
    measured 4 %), while the horizontal stresses jump by 35 to 39 % between the sides. A
    receiver between 3.75 km and the interface has no two receiver depths of its layer
    around it: an error."""
    with pytest.raises(ValueError, match="on the interface between two layers.*name the side"):
        _at(interface_run, 4000.0)
    below, above = _at(interface_run, 4000.0, "below"), _at(interface_run, 4000.0, "above")
    plain = tirax.forward(interface_run, make_patch_table(**INTERFACE_SOURCE), PTS,
                          depth=4000.0, components=["displacement", "strain", "stress"])
    for c in plain.data_vars:
        np.testing.assert_array_equal(below[c].values, plain[c].values)
    up = [_at(interface_run, z) for z in (3500.0, 3750.0)]
    low = [_at(interface_run, z) for z in (4500.0, 4250.0)]
    for c in STRESS:
        scale = np.abs(below[c].values).max()
        for side, (far, near) in ((above, up), (below, low)):
            extrapolated = 2 * near[c].values - far[c].values
            np.testing.assert_allclose(side[c].values, extrapolated, rtol=0,
                                       atol=0.06 * scale, err_msg=c)
        jump = np.abs(above[c].values - below[c].values).max() / scale
        assert jump > 0.3 if c in ("s_ee", "s_nn", "s_en") else jump < 1e-12, c
    for c in ("u_east", "u_north", "u_up", "e_ee", "e_nn", "e_en"):
        np.testing.assert_array_equal(above[c].values, below[c].values)
    with pytest.raises(ValueError, match=r"3\.75 and 4 km, lie on two sides of the interface "
                                         r"at 4 km; receiver depths are interpolated only"):
        _at(interface_run, 3900.0)
    with pytest.raises(ValueError, match="outside the tables' receiver depths"):
        _at(interface_run, 5500.0)


# ---- the verb -------------------------------------------------------------------------------

def test_coulomb_verb_receivers_grid_and_receiver_fault(tirax_run, tmp_path):
    """The CSV has the documented columns and the numbers of tirax.coulomb.coulomb; a grid
    goes to NetCDF and to a map; the patches of a receiver-fault file are receivers at
    their centres with their own planes."""
    out = tirax_run("tiny")[0]
    (tmp_path / "model.csv").write_text(
        "north_m,east_m,depth_km,strike,dip,rake,slip_m,length_km,width_km\n"
        "0,0,7,30,60,90,1,3,2\n")
    (tmp_path / "rec.csv").write_text("name,north_m,east_m,depth_km,strike,dip,rake\n"
                                      "R1,6000,2000,1,200,50,80\nR2,-3000,9000,0.5,10,90,0\n")
    model = tirax.read_slip_model(tmp_path / "model.csv")
    csv_out = tmp_path / "dcfs.csv"
    base = ["coulomb", out, str(tmp_path / "model.csv")]
    assert main(base + [str(tmp_path / "rec.csv"), "--friction", "0.4", "-o",
                        str(csv_out)]) == 0
    rows = list(csv.DictReader(open(csv_out)))
    assert list(rows[0]) == ["receiver", "x_east_m", "y_north_m", "depth_km", "time_days",
                             "normal_pa", "shear_pa", "dcfs_pa"]
    ref = coulomb(out, model, tirax.read_receivers(tmp_path / "rec.csv"), 0.4)
    assert len(rows) == 2 * ref.sizes["time"]
    for row in rows:
        i, k = ["R1", "R2"].index(row["receiver"]), list(ref["time"].values).index(
            float(row["time_days"]))
        for c in ("normal", "shear", "dcfs"):
            assert float(row[f"{c}_pa"]) == ref[c].values[i, k]
    assert [r["depth_km"] for r in rows[::ref.sizes["time"]]] == ["1.0", "0.5"]
    nc, png = tmp_path / "grid.nc", tmp_path / "map.png"
    grid_args = ["--region", "-8/8/-6/6", "--spacing", "2", "--depth", "1", "--mechanism",
                 "10/90/0", "--friction", "0.4"]
    assert main(base + grid_args + ["-o", str(nc)]) == 0
    assert main(base + grid_args + ["--times", "0", "1825", "-o", str(png)]) == 0
    assert png.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    with xr.open_dataset(nc, decode_times=False) as g:
        node = coulomb(out, model, {"north": [float(g["y"][2])], "east": [float(g["x"][5])],
                                    "depth": [1000.0], "strike": [10.0], "dip": [90.0],
                                    "rake": [0.0]}, 0.4)
        np.testing.assert_allclose(g["dcfs"].values[:, 2, 5], node["dcfs"].values[0],
                                   rtol=1e-12)
        assert g["dcfs"].attrs["units"] == "Pa" and float(g["depth"]) == 1000.0
    fault = tmp_path / "receiver-fault.csv"
    fault.write_text("north_m,east_m,depth_km,strike,dip,rake,slip_m,length_km,width_km\n"
                     "5000,5000,1,100,70,-30,0,2,1\n")
    assert main(base + ["--receiver-fault", str(fault), "--friction", "0.4", "-o",
                        str(csv_out)]) == 0
    one = list(csv.DictReader(open(csv_out)))[0]
    want = coulomb(out, model, {"north": [5000.0], "east": [5000.0], "depth": [1000.0],
                                "strike": [100.0], "dip": [70.0], "rake": [-30.0]}, 0.4)
    assert float(one["dcfs_pa"]) == want["dcfs"].values[0, 0]
    assert main(base + ["--friction", "0.4", "-o", str(csv_out)]) == 1
