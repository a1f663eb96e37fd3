/* The functions of entry records 0 to 34, in record order: a function's record is its position
 * in this list, and record 232 + k is the strided form of record k. The entry list
 * (tools/gen/entry_list.py), the entry table's record names, the kernels' records and report
 * names and the instruments' catalog all take the records from here. */
#ifndef VECMATH_ENTRY_FUNCTIONS_H
#define VECMATH_ENTRY_FUNCTIONS_H

#define VECMATH_FUNCTIONS(X)                                                                  \
    X(ceil) X(floor) X(frac) X(nearbyint) X(rint) X(round) X(trunc) X(maskadd) X(inv) X(sqrt) \
    X(invsqrt) X(cbrt) X(invcbrt) X(exp) X(ln) X(log10) X(cos) X(sin) X(tan) X(acos)        \
    X(acosh) X(asin) X(asinh) X(atan) X(atanh) X(cosh) X(sinh) X(tanh) X(erf) X(erfc)       \
    X(exp2) X(exp10) X(expm1) X(log2) X(log1p)

/* Record 232 + k is the strided form of record k, for k < 208. */
#define VECMATH_STRIDED_BASE 232

#endif
