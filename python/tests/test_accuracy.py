"""Every function and level this build provides, against a double-precision reference on a sample:
special values, random bit patterns over the whole float range, and ordinary arguments. The
library's own accuracy tool sweeps far more inputs; this checks that each ufunc reaches the
function and level it names and keeps that level's bound."""
import math
import pathlib
import sys

import numpy as np
import pytest

import vecmath


# The library's registry of functions, imported from the source tree.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "src"))
import registry as REGISTRY  # noqa: E402

# The mathematics of each function in double precision, as the registry gives it in numpy.
REFERENCES = {f.name: eval(f"lambda x: {f.numpy}", {"np": np, "math": math})
              for f in REGISTRY.FUNCTIONS}
# Functions whose every result is a float: compared bit for bit at every level.
EXACT = {f.name for f in REGISTRY.FUNCTIONS if f.exact}
# Accurate and balanced levels in ULP of the correctly rounded result; the fast level in relative
# error, taken against 2^-126 for subnormal results.
ULP_BOUNDS = {"accurate": 1.0, "balanced": 4.0}
FAST_RELATIVE_BOUND = 2.0**-11


def sample():
    f32 = np.finfo(np.float32)
    tiny = f32.smallest_subnormal
    special = [0.0, np.inf, np.nan, 1.0, 0.5, 2.0, 3.0, 10.0, 1e-3, tiny, 2 * tiny,
               f32.tiny - tiny, f32.tiny, f32.max, 88.7, 89.0, 87.3, 103.9, 110.0, 1e10, 1e30]
    rng = np.random.default_rng(20261212)
    bits = rng.integers(0, 2**32, 4000, dtype=np.uint64).astype(np.uint32).view(np.float32)
    ordinary = rng.uniform(-10.0, 10.0, 2000)
    special = np.array(special, dtype=np.float32)
    return np.concatenate([special, -special, bits, ordinary.astype(np.float32)])


SAMPLE = sample()


def ulp_of(rounded):
    """The unit in the last place of float32 values held in doubles; the top binade's for
    values that rounded to infinity, 2^-149 below the normal range."""
    _, exponent = np.frexp(rounded)
    exponent = np.where(np.isinf(rounded), 128, np.where(rounded == 0.0, -125, exponent))
    return np.ldexp(1.0, np.clip(exponent, -125, 128) - 24)


def violations(function, level, x, result):
    """The inputs whose result breaks the level's bound (NaN, infinite and zero true results
    must match exactly, sign of zero included)."""
    with np.errstate(all="ignore"):
        exact = REFERENCES[function](x.astype(np.float64))
        rounded = exact.astype(np.float32)
        got = result.astype(np.float64)
        same = (result.view(np.uint32) == rounded.view(np.uint32)) | (np.isnan(result) & np.isnan(exact))
        if function in EXACT:
            return x[~same]
        special = np.isnan(exact) | np.isinf(exact) | (exact == 0.0)
        if level == "fast":
            error = np.abs(got - exact) / np.maximum(np.abs(exact), 2.0**-126)
            within = error <= FAST_RELATIVE_BOUND
        else:
            error = np.abs(got - exact) / ulp_of(rounded.astype(np.float64))
            within = error <= ULP_BOUNDS[level]
    return x[~same & (special | ~within)]


def test_every_function_has_a_reference():
    assert set(REFERENCES) == set(vecmath.FUNCTIONS)


UNARY = sorted(key for key, u in vecmath.ufuncs.items() if u.nin == 1 and u.nout == 1)


@pytest.mark.parametrize("function, level", UNARY, ids=[f"{f}-{l}" for f, l in UNARY])
def test_within_the_level_bound(function, level):
    ufunc = vecmath.ufuncs[function, level]
    with np.errstate(all="ignore"):
        result = ufunc(SAMPLE)
    assert result.dtype == np.float32
    bad = violations(function, level, SAMPLE, result)
    assert bad.size == 0, f"{ufunc.__name__} out of bound at {bad[:8]!r}: {ufunc(bad[:8])!r}"
