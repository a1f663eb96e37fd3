/* vecmath._vecmath: the library's functions as NumPy ufuncs, one per function and accuracy level
 * (vecmath.exp, vecmath.exp_balanced, vecmath.exp_fast), each with a single float32 -> float32
 * loop. NumPy's ufunc machinery then gives them what numpy.exp has: out=, where=, broadcasting,
 * views of any layout, 0-d arrays and scalars, np.errstate.
 *
 * The inner loop hands numpy's byte strides to the library's unit-stride or strided form, and
 * turns the statuses the library reports on the calling thread into the floating-point flags
 * that numpy inspects after every ufunc call, so that np.errstate decides what an error does. */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <xmmintrin.h>

#include "vecmath_records.h"

/* The functions in record order: record k holds entry points 3k + word (unit stride) and
 * 3 (232 + k) + word (strided). Every function is registered from this list; those the library
 * does not provide yet are left out at import, so a newer library brings its new functions
 * without a rebuild of this module. */
static const struct {
    const char* name;
    const char* summary;
} functions[] = {
    {"ceil", "smallest integer not less than x"},
    {"floor", "largest integer not greater than x"},
    {"frac", "fractional part x - trunc(x), with the sign of x"},
    {"nearbyint", "nearest integer, ties to even, without the inexact flag"},
    {"rint", "nearest integer, ties to even"},
    {"round", "nearest integer, ties away from zero"},
    {"trunc", "integer part, rounded toward zero"},
    {"maskadd", "|x| + 0: the absolute value, signalling NaNs quieted"},
    {"inv", "1/x"},
    {"sqrt", "square root"},
    {"invsqrt", "1/sqrt(x)"},
    {"cbrt", "cube root"},
    {"invcbrt", "1/cbrt(x)"},
    {"exp", "e^x"},
    {"ln", "natural logarithm"},
    {"log10", "common logarithm"},
    {"cos", "cosine"},
    {"sin", "sine"},
    {"tan", "tangent"},
    {"acos", "arccosine"},
    {"acosh", "inverse hyperbolic cosine"},
    {"asin", "arcsine"},
    {"asinh", "inverse hyperbolic sine"},
    {"atan", "arctangent"},
    {"atanh", "inverse hyperbolic tangent"},
    {"cosh", "hyperbolic cosine"},
    {"sinh", "hyperbolic sine"},
    {"tanh", "hyperbolic tangent"},
    {"erf", "error function"},
    {"erfc", "complementary error function"},
    {"exp2", "2^x"},
    {"exp10", "10^x"},
    {"expm1", "e^x - 1, accurate for small x"},
    {"log2", "binary logarithm"},
    {"log1p", "ln(1 + x), accurate for small x"},
};
enum { FUNCTION_COUNT = sizeof functions / sizeof functions[0], STRIDED_RECORD = 232 };

/* By entry word: word 0 is the balanced level, 1 the accurate one, 2 the fast one. The accurate
 * level takes the plain name because it is the one whose results numpy users expect. */
enum { WORD_COUNT = 3 };
static const struct {
    const char* level;
    const char* suffix;
    const char* bound;
} words[WORD_COUNT] = {
    {"balanced", "_balanced", "at most 4 ULP"},
    {"accurate", "", "at most 1 ULP"},
    {"fast", "_fast", "relative error at most 2^-11"},
};

typedef void (*unit_kernel)(uint32_t n, const float* a, float* r);
typedef void (*strided_kernel)(int32_t n, const float* a, int32_t inca, float* r, int32_t incr);
typedef struct {
    unit_kernel unit;
    strided_kernel strided;
} kernel_pair;

static kernel_pair kernels[FUNCTION_COUNT][WORD_COUNT];

/* ---- The inner loop -------------------------------------------------------------------------- */

/* Elements per library call: any count up to 2^31 - 1 fits both forms; a power of two keeps the
 * pieces of a longer run on whole blocks. */
#define CALL_ELEMENTS ((npy_intp)1 << 30)
/* Elements staged at a time for layouts the library's forms cannot take. */
enum { BUFFER_ELEMENTS = 512 };

static npy_intp min_count(npy_intp a, npy_intp b) { return a < b ? a : b; }

static void unit_stride(const kernel_pair* k, npy_intp n, const char* a, char* r) {
    for (npy_intp m; n > 0; n -= m, a += m * 4, r += m * 4) {
        m = min_count(n, CALL_ELEMENTS);
        k->unit((uint32_t)m, (const float*)a, (float*)r);
    }
}

static void element_strided(const kernel_pair* k, npy_intp n, const char* a, npy_intp inca,
                            char* r, npy_intp incr) {
    for (npy_intp m; n > 0; n -= m, a += m * inca, r += m * incr) {
        m = min_count(n, CALL_ELEMENTS);
        k->strided((int32_t)m, (const float*)a, (int32_t)(inca / 4), (float*)r,
                   (int32_t)(incr / 4));
    }
}

/* Layouts the library's forms cannot take: strides beyond 2^31 - 1 elements, and unaligned
 * elements or strides that are not whole elements (numpy stages those in aligned buffers of its own
 * before it calls a loop, but the loop does not depend on it). Elements are copied by bytes in and
 * out of an aligned buffer and computed there in place. */
static void buffered(const kernel_pair* k, npy_intp n, const char* a, npy_intp inca, char* r,
                     npy_intp incr) {
    float buffer[BUFFER_ELEMENTS];
    for (npy_intp m; n > 0; n -= m) {
        m = min_count(n, BUFFER_ELEMENTS);
        for (npy_intp i = 0; i < m; ++i, a += inca) memcpy(&buffer[i], a, sizeof(float));
        k->unit((uint32_t)m, buffer, buffer);
        for (npy_intp i = 0; i < m; ++i, r += incr) memcpy(r, &buffer[i], sizeof(float));
    }
}

static int fits_element_stride(npy_intp bytes) {
    return bytes % 4 == 0 && bytes / 4 >= INT32_MIN && bytes / 4 <= INT32_MAX;
}

/* The MXCSR exception flags numpy's error state looks at (inexact and denormal it ignores). */
#define ERROR_FLAGS (_MM_EXCEPT_INVALID | _MM_EXCEPT_DIV_ZERO | _MM_EXCEPT_OVERFLOW | _MM_EXCEPT_UNDERFLOW)

static unsigned flags_of_status(uint32_t status) {
    unsigned flags = 0;
    if (status & (1u << VECMATH_STATUS_DOMAIN)) flags |= _MM_EXCEPT_INVALID;
    if (status & (1u << VECMATH_STATUS_SINGULARITY)) flags |= _MM_EXCEPT_DIV_ZERO;
    if (status & (1u << VECMATH_STATUS_OVERFLOW)) flags |= _MM_EXCEPT_OVERFLOW;
    if (status & (1u << VECMATH_STATUS_UNDERFLOW)) flags |= _MM_EXCEPT_UNDERFLOW;
    return flags;
}

/* NumPy clears the flags before a ufunc call and reads them after it. The flags this call leaves
 * are those it found (earlier pieces of the same ufunc call) and one per status the library
 * reported: the library decides what is an error, not the arithmetic that computed it (e^x of a
 * subnormal x raises the underflow flag on its way to 1, a signalling NaN the invalid flag, and
 * neither is reported). The loop holds no Python object and calls no Python API, so numpy may
 * run it without the GIL: it releases the GIL around the loop for calls over 500 elements. */
static void float32_loop(char** args, npy_intp const* dimensions, npy_intp const* steps,
                         void* data) {
    const kernel_pair* k = data;
    const npy_intp n = dimensions[0], inca = steps[0], incr = steps[1];
    const char* a = args[0];
    char* r = args[1];
    const unsigned csr = _mm_getcsr();
    vecmath_clear_status();
    const int aligned = (((uintptr_t)a | (uintptr_t)r) & 3) == 0;
    if (aligned && inca == 4 && incr == 4)
        unit_stride(k, n, a, r);
    else if (aligned && fits_element_stride(inca) && fits_element_stride(incr))
        element_strided(k, n, a, inca, r, incr);
    else
        buffered(k, n, a, inca, r, incr);
    const unsigned flags = (csr & ERROR_FLAGS) | flags_of_status(vecmath_clear_status());
    const unsigned after = _mm_getcsr();
    if ((after & ERROR_FLAGS) != flags) _mm_setcsr((after & ~ERROR_FLAGS) | flags);
}

/* ---- Type resolution -------------------------------------------------------------------------- */

/* NumPy's own resolution takes inputs whose dtype casts to float32 safely (float16, the small
 * integers). A float64 input would lose precision without a word, so it is refused with an error
 * that names its dtype and the two ways to ask for the cast. The decision depends on the dtype
 * alone, never on a value or a shape: numpy caches it per dtype. */
static int resolve_float32(PyUFuncObject* ufunc, NPY_CASTING casting, PyArrayObject** operands,
                           PyObject* type_tup, PyArray_Descr** out_dtypes) {
    if (PyUFunc_DefaultTypeResolver(ufunc, casting, operands, type_tup, out_dtypes) == 0) return 0;
    PyArray_Descr* input = PyArray_DESCR(operands[0]);
    PyArray_Descr* float32 = PyArray_DescrFromType(NPY_FLOAT);
    const int input_is_the_cause = type_tup == NULL && PyErr_ExceptionMatches(PyExc_TypeError) &&
                                   memchr("biuf", input->kind, 4) != NULL &&
                                   !PyArray_CanCastTypeTo(input, float32, NPY_SAFE_CASTING);
    Py_DECREF(float32);
    if (!input_is_the_cause) return -1;
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError,
                 "vecmath.%s computes in float32 only and does not convert an input of dtype %S "
                 "implicitly: pass x.astype(numpy.float32), or dtype=numpy.float32 to have the "
                 "ufunc cast it",
                 ufunc->name, (PyObject*)input);
    return -1;
}

/* ---- The module ------------------------------------------------------------------------------- */

/* True when this build of the library computes the function at that entry word, in both forms:
 * an entry point without a function sets the unavailable status bit and touches nothing. The
 * probe's own flags and statuses are not left behind. */
static int probe(const kernel_pair* k) {
    const unsigned csr = _mm_getcsr();
    vecmath_clear_status();
    float x = 0.5f, y;
    k->unit(1, &x, &y);
    k->strided(1, &x, 1, &y, 1);
    const int available = (vecmath_clear_status() & (1u << VECMATH_STATUS_UNAVAILABLE)) == 0;
    _mm_setcsr(csr);
    return available;
}

static PyObject* mode(PyObject* self, PyObject* unused) {
    (void)self, (void)unused;
    return PyLong_FromUnsignedLong(vecmath_mode());
}

static PyObject* set_mode(PyObject* self, PyObject* word) {
    (void)self;
    const unsigned long value = PyLong_AsUnsignedLong(word);
    if (value == (unsigned long)-1 && PyErr_Occurred()) return NULL;
    if (value > UINT32_MAX) return PyErr_Format(PyExc_OverflowError, "mode word %lu", value);
    return PyLong_FromUnsignedLong(vecmath_set_mode((uint32_t)value));
}

static PyMethodDef methods[] = {
    {"mode", mode, METH_NOARGS, "mode() -> int: the calling thread's mode word."},
    {"set_mode", set_mode, METH_O,
     "set_mode(word) -> int: sets the calling thread's mode word, returns the previous one."},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_vecmath",
    "The library's functions as NumPy ufuncs; use the package vecmath.", -1, methods,
    NULL, NULL, NULL, NULL,
};

/* What numpy keeps pointers to for the life of the process, one per ufunc. */
static PyUFuncGenericFunction loops[] = {float32_loop};
static char loop_types[] = {NPY_FLOAT, NPY_FLOAT};
static void* loop_data[FUNCTION_COUNT][WORD_COUNT][1];
static char ufunc_names[FUNCTION_COUNT][WORD_COUNT][32];
static char ufunc_docs[FUNCTION_COUNT][WORD_COUNT][160];

/* Adds the ufunc of function f at entry word w to `ufuncs`, keyed (function, level). */
static int add_ufunc(PyObject* ufuncs, int f, int w) {
    snprintf(ufunc_names[f][w], sizeof ufunc_names[f][w], "%s%s", functions[f].name,
             words[w].suffix);
    snprintf(ufunc_docs[f][w], sizeof ufunc_docs[f][w],
             "%s: %s, elementwise on float32, at the %s level (%s).", ufunc_names[f][w],
             functions[f].summary, words[w].level, words[w].bound);
    loop_data[f][w][0] = &kernels[f][w];
    PyObject* ufunc = PyUFunc_FromFuncAndData(loops, loop_data[f][w], loop_types, 1, 1, 1,
                                              PyUFunc_None, ufunc_names[f][w], ufunc_docs[f][w], 0);
    if (ufunc == NULL) return -1;
    ((PyUFuncObject*)ufunc)->type_resolver = resolve_float32;
    PyObject* key = Py_BuildValue("(ss)", functions[f].name, words[w].level);
    const int result = key == NULL ? -1 : PyDict_SetItem(ufuncs, key, ufunc);
    Py_XDECREF(key);
    Py_DECREF(ufunc);
    return result;
}

static int add_constants(PyObject* module) {
    PyObject* names = PyTuple_New(FUNCTION_COUNT);
    if (names == NULL) return -1;
    for (int f = 0; f < FUNCTION_COUNT; ++f)
        PyTuple_SET_ITEM(names, f, PyUnicode_FromString(functions[f].name));
    if (PyModule_AddObject(module, "FUNCTIONS", names) < 0) {
        Py_DECREF(names);
        return -1;
    }
    return PyModule_AddIntConstant(module, "MODE_DENORMAL_MASK", VECMATH_MODE_DENORMAL_MASK) |
           PyModule_AddIntConstant(module, "MODE_FTZDAZ", VECMATH_MODE_FTZDAZ) |
           PyModule_AddIntConstant(module, "MODE_ERRMODE_MASK", VECMATH_MODE_ERRMODE_MASK) |
           PyModule_AddIntConstant(module, "MODE_QUIET_RANGE", VECMATH_MODE_QUIET_RANGE);
}

PyMODINIT_FUNC PyInit__vecmath(void) {
    import_array();
    import_umath();
    PyObject* module = PyModule_Create(&module_definition);
    PyObject* ufuncs = PyDict_New();
    if (module == NULL || ufuncs == NULL || add_constants(module) < 0) goto fail;
    for (int f = 0; f < FUNCTION_COUNT; ++f) {
        for (int w = 0; w < WORD_COUNT; ++w) {
            kernel_pair* k = &kernels[f][w];
            k->unit = (unit_kernel)vecmath_entry_point(3 * f + w);
            k->strided = (strided_kernel)vecmath_entry_point(3 * (STRIDED_RECORD + f) + w);
            if (probe(k) && add_ufunc(ufuncs, f, w) < 0) goto fail;
        }
    }
    if (PyModule_AddObject(module, "ufuncs", ufuncs) < 0) goto fail;
    return module;
fail:
    Py_XDECREF(ufuncs);
    Py_XDECREF(module);
    return NULL;
}
