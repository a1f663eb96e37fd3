"""Every function and level this build provides, against a double-precision reference on a sample:
special values, random bit patterns over the whole float range, and ordinary arguments. The
library's own accuracy tool sweeps far more inputs; this checks that each ufunc reaches the
function and level it names and keeps that level's bound."""
import math

import numpy as np
import pytest

import vecmath


def frac(x):
    # x - trunc(x) with the sign of x (frac(-3) = -0), and a zero of that sign at infinity.
    return np.where(np.isinf(x), np.copysign(0.0, x), np.copysign(x - np.trunc(x), x))


def round_half_away(x):
    # |x| + 0.5 is exact in double for every float below 2^24; above, floats are integers.
    return np.copysign(np.floor(np.abs(x) + 0.5), x)


# The mathematics of each function in double precision.
REFERENCES = {
    "ceil": np.ceil, "floor": np.floor, "frac": frac, "nearbyint": np.rint, "rint": np.rint,
    "round": round_half_away, "trunc": np.trunc, "maskadd": np.abs,
    "inv": lambda x: 1.0 / x, "sqrt": np.sqrt, "invsqrt": lambda x: 1.0 / np.sqrt(x),
    "cbrt": np.cbrt, "invcbrt": lambda x: 1.0 / np.cbrt(x),
    "exp": np.exp, "ln": np.log, "log10": np.log10,
    "cos": np.cos, "sin": np.sin, "tan": np.tan,
    "acos": np.arccos, "acosh": np.arccosh, "asin": np.arcsin, "asinh": np.arcsinh,
    "atan": np.arctan, "atanh": np.arctanh, "cosh": np.cosh, "sinh": np.sinh, "tanh": np.tanh,
    "erf": np.vectorize(math.erf, otypes=[float]), "erfc": np.vectorize(math.erfc, otypes=[float]),
    "exp2": np.exp2, "exp10": lambda x: np.power(10.0, x), "expm1": np.expm1, "log2": np.log2,
    "log1p": np.log1p,
}
# Functions whose every result is a float: compared bit for bit at every level.
EXACT = {"ceil", "floor", "frac", "nearbyint", "rint", "round", "trunc", "maskadd"}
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


@pytest.mark.parametrize("function, level", sorted(vecmath.ufuncs),
                         ids=[f"{f}-{l}" for f, l in sorted(vecmath.ufuncs)])
def test_within_the_level_bound(function, level):
    ufunc = vecmath.ufuncs[function, level]
    with np.errstate(all="ignore"):
        result = ufunc(SAMPLE)
    assert result.dtype == np.float32
    bad = violations(function, level, SAMPLE, result)
    assert bad.size == 0, f"{ufunc.__name__} out of bound at {bad[:8]!r}: {ufunc(bad[:8])!r}"
