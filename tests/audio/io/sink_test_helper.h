#pragma once

// Fixtures for the file writers: whole-file reads, field loads and frame
// writes in blocks the way the render loop feeds a sink.

#include "audio/stream/sound_sink.h"

#include <cstdint>
#include <string>
#include <vector>

std::string ReadFileBytes(const std::string& path);
uint32_t LoadLE32At(const std::string& bytes, size_t offset);
uint16_t LoadLE16At(const std::string& bytes, size_t offset);
uint32_t LoadBE32At(const std::string& bytes, size_t offset);
uint16_t LoadBE16At(const std::string& bytes, size_t offset);
// Writes all frames in calls of at most block frames.
void WriteFramesInBlocks(LSoundSink& sink, const std::vector<float>& samples, int64_t block = 8192);
// A deterministic test signal: a sine per channel with a different frequency.
std::vector<float> TestSignal(int64_t frames, int channels, int32_t rate, float amplitude);
