"""The xarray engine "tirax": ``xr.open_dataset(path, engine="tirax")``.

Opens the output folder of a run (its text tables) or its collection file ``grnfun.all``,
both recognised by their content, not their names. The package lists the engine under the
``xarray.backends`` entry points, so an installed package is found by name; without the
installation the class itself serves as the engine
(``xr.open_dataset(path, engine=TiraxBackendEntrypoint)``).
"""

from __future__ import annotations

import os

from xarray.backends import BackendEntrypoint

from .collection import looks_like_collection
from .dataset import read_collection_dataset, read_tables_dataset
from .tables import TiraxFormatError, find_tables


def _path(filename_or_obj):
    try:
        return os.fspath(filename_or_obj)
    except TypeError:
        return None


class TiraxBackendEntrypoint(BackendEntrypoint):
    """Reader of the tables and the collection file of a TIRAX run.

    A folder opens as its text tables (:func:`tirax.open_tables`); a file as a collection
    file (:func:`tirax.open_collection`), whose components are read lazily from a memory map.
    """

    description = "Green's-function tables (folder) and collection file (grnfun.all) of TIRAX"
    open_dataset_parameters = ("filename_or_obj", "drop_variables")

    def open_dataset(self, filename_or_obj, *, drop_variables=None):
        path = _path(filename_or_obj)
        if path is None:
            raise TypeError("the tirax engine opens a path (a run's output folder or its "
                            f"collection file), not {type(filename_or_obj).__name__}")
        if os.path.isdir(path):
            return read_tables_dataset(path, drop_variables=drop_variables)
        if not os.path.exists(path):
            raise FileNotFoundError(f"{path}: no such folder or file")
        return read_collection_dataset(path, drop_variables=drop_variables)

    def guess_can_open(self, filename_or_obj) -> bool:
        path = _path(filename_or_obj)
        if path is None:
            return False
        if os.path.isdir(path):
            try:
                return bool(find_tables(path))
            except OSError:
                return False
        return looks_like_collection(path)


__all__ = ["TiraxBackendEntrypoint", "TiraxFormatError"]
