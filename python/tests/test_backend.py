"""The xarray engine: recognition by content, lazy reading of the collection file."""

from __future__ import annotations

import os
import resource
import shutil
import struct
import subprocess
import sys
from fractions import Fraction

import numpy as np
import pytest
import xarray as xr

import tirax
from tirax import conventions as cv
from tirax.backend import TiraxBackendEntrypoint

from conftest import DATA, REPO

PAGE = os.sysconf("SC_PAGE_SIZE")


@pytest.fixture(scope="module")
def tiny(tirax_run):
    return tirax_run("tiny")[0]


def test_engine_by_name_once_the_package_is_installed(tiny, tmp_path):
    """The entry point of pyproject.toml: an installation (into a private folder) makes
    engine="tirax" known, and xarray finds the engine by itself from the file content."""
    src = tmp_path / "src"
    shutil.copytree(REPO / "python", src, ignore=shutil.ignore_patterns("tests", "build",
                                                                         "*.egg-info"))
    site = tmp_path / "site"
    env = dict(os.environ, PIP_ROOT_USER_ACTION="ignore")
    subprocess.run([sys.executable, "-m", "pip", "install", "--quiet", "--no-build-isolation",
                    "--no-deps", "--no-index", "--target", str(site), str(src)],
                   check=True, env=env, capture_output=True)
    script = f"""
import numpy as np, xarray as xr, tirax
assert "tirax" in xr.backends.list_engines()
a = xr.open_dataset({tiny!r}, engine="tirax")
b = tirax.open_tables({tiny!r})
assert a.identical(b)
c = xr.open_dataset({tiny + '/grnfun.all'!r})          # engine guessed from the content
assert c.identical(tirax.open_collection({tiny + '/grnfun.all'!r}))
print("ok", a.sizes["zs"], c.sizes["zrec"])
"""
    proc = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True,
                          text=True, env=dict(os.environ, PYTHONPATH=str(site)))
    assert proc.returncode == 0, proc.stderr[-3000:]
    assert proc.stdout.split() == ["ok", "2", "2"]


def test_files_recognised_by_content(tiny, tmp_path):
    guess = TiraxBackendEntrypoint().guess_can_open
    renamed = tmp_path / "renamed.bin"
    shutil.copy(tiny + "/grnfun.all", renamed)
    cut = tmp_path / "cut"
    cut.write_bytes((tmp_path / "renamed.bin").read_bytes()[:5000])   # interrupted run
    (tmp_path / "notes.txt").write_text("notes\n")
    empty = tmp_path / "empty"
    empty.mkdir()
    cases = {tiny: True, str(renamed): True, str(cut): True,
             str(DATA / "accurate.uz.ss"): False,       # a single table is not a run
             str(tmp_path / "notes.txt"): False, str(empty): False,
             str(tmp_path / "missing"): False}
    for path, expected in cases.items():
        assert guess(path) is expected, path
    with pytest.warns(tirax.IncompleteRunWarning):
        assert xr.open_dataset(cut, engine=TiraxBackendEntrypoint).attrs["complete"] == 0


def test_lazy_indexing_equals_the_loaded_values(tiny):
    """Outer and vectorised selections read from the map equal the same selections of
    the fully loaded arrays; drop_variables is honoured."""
    path = tiny + "/grnfun.all"
    with tirax.open_collection(path) as col, tirax.open_collection(path) as ref:
        ref.load()
        picks = [dict(source=[1, 3], zrec=1, zs=slice(None, None, -1), r=[0, 4, 2], time=[3, 0]),
                 dict(source=0, zrec=slice(0, 2), zs=1, r=slice(1, 5, 2), time=slice(1, None)),
                 dict(r=xr.DataArray([5, 0, 3], dims="p"), time=xr.DataArray([0, 2, 3], dims="p"))]
        for pick in picks:
            for comp in ("Uz", "Stz", "Tr"):
                a, b = col[comp].isel(pick).values, ref[comp].isel(pick).values
                np.testing.assert_array_equal(a, b, err_msg=f"{comp} {pick}")
        assert not np.isnan(ref["Uz"].values).any()
        assert np.isnan(ref["Ut"].sel(source=["ep", "cl"]).values).all()
    with xr.open_dataset(path, engine=TiraxBackendEntrypoint, drop_variables=["Uz", "Tr"]) as d:
        assert "Uz" not in d and "Tr" not in d and "Ur" in d
    with xr.open_dataset(path, engine=TiraxBackendEntrypoint, chunks={"zrec": 1}) as d:
        np.testing.assert_array_equal(d["Szr"].values, tirax.open_collection(path)["Szr"].values)


# ---- a collection of several GB ---------------------------------------------------------------

def _write_sparse_collection(path, nr, nt, nzs, nzrec, data):
    """A collection file written from its layout, data zero except the given pairs.

    data maps (receiver index, source-depth index, source, component) to
    (coseismic[nr], idec[nr], samples[nt-1, nr]). The zero data stay holes of a sparse file.
    """
    pairs = [(s, c) for s in cv.SOURCES for c in cv.COLLECTION_COMPONENTS if cv.has_table(s, c)]
    per_pair = 8 * nr + 4 * nr * nt
    per_source = 60 + len(pairs) * per_pair
    layer = struct.pack("<7d", 0.0, 3e10, 3e10, 2700.0, 0.0, 0.0, 1.0)
    size = 84 + 56 + nzrec * (56 + nzs * per_source)
    with open(path, "wb") as f:
        f.write(struct.pack("<ii3di2di2did", 1, nr, 0.0, 400e3, 1.0, nzs, 1e3, 1e3 * nzs,
                            nzrec, 0.0, 1e3 * (nzrec - 1), nt, 86400.0 * (nt - 1)))
        f.write(layer)
        for i in range(nzrec):
            rec = 84 + 56 + i * (56 + nzs * per_source)
            f.seek(rec)
            f.write(struct.pack("<7d", 1e3 * i, 3e10, 3e10, 2700.0, 0.0, 0.0, 1.0))
            for j in range(nzs):
                src = rec + 56 + j * per_source
                f.seek(src)
                f.write(struct.pack("<i7d", (nt + 1) // 2, 1e3 * (j + 1), 3e10, 3e10, 2700.0,
                                    0.0, 0.0, 1.0))
                for p, (s, c) in enumerate(pairs):
                    if (i, j, s, c) in data:
                        cos, idec, samples = data[(i, j, s, c)]
                        f.seek(src + 60 + p * per_pair)
                        f.write(np.asarray(cos, "<f8").tobytes())
                        f.write(np.asarray(idec, "<i4").tobytes())
                        f.write(np.asarray(samples, "<i4").tobytes())
        f.truncate(size)
    return size


def _pages_touched() -> int:
    ru = resource.getrusage(resource.RUSAGE_SELF)
    return ru.ru_minflt + ru.ru_majflt


def test_a_collection_of_gigabytes_opens_at_once_and_reads_what_is_indexed(tmp_path):
    """3.4 GB: opening and reading a few samples touches a few MB (page faults of the
    process, counted by the kernel); reading a whole block touches at least its size. The
    values read equal the numbers written, decoded independently (exact decimals)."""
    nr, nt, nzs, nzrec = 401, 1024, 10, 6
    rng = np.random.default_rng(7)
    cos = rng.normal(size=nr) * 1e-9
    idec = rng.integers(-24, -5, size=nr)
    samples = rng.integers(-99999, 99999, size=(nt - 1, nr))
    path = tmp_path / "big.all"
    size = _write_sparse_collection(path, nr, nt, nzs, nzrec,
                                    {(4, 7, "ds", "Stz"): (cos, idec, samples)})
    assert size > 3e9
    before = _pages_touched()
    ds = tirax.open_collection(str(path))
    picked = ds["Stz"].sel(source="ds").isel(zrec=4, zs=7, r=[0, 200, 400],
                                             time=[0, 1, 500, 1023]).values
    coseismic = ds["Uz"].isel(time=0).values          # every block, one record each
    touched = (_pages_touched() - before) * PAGE
    assert touched < 40e6, f"{touched / 1e6:.0f} MB touched of a {size / 1e9:.1f} GB file"
    # the same numbers as written: cos at time 0, n x 10^idec later (exact decimal values)
    for a, r in enumerate([0, 200, 400]):
        assert picked[a, 0] == cos[r]
        for b, t in enumerate([1, 500, 1023]):
            exact = Fraction(int(samples[t - 1, r])) * Fraction(10) ** int(idec[r])
            assert picked[a, b + 1] == float(exact)
    assert coseismic.shape == (4, nzrec, nzs, nr) and np.nanmax(np.abs(coseismic)) == 0.0
    np.testing.assert_array_equal(ds.zs, 1e3 * np.arange(1, nzs + 1))
    # the measure sees real reads: one whole block (56 MB of the file) touches at least that
    before = _pages_touched()
    block = ds[list(cv.COLLECTION_COMPONENTS)].isel(zrec=2, zs=3).load()
    assert (_pages_touched() - before) * PAGE > 0.9 * (size - 84 - 56) / (nzrec * nzs)
    assert float(abs(block["Uz"]).max()) == 0.0
    ds.close()
