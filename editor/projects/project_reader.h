#pragma once

// Reads a ".krp" project back into a main window's project: the chunk layout
// the writer makes, and the older byte layout (versions 1 to 6) of earlier
// releases. Documents read before a failure stay in the project; the caller
// opens no window for them.

#include <cstdint>
#include <functional>
#include <string>

class KRProject;
class LCutListAudio;
class LSDFReader;
class LTaskContext;
struct LSDFChunk;

struct ProjectLoadRequest
{
    std::string path;
    KRProject* project = nullptr;
    // The auto-save readings: edit lists instead of samples and the project
    // path as the file names it.
    bool autoSave = false;
};

// 0 loaded, 1 cancelled, 2 failed.
int ReadProjectFile(LTaskContext* task, const ProjectLoadRequest& request);

// Milliseconds and frames as the project files convert them (truncating;
// 0 for a rate below 1).
int64_t ProjectMillisecondsFromFrames(int64_t frames, int64_t rate);
int64_t ProjectFramesFromMilliseconds(int64_t ms, int64_t rate);

// A sound laid out as an edit list (the auto-save's form): rate, channels and
// segments, each taking a reference to its cache id; mapId, when given,
// renames the ids first. 0, 1 cancelled, 2 damaged.
int ReadProjectEditList(LTaskContext* task, LSDFReader* sdf, const LSDFChunk& chunk, LCutListAudio* sound,
                        const std::function<uint16_t(uint16_t)>& mapId);
