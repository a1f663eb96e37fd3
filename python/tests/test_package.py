"""The package as a whole: its version, and dask arrays computed through the ufuncs, with the
dask example of README.md run on a local distributed cluster."""
import contextlib
import io
import pathlib
import re

import numpy as np
import pytest

import vecmath

PROJECT = pathlib.Path(__file__).resolve().parents[2]


def test_version_is_the_header_s():
    header = (PROJECT / "include" / "vecmath.h").read_text()
    parts = [re.search(rf"^#define VECMATH_VERSION_{p} +(\d+)$", header, re.M).group(1)
             for p in ("MAJOR", "MINOR", "PATCH")]
    assert vecmath.__version__ == ".".join(parts) == "1.1.0"


@pytest.mark.parametrize("key", sorted(k for k, u in vecmath.ufuncs.items() if u.nin == u.nout == 1),
                         ids="-".join)
def test_help_is_the_function_s_at_its_level(key):
    function, level = key
    ufunc = vecmath.ufuncs[key]
    doc = ufunc.__doc__
    assert f"at the {level} level" in doc and f"vecmath.{ufunc.__name__}(np.float32([" in doc
    # The accuracy: measured over all inputs, exact, or (for a function whose sweep has not been
    # taken yet) said to be unmeasured, never silent.
    measured = ("over all 2^32 inputs", "Exact", "Not measured over all inputs yet")
    assert "Domain:" in doc and any(m in doc for m in measured)


def test_dask_chunks_are_computed_by_the_library():
    da = pytest.importorskip("dask.array")
    x = np.linspace(-20, 20, 10_001, dtype=np.float32)
    d = da.from_array(x, chunks=2_500)
    y = vecmath.sin_fast(d)
    assert isinstance(y, da.Array) and y.dtype == np.float32
    assert np.array_equal(y.compute(), vecmath.sin_fast(x))
    # A float64 array is declined (dask looks at the ufunc's loops); cast as the README says.
    with pytest.raises(TypeError):
        vecmath.sin_fast(d.astype(np.float64))
    assert np.array_equal(vecmath.sin_fast(d.astype(np.float64).astype(np.float32)).compute(),
                          vecmath.sin_fast(x))


@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")  # tornado
def test_readme_dask_example_on_a_local_cluster():
    pytest.importorskip("dask.distributed")
    readme = (PROJECT / "python" / "README.md").read_text()
    example = re.search(r"^## Dask\n.*?```python\n(.*?)```", readme, re.M | re.S).group(1)
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        exec(compile(example, "README.md", "exec"), {})
    # The sum of e^x over 10^7 uniform x in [0, 1): 10^7 (e - 1) within sampling error.
    assert float(printed.getvalue()) == pytest.approx(1e7 * (np.e - 1), rel=1e-3)
