#pragma once

// Projects of the Layron multitrack mixer (".lyrp", an SDF file of type 4
// beside a "<project>.ProjectData" folder of float cache files): tracks and
// clips become documents of the open project, a document per track, per clip
// or one for the whole project.

#include "audio/storage/cut_list.h"

#include <cstdint>
#include <list>
#include <string>

class KRProject;
class LTaskContext;

struct LayronImportRequest
{
    KRProject* project = nullptr;
    std::string path;
    uint32_t type = 0; // 0 each track, 1 each clip, 2 the whole project
    bool renderMidi = false;
};

struct LayronClip
{
    int32_t trackId = 0;
    int64_t startMs = 0;
    LCutListAudio sound;
    std::string name;
    bool midi = false;
};

struct LayronTrack
{
    uint32_t id = 0;
    std::string name;
    uint32_t rate = 0;
    uint32_t channels = 0;
    std::list<LayronClip> clips; // by end time, equal ends in file order
};

// The latest clip end over all tracks in milliseconds (0 for none).
int64_t LayronProjectEndMs(const std::list<LayronTrack>& tracks);
// The end of the list's last clip.
int64_t LayronTrackEndMs(const std::list<LayronClip>& clips);
// Clips end by this millisecond (about 35 years): a damaged project's later
// ones are dropped, so every frame position stays a 64-bit count.
constexpr int64_t kLastLayronClipMs = int64_t(1) << 40;
// Puts the clip before the first clip of its track that ends later; false
// (the clip dropped) when no track has its id or it ends past kLastLayronClipMs.
bool InsertLayronClip(std::list<LayronTrack>& tracks, LayronClip&& clip);

// 0 imported, 1 cancelled, 2 failed (messages through the task).
int ImportLayronProject(LTaskContext* task, const LayronImportRequest& request);
