/* A C program that uses the library the way an outside caller does: through the public headers and
 * the exported names only. Built against the shared library (on Windows through the import library,
 * so the loader has to map vecmath.dll, relocate its entry table and bind the imports) and against
 * the static library linked by the C compiler alone. Exits non-zero on a failure. */
#include <stdio.h>
#include <string.h>

#include "vecmath_records.h"

static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

static int redirected_calls = 0;
static void redirected_ceil(uint32_t n, const float* a, float* r) {
    (void)a, (void)r;
    redirected_calls += (int)n;
}

static int reports = 0;
static void count_report(const vecmath_report* report, void* user) {
    (void)report, (void)user;
    ++reports;
}

int main(void) {
    /* The suite runs only on processors the library supports. */
    check(vecmath_cpu_supported() == 1, "vecmath_cpu_supported on the test machine");
    check(vecmath_version() == VECMATH_VERSION, "vecmath_version matches the header");

    float in[5] = {2.5f, -2.5f, 0.0f, 7.0f, -0.25f}, out[5] = {0};
    const float ceil_of_in[5] = {3.0f, -2.0f, 0.0f, 7.0f, -0.0f};

    vecmath_ceil_a1(5, in, out);
    check(memcmp(out, ceil_of_in, sizeof out) == 0, "vecmath_ceil_a1 results");
    vecmath_floor_a2_strided(2, in, 2, out, 3); /* floor(2.5) to out[0], floor(0) to out[3] */
    check(out[0] == 2.0f && out[3] == 0.0f, "vecmath_floor_a2_strided result");

    check(vecmath_set_mode(VECMATH_MODE_FTZDAZ) == 0, "initial mode word");
    check(vecmath_mode() == VECMATH_MODE_FTZDAZ, "mode word read back");
    vecmath_set_mode(0);

    /* The shapes of two inputs and of two results. */
    const float legs_a[2] = {3.0f, -2.0f}, legs_b[2] = {4.0f, 0.0f}, zero = 0.0f;
    float sides[2], sine = 1.0f, cosine = 0.0f;
    vecmath_hypot_a1(2, legs_a, legs_b, sides);
    check(sides[0] == 5.0f && sides[1] == 2.0f, "vecmath_hypot_a1 results");
    vecmath_sincos_a1_strided(1, &zero, 1, &sine, 1, &cosine, 1);
    check(sine == 0.0f && cosine == 1.0f, "vecmath_sincos_a1_strided results");

    /* The status mask has one bit per code: the masks, not the codes, test it. */
    const float minus_one = -1.0f;
    float root = 0.0f;
    vecmath_sqrt_a1(1, &minus_one, &root);
    check(root != root, "sqrt(-1) is NaN");
    check(vecmath_clear_status() == VECMATH_STATUS_DOMAIN_MASK, "sqrt(-1) sets the domain bit");

    vecmath_set_report_handler(count_report, NULL);
    vecmath_record039_a1(5, in, out);
    check(vecmath_status() == VECMATH_STATUS_UNAVAILABLE_MASK, "unavailable record reported");
    check(vecmath_clear_status() != 0 && vecmath_status() == 0, "status cleared");
    check(reports == 0, "an unavailable record makes no element report");
    vecmath_set_report_handler(NULL, NULL);

    /* The exported table is the one the exported entry points read. */
    vecmath_entry_record* table = vecmath_entry_table();
    void* saved = table[0].word[1];
    table[0].word[1] = (void*)redirected_ceil;
    vecmath_ceil_a1(3, in, out);
    table[0].word[1] = saved;
    check(redirected_calls == 3, "a rewritten table word redirects the exported entry point");

    int null_points = 0;
    for (uint32_t j = 0; j < VECMATH_ENTRY_POINT_COUNT; ++j) {
        null_points += vecmath_entry_point(j) == NULL;
    }
    check(null_points == 0 && vecmath_entry_point(VECMATH_ENTRY_POINT_COUNT) == NULL,
          "entry point addresses");

    if (failures == 0) printf("public API: all checks passed\n");
    return failures == 0 ? 0 : 1;
}
