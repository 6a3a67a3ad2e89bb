"""Command line: ``python3 -m tirax VERB ...``.

    python3 -m tirax export OUTDIR out.nc
    python3 -m tirax plot OUTDIR --component Uz --source ss -o fig.png
    python3 -m tirax model INPUT -o model.png
    python3 -m tirax fault OUTDIR fault.json points.csv -o out.csv
    python3 -m tirax slipmodel MODEL [--tables OUTDIR] [-o patches.csv]

OUTDIR is a run's output folder (its text tables), its collection file grnfun.all or a
NetCDF export of either. Errors are printed as one line "tirax: error: ..." with exit status 1.
"""

from __future__ import annotations

import argparse
import csv
import os
import sys

import numpy as np


def _open(path: str):
    from .dataset import open_run
    return open_run(path)


def _save(fig, path: str) -> None:
    fig.savefig(path, dpi=120)
    print(f"wrote {path}")


def cmd_export(a) -> None:
    from .export import to_netcdf
    to_netcdf(_open(a.outdir), a.output)
    print(f"wrote {a.output}")


def cmd_plot(a) -> None:
    from .plot import plot_tables
    ds = _open(a.outdir)
    if "zrec" in ds.dims:
        ds = ds.isel(zrec=0)
    zs = None if a.zs is None else a.zs * 1e3
    dist = None if a.distances is None else [d * 1e3 for d in a.distances]
    _save(plot_tables(ds, a.component, a.source, zs=zs, distances=dist,
                      log_distance=a.log_distance), a.output)


def cmd_model(a) -> None:
    from .inputfile import read_profile
    from .plot import plot_model
    prof = read_profile(a.input)
    _save(plot_model(prof, title=f"layer model of {os.path.basename(a.input)}"), a.output)


def read_points(path: str):
    """Observation points from a CSV file: columns ``north`` and ``east`` [m] named in a
    header line, or the first two columns of a file without header."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = [r for r in csv.reader(f) if r and not r[0].lstrip().startswith("#")]
    if not rows:
        raise ValueError(f"{path}: no points")
    head = [h.strip().lower() for h in rows[0]]
    if "north" in head and "east" in head:
        cn, ce = head.index("north"), head.index("east")
        rows = rows[1:]
        first = 2
    else:
        cn, ce = 0, 1
        first = 1
    north, east = [], []
    for k, r in enumerate(rows):
        try:
            north.append(float(r[cn]))
            east.append(float(r[ce]))
        except (ValueError, IndexError):
            raise ValueError(f"{path}, line {k + first}: unreadable point {','.join(r)!r}") \
                from None
    return np.array(north), np.array(east)


def cmd_fault(a) -> None:
    from .fault import Fault, fault_displacement
    ds = _open(a.outdir)
    if "zrec" in ds.dims:
        ds = ds.isel(zrec=0)
    fault = Fault.from_json(a.fault)
    north, east = read_points(a.points)
    patch = None
    if a.patch_size is not None:
        patch = a.patch_size[0] if len(a.patch_size) == 1 else tuple(a.patch_size)
    out = fault_displacement(ds, fault, north, east, patch_size=patch)
    with open(a.output, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f)
        w.writerow(["point", "north_m", "east_m", "time_s", "u_north_m", "u_east_m", "u_up_m"])
        for i in range(north.size):
            for k, t in enumerate(out["time"].values):
                w.writerow([i, repr(float(north[i])), repr(float(east[i])), repr(float(t)),
                            repr(float(out["north"].values[i, k])),
                            repr(float(out["east"].values[i, k])),
                            repr(float(out["up"].values[i, k]))])
    print(f"wrote {a.output} ({north.size} points x {out['time'].size} times; "
          f"{out.attrs['patches_along_strike']} x {out.attrs['patches_down_dip']} patches)")


def cmd_slipmodel(a) -> None:
    import warnings
    from .slipmodels import (SlipModelWarning, describe, moment_report, read_slip_model,
                             write_patch_csv)
    with warnings.catch_warnings():         # the summary below lists every note
        warnings.simplefilter("ignore", SlipModelWarning)
        table = read_slip_model(a.model, point=a.point)
    report = None
    if a.tables is not None:
        ds = _open(a.tables)
        report = moment_report(table, ds)
    print(describe(table, report))
    if a.output:
        write_patch_csv(table, a.output)
        print(f"wrote {a.output}")


def main(argv=None) -> int:
    p = argparse.ArgumentParser(prog="python3 -m tirax",
                                description="Read, export, plot and sum TIRAX tables.")
    sub = p.add_subparsers(dest="verb", required=True)
    e = sub.add_parser("export", help="write the tables of a run as NetCDF-4")
    e.add_argument("outdir", help="output folder of the run (or its grnfun.all)")
    e.add_argument("output", help="NetCDF file to write")
    e.set_defaults(func=cmd_export)

    g = sub.add_parser("plot", help="coseismic profiles and postseismic series of a table")
    g.add_argument("outdir")
    g.add_argument("--component", default="Uz", help="Uz, Ur, Ut, Szz, ... (default Uz)")
    g.add_argument("--source", default="ss", help="ep, ss, ds or cl (default ss)")
    g.add_argument("--zs", type=float, help="source depth of the postseismic panel [km]")
    g.add_argument("--distances", type=float, nargs="+",
                   help="distances of the postseismic panel [km]")
    g.add_argument("--log-distance", action="store_true",
                   help="logarithmic distance axis for the coseismic panel")
    g.add_argument("-o", "--output", required=True, help="image file (.png, .pdf, ...)")
    g.set_defaults(func=cmd_plot)

    m = sub.add_parser("model", help="draw the layer model of an input file")
    m.add_argument("input")
    m.add_argument("-o", "--output", required=True)
    m.set_defaults(func=cmd_model)

    f = sub.add_parser("fault", help="surface displacement of a rectangular fault")
    f.add_argument("outdir")
    f.add_argument("fault", help="JSON: north, east, top, length, width [m], strike, dip, "
                                 "rake [deg], slip [m]")
    f.add_argument("points", help="CSV with columns north, east [m]")
    f.add_argument("-o", "--output", required=True, help="CSV to write")
    f.add_argument("--patch-size", type=float, nargs="+", metavar="M",
                   help="patch size [m] (one value, or along strike and down dip)")
    f.set_defaults(func=cmd_fault)

    s = sub.add_parser("slipmodel", help="read a slip model (fsp, param, GeoJSON, patch CSV, "
                                         "fault JSON): summary, moment report, CSV")
    s.add_argument("model", help="slip-model file (its format is recognised by content)")
    s.add_argument("--tables", help="a run's output folder or collection file: report the "
                                    "moment with its source-layer moduli")
    s.add_argument("--point", choices=["centre", "top-centre"],
                   help="what the rows' coordinates give (fsp, param), overriding the file")
    s.add_argument("-o", "--output", help="write the canonical patch table as CSV")
    s.set_defaults(func=cmd_slipmodel)

    a = p.parse_args(argv)
    try:
        a.func(a)
    except (OSError, ValueError) as err:
        print(f"tirax: error: {err}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
