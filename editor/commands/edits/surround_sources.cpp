/*
 * Turns open files into the flat list of streams a surround mix works on and names the mix
 * afterwards. AddSurroundFile is called per file and appends sources while tracking the highest
 * rate and the active file's index range. ResampleSurroundSources belongs after the last file,
 * when the highest rate is final. The settings and naming functions only read the plan and rely on
 * that index range.
 */
#include "editor/commands/edits/surround_sources.h"

#include "audio/stream/resample.h"
#include "audio/stream/surround.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"

#include <algorithm>

namespace {

constexpr int32_t kDefaultRate = 44100;
constexpr const char* kSection = "SurroundSoundEdit";

// The last component split into title and extension (a leading dot is part
// of the title).
void SplitName(const char* path, std::string* title, std::string* extension)
{
    // Both slash kinds end a folder, and only the last dot splits: "/music/take.1.wav" gives
    // "take.1" and ".wav". A null path gives two empty strings.
    std::string name = path ? path : "";
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        *title = name;
        extension->clear();
        return;
    }
    *title = name.substr(0, dot);
    *extension = name.substr(dot);
}

std::string LastComponent(const char* path)
{
    std::string title, extension;
    SplitName(path, &title, &extension);
    return title + extension;
}

} // namespace

std::string SurroundChannelName(const char* path, uint32_t channel)
{
    std::string title, extension;
    SplitName(path, &title, &extension);
    return title + std::to_string(channel) + extension;
}

bool AddSurroundFile(SurroundSourcePlan* plan, const LSoundSource& stream, const char* path, bool active)
{
    if (plan->IsFull() || stream.IsEmpty())
        return false;
    // A stream that reports no rate counts as 44100 towards the highest rate.
    const int32_t rate = stream->GetRate() > 0 ? stream->GetRate() : kDefaultRate;
    plan->highestRate = std::max(plan->highestRate, rate);
    const uint8_t channels = stream->GetChannels();
    const size_t before = plan->sources.size();
    if (channels <= 1) {
        plan->sources.push_back({stream, path ? path : "", LastComponent(path)});
    } else {
        // The limit is tested per channel, so with 31 sources held a stereo file adds only its
        // channel 0, and the call still returns true.
        for (uint32_t c = 0; c < channels && !plan->IsFull(); ++c) {
            LSoundSource channel(new LChannelExtractSource(stream, uint8_t(c)));
            plan->sources.push_back({channel, path ? path : "", SurroundChannelName(path, c)});
        }
    }
    // before is the index of the file's first new source: with 3 sources held, an active stereo
    // file becomes the range 3 to 4.
    if (active) {
        plan->activeFirst = int32_t(before);
        plan->activeLast = int32_t(plan->sources.size()) - 1;
    }
    plan->paths.emplace_back(path ? path : "");
    return true;
}

void ResampleSurroundSources(SurroundSourcePlan* plan)
{
    const int32_t rate = plan->highestRate > 0 ? plan->highestRate : kDefaultRate;
    for (SurroundSourceEntry& source : plan->sources) {
        const int32_t own = source.stream.IsEmpty() ? 0 : source.stream->GetRate();
        if (own == rate)
            continue;
        LSoundSource resampled;
        ResampleProcess(rate, 0).CreateStream(resampled, source.stream);
        // When the resampler gives no stream, the entry keeps the one it had.
        if (!resampled.IsEmpty())
            source.stream = resampled;
    }
}

void WriteSurroundSourceSettings(const SurroundSourcePlan& plan)
{
    const int32_t count = int32_t(plan.sources.size());
    const int32_t stored = ReadSettingInt(kSection, "SourceNum", 0);
    if (count > stored)
        WriteSettingInt(kSection, "SourceNum", count);
    if (!SettingExists(kSettingsCurrentUser, "SurroundSoundEdit/Type"))
        WriteSettingString(kSettingsCurrentUser, kSection, "Type", "Custom");
    // Going up to the larger count also resets entries left by a longer list. With 6 stored, 4
    // sources now and 1 to 2 active, indices 0 to 5 are written and only 1 and 2 get "1".
    const int32_t total = std::max(stored, count);
    for (int32_t i = 0; i < total; ++i) {
        char section[64];
        FormatToBuffer(section, sizeof section, "SurroundSoundEdit\\Source\\%zu", size_t(i));
        const bool selected = i >= plan.activeFirst && i <= plan.activeLast && plan.activeFirst >= 0;
        WriteSettingString(kSettingsCurrentUser, section, "Selected", selected ? "1" : "0");
    }
}

std::string SurroundBaseName(const SurroundSourcePlan& plan, const std::vector<bool>& used)
{
    // Bounding by the shorter list keeps both index reads valid if the flags and the sources
    // differ in number.
    const size_t n = std::min(plan.sources.size(), used.size());
    // Tested before the casts, because -1 as size_t would be a huge index.
    if (plan.activeFirst >= 0)
        for (size_t i = size_t(plan.activeFirst); i <= size_t(plan.activeLast) && i < n; ++i)
            if (used[i])
                return plan.sources[i].path;
    for (size_t i = 0; i < n; ++i)
        if (used[i])
            return plan.sources[i].path;
    return "";
}

// The folder is dropped: "/music/song.wav" gives "song_surround.wav", a bare file name.
std::string SurroundMixFileName(const char* basePath)
{
    std::string title, extension;
    SplitName(basePath, &title, &extension);
    return title + "_surround" + extension;
}
