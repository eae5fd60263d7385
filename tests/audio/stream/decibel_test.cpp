/*
 * Checks the conversion between whole decibel levels held in a signed char and linear factors, in
 * both directions. Levels are turned into amplitude and power through shared tables, and
 * amplitudes are rounded back to a level. The value -127 stands for silence, so both directions
 * must agree on it.
 */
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
        // The tolerance scales with the expected value, so it is zero for the silent rows, which
        // must match exactly.
        EXPECT_NEAR(level.Amplitude(), c.amplitude, c.amplitude * 1e-5f) << int(c.db);
        EXPECT_NEAR(level.Power(), c.power, c.power * 1e-5f) << int(c.db);
    }
    // 129 does not fit a signed char and becomes 129 - 256 = -127, the silence level.
    EXPECT_TRUE(LdB<signed char>(static_cast<signed char>(129)).IsSilence());
    EXPECT_EQ(LdB<signed char>().Amplitude(), 1.0f); // unity is exact
}

TEST(DecibelTables, OnePairBuiltOnceAcrossThreads)
{
    // Each thread writes its own element, so no lock is needed; the joins come before the pointers
    // are compared.
    std::vector<const float*> seen(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { seen[i] = DecibelAmplitudeTable(); });
    for (auto& t : threads)
        t.join();
    for (const float* table : seen)
        EXPECT_EQ(table, seen[0]);
    // The table is indexed by level + 128, which puts -128 at index 0 and +6 at index 134.
    EXPECT_EQ(seen[0][128 + 6], LdB<signed char>(6).Amplitude());
}

TEST(DecibelTables, LevelsFromAmplitudes)
{
    struct Case
    {
        double amplitude;
        int db;
    } cases[] = {
        {1.0, 0},
        {0.5, -6},
        {2.0, 6},
        {0.1, -20},
        {std::pow(10.0, 6.5 / 20.0), 7}, // halves away from zero
        {std::pow(10.0, -6.5 / 20.0), -7},
        {std::pow(10.0, -0.4 / 20.0), 0},
        {std::pow(10.0, -126.49 / 20.0), -126},
        {std::pow(10.0, -126.51 / 20.0), -127},
        {1e-9, -127},
        {std::pow(10.0, 127.4 / 20.0), 127},
        {std::pow(10.0, 200.0 / 20.0), 127},
        {HUGE_VAL, 127},
        {0.0, -127},
        {-0.5, -127},
        {NAN, -127},
    };
    for (const Case& c : cases) {
        const LdB<signed char> level = LdB<signed char>::FromAmplitude(c.amplitude);
        EXPECT_EQ(int(level.value), c.db) << c.amplitude;
        // Seen as an unsigned byte, -127 is 129, and no other level may produce that byte.
        EXPECT_EQ(static_cast<unsigned char>(level.value) == 129, c.db == -127) << c.amplitude;
    }
    // Silence reads back as nothing.
    const LdB<signed char> silence = LdB<signed char>::FromAmplitude(0.0);
    EXPECT_EQ(silence.Amplitude(), 0.0f);
    EXPECT_EQ(silence.Power(), 0.0f);
}
