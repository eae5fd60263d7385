#include "audio/stream/decibel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

TEST(DecibelTables, AmplitudeAndPowerOfLevels)
{
    struct Case
    {
        signed char db;
        float amplitude;
        float power;
    };
    const Case cases[] = {
        {0, 1.0f, 1.0f},
        {6, 1.9952623f, 3.9810717f},
        {-20, 0.1f, 0.01f},
        {-126, 5.0118723e-7f, 2.5118864e-13f},
        {-127, 0.0f, 0.0f},
        {-128, 0.0f, 0.0f},
        {127, 2238721.1f, 5.0118723e12f},
    };
    for (const Case& c : cases) {
        LdB<signed char> level(c.db);
        EXPECT_NEAR(level.Amplitude(), c.amplitude, c.amplitude * 1e-5f) << int(c.db);
        EXPECT_NEAR(level.Power(), c.power, c.power * 1e-5f) << int(c.db);
    }
    EXPECT_TRUE(LdB<signed char>(static_cast<signed char>(129)).IsSilence());
    EXPECT_EQ(LdB<signed char>().Amplitude(), 1.0f); // unity is exact
}

TEST(DecibelTables, OnePairBuiltOnceAcrossThreads)
{
    std::vector<const float*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = DecibelAmplitudeTable(); });
    for (auto& t : threads)
        t.join();
    for (const float* table : seen)
        EXPECT_EQ(table, seen[0]);
    EXPECT_EQ(seen[0][128 + 6], LdB<signed char>(6).Amplitude());
}
