"""The registry: every fact about every function of the library, written once.

A function's record is its position in FUNCTIONS (record 232 + k is the strided form of record
k). tools/gen/registry.py turns this table into everything that lists the functions: the entry
list and the entry table's words, the kernels' declarations and block sizes, the public
prototypes of vecmath.h and the wrappers of vecmath.hpp, the NumPy package's ufunc list, the
instruments' catalog rows and the tests' table of entry points and routines. Nothing else lists
the functions by hand.

Levels are named as the entry words hold them: word 0 balanced, word 1 accurate, word 2 fast.

A row:
  name, summary       the public name and a few words for the headers and the ufunc docstrings
  shape               the arguments: ONE_INPUT (n, a, r); TWO_INPUTS (n, a, b, r) or TWO_RESULTS
                      (n, a, s, c). The instruments' catalog and the tests' table of one-input
                      functions list only ONE_INPUT rows; the other shapes have their own lists
  provided            whether this build has the function's kernels (False: its entry points stay
                      on the kernel that reports VECMATH_STATUS_UNAVAILABLE)
  levels              per level, the kernel that serves it: own(unit, strided) for a kernel of
                      the level's own with its block sizes (elements per main-loop iteration, unit
                      stride and strided), or same_as(level) for another level's kernel
  routine             the special-value routines: PER_LEVEL (<fn>_f32_a<L>_special), SHARED (one
                      <fn>_f32_special for every level), NONE, or a set of the levels that have one
  exact               every result representable (the rounding family); inexact_when_not_integral:
                      raises inexact exactly for the non-integral inputs
  formula             the function as a C++ expression in x (and y, the second input) of a
                      floating type T (for two results, the first one's): the double
                      reference of the accuracy tool and the scalar loop of the benchmark (float)
  mpfr                the MPFR reference, a function (rop, op, rnd) -> int ((rop, x, y, rnd) for two
                      inputs)
  formula_b, mpfr_b   two results: the second result's formula and MPFR reference
  exact_result        true where an inexact function's value is a float (None: never)
  status              the status the library must report for an input
  thresholds          the inputs where the function's behaviour changes
  domain              the benchmark's inputs (a Domain); more_domains: further named input sets,
                      (name, Domain) pairs, that the benchmark times separately: the ranges where
                      a function takes another path, so that a slow path shows as a row of its own;
                      domain_b: the second input's (two inputs)
  numpy, numexpr      the function in numpy (the NumPy package's double reference) and in
                      numexpr (a peer of its benchmark), as expressions in x; None: none
  peers               the peer libraries' eight-lane versions
  exceptions, flag_exceptions
                      the documented departures of a level from the default bounds and flag rule
The catalog fields are C++ expressions evaluated in tools/catalog/catalog.cpp, where the helpers
they name live.
"""
from dataclasses import dataclass, field

BALANCED, ACCURATE, FAST = 0, 1, 2
LEVEL_NAMES = {BALANCED: "balanced", ACCURATE: "accurate", FAST: "fast"}
# The documented bounds of the levels, unless a row says otherwise.
BOUNDS = {BALANCED: "at most 4 ULP", ACCURATE: "at most 1 ULP", FAST: "relative error at most 2^-11"}
EXACT_BOUND = "exact"

STRIDED_BASE = 232
RECORDS = 440


@dataclass(frozen=True)
class Own:
    unit: int
    strided: int


@dataclass(frozen=True)
class SameAs:
    level: int


def own(unit, strided):
    return Own(unit, strided)


def same_as(level):
    return SameAs(level)


PER_LEVEL, SHARED, NONE = "per_level", "shared", "none"
ONE_INPUT, TWO_INPUTS, TWO_RESULTS = "one_input", "two_inputs", "two_results"


@dataclass(frozen=True)
class Domain:
    """The benchmark's inputs: uniform in [lo, hi], or log-uniform over |x| in [lo, hi] (log),
    with random signs (signed)."""
    lo: float
    hi: float
    log: bool = False
    signed: bool = False


ROUNDING_DOMAIN = Domain(-1000.0, 1000.0, signed=True)
POSITIVE_LOG = Domain(1e-30, 1e30, log=True)
SIGNED_LOG = Domain(1e-30, 1e30, log=True, signed=True)
TRIG_DOMAIN = Domain(-10.0, 10.0)
# Wide arguments, still below every level's bound of the large-argument reduction (the smallest,
# the fast cosine's, is 48039.66), and huge ones, all beyond it: that reduction on every lane.
TRIG_MORE_DOMAINS = (("wide", Domain(-1e4, 1e4)),
                     ("huge", Domain(1e5, 1e30, log=True, signed=True)))
# Small angles: below 2^-12 the sine and tangent are x, finished by the routine (2.4 % of these).
SMALL_ANGLES = ("small", Domain(-1e-2, 1e-2))
# Below 2^-25 expm1 and log1p are x, finished by the routine (3 % of these).
SMALL_ARGUMENTS = ("small", Domain(-1e-6, 1e-6))
# From 2^12 on asinh and acosh take ln(2|x|).
INVHYP_HUGE = ("huge", Domain(4096.0, 1e38, log=True))
# Magnitudes whose squares stay normal: beyond them every peer computes on subnormal or infinite
# squares, which some processors take hundreds of cycles for.
HYPOT_DOMAIN = Domain(1e-3, 1e3, log=True, signed=True)


@dataclass(frozen=True)
class Peer:
    label: str
    library: str
    symbol: str
    claimed_ulp: float


def libmvec(symbol):
    return Peer("libmvec", "kLibmvec", symbol, 4.0)  # glibc documents its vector variants to 4 ULP


def sleef(label, symbol, ulp):
    return Peer(label, "kSleef", symbol, ulp)


def sleef_classes(fn, *classes):
    """SLEEF's AVX2 variants of fn in the named accuracy classes ("u10" is 1.0 ULP)."""
    return [sleef(f"sleef-{c}", f"Sleef_{fn}f8_{c}avx2", int(c[1:]) / 10) for c in classes]


@dataclass
class Function:
    name: str
    summary: str
    levels: dict
    routine: object
    formula: str
    mpfr: str
    status: str
    domain: Domain
    thresholds: str = "{}"
    exact: bool = False
    inexact_when_not_integral: bool = False
    exact_result: str = None
    peers: list = field(default_factory=list)
    exceptions: str = "{}"
    more_domains: tuple = ()
    flag_exceptions: str = "{}"
    numpy: str = None
    numexpr: str = None
    shape: str = ONE_INPUT
    provided: bool = True
    domain_b: Domain = None
    formula_b: str = None
    mpfr_b: str = None

    def kernel(self, level):
        """The level whose kernel serves `level`."""
        source = self.levels[level]
        return source.level if isinstance(source, SameAs) else level

    def blocks(self, level):
        return self.levels[self.kernel(level)]

    def routine_of(self, level):
        """The special-value routine's name for `level`, or None."""
        if self.routine == NONE:
            return None
        if self.routine == SHARED:
            return f"{self.name}_f32_special"
        levels = {BALANCED, ACCURATE, FAST} if self.routine == PER_LEVEL else self.routine
        served = self.kernel(level)
        return f"{self.name}_f32_a{served}_special" if served in levels else None

    def bound(self, level):
        return EXACT_BOUND if self.exact else BOUNDS[level]


def rounding(name, summary, formula, mpfr, strided=2, unit=32, peers=(), integral_inexact=True,
             routine=NONE, numpy=None, numexpr=None):
    """An exact function: one kernel (level 1's) serves every level."""
    return Function(name, summary,
                    levels={ACCURATE: own(unit, strided), BALANCED: same_as(ACCURATE),
                            FAST: same_as(ACCURATE)},
                    routine=routine, formula=formula, mpfr=mpfr, status="no_status",
                    domain=ROUNDING_DOMAIN, thresholds="rounding_thresholds()", exact=True,
                    inexact_when_not_integral=integral_inexact, peers=list(peers), numpy=numpy,
                    numexpr=numexpr)


def each(balanced, accurate, fast):
    """Each level its own kernel, blocks as (unit, strided)."""
    return {BALANCED: own(*balanced), ACCURATE: own(*accurate), FAST: own(*fast)}


TRIG_PEERS = lambda fn: [libmvec(f"_ZGVdN8v_{fn}f")] + sleef_classes(fn, "u10", "u35")

FUNCTIONS = [
    rounding("ceil", "smallest integer >= x", "std::ceil(x)", "mpfr_ceil_r",
             peers=[sleef("sleef", "Sleef_ceilf8_avx2", 0.0)],
             numpy="np.ceil(x)"),
    rounding("floor", "largest integer <= x", "std::floor(x)", "mpfr_floor_r",
             peers=[sleef("sleef", "Sleef_floorf8_avx2", 0.0)],
             numpy="np.floor(x)"),
    rounding("frac", "x - trunc(x), with the sign of x",
             "std::isinf(x) ? std::copysign(T(0), x) : std::copysign(x - std::trunc(x), x)",
             "mpfr_frac_r",
             unit=16, strided=16, routine=PER_LEVEL,
             numpy="np.where(np.isinf(x), np.copysign(0.0, x), np.copysign(x - np.trunc(x), x))"),
    rounding("nearbyint", "nearest integer, ties to even; no inexact flag", "std::nearbyint(x)",
             "mpfr_rint_r", integral_inexact=False,
             peers=[sleef("sleef", "Sleef_rintf8_avx2", 0.0)],
             numpy="np.rint(x)"),
    # Level 0 has a copy of level 1's kernel, which behaves exactly like it; fast takes level 1's.
    Function("rint", "nearest integer, ties to even; inexact flag",
             levels={BALANCED: own(32, 2), ACCURATE: own(32, 2), FAST: same_as(ACCURATE)},
             routine=NONE, formula="std::rint(x)", mpfr="mpfr_rint_r", status="no_status",
             domain=ROUNDING_DOMAIN, thresholds="rounding_thresholds()", exact=True,
             inexact_when_not_integral=True, peers=[sleef("sleef", "Sleef_rintf8_avx2", 0.0)],
             numpy="np.rint(x)"),
    rounding("round", "nearest integer, ties away from zero", "std::round(x)", "mpfr_round_r",
             strided=8, peers=[sleef("sleef", "Sleef_roundf8_avx2", 0.0)],
             numpy="np.copysign(np.floor(np.abs(x) + 0.5), x)"),
    rounding("trunc", "integer part, toward zero", "std::trunc(x)", "mpfr_trunc_r",
             peers=[sleef("sleef", "Sleef_truncf8_avx2", 0.0)],
             numpy="np.trunc(x)"),
    rounding("maskadd", "|x| + 0: sign cleared, signalling NaNs quieted", "std::fabs(x) + T(0)",
             "mpfr_abs_r", unit=16, integral_inexact=False, routine=NONE,
             peers=[sleef("sleef", "Sleef_fabsf8_avx2", 0.0)],
             numpy="np.abs(x)", numexpr="abs(x)"),
    Function("inv", "1/x", each((16, 4), (8, 4), (16, 4)), PER_LEVEL, "T(1) / x",
             "mpfr_inv_r", "pole_at_zero", SIGNED_LOG, thresholds="inv_thresholds()",
             exact_result="is_power_of_two",
             numpy="1.0 / x", numexpr="1 / x"),
    Function("sqrt", "square root", each((32, 4), (32, 16), (32, 4)), PER_LEVEL, "std::sqrt(x)",
             "mpfr_sqrt", "domain_below_zero", POSITIVE_LOG, thresholds="{1.0f, 4.0f}",
             exact_result="sqrt_exact",
             peers=sleef_classes("sqrt", "u05", "u35") + [sleef("sleef", "Sleef_sqrtf8_avx2", 0.5)],
             numpy="np.sqrt(x)", numexpr="sqrt(x)"),
    # The fast level takes the balanced kernel: one Newton step, far inside the fast bound and
    # cheaper than the accurate level.
    Function("invsqrt", "1/sqrt(x)",
             {BALANCED: own(32, 4), ACCURATE: own(32, 8), FAST: same_as(BALANCED)}, PER_LEVEL,
             "T(1) / std::sqrt(x)", "mpfr_invsqrt_r", "domain_below_zero_pole_at_zero",
             POSITIVE_LOG, thresholds="{1.0f, 4.0f}", exact_result="reciprocal_root_exact<2>",
             numpy="1.0 / np.sqrt(x)", numexpr="1 / sqrt(x)"),
    # cbrt and invcbrt: the fast level takes the balanced kernel. A fast formula (A + c1 r A)
    # would save one FMA of the table method's twenty-odd instructions, 5 % of the time
    # (docs/decisions.md, "Fast levels that take the balanced kernel").
    Function("cbrt", "cube root",
             {BALANCED: own(32, 32), ACCURATE: own(32, 32), FAST: same_as(BALANCED)}, PER_LEVEL,
             "std::cbrt(x)", "mpfr_cbrt", "no_status", SIGNED_LOG, thresholds="{1.0f, 8.0f}",
             exact_result="cbrt_exact",
             peers=[libmvec("_ZGVdN8v_cbrtf")] + sleef_classes("cbrt", "u10", "u35"),
             numpy="np.cbrt(x)"),
    Function("invcbrt", "1/cbrt(x)",
             {BALANCED: own(32, 32), ACCURATE: own(32, 32), FAST: same_as(BALANCED)}, PER_LEVEL,
             "T(1) / std::cbrt(x)", "mpfr_reciprocal_of<mpfr_cbrt>", "pole_at_zero",
             SIGNED_LOG, thresholds="{1.0f, 8.0f}", exact_result="reciprocal_root_exact<3>",
             numpy="1.0 / np.cbrt(x)"),
    Function("exp", "e^x", each((32, 32), (32, 8), (32, 8)), PER_LEVEL, "std::exp(x)", "mpfr_exp",
             "exp_status", Domain(-87.0, 88.0), thresholds="exp_thresholds()",
             exact_result="exact_at_zero",
             # Subnormal results, every one reported with an underflow status.
             more_domains=(("subnorm", Domain(-103.0, -88.0)),),
             peers=[libmvec("_ZGVdN8v_expf")] + sleef_classes("exp", "u10"),
             numpy="np.exp(x)", numexpr="exp(x)"),
    Function("ln", "natural logarithm", each((32, 8), (32, 32), (32, 8)), PER_LEVEL,
             "std::log(x)", "mpfr_log", "domain_below_zero_pole_at_zero", POSITIVE_LOG,
             thresholds="{1.0f}", exact_result="exact_at_one",
             peers=[libmvec("_ZGVdN8v_logf")] + sleef_classes("log", "u10", "u35"),
             numpy="np.log(x)", numexpr="log(x)"),
    Function("log10", "common logarithm", each((16, 16), (32, 32), (32, 8)), PER_LEVEL,
             "std::log10(x)", "mpfr_log10", "domain_below_zero_pole_at_zero", POSITIVE_LOG,
             thresholds="log10_thresholds()", exact_result="power_of_ten",
             # The accurate level's routine takes 1 - 2^-19.2 to 1 + 2^-15.9 (9 % of these).
             more_domains=(("near 1", Domain(0.9999, 1.0001)),),
             peers=[libmvec("_ZGVdN8v_log10f")] + sleef_classes("log10", "u10"),
             numpy="np.log10(x)", numexpr="log10(x)"),
    Function("cos", "cosine (radians)", each((32, 32), (32, 32), (32, 8)), PER_LEVEL,
             "std::cos(x)", "mpfr_cos", "trig_status", TRIG_DOMAIN,
             thresholds="trig_thresholds(kCosBounds)", exact_result="exact_at_zero",
             peers=TRIG_PEERS("cos"), more_domains=TRIG_MORE_DOMAINS,
             numpy="np.cos(x)", numexpr="cos(x)"),
    Function("sin", "sine (radians)", each((32, 8), (16, 32), (32, 8)), PER_LEVEL,
             "std::sin(x)", "mpfr_sin", "trig_status", TRIG_DOMAIN,
             thresholds="trig_thresholds(kSinBounds)", exact_result="exact_at_zero",
             peers=TRIG_PEERS("sin"), more_domains=TRIG_MORE_DOMAINS + (SMALL_ANGLES,),
             numpy="np.sin(x)", numexpr="sin(x)"),
    # The fast level takes the balanced kernel: its own method (the quotient by the reciprocal
    # estimate and a Newton step, pi/2 in two parts) took more instructions than the balanced
    # division, and ran no faster (docs/decisions.md, "Fast levels that take the balanced kernel").
    Function("tan", "tangent (radians)",
             {BALANCED: own(16, 32), ACCURATE: own(16, 16), FAST: same_as(BALANCED)}, PER_LEVEL,
             "std::tan(x)", "mpfr_tan", "trig_status", TRIG_DOMAIN,
             thresholds="trig_thresholds(kTanBounds)", exact_result="exact_at_zero",
             peers=TRIG_PEERS("tan"), more_domains=TRIG_MORE_DOMAINS + (SMALL_ANGLES,),
             numpy="np.tan(x)", numexpr="tan(x)"),
    Function("acos", "arccosine", each((16, 32), (16, 32), (16, 32)), PER_LEVEL, "std::acos(x)",
             "mpfr_acos", "arcsine_status", Domain(-1.0, 1.0),
             thresholds="arcsine_thresholds()", exact_result="exact_at_one",
             peers=TRIG_PEERS("acos"),
             numpy="np.arccos(x)", numexpr="arccos(x)"),
    Function("acosh", "inverse hyperbolic cosine", each((32, 32), (32, 32), (32, 32)), PER_LEVEL,
             "std::acosh(x)", "mpfr_acosh", "acosh_status", Domain(1.0, 1e30, log=True),
             thresholds="invhyp_thresholds({1.0f})", exact_result="exact_at_one",
             more_domains=(INVHYP_HUGE,),
             peers=[libmvec("_ZGVdN8v_acoshf")] + sleef_classes("acosh", "u10"),
             numpy="np.arccosh(x)", numexpr="arccosh(x)"),
    Function("asin", "arcsine", each((16, 32), (16, 32), (16, 32)), PER_LEVEL, "std::asin(x)",
             "mpfr_asin", "arcsine_status", Domain(-1.0, 1.0),
             thresholds="arcsine_thresholds()", exact_result="exact_at_zero",
             peers=TRIG_PEERS("asin"),
             numpy="np.arcsin(x)", numexpr="arcsin(x)"),
    Function("asinh", "inverse hyperbolic sine", each((32, 32), (32, 32), (32, 32)), SHARED,
             "std::asinh(x)", "mpfr_asinh", "no_status", SIGNED_LOG,
             thresholds="invhyp_thresholds({})", exact_result="exact_at_zero",
             more_domains=(INVHYP_HUGE,),
             peers=[libmvec("_ZGVdN8v_asinhf")] + sleef_classes("asinh", "u10"),
             numpy="np.arcsinh(x)", numexpr="arcsinh(x)"),
    # The balanced level has no special lanes.
    Function("atan", "arctangent", each((16, 16), (32, 32), (16, 8)), {ACCURATE, FAST},
             "std::atan(x)", "mpfr_atan", "no_status",
             Domain(1e-3, 1e3, log=True, signed=True),
             thresholds="atan_thresholds()", exact_result="exact_at_zero",
             peers=TRIG_PEERS("atan"),
             numpy="np.arctan(x)", numexpr="arctan(x)"),
    Function("atanh", "inverse hyperbolic tangent", each((32, 32), (32, 32), (32, 32)), PER_LEVEL,
             "std::atanh(x)", "mpfr_atanh", "atanh_status", Domain(-0.9999, 0.9999),
             thresholds="invhyp_thresholds({1.0f, -1.0f, 0.5f, -0.5f})",
             exact_result="exact_at_zero",
             peers=[libmvec("_ZGVdN8v_atanhf")] + sleef_classes("atanh", "u10"),
             numpy="np.arctanh(x)", numexpr="arctanh(x)"),
    # The benchmark's arguments: finite results below every level's vector bound; "to 89" takes
    # the routine from 87.34 (levels 2 and 0) and 88.70 (level 1) on, overflowing from 89.42.
    Function("cosh", "hyperbolic cosine", each((32, 16), (16, 32), (32, 16)), PER_LEVEL,
             "std::cosh(x)", "mpfr_cosh", "overflow_status<::cosh>",
             Domain(-87.0, 87.0), thresholds="cosh_sinh_thresholds()",
             exact_result="exact_at_zero", peers=TRIG_PEERS("cosh"),
             more_domains=(("to 89", Domain(-89.0, 89.0)),),
             numpy="np.cosh(x)", numexpr="cosh(x)"),
    Function("sinh", "hyperbolic sine", each((32, 32), (16, 16), (32, 32)), PER_LEVEL,
             "std::sinh(x)", "mpfr_sinh", "overflow_status<::sinh>",
             Domain(-87.0, 87.0), thresholds="cosh_sinh_thresholds()",
             exact_result="exact_at_zero", peers=TRIG_PEERS("sinh"),
             more_domains=(("to 89", Domain(-89.0, 89.0)),),
             numpy="np.sinh(x)", numexpr="sinh(x)"),
    Function("tanh", "hyperbolic tangent", each((32, 32), (16, 16), (32, 32)), SHARED,
             "std::tanh(x)", "mpfr_tanh", "no_status", Domain(-10.0, 10.0),
             thresholds="tanh_thresholds()", exact_result="exact_at_zero",
             peers=TRIG_PEERS("tanh"),
             numpy="np.tanh(x)", numexpr="tanh(x)"),
    Function("erf", "error function", each((16, 32), (32, 32), (16, 8)), NONE, "std::erf(x)",
             "mpfr_erf", "no_status", Domain(-4.0, 4.0),
             thresholds="erf_thresholds()", exact_result="exact_at_zero",
             peers=[libmvec("_ZGVdN8v_erff")] + sleef_classes("erf", "u10"),
             flag_exceptions="erf_fast_overflow()",
             numpy="np.vectorize(math.erf, otypes=[float])(x)"),
    Function("erfc", "complementary error function, 1 - erf(x)",
             each((16, 32), (16, 32), (16, 32)), PER_LEVEL, "std::erfc(x)", "mpfr_erfc",
             "erfc_status", Domain(-4.0, 9.0), thresholds="erfc_thresholds()",
             exact_result="exact_at_zero",
             # The tail (subnormal results from 9.1945 on) alone, and a range that includes it.
             more_domains=(("tail", Domain(9.2, 10.0)), ("-5..10", Domain(-5.0, 10.0))),
             peers=[libmvec("_ZGVdN8v_erfcf")] + sleef_classes("erfc", "u15"),
             numpy="np.vectorize(math.erfc, otypes=[float])(x)"),
    # The further functions of one input.
    Function("exp2", "2^x", each((32, 8), (32, 8), (32, 8)), PER_LEVEL, "std::exp2(x)",
             "mpfr_exp2", "exponential_status<::exp2, exp2_exact>", Domain(-126.0, 127.0),
             thresholds="exp2_thresholds()", exact_result="exp2_exact",
             more_domains=(("subnorm", Domain(-149.0, -126.0)),),
             peers=[libmvec("_ZGVdN8v_exp2f")] + sleef_classes("exp2", "u10", "u35"),
             numpy="np.exp2(x)"),
    # glibc's exp10 is a GNU extension (absent from the Windows C library): pow is the reference.
    Function("exp10", "10^x", each((32, 8), (32, 8), (32, 8)), PER_LEVEL, "std::pow(T(10), x)",
             "mpfr_exp10", "exponential_status<ten_to_the, exp10_exact>", Domain(-37.0, 38.0),
             thresholds="exp10_thresholds()", exact_result="exp10_exact",
             more_domains=(("subnorm", Domain(-44.8, -38.0)),),
             peers=[libmvec("_ZGVdN8v_exp10f")] + sleef_classes("exp10", "u10", "u35"),
             numpy="np.power(10.0, x)"),
    Function("expm1", "e^x - 1", each((32, 8), (32, 8), (32, 8)), PER_LEVEL, "std::expm1(x)",
             "mpfr_expm1", "overflow_status<::expm1>", Domain(-87.0, 88.0),
             thresholds="expm1_thresholds()", exact_result="exact_at_zero",
             more_domains=(SMALL_ARGUMENTS,),
             peers=[libmvec("_ZGVdN8v_expm1f")] + sleef_classes("expm1", "u10"),
             numpy="np.expm1(x)", numexpr="expm1(x)"),
    Function("log2", "binary logarithm", each((32, 8), (32, 8), (32, 8)), PER_LEVEL,
             "std::log2(x)", "mpfr_log2", "domain_below_zero_pole_at_zero", POSITIVE_LOG,
             thresholds="log2_thresholds()", exact_result="log2_exact",
             peers=[libmvec("_ZGVdN8v_log2f")] + sleef_classes("log2", "u10", "u35"),
             numpy="np.log2(x)"),
    Function("log1p", "ln(1 + x)", each((32, 8), (32, 8), (32, 8)), PER_LEVEL, "std::log1p(x)",
             "mpfr_log1p", "log1p_status", Domain(-0.9, 10.0), thresholds="log1p_thresholds()",
             exact_result="exact_at_zero",
             more_domains=(SMALL_ARGUMENTS,),
             peers=[libmvec("_ZGVdN8v_log1pf")] + sleef_classes("log1p", "u10"),
             numpy="np.log1p(x)", numexpr="log1p(x)"),
    # The further functions of two inputs or two results. atan2 takes y in its first array and x
    # in its second, as C's atan2(y, x); in the formulas x is the first input and y the second.
    Function("pow", "x^y", each((8, 8), (8, 8), (8, 8)), PER_LEVEL, "std::pow(x, y)",
             "mpfr_pow", "pow_status", Domain(1e-3, 1e3, log=True), shape=TWO_INPUTS,
             domain_b=Domain(-20.0, 20.0),
             peers=[libmvec("_ZGVdN8vv_powf")] + sleef_classes("pow", "u10"),
             numpy="np.power(x, y)"),
    Function("atan2", "arctangent of a/b, in the quadrant of (b, a)", each((16, 8), (16, 8), (16, 8)),
             PER_LEVEL, "std::atan2(x, y)", "mpfr_atan2", "no_status", Domain(-10.0, 10.0),
             shape=TWO_INPUTS, domain_b=Domain(-10.0, 10.0),
             peers=[libmvec("_ZGVdN8vv_atan2f")] + sleef_classes("atan2", "u10", "u35"),
             numpy="np.arctan2(x, y)"),
    Function("hypot", "sqrt(x^2 + y^2), without spurious overflow or underflow",
             each((32, 8), (32, 8), (32, 8)), SHARED, "std::hypot(x, y)", "mpfr_hypot",
             "hypot_status", HYPOT_DOMAIN, shape=TWO_INPUTS, domain_b=HYPOT_DOMAIN,
             peers=[libmvec("_ZGVdN8vv_hypotf")] + sleef_classes("hypot", "u05", "u35"),
             numpy="np.hypot(x, y)"),
    # Two results: the sine in the first result array, the cosine in the second.
    Function("sincos", "sine and cosine (radians) at once", each((16, 8), (16, 8), (16, 8)),
             PER_LEVEL, "std::sin(x)", "mpfr_sin", "trig_status", TRIG_DOMAIN,
             shape=TWO_RESULTS, formula_b="std::cos(x)", mpfr_b="mpfr_cos",
             peers=[libmvec("_ZGVdN8vvv_sincosf")] + sleef_classes("sincos", "u10", "u35"),
             numpy="np.sin(x)"),
]
