#pragma once

// The sources the surround editor is given: every open file in tab order,
// one source per channel of a file with two or more, all at the highest
// sample rate among them. The editor holds at most 32 sources; a file's
// channels past the 32nd are left out.

#include "audio/stream/sound_source.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kMaxSurroundSources = 32;

struct SurroundSourceEntry
{
    LSoundSource stream;
    std::string path;
    std::string displayName;
};

struct SurroundSourcePlan
{
    std::vector<SurroundSourceEntry> sources;
    // The sources of the active file: [activeFirst, activeLast], -1 when none.
    int32_t activeFirst = -1;
    int32_t activeLast = -1;
    int32_t highestRate = 0;
    // The paths of the files taken, in order.
    std::vector<std::string> paths;

    bool IsFull() const { return sources.size() >= kMaxSurroundSources; }
};

// The display name of channel c of a file: title, c, extension
// ("song.wav", 1: "song1.wav").
std::string SurroundChannelName(const char* path, uint32_t channel);

// Adds a file's stream: one source for a mono file, else one per channel
// through a channel-select stream. False when the list was already full.
bool AddSurroundFile(SurroundSourcePlan* plan, const LSoundSource& stream, const char* path, bool active);

// Gives every source whose rate is not the highest a resampling stream to it
// (44100 when no stream reports a rate).
void ResampleSurroundSources(SurroundSourcePlan* plan);

// "SurroundSoundEdit": "SourceNum" raised to the count when larger, "Type"
// "Custom" when absent, and "Selected" of every source index below
// max(stored count, count): "1" for the active file's sources, else "0".
void WriteSurroundSourceSettings(const SurroundSourcePlan& plan);

// The file a saved mix is named after: the active file's path when one of
// the used sources is from it, else the first used source's path ("" when
// none is used). used holds one flag per source.
std::string SurroundBaseName(const SurroundSourcePlan& plan, const std::vector<bool>& used);

// "<title>_surround<extension>" of a base path.
std::string SurroundMixFileName(const char* basePath);
