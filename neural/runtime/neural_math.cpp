/*
 * Shared float arithmetic for the layers, and the array type that owns their memory. The functions
 * keep no state apart from the random generator, which the first draw seeds once. Allocating again
 * releases the old block first, so a pointer taken earlier from the array is dead afterwards.
 */
#include "neural/runtime/neural_math.h"

#include "audio/stream/sample_array.h"
#include "core/text/text_utilities.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

float Gelu(float x)
{
    // The scaled argument is formed in double and then rounded, as trained.
    const float z = static_cast<float>(static_cast<double>(x) * 0.7071067811865476);
    const float t = 1.0f / (1.0f + 0.47047f * std::fabs(z));
    const float poly = 0.3480242f * t - 0.0958798f * t * t + 0.7478556f * t * t * t;
    const float e = 1.0f - poly * std::exp(-z * z);
    // The fit covers z >= 0, so e is built from |z| and z², and the sign is restored here because
    // erf is odd.
    const float erf = z > 0.0f ? e : -e;
    return 0.5f * x * (1.0f + erf);
}

void MultiplyTransposed(const float* a, uint64_t rows, uint64_t n, const float* b, uint64_t m, float* c)
{
    if (!a || !b || !c || rows == 0 || n == 0 || m == 0)
        return;
    for (uint64_t r = 0; r < rows; ++r) {
        const float* ar = a + r * n;
        for (uint64_t k = 0; k < m; ++k) {
            const float* bk = b + k * n;
            float sum = 0.0f;
            for (uint64_t j = 0; j < n; ++j)
                sum += ar[j] * bk[j];
            c[r * m + k] = sum;
        }
    }
}

float NeuralRandom()
{
    // SeedRandom seeds again on every call; the runtime seeds once.
    static std::once_flag seeded;
    std::call_once(seeded, SeedRandom);
    // A draw of 2147483647 and the divisor round to the same float, so the result can be exactly
    // 1.
    return static_cast<float>(rand()) / 2147483647.0f;
}

bool NeuralArray::Allocate(uint64_t count)
{
    Free();
    data_ = AllocateSampleArray(count);
    if (!data_)
        return false;
    count_ = count;
    if (count > 0)
        memset(data_, 0, count * sizeof(float));
    return true;
}

void NeuralArray::Free()
{
    FreeSampleArray(data_);
    data_ = nullptr;
    count_ = 0;
}
