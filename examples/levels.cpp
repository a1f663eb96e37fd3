// The C++ layer (vecmath.hpp): the three accuracy levels of ln over a vector, the error reports of
// one call collected by a lambda, and a strided view.
//
//   c++ -std=c++17 levels.cpp $(pkg-config --cflags --libs vecmath)    (C++20 adds std::span)
#include <cmath>
#include <cstdio>
#include <vector>

#include <vecmath.hpp>

int main() {
    if (!vecmath::cpu_supported()) {
        std::fprintf(stderr, "vecmath needs a processor with AVX2 and FMA3\n");
        return 1;
    }
    std::vector<float> x;
    for (int i = 1; i <= 1000; ++i) x.push_back(0.01f * static_cast<float>(i));
    std::vector<float> y(x.size());

    // The largest error against the double-precision logarithm at each level: in units of the
    // result's last place (the bound of the accurate and balanced levels) and relative (the
    // bound of the fast level).
    const struct {
        const char* name;
        vecmath::accuracy level;
    } levels[] = {{"accurate", vecmath::accuracy::accurate},
                  {"balanced", vecmath::accuracy::balanced},
                  {"fast", vecmath::accuracy::fast}};
    for (const auto& l : levels) {
        vecmath::ln(x.data(), y.data(), x.size(), l.level);
        double worst_ulp = 0, worst_relative = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const double exact = std::log(static_cast<double>(x[i]));
            if (exact == 0) continue;
            const double error = std::fabs(y[i] - exact);
            const double ulp = std::ldexp(1.0, std::ilogb(static_cast<float>(exact)) - 23);
            worst_ulp = std::fmax(worst_ulp, error / ulp);
            worst_relative = std::fmax(worst_relative, error / std::fabs(exact));
        }
        std::printf("ln, %-8s level: largest error %8.2f ULP, relative 2^%.1f\n", l.name, worst_ulp,
                    std::log2(worst_relative));
    }

    // Reports go to the lambda while `errors` lives; the previous handler comes back afterwards.
    std::vector<float> bad = {-1.0f, 0.0f, 2.0f};
    std::vector<float> out(bad.size());
    int errors = 0;
    {
        vecmath::scoped_report_handler on_error([&](const vecmath_report& report) {
            ++errors;
            std::printf("ln(%g): status %d\n", bad[report.index], static_cast<int>(report.status));
        });
        vecmath::ln(bad.data(), out.data(), bad.size());
    }
    const vecmath::status_set seen = vecmath::clear_status();
    std::printf("%d reports; domain error seen: %s, pole seen: %s\n", errors,
                seen.contains(vecmath::status::domain) ? "yes" : "no",
                seen.contains(vecmath::status::singularity) ? "yes" : "no");

    // Every tenth element, in place.
    vecmath::sqrt(vecmath::strided{x.data(), x.size() / 10, 10}, vecmath::strided{x.data(), x.size() / 10, 10});
    std::printf("sqrt(0.01) = %g, x[1] untouched = %g\n", x[0], x[1]);
    return 0;
}
