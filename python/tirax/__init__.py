"""Python toolkit for the Green's-function tables of TIRAX.

Read the text tables and the collection file of a run into xarray Datasets, export them
to NetCDF, plot them, and sum them over finite-fault slip models (:func:`forward`).

>>> import tirax
>>> ds = tirax.open_tables("example-out/")
>>> ds.Uz.sel(source="ss", time=0.0)          # coseismic Uz of the strike-slip source
>>> import xarray as xr
>>> col = xr.open_dataset("example-out/grnfun.all", engine="tirax")   # read lazily
"""

from importlib import resources as _resources

from .conventions import COMPONENTS, SOURCES
from .dataset import open_collection, open_run, open_tables, receiver_site
from .patches import check_patch_table, make_patch_table
from .points import (PointsError, check_points, make_points, read_points, read_receivers,
                     read_stations)
from .slipmodels import (SlipModelError, SlipModelWarning, moment_report, patches_from_fault,
                         read_slip_model, write_patch_csv)
from .tables import IncompleteRunWarning, TiraxFormatError, read_table

__all__ = ["open_tables", "open_collection", "open_run", "receiver_site", "read_table",
           "TiraxFormatError", "IncompleteRunWarning", "COMPONENTS", "SOURCES",
           "make_patch_table", "check_patch_table",
           "read_slip_model", "moment_report", "patches_from_fault", "write_patch_csv",
           "SlipModelError", "SlipModelWarning",
           "read_points", "read_stations", "read_receivers", "make_points", "check_points",
           "PointsError"]

try:  # the finite-fault and plotting parts are optional at import time of the readers
    from .fault import Fault, fault_displacement  # noqa: F401
    from .forward import (FaultEdgeWarning, OutOfRangeWarning, forward,  # noqa: F401
                          receiver_sites)
    # tirax.observe (gnss, los, grid, field), tirax.coulomb, tirax.history, tirax.greens,
    # tirax.depths
    from . import coulomb, depths, greens, history, observe  # noqa: F401
    __all__ += ["Fault", "fault_displacement", "forward", "receiver_sites",
                "OutOfRangeWarning", "FaultEdgeWarning", "observe", "coulomb", "history",
                "greens", "depths"]
except ImportError:  # pragma: no cover - only while the package is being assembled
    pass

# The version of the programs built from the same source tree (file VERSION).
__version__ = (_resources.files(__name__) / "VERSION").read_text(encoding="ascii").strip()
