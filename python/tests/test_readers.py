"""Readers: the text tables and the collection file of a run hold the same numbers."""

from __future__ import annotations

import shutil
from fractions import Fraction

import numpy as np
import pytest

import tirax
from tirax import conventions as cv
from tirax.tables import decode_scaled

from conftest import DATA


# ---- decoding of the scaled integers -------------------------------------------------------

@pytest.mark.parametrize("n, idec", [(-2100, -15), (12345, -30), (99999, -26), (-1, 4),
                                     (7, 0), (31415, -22), (27183, -23), (-5, 25), (3, 22)])
def test_scaled_integers_decode_to_the_nearest_double(n, idec):
    exact = Fraction(n) * Fraction(10) ** idec
    assert decode_scaled(np.array([n]), np.array([idec]))[0] == float(exact)


def test_handmade_table_with_a_remark_of_another_mode():
    """Header recognised through its structure; remark kept; every value decoded."""
    with pytest.warns(RuntimeWarning, match="asterisks"):
        t = tirax.read_table(str(DATA / "accurate.uz.ss"))
    assert (t.component, t.source) == ("Uz", "ss")
    assert t.remark == "(Okada solutions subtracted; accurate mode)"
    assert t.input_file == "my-run.inp"
    assert (t.nr, t.nzs, t.nt) == (3, 2, 4)
    assert t.values.shape == (2, 4, 3)
    # block 1: the coseismic line (one exponent beyond 99 without its letter), then n x 10^idec
    np.testing.assert_array_equal(t.values[0, 0], [-0.123457e-10, 0.5e-11, 0.33e-100])
    np.testing.assert_array_equal(t.values[0, 1:, 0], [-2.1e-12, -3.5e-12, -4.2e-12])
    np.testing.assert_array_equal(t.values[0, 1:, 2], [2e-14, 3.1e-14, 3.7e-14])
    # block 2: a field of asterisks is NaN, exponents far from zero stay exact
    assert np.isnan(t.values[1, 0, 1])
    np.testing.assert_array_equal(t.values[1, 1:, 1], [12345e-30, -980e-30, 7e-30])
    np.testing.assert_array_equal(t.values[1, 1:, 2], [-1e4, 2e4, 99999e4])


def test_distances_as_the_program_forms_them():
    # 5 distances 0..40 km with ratio 3: 0, 5, 13.33, 25, 40 km
    np.testing.assert_allclose(cv.distances(5, 0.0, 40e3, 3.0),
                               [0, 5e3, 40e3 / 3, 25e3, 40e3], rtol=1e-14, atol=1e-9)


# ---- a real run: tables against the collection file ----------------------------------------

@pytest.fixture(scope="module")
def tiny(tirax_run):
    out, console = tirax_run("tiny")
    return out


def test_tables_and_collection_agree(tiny):
    ds = tirax.open_tables(tiny)
    col = tirax.open_collection(tiny + "/grnfun.all")
    assert ds.sizes == {"source": 4, "zs": 2, "r": 6, "time": 4}
    assert col.sizes["zrec"] == 2 and ds.attrs["complete"] == 1 and col.attrs["complete"] == 1
    np.testing.assert_array_equal(ds["r"], col["r"])
    np.testing.assert_allclose(ds["zs"], col["zs"], rtol=5e-6)
    first = col.isel(zrec=0)
    for comp in cv.COLLECTION_COMPONENTS:
        a, b = ds[comp].values, first[comp].values
        assert np.array_equal(np.isnan(a), np.isnan(b)), comp
        # postseismic samples: the same integers and exponents, decoded identically
        np.testing.assert_array_equal(a[..., 1:], b[..., 1:], err_msg=comp)
        # coseismic: 6 significant digits in the text, full precision in the binary file
        np.testing.assert_allclose(a[..., 0], b[..., 0], rtol=5.1e-6, atol=1e-300,
                                   err_msg=comp)
    # the sources without a table have NaN in every sample
    for s in ("ep", "cl"):
        for comp in cv.AXISYMMETRIC_MISSING:
            assert np.all(np.isnan(ds[comp].sel(source=s)))
        assert not np.any(np.isnan(ds["Uz"].sel(source=s)))
    # header data as attributes and coordinates
    assert ds.attrs["input_file"] == "tiny.inp"
    assert ds.attrs["remark"] == "(Okada solutions subtracted)"
    # the receiver site sits in the same place in both: coordinates
    assert float(ds["zrec"]) == 0.0 == float(first["zrec"])
    for f in cv.LAYER_FIELDS:
        assert float(ds[f"receiver_{f}"]) == pytest.approx(float(first[f"receiver_{f}"]),
                                                           rel=5e-6, abs=1e-300), f
    np.testing.assert_allclose(ds["source_mu"], col["source_mu"], rtol=5e-6)
    assert col["layer_thick"].values[-1] == 0.0
    np.testing.assert_allclose(ds["time"], [0, 1825 * 86400 / 3, 2 * 1825 * 86400 / 3,
                                            1825 * 86400.0])


def test_tables_found_by_content_not_by_name(tiny, tmp_path):
    """Renamed tables are still found; other files in the folder are ignored."""
    d = tmp_path / "renamed"
    d.mkdir()
    for i, p in enumerate(sorted(tirax.tables.find_tables(tiny))):
        shutil.copy(p, d / f"table{i:02d}.txt")
    (d / "notes.txt").write_text("my notes\n")
    shutil.copy(tiny + "/grnfun.all", d / "grnfun.all")
    a, b = tirax.open_tables(tiny), tirax.open_tables(str(d))
    for comp in cv.COMPONENTS:
        np.testing.assert_array_equal(a[comp].values, b[comp].values)


# ---- damaged and interrupted files ---------------------------------------------------------

def _copy_run(src: str, dst) -> str:
    shutil.copytree(src, dst)
    return str(dst)


def test_interrupted_table_returns_the_complete_blocks(tiny, tmp_path):
    d = _copy_run(tiny, tmp_path / "cut")
    path = d + "/uz.ss"
    text = open(path).read()
    open(path, "w").write(text[: len(text) - 30])          # cut inside the last sample line
    with pytest.warns(tirax.IncompleteRunWarning, match="uz.ss"):
        t = tirax.read_table(path)
    assert t.values.shape[0] == 1 and t.incomplete
    with pytest.warns(tirax.IncompleteRunWarning, match="1 of 2 source depths"):
        ds = tirax.open_tables(d)
    full = tirax.open_tables(tiny)
    np.testing.assert_array_equal(ds["Uz"].values[:, 0], full["Uz"].values[:, 0])
    assert np.all(np.isnan(ds["Uz"].sel(source="ss").values[1]))
    assert ds.attrs["complete"] == 0


@pytest.mark.parametrize("line, replace, match", [
    (9, "  abc", r"uz\.ss, line 9: unreadable distance sampling"),
    (6, "# Source type: something else", r"line 6: unknown source type"),
    (5, "# Okada solutions subtracted", r"line 5: not a TIRAX table header"),
    (33, " 1 2 3", r"line 33: damaged block of source depth 1"),
])
def test_damaged_table_names_file_and_line(tiny, tmp_path, line, replace, match):
    d = _copy_run(tiny, tmp_path / "bad")
    path = d + "/uz.ss"
    lines = open(path).read().split("\n")
    lines[line - 1] = replace
    open(path, "w").write("\n".join(lines))
    with pytest.raises(tirax.TiraxFormatError, match=match):
        tirax.read_table(path)


def test_truncated_header(tmp_path):
    p = tmp_path / "x.ep"
    p.write_text("\n".join(open(DATA / "accurate.uz.ss").read().split("\n")[:12]))
    with pytest.raises(tirax.TiraxFormatError, match=r"x\.ep, line 13: truncated header"):
        tirax.read_table(str(p))


def test_folder_without_tables(tmp_path):
    (tmp_path / "a.txt").write_text("nothing\n")
    with pytest.raises(tirax.TiraxFormatError, match="no TIRAX table"):
        tirax.open_tables(str(tmp_path))


def test_interrupted_collection_returns_the_complete_blocks(tiny, tmp_path):
    data = open(tiny + "/grnfun.all", "rb").read()
    nlay = int(np.frombuffer(data, "<i4", 1)[0])
    nr, nt, nzs, nzrec = 6, 4, 2, 2
    per_source = 60 + 34 * nr * (4 * nt + 8)
    size = 84 + 56 * nlay + nzrec * (56 + nzs * per_source)
    assert len(data) == size
    # cut in the middle of the second source depth of the second receiver depth
    cut = 84 + 56 * nlay + 56 + nzs * per_source + 56 + per_source + per_source // 2
    p = tmp_path / "grnfun.all"
    p.write_bytes(data[:cut])
    with pytest.warns(tirax.IncompleteRunWarning, match="3 of 4"):
        col = tirax.open_collection(str(p))
    full = tirax.open_collection(tiny + "/grnfun.all")
    np.testing.assert_array_equal(col["Uz"].values[:, :, 0], full["Uz"].values[:, :, 0])
    np.testing.assert_array_equal(col["Uz"].values[:, 0], full["Uz"].values[:, 0])
    assert np.all(np.isnan(col["Uz"].values[:, 1, 1]))


@pytest.mark.parametrize("content, match", [
    (b"\x89PNG\r\n\x1a\n" + b"\0" * 100, r"byte \d+: implausible"),
    (b"\x01\0\0\0", r"byte 4: truncated run record"),
])
def test_foreign_collection_file(tmp_path, content, match):
    p = tmp_path / "grnfun.all"
    p.write_bytes(content)
    with pytest.raises(tirax.TiraxFormatError, match=match):
        tirax.open_collection(str(p))


def test_collection_with_trailing_bytes(tiny, tmp_path):
    p = tmp_path / "grnfun.all"
    p.write_bytes(open(tiny + "/grnfun.all", "rb").read() + b"\0\0\0\0")
    with pytest.raises(tirax.TiraxFormatError, match=r"byte \d+: 4 bytes beyond the end"):
        tirax.open_collection(str(p))


def test_collection_cut_in_the_layer_records(tiny, tmp_path):
    p = tmp_path / "grnfun.all"
    p.write_bytes(open(tiny + "/grnfun.all", "rb").read()[:100])
    with pytest.raises(tirax.TiraxFormatError, match=r"byte 100: truncated layer records"):
        tirax.open_collection(str(p))
