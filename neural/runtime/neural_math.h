#pragma once

// The scalar arithmetic every network of the runtime shares, and the one
// array type its layers hold. Everything is single precision in a fixed loop
// order so a model gives the same figures on every machine.

#include <cstdint>

// 0.5·x·(1 + erf(x/√2)) with erf by the rational approximation of Abramowitz
// and Stegun 7.1.25 (absolute error below 2.5e-5), as the models were trained.
float Gelu(float x);

// C[r·m + k] = Σ_j A[r·n + j]·B[k·n + j] for r < rows, k < m, summed in j
// order. Nothing happens when a size is 0 or an array is null.
void MultiplyTransposed(const float* a, uint64_t rows, uint64_t n, const float* b, uint64_t m, float* c);

// rand() / 2147483647 after seeding the generator once for the process.
float NeuralRandom();

// A float array from AllocateSampleArray, zero-filled; null when refused.
class NeuralArray
{
public:
    NeuralArray() = default;
    explicit NeuralArray(uint64_t count) { Allocate(count); }
    NeuralArray(const NeuralArray&) = delete;
    NeuralArray& operator=(const NeuralArray&) = delete;
    ~NeuralArray() { Free(); }

    // Frees what was held; false (and null) when the memory is refused.
    bool Allocate(uint64_t count);
    void Free();

    float* Get() const { return data_; }
    uint64_t Count() const { return data_ ? count_ : 0; }

private:
    float* data_ = nullptr;
    uint64_t count_ = 0;
};
