#pragma once

// Float samples to 16-bit integers for the controls that show or hand out
// sample data: x * 32767 rounded half away from zero, limited to
// -32768..32767; NaN gives 0. Blocks of eight go through SSE4.1 when the CPU
// has it; both paths give the same numbers.

#include <cstdint>

int64_t ConvertFloatToInt16(int16_t* out, const float* in, int64_t count);

// The single-sample rule and the two paths, for tests.
int16_t ConvertOneFloatToInt16(float value);
int64_t ConvertFloatToInt16Scalar(int16_t* out, const float* in, int64_t count);
// False when the CPU lacks SSE4.1 (nothing is converted then).
bool ConvertFloatToInt16Blocks(int16_t* out, const float* in, int64_t count);

// Float samples to the 32-bit integers audio devices exchange: x * 2147483647
// rounded half away from zero, so 1.0 gives 2147483647 and 0.5 gives
// 1073741824. Samples are limited to [-1, 1] first: past full scale the
// product no longer fits and its low 32 bits would wrap into noise. NaN
// gives 0.
void ConvertFloatToInt32(int32_t* out, const float* in, int64_t count);

// Big-endian integer samples for the formats that store them (AIFF, movie
// sound): 16 bits by the ConvertFloatToInt16 rule; 24 bits as the upper three
// bytes of the ConvertFloatToInt32 value, so full scale and beyond give
// 7F FF FF or 80 00 00. Each answers count.
int64_t FloatToS16BE(uint8_t* out, const float* in, int64_t count);
int64_t FloatToS24BE(uint8_t* out, const float* in, int64_t count);

// Float samples to unsigned 8 bits: x * 127 + 128 truncated toward zero and
// limited to 0..255, so -1, 0 and 1 give 1, 128 and 255 and louder samples
// stay at the ends instead of wrapping round. NaN gives 128. Answers count.
int64_t FloatToU8Samples(uint8_t* out, const float* in, int64_t count);
// Copies count 32-bit samples unchanged (float stays float). Answers count.
int64_t CopySamples32(uint32_t* out, const uint32_t* in, int64_t count);
// Rewrites byteCount bytes of interleaved 32-bit samples in buffer as planes
// (channel c from byte c x frames x 4), through scratch (byteCount bytes).
// At most 8 channels; more, or a byte count beyond frames x channels x 4,
// leaves the buffer as it is and answers false.
bool DeinterleaveSamples32(void* buffer, void* scratch, uint64_t byteCount, uint64_t frames, uint32_t channels);
