"""Command line: ``python3 -m tirax VERB ...``.

    python3 -m tirax export OUTDIR out.nc
    python3 -m tirax plot OUTDIR --component Uz --source ss -o fig.png
    python3 -m tirax model INPUT -o model.png
    python3 -m tirax fault OUTDIR fault.json points.csv -o out.csv
    python3 -m tirax slipmodel MODEL [--tables OUTDIR] [-o patches.csv]
    python3 -m tirax gnss TABLES MODEL STATIONS.csv -o out.csv
    python3 -m tirax los TABLES MODEL POINTS.csv --incidence DEG (--heading DEG |
                     --los-azimuth DEG) [--dates D1 D2] -o out.csv
    python3 -m tirax grid TABLES MODEL --region W/E/S/N --spacing KM [--depth KM] -o out.nc
    python3 -m tirax map TABLES MODEL [--region W/E/S/N] [--stations STATIONS.csv] -o map.png
    python3 -m tirax field TABLES MODEL POINTS.csv [--depth KM] -o out.csv
    python3 -m tirax coulomb TABLES MODEL RECEIVERS.csv --friction MU [--skempton B] -o out.csv
    python3 -m tirax greens TABLES MODEL [--stations S.csv] [--insar P.csv --incidence DEG
                     --heading DEG] [--receivers R.csv --friction MU] -o G.nc

OUTDIR is a run's output folder (its text tables), its collection file grnfun.all or a
NetCDF export of either; TABLES the same (a folder gives its text tables and grnfun.all);
MODEL a slip model of any format that ``slipmodel`` reads. Errors are printed as one line
"tirax: error: ..." with exit status 1.
"""

from __future__ import annotations

import argparse
import csv
import math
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



# ---- observation verbs ----------------------------------------------------------------------

def _model(a, history=True):
    """The slip model of the command line, with its slip history (--history) unless
    ``history`` is False."""
    from .slipmodels import read_slip_model
    model = read_slip_model(a.model)
    if history and getattr(a, "history", None):
        from .history import apply_history, read_history
        model = apply_history(model, read_history(a.history, model),
                              include_model=not a.history_only)
    elif getattr(a, "history_only", False):
        raise ValueError("--history-only needs --history FILE")
    return model


def _forward_kwargs(a) -> dict:
    kw = {"out_of_range": a.out_of_range}
    if a.patch_size is not None:
        kw["patch_size"] = a.patch_size[0] if len(a.patch_size) == 1 else tuple(a.patch_size)
    return kw


def _km(v):
    return None if v is None else float(v) * 1e3


def _write_points(ds, a, variables, first, depth=False) -> None:
    from .observe import write_csv, write_series_netcdf
    if a.output.lower().endswith((".png", ".pdf", ".svg")) and "u_east" in ds:
        from .plot import plot_series
        title = None
        if getattr(a, "history", None):
            what = "the slip history alone" if a.history_only else \
                "the model's slip and its slip history"
            title = f"displacement since before the event: {what} ({os.path.basename(a.history)})"
        _save(plot_series(ds, getattr(a, "names", None), title=title), a.output)
        return
    if a.output.lower().endswith((".nc", ".nc4", ".netcdf")):
        write_series_netcdf(ds[variables], a.output, origin=a.origin)
    else:
        write_csv(ds, a.output, variables, first=first, depth=depth)
    print(f"wrote {a.output} ({ds.sizes['point']} {first}s x {ds.sizes['time']} times)")


def cmd_gnss(a) -> None:
    from .observe import DISPLACEMENT, gnss
    from .points import read_points
    res = gnss(a.tables, _model(a), read_points(a.stations), a.times, origin=a.origin,
               **_forward_kwargs(a))
    _write_points(res, a, list(DISPLACEMENT), "station")


def _angle(text, what):
    """A number of degrees, or a NetCDF grid file (``file.nc`` or ``file.nc?variable``) of
    one angle per pixel."""
    if text is None:
        return None
    try:
        return float(text)
    except ValueError:
        pass
    import xarray as xr
    path, _, name = str(text).partition("?")
    if not os.path.isfile(path):
        raise ValueError(f"--{what} {text}: neither a number of degrees nor a grid file")
    ds = xr.open_dataset(path)
    names = [name] if name else [v for v in ds.data_vars if ds[v].ndim == 2]
    if len(names) != 1 or names[0] not in ds:
        raise ValueError(f"--{what} {text}: name the angle variable (file.nc?variable); the "
                         f"file has {list(ds.data_vars)}")
    return ds[names[0]].load()


def _point_angles(path, a):
    """Incidence, heading and LOS azimuth per point from the columns ``incidence``,
    ``heading``, ``los_azimuth`` of the points file, where the options do not give them."""
    from .points import csv_table, read_lines
    _, names, body = csv_table(read_lines(path))
    out = {}
    for key in ("incidence", "heading", "los_azimuth"):
        opt = getattr(a, key)
        if key in names:
            if opt is not None:
                raise ValueError(f"{path}: the column {key} and the option --"
                                 f"{key.replace('_', '-')} both give it; keep one")
            col = names.index(key)
            vals = []
            for ln, cells in body:
                try:
                    vals.append(float(cells[col]))
                except (ValueError, IndexError):
                    raise ValueError(f"{path}, line {ln}: {key} is not a number") from None
            out[key] = np.array(vals)
        elif opt is not None:
            out[key] = _angle(opt, key.replace("_", "-"))
    return out


def cmd_los(a) -> None:
    from .observe import los
    from .points import read_points
    pts = read_points(a.points)
    ang = _point_angles(a.points, a)
    if "incidence" not in ang:
        raise ValueError("the incidence angle is needed: --incidence DEG or a column "
                         "incidence in the points file")
    res = los(a.tables, _model(a), pts, ang["incidence"], ang.get("heading"),
              ang.get("los_azimuth"), looking=a.looking, times=a.times, dates=a.dates,
              origin=a.origin, **_forward_kwargs(a))
    _write_points(res, a, ["los"], "point")
    if a.dates is not None:
        print(f"  los_m is the change from {res.attrs['reference_time_days']:g} to "
              f"{float(res['time'].values[0]):g} days after the event")


def _grid(a, model, components):
    from .observe import grid, parse_region
    return grid(a.tables, model, parse_region(a.region), a.spacing, depth=_km(a.depth),
                components=components, times=a.times, dates=a.dates, origin=a.origin,
                incidence=_angle(a.incidence, "incidence"), heading=_angle(a.heading, "heading"),
                los_azimuth=_angle(a.los_azimuth, "los-azimuth"), looking=a.looking,
                interface=a.interface, **_forward_kwargs(a))


def cmd_grid(a) -> None:
    from .cfgrid import write_grid
    g = _grid(a, _model(a), a.components)
    write_grid(g, a.output)
    dims = [d for d in g.dims if d != "time"]
    print(f"wrote {a.output} ({' x '.join(f'{g.sizes[d]} {d}' for d in dims)} x "
          f"{g.sizes['time']} times: {', '.join(g.data_vars)})")


def default_region(model, tables, margin_km=None):
    """A region around the fault: its surface projection widened by its own size (at least
    20 km), as far as every node stays within the tables' largest distance of every
    patch."""
    from .forward import receiver_sites
    from .plot import patch_outlines
    rings = patch_outlines(model)
    x0, x1 = float(rings[..., 0].min()), float(rings[..., 0].max())
    y0, y1 = float(rings[..., 1].min()), float(rings[..., 1].max())
    rmax = float(receiver_sites(tables)[0].data["r"].max()) / 1e3
    geographic = model.attrs.get("frame") == "geographic"
    to_km_x = 111.32 * np.cos(np.radians(0.5 * (y0 + y1))) if geographic else 1.0
    to_km_y = 110.57 if geographic else 1.0
    size = max((x1 - x0) * to_km_x, (y1 - y0) * to_km_y)
    m = margin_km if margin_km is not None else max(size, 20.0)
    # a corner of the region lies hypot(size + m, size + m) from the farthest patch at most
    m = min(m, 0.95 * rmax / math.sqrt(2.0) - size)
    if m <= 0:
        raise ValueError(f"the tables reach {rmax:g} km, too little for a map around this "
                         f"fault ({size:.3g} km): give --region")
    return (x0 - m / to_km_x, x1 + m / to_km_x, y0 - m / to_km_y, y1 + m / to_km_y)


def cmd_map(a) -> None:
    from .observe import _summed
    from .plot import plot_map
    from .points import read_points
    shown = _model(a, history=False)               # drawn: the model's own patches
    model = _model(a)
    if a.region is None:
        a.region = "/".join(f"{v:.6g}" for v in default_region(shown, a.tables))
    if a.spacing is None:
        from .observe import parse_region
        w, e, s, n = parse_region(a.region)
        extent = max(e - w, n - s) * (111.0 if model.attrs.get("frame") == "geographic"
                                      else 1.0)
        a.spacing = extent / 80.0
    component = a.component or ("los" if a.incidence is not None else "up")
    if a.times is None and a.time is not None:
        a.times = [a.time]
    g = _grid(a, model, "displacement" if component in ("east", "north", "up", "los")
              else [component])
    stations = None
    if a.stations:
        st = read_points(a.stations)
        stations = _summed(a.tables, model, st, a.times, a.dates, a.origin,
                           components="displacement", **_forward_kwargs(a)).isel(time=-1)
    fig = plot_map(g, component, None, patches=shown, stations=stations, wrap=a.wrap)
    _save(fig, a.output)


def cmd_field(a) -> None:
    from .forward import COMPONENTS
    from .observe import field
    from .points import read_points
    res = field(a.tables, _model(a), read_points(a.points), depth=_km(a.depth),
                components=a.components, times=a.times, origin=a.origin,
                interface=a.interface, **_forward_kwargs(a))
    _write_points(res, a, [c for c in COMPONENTS if c in res], "point", depth=True)



def _mechanism(text):
    """"STRIKE/DIP/RAKE" -> three floats (or None)."""
    if text is None:
        return None
    try:
        vals = [float(v) for v in str(text).split("/")]
    except ValueError:
        vals = []
    if len(vals) != 3:
        raise ValueError(f"--mechanism {text}: expected STRIKE/DIP/RAKE in degrees, e.g. "
                         "290/90/180")
    return tuple(vals)


def cmd_coulomb(a) -> None:
    from .coulomb import coulomb, coulomb_grid, receivers_from_model
    from .points import read_receivers
    given = [a.receivers is not None, a.region is not None, a.receiver_fault is not None]
    if sum(given) != 1:
        raise ValueError("give the receivers one way: a CSV file (name, lon, lat, depth_km, "
                         "strike, dip, rake), a grid (--region, --spacing, --depth, "
                         "--mechanism) or --receiver-fault FILE")
    model, drawn = _model(a), _model(a, history=False)
    mech = _mechanism(a.mechanism)
    kw = dict(skempton=a.skempton, interface=a.interface, times=a.times, dates=a.dates,
              origin=a.origin, **_forward_kwargs(a))
    out = a.output.lower()
    if a.region is not None:
        from .observe import parse_region
        if a.spacing is None or a.depth is None or mech is None:
            raise ValueError("a receiver grid needs --spacing KM, --depth KM and --mechanism "
                             "STRIKE/DIP/RAKE")
        g = coulomb_grid(a.tables, model, parse_region(a.region), a.spacing, a.depth * 1e3,
                         mech, a.friction, **kw)
        if out.endswith((".png", ".pdf", ".svg")):
            from .plot import plot_maps
            times = g["time"].values if a.times is not None or g.sizes["time"] <= 3 else \
                g["time"].values[[0, -1]]
            _save(plot_maps(g, "dcfs", times, patches=drawn, vmax=a.vmax, percentile=90.0),
                  a.output)
            return
        if not out.endswith((".nc", ".nc4", ".netcdf")):
            raise ValueError(f"{a.output}: a receiver grid is written as NetCDF (.nc) or "
                             "drawn (.png)")
        from .cfgrid import write_grid
        write_grid(g, a.output)
        print(f"wrote {a.output} ({g.sizes['lat' if 'lat' in g.dims else 'y']} x "
              f"{g.sizes['lon' if 'lon' in g.dims else 'x']} nodes x {g.sizes['time']} times)")
        return
    if a.receivers is not None:
        rec = read_receivers(a.receivers)
    else:
        from .slipmodels import read_slip_model
        rec = receivers_from_model(read_slip_model(a.receiver_fault))
    res = coulomb(a.tables, model, rec, a.friction, mechanism=mech, **kw)
    variables = ["normal", "shear", "dcfs"]
    if out.endswith((".nc", ".nc4", ".netcdf")) and "pore_pressure" in res:
        variables.append("pore_pressure")
    _write_points(res, a, variables, "receiver", depth=True)


def cmd_greens(a) -> None:
    from .greens import greens_matrix
    from .points import read_points, read_receivers
    stations = read_points(a.stations) if a.stations else None
    insar = ang = None
    if a.insar:
        insar = read_points(a.insar)
        ang = _point_angles(a.insar, a)
        if "incidence" not in ang:
            raise ValueError("InSAR points need the incidence angle: --incidence DEG or a "
                             "column incidence")
    receivers = read_receivers(a.receivers) if a.receivers else None
    ang = ang or {}
    G = greens_matrix(a.tables, _model(a), stations=stations,
                      gnss_components=a.gnss_components, insar=insar,
                      incidence=ang.get("incidence"), heading=ang.get("heading"),
                      los_azimuth=ang.get("los_azimuth"), looking=a.looking,
                      receivers=receivers, friction=a.friction, skempton=a.skempton,
                      mechanism=_mechanism(a.mechanism), interface=a.interface, path=a.output,
                      out_of_range=a.out_of_range, patch_size=_forward_kwargs(a).get(
                          "patch_size"), memory_mb=a.memory_mb, origin=a.origin)
    sizes = G["G"].shape
    G.close()
    print(f"wrote {a.output} (G: {sizes[0]} observations x {sizes[1]} patches x 2 slip "
          f"components x {sizes[3]} times)")


def _joined_values(argv: list) -> list:
    """``--region -8/8/-6/6`` as ``--region=-8/8/-6/6``: a value starting with a minus sign
    would otherwise be taken for an option (a region west of Greenwich, a local frame)."""
    out = []
    i = 0
    while i < len(argv):
        if argv[i] in ("--region", "--mechanism") and i + 1 < len(argv) and \
                argv[i + 1].startswith("-") and "/" in argv[i + 1]:
            out.append(f"{argv[i]}={argv[i + 1]}")
            i += 2
            continue
        out.append(argv[i])
        i += 1
    return out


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

    def common(q, times=True, history=True):
        q.add_argument("tables", help="a run's output folder, its grnfun.all or a NetCDF "
                                      "export")
        q.add_argument("model", help="slip model (fsp, param, GeoJSON, patch CSV, fault "
                                     "JSON; recognised by content)")
        if times:
            q.add_argument("--times", nargs="+", metavar="T",
                           help="times: days after the event, or dates with --origin "
                                "(default: the tables' times); linear between samples")
        q.add_argument("--origin", help="origin time of the event, e.g. 2011-03-11T05:46:24 "
                                        "(for dates, and the NetCDF time axis)")
        q.add_argument("--out-of-range", choices=["raise", "nan"], default="raise",
                       help="points beyond the tables' distances: an error (default) or NaN")
        q.add_argument("--patch-size", type=float, nargs="+", metavar="M",
                       help="point-source size of the tables' part [m] (one value, or along "
                            "strike and down dip; 0: one per patch)")
        if history:
            q.add_argument("--history", help="slip history CSV (patch, time_days, "
                                             "slip_increment_m[, rake]) added to the model's "
                                             "slip")
            q.add_argument("--history-only", action="store_true",
                           help="the history's slip alone (the model gives the geometry)")

    def at_depth(q):
        q.add_argument("--depth", type=float, help="depth [km] (default the surface); "
                                                   "between the tables' receiver depths of "
                                                   "one layer interpolated")
        q.add_argument("--interface", choices=["above", "below"],
                       help="the side taken by a depth exactly on a layer interface")

    def geometry(q):
        q.add_argument("--incidence", help="incidence angle [deg from the vertical], or a "
                                           "grid file (file.nc?variable) per pixel")
        side = q.add_mutually_exclusive_group()
        side.add_argument("--heading", help="satellite heading [deg clockwise from north]")
        side.add_argument("--los-azimuth", dest="los_azimuth",
                          help="azimuth from the ground towards the satellite [deg clockwise "
                               "from north]")
        q.add_argument("--looking", choices=["right", "left"], default="right",
                       help="side the radar looks to (with --heading; default right)")

    q = sub.add_parser("gnss", help="GNSS time series at stations (CSV or NetCDF)")
    common(q)
    q.add_argument("stations", help="CSV with name, lon, lat (or name, north_m, east_m)")
    q.add_argument("--names", nargs="+", help="the stations drawn in a .png (default the "
                                              "first eight)")
    q.add_argument("-o", "--output", required=True,
                   help="CSV (station, lon, lat, time_days, east_m, north_m, up_m), .nc, or "
                        ".png (the series drawn)")
    q.set_defaults(func=cmd_gnss)

    q = sub.add_parser("los", help="line-of-sight displacement at points (InSAR)")
    common(q)
    q.add_argument("points", help="CSV with name, lon, lat (or name, north_m, east_m); "
                                  "optional columns incidence, heading or los_azimuth")
    geometry(q)
    q.add_argument("--dates", nargs=2, metavar=("D1", "D2"),
                   help="the LOS change from D1 to D2 (days or dates): an interferogram")
    q.add_argument("-o", "--output", required=True,
                   help="CSV (point, lon, lat, time_days, los_m) or .nc")
    q.set_defaults(func=cmd_los)

    q = sub.add_parser("grid", help="components on a regular grid as CF NetCDF (GMT reads it)")
    common(q)
    q.add_argument("--region", required=True, help="W/E/S/N: degrees, or km of the local "
                                                   "frame of a model in north/east")
    q.add_argument("--spacing", type=float, required=True, help="node spacing [km]")
    at_depth(q)
    q.add_argument("--components", nargs="+", default=["displacement"],
                   help="groups or names (default displacement)")
    geometry(q)
    q.add_argument("--dates", nargs=2, metavar=("D1", "D2"),
                   help="the change from D1 to D2 (days or dates)")
    q.add_argument("-o", "--output", required=True, help="NetCDF file")
    q.set_defaults(func=cmd_grid)

    q = sub.add_parser("map", help="a map PNG: a component, the fault's patches coloured by "
                                   "slip, stations and their horizontal displacements")
    common(q, times=False)
    q.add_argument("--component", help="east, north, up (default), los (with --incidence), "
                                       "or another component of the summation")
    q.add_argument("--time", type=float, help="days after the event (default the tables' "
                                              "last time)")
    q.add_argument("--dates", nargs=2, metavar=("D1", "D2"),
                   help="the change from D1 to D2 (days or dates)")
    q.add_argument("--region", help="W/E/S/N (default: around the fault)")
    q.add_argument("--spacing", type=float, help="node spacing [km] (default: 80 nodes "
                                                 "across)")
    at_depth(q)
    q.add_argument("--stations", help="CSV with name, lon, lat: drawn with their horizontal "
                                      "displacement")
    geometry(q)
    q.add_argument("--wrap", type=float, help="draw the field modulo this value [m], as "
                                              "fringes")
    q.add_argument("-o", "--output", required=True, help="image file (.png)")
    q.set_defaults(func=cmd_map, times=None)

    q = sub.add_parser("field", help="every component at points (CSV or NetCDF)")
    common(q)
    q.add_argument("points", help="CSV with name, lon, lat (or name, north_m, east_m); "
                                  "optional depth_km")
    at_depth(q)
    q.add_argument("--components", nargs="+", help="groups or names (default all that the "
                                                   "tables allow)")
    q.add_argument("-o", "--output", required=True,
                   help="CSV (point, lon, lat, depth_km, time_days, one column per "
                        "component) or .nc")
    q.set_defaults(func=cmd_field)

    q = sub.add_parser("coulomb", help="Coulomb failure stress change on receiver faults")
    common(q, times=True)
    q.add_argument("receivers", nargs="?", help="CSV with name, lon, lat, depth_km, strike, "
                                                "dip, rake")
    q.add_argument("--friction", type=float, required=True,
                   help="effective friction coefficient (with --skempton: the friction)")
    q.add_argument("--skempton", type=float, help="Skempton's coefficient B: the undrained "
                                                  "form with the pore pressure change")
    q.add_argument("--mechanism", help="STRIKE/DIP/RAKE of receivers that carry none (and of "
                                       "a receiver grid)")
    q.add_argument("--region", help="W/E/S/N: receivers on a grid (with --spacing, --depth, "
                                    "--mechanism)")
    q.add_argument("--spacing", type=float, help="grid spacing [km]")
    at_depth(q)
    q.add_argument("--vmax", type=float, help="colour scale limit of a map [Pa] (default "
                                              "the 90th percentile of |dCFS|)")
    q.add_argument("--receiver-fault", dest="receiver_fault",
                   help="a slip-model file whose patches are the receivers (slip ignored)")
    q.add_argument("--dates", nargs=2, metavar=("D1", "D2"),
                   help="the change from D1 to D2 (days or dates)")
    q.add_argument("-o", "--output", required=True,
                   help="CSV (receiver, lon, lat, depth_km, time_days, normal_pa, shear_pa, "
                        "dcfs_pa) or .nc; a grid: .nc or .png (maps at the first and last "
                        "time, or at --times)")
    q.set_defaults(func=cmd_coulomb)

    q = sub.add_parser("greens", help="Green's-function matrix G[observation, patch, "
                                      "slip_component, time] as NetCDF")
    common(q, times=False, history=False)
    q.add_argument("--stations", help="GNSS stations CSV (name, lon, lat)")
    q.add_argument("--gnss-components", nargs="+", default=["east", "north", "up"],
                   choices=["east", "north", "up"], help="default east north up")
    q.add_argument("--insar", help="InSAR points CSV (name, lon, lat; optional incidence, "
                                   "heading or los_azimuth)")
    geometry(q)
    q.add_argument("--receivers", help="receivers CSV (name, lon, lat, depth_km, strike, "
                                       "dip, rake) for dCFS")
    q.add_argument("--friction", type=float, help="friction of the receivers' dCFS")
    q.add_argument("--skempton", type=float, help="Skempton's coefficient (undrained dCFS)")
    q.add_argument("--mechanism", help="STRIKE/DIP/RAKE of receivers that carry none")
    q.add_argument("--interface", choices=["above", "below"],
                   help="the side taken by receivers exactly on a layer interface")
    q.add_argument("--memory-mb", type=float, default=256.0,
                   help="working memory per block of observations [MB] (default 256)")
    q.add_argument("-o", "--output", required=True, help="NetCDF file")
    q.set_defaults(func=cmd_greens)

    a = p.parse_args(_joined_values(sys.argv[1:] if argv is None else list(argv)))
    try:
        a.func(a)
    except (OSError, ValueError) as err:
        print(f"tirax: error: {err}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
