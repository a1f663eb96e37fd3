"""numpy's own float32 validation data (the umath-validation-set-*.csv files that numpy ships with
its tests) for the functions numpy and the library share: every level of the library keeps its own
bound on those inputs, against a double-precision reference. The files give numpy's expected
result and numpy's tolerance; the library's levels are held to theirs instead (accurate 1 ULP,
balanced 4 ULP, fast relative 2^-11), with the special values matched exactly."""
import pathlib

import numpy as np
import pytest

import vecmath
from test_accuracy import violations

DATA = pathlib.Path(np.__file__).parent / "core" / "tests" / "data"
# The library's function and numpy's name for it in the file names.
SHARED = {"exp2": "exp2", "expm1": "expm1", "log2": "log2", "log1p": "log1p", "exp": "exp",
          "ln": "log", "log10": "log10"}


def float32_inputs(numpy_name):
    path = DATA / f"umath-validation-set-{numpy_name}.csv"
    if not path.exists():
        pytest.skip(f"{path.name} is not installed with this numpy")
    bits = [int(line.split(",")[1], 16) for line in path.read_text().splitlines()
            if line.startswith("np.float32,")]
    return np.array(bits, dtype=np.uint32).view(np.float32)


@pytest.mark.parametrize("level", vecmath.LEVELS)
@pytest.mark.parametrize("function", sorted(SHARED))
def test_numpy_validation_data_within_the_level_bound(function, level):
    if (function, level) not in vecmath.ufuncs:
        pytest.skip(f"{function} {level} is not in this build")
    x = float32_inputs(SHARED[function])
    assert x.size > 100
    ufunc = vecmath.ufuncs[function, level]
    with np.errstate(all="ignore"):
        result = ufunc(x)
    bad = violations(function, level, x, result)
    assert bad.size == 0, f"{ufunc.__name__} out of bound at {bad[:8]!r}: {ufunc(bad[:8])!r}"
