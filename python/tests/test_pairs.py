"""The ufuncs of two inputs (hypot) and of two results (sincos): broadcasting and scalars, out=,
views of every stride and unaligned ones, each level's results equal to those of the same values
laid out contiguously, and to the C library's own sin and cos for sincos."""
import numpy as np
import pytest

import vecmath

LEVELS = vecmath.LEVELS
# ULP of the correctly rounded result for accurate and balanced, relative error for fast.
BOUNDS = {"accurate": 1.0, "balanced": 4.0, "fast": 2.0**-11}


def bits(a):
    return np.ascontiguousarray(a).view(np.uint32)


def ufunc(function, level):
    return vecmath.ufuncs[function, level]


def random_pairs(n, seed=3):
    """Pairs log-uniform over the finite floats with random signs, so that one input may be 2^200
    times the other."""
    rng = np.random.default_rng(seed)
    magnitude = lambda: np.ldexp(rng.uniform(1.0, 2.0, n), rng.integers(-149, 128, n))
    sign = lambda: rng.choice([-1.0, 1.0], n)
    return (magnitude() * sign()).astype(np.float32), (magnitude() * sign()).astype(np.float32)


@pytest.mark.parametrize("level", LEVELS)
def test_hypot_within_the_level_bound(level):
    x, y = random_pairs(20000)
    got = ufunc("hypot", level)(x, y)
    assert got.dtype == np.float32
    exact = np.hypot(x.astype(np.float64), y.astype(np.float64))
    rounded = exact.astype(np.float32)
    finite = np.isfinite(rounded)
    if level == "fast":
        error = np.abs(got[finite] - exact[finite]) / np.maximum(exact[finite], 2.0**-126)
    else:
        ulp = np.spacing(np.abs(rounded[finite])).astype(np.float64)
        error = np.abs(got[finite] - exact[finite]) / ulp
    assert error.max() <= BOUNDS[level], f"worst at {np.argmax(error)}"
    assert np.all(got[~finite] == np.inf)


@pytest.mark.parametrize("level", LEVELS)
def test_hypot_broadcasts_and_takes_scalars(level):
    f = ufunc("hypot", level)
    x = np.float32([[3.0], [5.0], [-8.0]])
    y = np.float32([4.0, 12.0, 0.0, 15.0])
    got = f(x, y)
    assert got.shape == (3, 4)
    assert np.array_equal(bits(got), bits(f(np.repeat(x, 4, axis=1), np.tile(y, (3, 1)))))
    assert np.array_equal(bits(f(x, np.float32(4.0))), bits(f(x, np.full_like(x, 4.0))))
    assert f(np.float32(-np.inf), np.float32(np.nan)) == np.inf
    assert np.isnan(f(np.float32(np.nan), np.float32(1.0)))


@pytest.mark.parametrize("level", LEVELS)
def test_hypot_on_views_equals_the_contiguous_results(level):
    f = ufunc("hypot", level)
    x, y = random_pairs(3001, seed=5)
    want = f(x, y)
    assert np.array_equal(bits(f(x[::-1], y[::-1])), bits(want[::-1]))
    xs, ys = x[::3], y[::-2][: x[::3].size]
    assert np.array_equal(bits(f(xs, ys)), bits(f(xs.copy(), ys.copy())))
    # Unaligned elements go through the staging buffers.
    raw = np.zeros(2 * x.size * 4 + 1, np.uint8)
    ux = raw[1:1 + 4 * x.size].view(np.float32)
    ux[...] = x
    assert np.array_equal(bits(f(ux, y)), bits(want))
    out = np.empty_like(x)
    f(x, y, out=out)
    assert np.array_equal(bits(out), bits(want))
    in_place = y.copy()
    f(x, in_place, out=in_place)
    assert np.array_equal(bits(in_place), bits(want))


def test_hypot_overflow_follows_the_error_state():
    x = np.float32([1.0, 3e38, 2.0])
    with np.errstate(over="raise"):
        with pytest.raises(FloatingPointError):
            vecmath.hypot(x, x)
    with np.errstate(over="ignore"):
        assert vecmath.hypot(x, x)[1] == np.inf


@pytest.mark.parametrize("level", LEVELS)
def test_sincos_is_sin_and_cos(level):
    rng = np.random.default_rng(7)
    x = np.concatenate([rng.uniform(-10, 10, 5000), np.ldexp(rng.uniform(1, 2, 2000),
                                                             rng.integers(-149, 128, 2000)),
                        [0.0, -0.0, np.inf, -np.inf, np.nan]]).astype(np.float32)
    with np.errstate(all="ignore"):
        s, c = ufunc("sincos", level)(x)
        want_s, want_c = ufunc("sin", level)(x), ufunc("cos", level)(x)
        assert np.array_equal(bits(s), bits(want_s)) and np.array_equal(bits(c), bits(want_c))
        # out=(s, c), strided views and the unaligned path give the same.
        s2, c2 = np.empty(2 * x.size, np.float32), np.empty(x.size, np.float32)
        result = ufunc("sincos", level)(x, out=(s2[::2], c2))
        assert result[0].base is s2 and result[1] is c2
        assert np.array_equal(bits(s2[::2]), bits(want_s)) and np.array_equal(bits(c2), bits(want_c))
        raw = np.zeros(4 * x.size + 1, np.uint8)
        ux = raw[1:].view(np.float32)
        ux[...] = x
        s3, c3 = ufunc("sincos", level)(ux)
        assert np.array_equal(bits(s3), bits(want_s)) and np.array_equal(bits(c3), bits(want_c))
