#pragma once

// A/B variants: each variant point is a flag whose answer is drawn at random
// the first time it is asked and then kept in "Software"/"SVar", so a user
// sees the same variant from then on. The value is the concatenation of the
// decided tokens (a 4-character code, its off form with the fourth character
// raised by 12, or a named "...on"/"...off" token). Safe on any thread: one
// mutex covers the bit pool and the read-modify-write of the setting.

#include <cstdint>

// The 4-character test ("Qwai"); a longer text is tested as a stem with
// "on"/"off" tokens.
bool IsFeatureVariantOn(const char* code);
// The named-pair test ("KLANGORFademenuon", "KLANGORFademenuoff").
bool ChooseFeatureVariant(const char* onToken, const char* offToken);

// 31 fresh random bits from the time, the host name and rand().
int32_t MakeVariantSeed();

// Seeds rand() once for the shell's random users (the draw, the install id,
// the usage picks).
void EnsureRandomSeeded();

// Tests: replaces MakeVariantSeed as the pool's source (null restores it) and
// empties the pool.
void SetVariantSeedSource(int32_t (*source)());
