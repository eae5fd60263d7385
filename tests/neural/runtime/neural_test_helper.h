#pragma once

// Set-up shared by the runtime's tests: a temporary folder, float files for
// the numpy oracle (tests/neural/oracle.py, run by Debian's python3 with
// python3-numpy), seeded random fills and a task that cancels on request.

#include "core/threads/task_context.h"
#include "neural/runtime/neural_layer.h"
#include "neural/runtime/neural_layer_norm.h"
#include "neural/runtime/neural_weighted_unit.h"
#include "run_tool.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class NeuralTempDir
{
public:
    NeuralTempDir()
    {
        char tmpl[] = "/tmp/klangor-neural-XXXXXX";
        if (mkdtemp(tmpl))
            path_ = tmpl;
    }
    ~NeuralTempDir()
    {
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

inline void WriteFloatFile(const std::string& path, const float* values, size_t count)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values), std::streamsize(count * sizeof(float)));
}

inline std::vector<float> ReadFloatFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> values(bytes.size() / sizeof(float));
    std::copy(bytes.begin(), bytes.begin() + std::ptrdiff_t(values.size() * sizeof(float)),
              reinterpret_cast<char*>(values.data()));
    return values;
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The oracle's answer file; empty when it failed.
inline std::vector<float> RunNeuralOracle(std::vector<std::string> args, const std::string& outputPath)
{
    args.insert(args.begin(), {"/usr/bin/python3", KLANGOR_NEURAL_ORACLE});
    args.push_back(outputPath);
    if (!RunTool(args))
        return {};
    return ReadFloatFile(outputPath);
}

// scripts/install-deps.sh installs numpy, so a machine without it is broken:
// the oracle tests fail there instead of skipping (a skip would pass).
inline ::testing::AssertionResult OracleAvailable()
{
    if (RunTool({"/usr/bin/python3", "-c", "import numpy"}))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "/usr/bin/python3 cannot import numpy: install python3-numpy (scripts/install-deps.sh)";
}

// Every value within tolerance × the largest reference magnitude.
inline void ExpectMatchesReference(const float* got, const std::vector<float>& want, double tolerance)
{
    double scale = 0;
    for (float w : want)
        scale = std::max(scale, double(std::fabs(w)));
    ASSERT_GT(scale, 0.0);
    size_t bad = 0;
    double worst = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        double d = std::fabs(double(got[i]) - double(want[i]));
        worst = std::max(worst, d / scale);
        bad += d > tolerance * scale;
    }
    EXPECT_EQ(bad, 0u) << "worst relative difference " << worst;
}

inline void FillUniform(std::mt19937& rng, float* values, size_t count, float low, float high)
{
    std::uniform_real_distribution<float> d(low, high);
    for (size_t i = 0; i < count; ++i)
        values[i] = d(rng);
}

// Answers "cancelled" once IsCancelled has been asked more than `allowed` times.
class CancelAfterTask : public LNullTaskContext
{
public:
    explicit CancelAfterTask(int allowed) : allowed_(allowed) {}
    bool IsCancelled() override { return ++asked_ > allowed_; }
    void SetStatusText(const char* text, int line) override
    {
        if (line == 0)
            statusTexts.push_back(text);
    }
    std::vector<std::string> statusTexts;

private:
    int allowed_;
    int asked_ = 0;
};

// Weights uniform in ±gain/√(weights per unit), biases in ±0.1: activations
// that neither vanish nor explode, so comparisons see real values.
inline void FillLayer(NeuralLayer& layer, std::mt19937& rng, float gain = 1.7f)
{
    for (auto& unit : layer.units) {
        auto* weighted = dynamic_cast<NeuralWeightedUnit*>(unit.get());
        if (!weighted || !weighted->weights.Get())
            continue;
        const float limit = gain / std::sqrt(float(weighted->weightCount));
        FillUniform(rng, weighted->weights.Get(), weighted->weightCount, -limit, limit);
        FillUniform(rng, &weighted->bias, 1, -0.1f, 0.1f);
    }
}

inline void FillNorm(NeuralLayerNorm& norm, std::mt19937& rng)
{
    FillUniform(rng, norm.gamma.Get(), norm.width, 0.5f, 1.5f);
    FillUniform(rng, norm.beta.Get(), norm.width, -0.2f, 0.2f);
}
