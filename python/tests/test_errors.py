"""Errors the library reports, as np.errstate has them handled; the flush and quiet range modes;
both per thread."""
import contextlib
import threading
import warnings

import numpy as np
import pytest

import vecmath

LEVEL_SUFFIXES = {"accurate": "", "balanced": "_balanced", "fast": "_fast"}

# (np.errstate category, numpy's words for it, function, argument, result)
ERRORS = [
    ("divide", "divide by zero", "ln", 0.0, -np.inf),
    ("invalid", "invalid value", "ln", -1.0, np.nan),
    ("over", "overflow", "exp", 100.0, np.inf),
    ("under", "underflow", "exp", -100.0, np.float32(3.783506e-44)),
]


def call(function, level, argument):
    """The function on an array holding the argument between two ordinary elements; returns the
    argument's result."""
    ufunc = getattr(vecmath, function + LEVEL_SUFFIXES[level])
    return ufunc(np.float32([2.0, argument, 0.5]))[1]


def same_value(got, want):
    return np.isnan(got) if np.isnan(want) else got == want


def expectation(action, message):
    if action == "raise":
        return pytest.raises(FloatingPointError, match=message)
    if action == "warn":
        return pytest.warns(RuntimeWarning, match=message)
    return contextlib.nullcontext()


@pytest.mark.parametrize("action", ["ignore", "warn", "raise"])
@pytest.mark.parametrize("level", vecmath.LEVELS)
@pytest.mark.parametrize("category, words, function, argument, result", ERRORS,
                         ids=[e[0] for e in ERRORS])
def test_error_state(category, words, function, argument, result, level, action):
    # Every other category raises and warnings are errors: the error counts in its own category
    # only, and an ignored one makes no noise at all.
    message = f"{words} encountered in {function + LEVEL_SUFFIXES[level]}$"
    with np.errstate(all="raise", **{category: action}), warnings.catch_warnings():
        warnings.simplefilter("error")
        with expectation(action, message):
            got = call(function, level, argument)
    if action != "raise":
        assert same_value(got, result)


@pytest.mark.parametrize("level", vecmath.LEVELS)
def test_error_at_the_end_of_a_long_view(level):
    # A pole in the last element of a long view, the strided walk's scalar tail, still reaches
    # np.errstate, and every element before it is computed.
    x = np.full(2 * 2600, 4.0, np.float32)[::2]
    x[-1] = 0.0
    ln = getattr(vecmath, "ln" + LEVEL_SUFFIXES[level])
    with np.errstate(divide="raise"), pytest.raises(FloatingPointError, match="divide by zero"):
        ln(x)
    with np.errstate(divide="ignore"):
        y = ln(x)
    assert y[-1] == -np.inf and np.all(y[:-1] == ln(np.float32([4.0]))[0])


# Results whose flags the library raises without a report, next to numpy's own ufunc for them:
# np.errstate must treat both alike (1/x of a subnormal overflows, a signalling NaN is invalid,
# e^x of a subnormal x is 1 without an error).
SIGNALLING_NAN = np.uint32(0x7FA00000).view(np.float32)
FLAG_ONLY = [
    ("inv", np.reciprocal, np.finfo(np.float32).smallest_subnormal),
    ("exp", np.exp, SIGNALLING_NAN),
    ("exp", np.exp, np.finfo(np.float32).smallest_subnormal),
]


def numpy_error(ufunc, x):
    """The FloatingPointError message of the call under np.errstate(all='raise'), or None."""
    with np.errstate(all="raise"):
        try:
            ufunc(x)
        except FloatingPointError as error:
            return str(error).split(" encountered")[0]
    return None


@pytest.mark.parametrize("level", vecmath.LEVELS)
@pytest.mark.parametrize("function, numpy_ufunc, argument", FLAG_ONLY, ids=["inv-subnormal",
                                                                           "exp-snan", "exp-subnormal"])
def test_error_state_follows_the_flags_as_numpys_loops(function, numpy_ufunc, argument, level):
    x = np.float32([2.0, argument, 0.5])
    ufunc = getattr(vecmath, function + LEVEL_SUFFIXES[level])
    assert numpy_error(ufunc, x) == numpy_error(numpy_ufunc, x)


@pytest.mark.parametrize("level", vecmath.LEVELS)
def test_quiet_range(level):
    with vecmath.quiet_range(), np.errstate(all="raise"):
        assert call("exp", level, 100.0) == np.inf
        assert call("exp", level, -110.0) == 0.0
        # Subnormal results are still reported.
        with pytest.raises(FloatingPointError, match="underflow"):
            call("exp", level, -100.0)
    with np.errstate(all="raise"), pytest.raises(FloatingPointError, match="overflow"):
        call("exp", level, 100.0)


def test_flush_denormals():
    subnormal = np.float32(1e-40)
    with vecmath.flush_denormals():
        assert vecmath.sqrt(np.float32([subnormal]))[0] == 0.0
        with np.errstate(under="ignore"):
            assert vecmath.exp(np.float32([-100.0]))[0] == 0.0
    assert vecmath.sqrt(np.float32([subnormal]))[0] == np.float32(np.sqrt(np.float64(subnormal)))


def test_modes_nest_and_come_back():
    with vecmath.flush_denormals():
        with vecmath.quiet_range():
            assert vecmath.sqrt(np.float32([1e-40]))[0] == 0.0
            with np.errstate(over="raise"):
                assert vecmath.exp(np.float32([100.0]))[0] == np.inf
        with np.errstate(over="raise"), pytest.raises(FloatingPointError):
            vecmath.exp(np.float32([100.0]))
        assert vecmath.sqrt(np.float32([1e-40]))[0] == 0.0
    assert vecmath.sqrt(np.float32([1e-40]))[0] > 0.0


def test_threads_keep_their_own_modes_and_errors():
    """Two threads at once (arrays large enough for numpy to release the GIL), one in the flush
    and quiet range modes with overflow ignored, the other in the default modes with overflow
    raising: each sees its own results and errors, round after round."""
    rounds = 20
    x = np.full(100_000, 1e-40, np.float32)
    big = np.full(100_000, 100.0, np.float32)
    start = threading.Barrier(2)
    failures = []

    def modes_on():
        with vecmath.flush_denormals(), vecmath.quiet_range(), np.errstate(over="raise"):
            for _ in range(rounds):
                start.wait()
                if vecmath.sqrt(x).any() or not np.isinf(vecmath.exp(big)).all():
                    failures.append("flush/quiet thread")

    def modes_off():
        with np.errstate(over="raise"):
            for _ in range(rounds):
                start.wait()
                if not vecmath.sqrt(x).all():
                    failures.append("default thread: flushed")
                try:
                    vecmath.exp(big)
                    failures.append("default thread: no overflow")
                except FloatingPointError:
                    pass

    threads = [threading.Thread(target=modes_on), threading.Thread(target=modes_off)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
