/*
 * Builds a flat-topped window with tapered ends and multiplies samples by it; Init has to come
 * before Apply, which otherwise does nothing.
 */
#include "audio/stream/tapered_window.h"

#include <bit>
#include <cmath>
#include <mutex>
#include <numbers>

namespace {

// For n = 8, m is 4 and two samples at each end are set: 0, 0.5, 1, 1, 1, 1, 0.5, 0.
std::shared_ptr<const std::vector<double>> BuildTaper(uint64_t n)
{
    auto w = std::make_shared<std::vector<double>>(n, 1.0);
    const uint64_t m = n - n / 2;
    for (uint64_t k = 0; k < m / 2; ++k) {
        const double v = (std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(m) +
                                   std::numbers::pi) +
                          1.0) /
                         2.0;
        (*w)[k] = v;
        (*w)[n - 1 - k] = v;
    }
    return w;
}

} // namespace

void LTaperedWindow::Init(uint64_t n)
{
    if (n >= 32 && n <= 32768 && std::has_single_bit(n)) {
        // The lock covers the build too, so a length is built once. The slot is the exponent, 5
        // for 32 up to 15 for 32768.
        static std::mutex lock;
        static std::shared_ptr<const std::vector<double>> shared[16];
        std::lock_guard<std::mutex> hold(lock);
        auto& slot = shared[std::countr_zero(n)];
        if (!slot)
            slot = BuildTaper(n);
        w_ = slot;
        return;
    }
    w_ = BuildTaper(n);
}

void LTaperedWindow::Apply(const float* in, double* out) const
{
    if (!w_ || !in || !out)
        return;
    const std::vector<double>& w = *w_;
    for (size_t i = 0; i < w.size(); ++i)
        out[i] = static_cast<double>(in[i]) * w[i];
}

void LTaperedWindow::Free()
{
    w_.reset();
}
