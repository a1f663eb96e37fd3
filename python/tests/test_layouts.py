"""The ufuncs on every layout numpy can hand them (views with any strides, broadcasting, out=,
where=, 0-d arrays and scalars, empty arrays), the dtypes they take and refuse, and the functions
this build provides. Each layout's results must equal, bit for bit, the function of the same
values laid out contiguously."""
import mmap

import numpy as np
import pytest

import vecmath

# The ufuncs of one input and one result; those of two inputs or two results are in test_pairs.py.
UFUNCS = sorted((key, u) for key, u in vecmath.ufuncs.items() if u.nin == 1 and u.nout == 1)
UFUNC_IDS = [f"{f}-{l}" for (f, l), _ in UFUNCS]
every_ufunc = pytest.mark.parametrize("ufunc", [u for _, u in UFUNCS], ids=UFUNC_IDS)

N = 1003  # several blocks and a partial one, and over numpy's threshold for releasing the GIL
# Long enough for the strided walks' main loops, whole blocks of up to 32 and a partial one, with
# one side contiguous or both sides strided.
LONG = 2 * 1024 + 501


def values(shape, seed=1):
    """Ordinary arguments of every function with a few special ones among them."""
    rng = np.random.default_rng(seed)
    x = rng.uniform(-4.0, 4.0, shape).astype(np.float32)
    flat = x.reshape(-1)
    special = np.float32([0.0, -0.0, np.inf, -np.inf, np.nan, 1e-40, 0.5, 1.0, 100.0, -100.0, -1.0])
    flat[5::97] = np.resize(special, flat[5::97].size)
    return x


def bits(a):
    return np.ascontiguousarray(a).view(np.uint32)


def expected(ufunc, x):
    return ufunc(np.ascontiguousarray(x))


def unaligned(n):
    """A float32 array starting one byte past an aligned address."""
    return np.frombuffer(bytearray(4 * n + 1), dtype=np.float32, offset=1, count=n)


def packed_field(n, padding):
    """A float32 field of packed records of 4 + padding bytes: strides not a multiple of 4, and
    unaligned elements when padding is odd."""
    records = np.zeros(n, dtype=np.dtype([("pad", f"V{padding}"), ("x", "<f4")]))
    return records["x"]


# Each layout: (input view, out= view or None), both filled from values().
def layout_contiguous():
    return values(N), None


def layout_out():
    return values(N), np.empty(N, np.float32)


def layout_in_place():
    x = values(N)
    return x, x


def layout_reversed():
    return values(N)[::-1], None


def layout_strided_both():
    return values(3 * N)[::3], np.empty(2 * N, np.float32)[::-2]


def layout_strided_into_contiguous():
    return values(2 * LONG)[::2], np.empty(LONG, np.float32)


def layout_contiguous_into_strided():
    return values(LONG), np.empty(2 * LONG, np.float32)[::2]


def layout_strided_in_place():
    x = values(2 * LONG)[::2]
    return x, x


def layout_two_dimensional_view():
    return values((40, 90))[::2, 1::3], np.empty((20, 60), np.float32)[:, ::2]


def layout_transposed():
    return values((37, 29)).T, None


def layout_broadcast_column():
    return values((7, 1)), np.empty((7, 150), np.float32)


def layout_broadcast_row():
    return values((1, N)), np.empty((3, N), np.float32)


def layout_broadcast_scalar():
    return np.broadcast_to(values(1), (N,)), None


def layout_unaligned_input():
    x = unaligned(N)
    x[...] = values(N)
    return x, None


def layout_unaligned_output():
    return values(N), unaligned(N)


def layout_byte_strides():
    x = packed_field(N, 2)
    x[...] = values(N)
    return x, packed_field(N, 1)


def layout_overlapping():
    x = values(N + 1)
    return x[:-1], x[1:]


LAYOUTS = [layout_contiguous, layout_out, layout_in_place, layout_reversed, layout_strided_both,
           layout_strided_into_contiguous, layout_contiguous_into_strided, layout_strided_in_place,
           layout_two_dimensional_view, layout_transposed, layout_broadcast_column,
           layout_broadcast_row, layout_broadcast_scalar, layout_unaligned_input,
           layout_unaligned_output, layout_byte_strides, layout_overlapping]


@every_ufunc
@pytest.mark.parametrize("layout", LAYOUTS, ids=[f.__name__[7:] for f in LAYOUTS])
def test_layout(ufunc, layout):
    x, out = layout()
    with np.errstate(all="ignore"):
        want = np.broadcast_to(expected(ufunc, x), x.shape if out is None else out.shape)
        got = ufunc(x) if out is None else ufunc(x, out=out)
    assert out is None or got is out
    assert got.shape == want.shape and got.dtype == np.float32
    assert np.array_equal(bits(got), bits(want))


@every_ufunc
def test_where_leaves_the_other_elements(ufunc):
    x = values(N)
    mask = np.random.default_rng(2).random(N) < 0.5
    out = np.full(N, -7.0, np.float32)
    with np.errstate(all="ignore"):
        ufunc(x, out=out, where=mask)
        want = np.where(mask, expected(ufunc, x), np.float32(-7.0))
    assert np.array_equal(bits(out), bits(want))


def huge_stride_views():
    """Two elements 2^33 bytes (2^31 elements) apart, beyond the library's 32-bit element strides,
    in an anonymous mapping that the system does not back until it is touched."""
    span = 2**33
    try:
        memory = mmap.mmap(-1, span + 4096, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS | 0x4000)
    except OSError as error:  # 0x4000: MAP_NORESERVE
        pytest.skip(f"no address space for a 2^33-byte mapping: {error}")
    base = np.frombuffer(memory, dtype=np.uint8)
    x = np.lib.stride_tricks.as_strided(base[:8].view(np.float32), shape=(2,), strides=(span,))
    out = np.lib.stride_tricks.as_strided(base[span + 8:].view(np.float32), shape=(2,),
                                          strides=(-span,))
    return x, out


@every_ufunc
def test_strides_beyond_32_bits(ufunc):
    x, out = huge_stride_views()
    x[...] = np.float32([0.75, 2.5])
    with np.errstate(all="ignore"):
        ufunc(x, out=out)
        want = ufunc(np.float32([0.75, 2.5]))
    assert np.array_equal(bits(out), bits(want))


@pytest.mark.parametrize("shape", [(0,), (3, 0), (0, 5)])
def test_empty(shape):
    x = np.empty(shape, np.float32)
    result = vecmath.exp(x)
    assert result.shape == shape and result.dtype == np.float32
    assert vecmath.exp(x, out=np.empty(shape, np.float32)).shape == shape


@pytest.mark.parametrize("x", [np.float32(1.5), np.array(1.5, np.float32), np.array([[1.5]], np.float32)],
                         ids=["scalar", "0-d", "1x1"])
def test_scalars_and_0d_as_numpy_exp(x):
    result = vecmath.exp(x)
    assert type(result) is type(np.exp(x))
    assert np.shape(result) == np.shape(x)
    assert result == vecmath.exp(np.float32([1.5]))[0]


@pytest.mark.parametrize("dtype", [np.float16, np.int8, np.uint16])
def test_safely_castable_inputs_are_taken(dtype):
    x = np.arange(0, 12).astype(dtype)
    assert np.array_equal(vecmath.exp(x), vecmath.exp(x.astype(np.float32)))


@pytest.mark.parametrize("x", [np.linspace(0, 1, 5), np.arange(5), 1.0, np.float64(2.0)],
                         ids=["float64", "int64", "python-float", "float64-scalar"])
def test_inputs_that_lose_precision_are_refused(x):
    dtype = np.asarray(x).dtype
    with pytest.raises(TypeError, match=f"vecmath.exp computes in float32 only .* dtype {dtype}"):
        vecmath.exp(x)
    # The cast is there for the asking.
    cast = vecmath.exp(x, dtype=np.float32)
    assert np.array_equal(cast, vecmath.exp(np.asarray(x).astype(np.float32)))


def test_other_type_errors_keep_numpy_messages():
    with pytest.raises(TypeError, match="Cannot cast ufunc 'exp' output"):
        vecmath.exp(np.ones(3, np.float32), out=np.empty(3, np.int32))
    with pytest.raises(TypeError, match="not supported for the input types"):
        vecmath.exp(np.ones(3, np.complex64))


def test_the_functions_the_library_has_provided_from_the_start_are_found():
    first = ["ceil", "floor", "frac", "nearbyint", "rint", "round", "trunc", "maskadd", "inv",
             "sqrt", "invsqrt", "cbrt", "invcbrt", "exp", "ln", "log10"]
    for function in first:
        for level in vecmath.LEVELS:
            assert (function, level) in vecmath.ufuncs


def test_names():
    for (function, level), ufunc in vecmath.ufuncs.items():
        name = function if level == "accurate" else f"{function}_{level}"
        assert ufunc.__name__ == name and getattr(vecmath, name) is ufunc
        assert f"{level} level" in ufunc.__doc__


MISSING = [(f, l) for f in vecmath.FUNCTIONS for l in vecmath.LEVELS if (f, l) not in vecmath.ufuncs]


@pytest.mark.parametrize("function, level", MISSING, ids=[f"{f}-{l}" for f, l in MISSING])
def test_functions_missing_from_the_library_say_so(function, level):
    name = function if level == "accurate" else f"{function}_{level}"
    with pytest.raises(AttributeError, match=f"does not provide {function} at the {level} level"):
        getattr(vecmath, name)
