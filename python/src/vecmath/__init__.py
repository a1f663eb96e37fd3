"""Vectorised single-precision math functions for x86-64 (AVX2, FMA3) as NumPy ufuncs.

Every function comes at three accuracy levels, each its own ufunc:

    vecmath.exp(x)            accurate: at most 1 ULP
    vecmath.exp_balanced(x)   balanced: at most 4 ULP
    vecmath.exp_fast(x)       fast: relative error at most 2^-11

They compute float32 only and behave as numpy.exp does otherwise: out=, where=, broadcasting,
views of any layout, 0-d arrays and numpy float32 scalars (np.float32(1.5); a Python float is a
float64 to numpy and is refused, as is any input that float32 cannot hold exactly). Errors (a
domain error, a pole, an overflow, an underflow) follow np.errstate (invalid, divide, over,
under) from the floating-point flags of the call, as for numpy's own ufuncs. help() of a ufunc
gives its domain, the level's bound, special values and an example.

`ufuncs` maps (function, level) to the ufunc for every function this build of the library
provides; `FUNCTIONS` lists all of the library's functions, `LEVELS` the level names.
"""
import contextlib

from ._vecmath import FUNCTIONS, __version__, ufuncs
from . import _vecmath

LEVELS = ("accurate", "balanced", "fast")

globals().update({ufunc.__name__: ufunc for ufunc in ufuncs.values()})

__all__ = ["FUNCTIONS", "LEVELS", "ufuncs", "flush_denormals", "quiet_range"] + sorted(
    ufunc.__name__ for ufunc in ufuncs.values())


def _level_of(name):
    """(function, level) for the name of a ufunc, whether this build provides it or not."""
    for level in LEVELS[1:]:
        function = name.removesuffix("_" + level)
        if function != name and function in FUNCTIONS:
            return function, level
    return (name, LEVELS[0]) if name in FUNCTIONS else None


def __getattr__(name):
    known = _level_of(name)
    if known is None:
        raise AttributeError(f"module 'vecmath' has no attribute '{name}'")
    raise AttributeError(f"vecmath.{name}: this build of the vecmath library does not provide "
                         f"{known[0]} at the {known[1]} level yet")


@contextlib.contextmanager
def _mode_field(mask, value):
    """Sets one field of the calling thread's mode word for the block, and puts the field's
    previous value back after it (the other fields keep what the block made of them)."""
    previous = _vecmath.set_mode((_vecmath.mode() & ~mask) | value)
    try:
        yield
    finally:
        _vecmath.set_mode((_vecmath.mode() & ~mask) | (previous & mask))


def flush_denormals():
    """Context manager: in this thread, vecmath's functions read subnormal inputs as zeros of the
    same sign and return zeros for subnormal results (flush-to-zero, denormals-are-zero)."""
    return _mode_field(_vecmath.MODE_DENORMAL_MASK, _vecmath.MODE_FTZDAZ)


def quiet_range():
    """Context manager: in this thread, exp returns +inf above its range and +0 below it
    without an overflow or underflow error."""
    return _mode_field(_vecmath.MODE_ERRMODE_MASK, _vecmath.MODE_QUIET_RANGE)
