/* A first program: e^x over an array at the accurate level, with the processor check, the status
 * mask and a report handler.
 *
 *   cc first.c $(pkg-config --cflags --libs vecmath)      (or CMake: see CMakeLists.txt) */
#include <stdio.h>

#include <vecmath.h>

/* Called for every element whose result is an error, in element order, on the calling thread. */
static void print_report(const vecmath_report* report, void* user) {
    (void)user;
    printf("  report: %s, element %d, status %d\n", report->name, (int)report->index,
           (int)report->status);
}

int main(void) {
    if (!vecmath_cpu_supported()) {
        fprintf(stderr, "vecmath needs a processor with AVX2 and FMA3\n");
        return 1;
    }
    const float x[6] = {0.0f, 1.0f, -2.5f, 10.0f, 100.0f, -200.0f};
    float y[6];

    vecmath_set_report_handler(print_report, NULL);
    vecmath_exp_a1(6, x, y); /* _a1: accurate, at most 1 ULP */
    vecmath_set_report_handler(NULL, NULL);

    for (int i = 0; i < 6; ++i) printf("exp(%g) = %.9g\n", x[i], y[i]);

    /* The status is a mask: test it with the _MASK constants. */
    const uint32_t status = vecmath_clear_status();
    if (status & VECMATH_STATUS_OVERFLOW_MASK) printf("some results overflowed\n");
    if (status & VECMATH_STATUS_UNDERFLOW_MASK) printf("some results underflowed\n");
    const unsigned version = vecmath_version();
    printf("vecmath %u.%u.%u\n", version / 10000, version / 100 % 100, version % 100);
    return 0;
}
