/*
 * Runs the layers and math helpers of the neural runtime on small inputs and compares them with
 * hand-worked numbers, closed formulas or a plain reference loop. A typical test builds a layer on
 * a raw float array or on a FixedLayer, puts chosen weights into its units through SetUnitWeights,
 * calls Forward and reads GetOutput. Weights and batch-norm values live in the units, so they have
 * to be in place before Forward runs. The later tests leave the arithmetic and cover rewiring of
 * input and output arrays, loading weights from a flat array, and random initialisation.
 */
#include "neural/runtime/neural_concat_layer.h"
#include "neural/runtime/neural_conv1d_gelu_layer.h"
#include "neural/runtime/neural_conv2d_kind_layer.h"
#include "neural/runtime/neural_conv2d_layer.h"
#include "neural/runtime/neural_conv2d_unit.h"
#include "neural/runtime/neural_dense_layer.h"
#include "neural/runtime/neural_dense_unit.h"
#include "neural/runtime/neural_layer.h"
#include "neural/runtime/neural_layer_norm.h"
#include "neural/runtime/neural_pool_layer.h"
#include "neural/runtime/neural_resize_layer.h"
#include "neural/runtime/neural_weighted_unit.h"

#include "neural_test_helper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Abramowitz and Stegun 7.1.25 in double precision.
double GeluByFormula(double x)
{
    // The factor is 1/√2, because GELU is 0.5·x·(1 + erf(x/√2)).
    const double z = x * 0.7071067811865476;
    const double t = 1 / (1 + 0.47047 * std::fabs(z));
    // The polynomial approximates erf for non-negative arguments only, so it is evaluated at |z|
    // and the sign is put back in the return line, erf being odd. At x = 0 the leading factor x
    // makes the result 0 whichever sign is taken.
    const double e = 1 - (0.3480242 * t - 0.0958798 * t * t + 0.7478556 * t * t * t) * std::exp(-z * z);
    return 0.5 * x * (1 + (z > 0 ? e : -e));
}

// A layer with a fixed output array that others can be built on.
class FixedLayer : public NeuralLayer
{
public:
    explicit FixedLayer(const std::vector<float>& values)
    {
        // Allocation has to come first, since it provides the buffer that the copy fills. The size
        // given here is what a layer built on this one sees as its inputSize.
        AllocateOutput(values.size());
        std::copy(values.begin(), values.end(), output.Get());
    }
};

// Overwrites the weights and bias of one unit. A failed assertion here returns from this helper
// only; the calling test carries on with the unit unchanged.
void SetUnitWeights(NeuralLayer& layer, uint64_t unit, const std::vector<float>& w, float bias)
{
    auto* weighted = dynamic_cast<NeuralWeightedUnit*>(layer.units[unit].get());
    ASSERT_NE(weighted, nullptr);
    // The copy writes w.size() floats into a buffer of weightCount, so a length mismatch must stop
    // before it.
    ASSERT_EQ(weighted->weightCount, w.size());
    std::copy(w.begin(), w.end(), weighted->weights.Get());
    weighted->bias = bias;
}

} // namespace

TEST(NeuralMath, GeluFollowsTheApproximationNotTheExactErf)
{
    struct Case
    {
        float x;
        double exact; // 0.5·x·(1 + erf(x/√2))
    };
    const Case cases[] = {{0.0f, 0.0}, {1.0f, 0.8413447460685429}, {-1.0f, -0.15865525393145707},
                          {2.5f, 2.4844758366855597}, {-0.3f, -0.1146265733433142}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        // Two tolerances: the wide one leaves room for the error of the approximation itself, the
        // narrow one only for single-precision rounding against the same formula in double.
        EXPECT_NEAR(Gelu(c.x), c.exact, 3e-5);
        EXPECT_NEAR(Gelu(c.x), GeluByFormula(c.x), 2e-6);
    }
    EXPECT_EQ(Gelu(0.0f), 0.0f);
    // The approximation differs from the exact function where it is least accurate.
    EXPECT_GT(std::fabs(double(Gelu(0.5f)) - 0.5 * 0.5 * (1 + std::erf(0.5 / std::sqrt(2.0)))), 1e-7);
}

TEST(NeuralMath, MultiplyTransposedSumsRowsAgainstRows)
{
    // Both matrices are stored by rows of two: a has rows (1,2) and (3,4), b has (1,0), (0,1) and
    // (1,1). Output c[i·3 + j] is row i of a times row j of b, so c[5] = 3·1 + 4·1 = 7.
    const float a[] = {1, 2, 3, 4};
    const float b[] = {1, 0, 0, 1, 1, 1};
    float c[6] = {};
    MultiplyTransposed(a, 2, 2, b, 3, c);
    const float want[] = {1, 2, 3, 3, 4, 7};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(c[i], want[i]);
    // With zero rows or a null operand the output must keep its previous contents, which the value
    // 9 makes visible.
    float untouched[6] = {9, 9, 9, 9, 9, 9};
    MultiplyTransposed(a, 0, 2, b, 3, untouched);
    MultiplyTransposed(nullptr, 2, 2, b, 3, untouched);
    EXPECT_EQ(untouched[0], 9.0f);
}

TEST(NeuralMath, RandomValuesLieInTheUnitInterval)
{
    // The starting values are the opposite ends of the interval, so the draws themselves have to
    // move them. For uniform draws the chance that 1000 of them all miss the lowest or the highest
    // tenth is about 0.9^1000, practically nil.
    float low = 1, high = 0;
    for (int i = 0; i < 1000; ++i) {
        float r = NeuralRandom();
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_GE(low, 0.0f);
    EXPECT_LE(high, 1.0f);
    EXPECT_LT(low, 0.1f);
    EXPECT_GT(high, 0.9f);
}

TEST(NeuralDense, RowsTimesUnitsWithBiasAndGelu)
{
    // Two rows of three values, so a unit has 6 / 2 = 3 weights. Outputs are stored row by row
    // with the units side by side: unit u of row r lands at r·2 + u.
    std::vector<float> in = {1, 2, 3, -1, 0.5f, 2};
    for (bool gelu : {false, true}) {
        SCOPED_TRACE(gelu);
        NeuralDenseLayer layer(in.data(), 6, 2, 2, gelu);
        ASSERT_EQ(layer.UnitCount(), 2u);
        ASSERT_EQ(layer.outputSize, 4u);
        SetUnitWeights(layer, 0, {1, 2, 3}, 0.5f);
        SetUnitWeights(layer, 1, {-1, 0, 1}, -1.0f);
        layer.Forward();
        // Row 0: 1+4+9+0.5 = 14.5, -1+3-1 = 1; row 1: -1+1+6+0.5 = 6.5, 1+2-1 = 2.
        const float plain[] = {14.5f, 1.0f, 6.5f, 2.0f};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(layer.GetOutput()[i], gelu ? Gelu(plain[i]) : plain[i]);
    }
}

TEST(NeuralDense, OnAPreviousLayerUnitsOnlyWhenRowsDivide)
{
    struct Case
    {
        uint64_t size, rows, units, wantUnits;
    };
    // 12 values in 3 rows give 4 weights per unit. 5 rows leave a remainder and 13 rows exceed the
    // input, so neither builds units; the last two cases cover zero units and zero rows, where the
    // division itself would be undefined.
    const Case cases[] = {{12, 3, 2, 2}, {12, 5, 2, 0}, {12, 13, 2, 0}, {12, 3, 0, 0}, {12, 0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " / " << c.rows << " x " << c.units);
        FixedLayer previous(std::vector<float>(c.size, 1.0f));
        NeuralDenseLayer layer(&previous, c.units, c.rows);
        EXPECT_EQ(layer.UnitCount(), c.wantUnits);
        EXPECT_EQ(layer.IsComplete(), c.wantUnits > 0);
        EXPECT_EQ(layer.inputSize, c.size);
        if (c.wantUnits) {
            EXPECT_EQ(static_cast<NeuralDenseUnit*>(layer.units[0].get())->weightCount, c.size / c.rows);
        }
        layer.Forward(); // nothing to do without units
    }
}

TEST(NeuralConv2D, OutputGeometry)
{
    struct Case
    {
        uint64_t h, w, kernel, stride, pad, wantH, wantW;
    };
    // The output side is (n + 2·pad − kernel) / stride + 1, rounded down: (1024 + 2 − 3) / 2 + 1 =
    // 512, and (8 − 3) / 2 + 1 = 3, where the last input column is never reached.
    const Case cases[] = {{1024, 128, 3, 2, 1, 512, 64}, {1024, 128, 3, 1, 1, 1024, 128}, {1, 16, 1, 1, 0, 1, 16},
                          {5, 5, 3, 1, 0, 3, 3},         {7, 8, 3, 2, 0, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.h << "x" << c.w << " k" << c.kernel << " s" << c.stride);
        FixedLayer previous(std::vector<float>(c.h * c.w, 0.0f));
        NeuralConv2DLayer layer(&previous, 2, 1, c.h, c.w, c.kernel, c.stride, c.pad);
        EXPECT_EQ(layer.outHeight, c.wantH);
        EXPECT_EQ(layer.outWidth, c.wantW);
        ASSERT_EQ(layer.outputSize, 2 * c.wantH * c.wantW);
        // Convolution units write whole planes one after another, so unit 1 starts a full plane
        // after unit 0, unlike the interleaved dense units.
        EXPECT_EQ(layer.units[1]->output, layer.GetOutput() + c.wantH * c.wantW);
    }
    FixedLayer previous(std::vector<float>(4, 0.0f));
    // Zero units and zero input channels both give a layer without units.
    EXPECT_EQ(NeuralConv2DLayer(&previous, 0, 1, 2, 2, 1, 1, 0).UnitCount(), 0u);
    EXPECT_EQ(NeuralConv2DLayer(&previous, 2, 0, 2, 2, 1, 1, 0).UnitCount(), 0u);
}

TEST(NeuralConv2D, TapsOutsideTheInputCountAsZero)
{
    std::vector<float> in = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A box of ones: each output is the sum of the 3 x 3 neighbourhood inside the image.
    NeuralConv2DLinearLayer layer(nullptr, 1, 1, 3, 3, 3, 1, 1);
    ASSERT_TRUE(layer.SetInput(in.data(), 9));
    // The limit on readable input is kept in the unit. This layer was built without an array, so
    // the limit is set here to the nine pixels of the image.
    layer.Unit(0)->inputSize = 9;
    SetUnitWeights(layer, 0, std::vector<float>(9, 1.0f), 1.0f);
    layer.Forward();
    // Sums without the bias: the top left corner sees 1+2+4+5 = 12, the top edge 1+2+3+4+5+6 = 21
    // and the centre all nine values, 45.
    const float want[] = {12, 21, 16, 27, 45, 33, 24, 39, 28};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(layer.GetOutput()[i], want[i] + 1.0f) << i;

    // Nothing at or past inputSize is read: only the first two rows count.
    NeuralConv2DLinearLayer shortInput(in.data(), 6, 1, 1, 3, 3, 3, 1, 1);
    SetUnitWeights(shortInput, 0, std::vector<float>(9, 1.0f), 0.0f);
    shortInput.Forward();
    // The centre loses the row 7, 8, 9 and keeps 1 to 6, which is 21. The middle of the bottom row
    // keeps only 4+5+6 = 15.
    EXPECT_EQ(shortInput.GetOutput()[4], 21.0f);
    EXPECT_EQ(shortInput.GetOutput()[7], 15.0f);
}

// Every output is one single-precision sum over channels, kernel rows and
// kernel columns in that order, however the loops are arranged: wide images
// bit for bit against the sum written out tap by tap.
TEST(NeuralConv2D, SumsInChannelRowColumnOrderBitForBit)
{
    struct Case
    {
        uint64_t channels, height, width, kernel, stride, pad;
    };
    // The cases mix kernels of 1 and 3, strides of 1 and 2, and padding on and off, so both
    // clipped and unclipped borders occur.
    const Case cases[] = {{3, 5, 40, 3, 1, 1}, {2, 6, 37, 3, 2, 1}, {4, 3, 33, 1, 1, 0}, {1, 4, 50, 3, 2, 0}};
    // A fixed seed repeats the same inputs and weights on each run, so a mismatch can be
    // reproduced.
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << "x" << c.height << "x" << c.width << " k" << c.kernel
                                        << " s" << c.stride << " p" << c.pad);
        std::vector<float> in(c.channels * c.height * c.width);
        FillUniform(rng, in.data(), in.size(), -3, 3);
        NeuralConv2DLinearLayer layer(in.data(), in.size(), 1, c.channels, c.height, c.width, c.kernel, c.stride,
                                      c.pad);
        FillLayer(layer, rng);
        layer.Forward();
        const auto* unit = layer.Unit(0);
        const float* w = unit->weights.Get();
        for (uint64_t oy = 0; oy < layer.outHeight; ++oy)
            for (uint64_t ox = 0; ox < layer.outWidth; ++ox) {
                // The bias stays out of this sum and is added once at the end. Float addition is
                // not associative, so starting from the bias could change the last bits and break
                // the exact comparison below.
                float sum = 0.0f;
                for (uint64_t ch = 0; ch < c.channels; ++ch)
                    for (uint64_t ky = 0; ky < c.kernel; ++ky)
                        for (uint64_t kx = 0; kx < c.kernel; ++kx) {
                            // The conversion to signed comes before the padding is subtracted. For
                            // oy = 0, ky = 0 and pad = 1 this gives −1, which the check below
                            // skips; unsigned arithmetic would wrap to a huge number.
                            const int64_t iy = int64_t(oy * c.stride + ky) - int64_t(c.pad);
                            const int64_t ix = int64_t(ox * c.stride + kx) - int64_t(c.pad);
                            if (iy < 0 || ix < 0 || iy >= int64_t(c.height) || ix >= int64_t(c.width))
                                continue;
                            // Weights are ordered by channel, kernel row and kernel column: with a
                            // 3 x 3 kernel, channel 1, row 0, column 2 is weight (1·3 + 0)·3 + 2 =
                            // 11. The input uses the same order with the image height and width.
                            sum += w[(ch * c.kernel + ky) * c.kernel + kx] *
                                   in[(ch * c.height + uint64_t(iy)) * c.width + uint64_t(ix)];
                        }
                ASSERT_EQ(layer.GetOutput()[oy * layer.outWidth + ox], sum + unit->bias) << oy << "," << ox;
            }
    }
}

TEST(NeuralConv2D, GroupsSumOnlyTheirChannels)
{
    std::vector<float> in = {1, 2, 10, 20}; // two channels of 1 x 2
    NeuralConv2DLinearLayer layer(in.data(), 4, 1, 2, 1, 2, 1, 1, 0);
    SetUnitWeights(layer, 0, {3, 5}, 0.0f);
    layer.Forward();
    EXPECT_EQ(layer.GetOutput()[0], 3 * 1 + 5 * 10);
    // Two groups over two channels leave one channel to each. The unit still holds both weights,
    // but group 1 starts again at the first, so the 5 plays no part in the results.
    layer.Unit(0)->groups = 2;
    layer.Unit(0)->groupIndex = 1;
    layer.Forward();
    // Group 1 holds channel 1, weighted from the group's first channel.
    EXPECT_EQ(layer.GetOutput()[0], 3 * 10);
    EXPECT_EQ(layer.GetOutput()[1], 3 * 20);
}

TEST(NeuralConv2D, BatchNormWithoutEpsilonThenRelu)
{
    struct Case
    {
        float x, mean, variance, gamma, beta, want;
    };
    // Expected values follow max(0, gamma·(x − mean)/√variance + beta): the second case is 2·2/2 +
    // 0.5 = 2.5, the third 2·(−4)/2 + 0.5 = −3.5, cut to 0. The last one detects an added epsilon:
    // 2/√1e-8 is 20000, while 1e-5 under the root would bring it down to about 632.
    const Case cases[] = {
        {3, 1, 0, 2, 0.5f, 4.5f},  // variance 0: scale 1, not a division by zero
        {3, 1, 4, 2, 0.5f, 2.5f},  // scale 1/√4
        {-3, 1, 4, 2, 0.5f, 0.0f}, // below zero: ReLU
        {2, 0, 1e-8f, 1, 0, 20000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        std::vector<float> in = {c.x};
        NeuralConv2DLayer layer(in.data(), 1, 1, 1, 1, 1, 1, 1, 0);
        SetUnitWeights(layer, 0, {1}, 0.0f);
        auto* unit = static_cast<NeuralConv2DUnit*>(layer.units[0].get());
        unit->runningMean = c.mean;
        unit->runningVariance = c.variance;
        unit->gamma = c.gamma;
        unit->beta = c.beta;
        layer.Forward();
        EXPECT_FLOAT_EQ(layer.GetOutput()[0], c.want);
    }
}

TEST(NeuralConv2D, TrainingPathUsesThePlaneStatistics)
{
    std::vector<float> in = {1, 2, 3, 6};
    NeuralConv2DLayer layer(in.data(), 4, 1, 1, 2, 2, 1, 1, 0);
    SetUnitWeights(layer, 0, {1}, 0.0f);
    auto* unit = static_cast<NeuralConv2DUnit*>(layer.units[0].get());
    // In training mode the plane is normalised by its own mean and variance, and the running
    // values are updated on the way. They start at mean 0 and variance 1, as the expected numbers
    // below imply.
    unit->training = true;
    unit->momentum = 0.5f;
    layer.Forward();
    // Mean 3, squared deviations 14: running mean 0.5·3, running variance 0.5·14/3 + 0.5·1.
    EXPECT_FLOAT_EQ(unit->runningMean, 1.5f);
    EXPECT_FLOAT_EQ(unit->runningVariance, 14.0f / 6.0f + 0.5f);
    // Two divisors are in play: the output uses the variance over n, 14/4 = 3.5, while the running
    // variance uses n − 1, 14/3. The deviations are −2, −1, 0 and 3, so ReLU leaves just the last,
    // about 1.604.
    const float want[] = {0, 0, 0, float(3 / std::sqrt(3.5))};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(layer.GetOutput()[i], want[i]);

    // A plane of one value stays as convolved, negative or not.
    std::vector<float> one = {-2};
    // With n = 1 the divisor n − 1 would be zero. Normalisation and ReLU are both skipped, which
    // is why −2 survives.
    NeuralConv2DLayer single(one.data(), 1, 1, 1, 1, 1, 1, 1, 0);
    SetUnitWeights(single, 0, {1}, 0.0f);
    static_cast<NeuralConv2DUnit*>(single.units[0].get())->training = true;
    single.Forward();
    EXPECT_EQ(single.GetOutput()[0], -2.0f);
}

TEST(NeuralConv2D, SigmoidOfTheConvolution)
{
    std::vector<float> in = {0, 2, -40};
    NeuralConv2DSigmoidLayer layer(nullptr, 1, 1, 1, 3, 1, 1, 0);
    ASSERT_TRUE(layer.SetInput(in.data(), 3));
    layer.Unit(0)->inputSize = 3;
    SetUnitWeights(layer, 0, {1}, 0.0f);
    layer.Forward();
    EXPECT_EQ(layer.GetOutput()[0], 0.5f);
    EXPECT_FLOAT_EQ(layer.GetOutput()[1], float(1 / (1 + std::exp(-2.0))));
    // The sigmoid of −40 is about 4e-18. It is checked as a range, so a result rounded down to
    // zero passes but a negative one does not.
    EXPECT_GE(layer.GetOutput()[2], 0.0f);
    EXPECT_LT(layer.GetOutput()[2], 1e-17f);
}

TEST(NeuralConv1D, GeluOfEachOutputWithZeroPadding)
{
    // Two channels of length 4, kernel 3, stride 2, pad 1: outputs at -1..1 and 1..3.
    std::vector<float> in = {1, 2, 3, 4, -1, 0, 1, 0};
    NeuralConv1DGeluLayer layer(in.data(), 1, 2, 4, 3, 2, 1);
    ASSERT_EQ(layer.outputSize, 2u);
    // The first three weights belong to channel 0, the other three to channel 1.
    SetUnitWeights(layer, 0, {1, 1, 1, 2, 0, -1}, 0.25f);
    layer.Forward();
    // Output 0 reads positions 0 and 1 (3 from channel 0, 0 from channel 1),
    // output 1 positions 1 to 3 (9 and 0).
    EXPECT_EQ(layer.GetOutput()[0], Gelu(3.25f));
    EXPECT_EQ(layer.GetOutput()[1], Gelu(9.25f));
}

TEST(NeuralPool, BlockMeans)
{
    FixedLayer previous({1, 2, 3, 4, 5, 6, 7, 8, 10, 20, 30, 40, 50, 60, 70, 80});
    // The input is two channels of 2 x 4, pooled in 2 x 2 blocks. The first block of channel 0
    // takes 1, 2 from the upper row and 5, 6 from the lower: 14 / 4 = 3.5.
    NeuralPoolLayer layer(&previous, 2, 2, 4, 2, 2);
    ASSERT_EQ(layer.outputSize, 4u);
    layer.Forward();
    const float want[] = {3.5f, 5.5f, 35, 55};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(layer.GetOutput()[i], want[i]);
}

TEST(NeuralResize, AlignCornersKeepsTheEdges)
{
    std::vector<float> in(128 * 16);
    std::mt19937 rng(7);
    FillUniform(rng, in.data(), in.size(), -1, 1);
    FixedLayer previous(in);
    NeuralResizeLayer layer(&previous, 1, 128, 16, 256, 32);
    layer.Forward();
    const float* out = layer.GetOutput();
    // Column 0 of the output maps to column 0 of the input, so this loop sees vertical blending
    // alone; the next loop does the same for the horizontal direction along row 0.
    for (int y = 0; y < 256; ++y) {
        // Aligned corners make the step (in − 1)/(out − 1), so that row 255 lands on input row
        // 127.
        const float fy = float(y) * (127.0f / 255.0f);
        // Rounding may put the last position slightly above 127, where ceil would give 128, a row
        // past the input; the minimum holds it at 127.
        const int y0 = int(std::floor(fy)), y1 = std::min(int(std::ceil(fy)), 127);
        const double wy1 = y0 == y1 ? 0 : fy - y0;
        EXPECT_NEAR(out[y * 32], (1 - wy1) * in[y0 * 16] + wy1 * in[y1 * 16], 1e-6);
    }
    for (int x = 0; x < 32; ++x) {
        const float fx = float(x) * (15.0f / 31.0f);
        const int x0 = int(std::floor(fx)), x1 = std::min(int(std::ceil(fx)), 15);
        const double wx1 = x0 == x1 ? 0 : fx - x0;
        EXPECT_NEAR(out[x], (1 - wx1) * in[x0] + wx1 * in[x1], 1e-6);
    }
    EXPECT_EQ(out[0], in[0]);
    EXPECT_NEAR(out[255 * 32 + 31], in[127 * 16 + 15], 1e-6);
}

TEST(NeuralResize, HeightOneBroadcastsAndShrinkingBuildsNothing)
{
    std::vector<float> row = {1, 2, 3, 4};
    FixedLayer previous(row);
    // One input row is stretched to five. There is no second row to blend with, so each output row
    // equals the input.
    NeuralResizeLayer layer(&previous, 1, 1, 4, 5, 4);
    layer.Forward();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(layer.GetOutput()[y * 4 + x], row[x]);

    FixedLayer big(std::vector<float>(16, 1.0f));
    NeuralResizeLayer shrink(&big, 1, 4, 4, 2, 2);
    EXPECT_EQ(shrink.UnitCount(), 0u);
    EXPECT_FALSE(shrink.IsComplete());
}

TEST(NeuralConcat, InputsOneAfterAnother)
{
    FixedLayer a({1, 2}), b({3, 4, 5}), c({6});
    // Inputs of unequal length, 2, 3 and 1, holding 1 to 6 in sequence, would show a wrong offset
    // or a swapped order.
    NeuralConcatLayer layer({&a, &b, &c});
    ASSERT_EQ(layer.outputSize, 6u);
    layer.Forward();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(layer.GetOutput()[i], float(i + 1));
}

TEST(NeuralLayerWiring, ShortArraysFailAndNullDetaches)
{
    std::vector<float> in(64), out(64);
    FixedLayer previous(std::vector<float>(16, 0.0f));
    NeuralDenseLayer dense(in.data(), 12, 3, 4);             // output 12
    NeuralLayerNorm norm(in.data(), 12, 4);                   // output 12
    NeuralConv2DLayer conv(&previous, 3, 1, 4, 4, 3, 2, 1);   // output 3 x 2 x 2
    NeuralConv1DGeluLayer conv1(in.data(), 2, 2, 4, 3, 1, 1); // output 2 x 4
    struct Case
    {
        NeuralLayer* layer;
        uint64_t step; // where unit 1 writes
    };
    // Dense units interleave, so unit 1 starts one float after unit 0. The others start a whole
    // row or plane later: 4 values per norm row, 2 x 2 per convolution plane and 4 positions in
    // the 1D case.
    const Case cases[] = {{&dense, 1}, {&norm, 4}, {&conv, 4}, {&conv1, 4}};
    for (const Case& c : cases) {
        NeuralLayer& layer = *c.layer;
        SCOPED_TRACE(layer.outputSize);
        // An array one float short must be refused; the exact size is enough.
        EXPECT_FALSE(layer.SetInput(in.data(), layer.inputSize - 1));
        EXPECT_FALSE(layer.SetOutput(out.data(), layer.outputSize - 1));
        EXPECT_TRUE(layer.SetInput(in.data(), layer.inputSize));
        ASSERT_TRUE(layer.SetOutput(out.data(), layer.outputSize));
        EXPECT_EQ(layer.units[0]->output, out.data());
        EXPECT_EQ(layer.units[1]->output, out.data() + c.step);
        // Null with size 0 is accepted as a request to detach, and it clears the output pointers
        // of the units too.
        ASSERT_TRUE(layer.SetOutput(nullptr, 0));
        EXPECT_EQ(layer.units[1]->output, nullptr);
        EXPECT_FALSE(layer.IsComplete());
        layer.Forward(); // detached units write nothing
        // An empty unit slot makes both setters fail even for arrays of full size. This step comes
        // last because the layer cannot be wired again afterwards.
        layer.units[1].reset();
        EXPECT_FALSE(layer.SetInput(in.data(), layer.inputSize));
        EXPECT_FALSE(layer.SetOutput(out.data(), layer.outputSize));
    }
}

TEST(NeuralLayerWeights, SetWeightsAdvancesAndClearsBiases)
{
    std::vector<float> in(6);
    NeuralDenseLayer layer(in.data(), 6, 2, 2);
    const float biases[] = {4, 5};
    layer.SetBiases(biases);
    EXPECT_EQ(static_cast<NeuralDenseUnit*>(layer.units[1].get())->bias, 5.0f);
    std::vector<float> values(10);
    std::iota(values.begin(), values.end(), 0.0f);
    // Reading starts at index 2. Two units of three weights take values 2 to 4 and 5 to 7, so the
    // position ends at 2 + 6 = 8.
    uint32_t position = 2;
    layer.SetWeights(values.data(), position);
    EXPECT_EQ(position, 8u);
    auto* second = static_cast<NeuralDenseUnit*>(layer.units[1].get());
    EXPECT_EQ(second->weights.Get()[0], 5.0f);
    EXPECT_EQ(second->bias, 0.0f);
}

TEST(NeuralLayerWeights, RandomizeScalesConnectedUnitsByTheirInput)
{
    std::vector<float> in(600);
    NeuralDenseLayer layer(in.data(), 600, 4, 2);
    // A non-zero bias shows that Randomize clears it.
    static_cast<NeuralDenseUnit*>(layer.units[0].get())->bias = 3;
    layer.Randomize();
    // The bound uses the whole input of 600, not the 300 weights of a unit: √(6/1200) is about
    // 0.0707, where 300 would give 0.1.
    const float limit = std::sqrt(6.0f / (2.0f * 600.0f));
    float high = 0;
    for (auto& unit : layer.units) {
        auto* dense = static_cast<NeuralDenseUnit*>(unit.get());
        EXPECT_EQ(dense->bias, 0.0f);
        for (uint64_t i = 0; i < dense->weightCount; ++i) {
            ASSERT_LE(std::fabs(dense->weights.Get()[i]), limit * 1.000001f);
            high = std::max(high, std::fabs(dense->weights.Get()[i]));
        }
    }
    // The lower bound catches weights drawn from too narrow a range; among 1200 uniform draws one
    // above 90 % of the limit is practically certain.
    EXPECT_GT(high, limit * 0.9f);
}
