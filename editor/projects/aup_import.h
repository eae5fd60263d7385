#pragma once

// Audacity projects (an ".aup" XML file beside a data folder of AU block
// files): Load Project makes one document per track, linked pairs joined into
// stereo; the open dispatch reads the whole project as one mono sound.

#include "audio/storage/cut_list.h"
#include "audio/stream/sound_source.h"
#include "effects/framework/effect_operation.h"

#include <string>
#include <vector>

class KRProject;
class LTaskContext;

struct AupImportRequest
{
    KRProject* project = nullptr;
    std::string path;
};

// 0 imported (also without tracks), 1 cancelled (also while a linked pair is
// joined), 2 without a "project" element, with a data-folder name that is not
// a plain name, or when a join failed.
int ImportAupProject(LTaskContext* task, const AupImportRequest& request);

// One mono sound mixing every track; the null sound for a file without a
// "project" element or a cancel.
void OpenAupAsSound(LSoundSource& out, LTaskContext* task, const char* path);

// Two streams side by side as a stereo stream at rate: each reduced to one
// channel and brought to the rate; a missing or failed input reads as silence.
// rate 0 takes the higher of the two rates.
void CreateJoinChannelsSource(LSoundSource& out, const LSoundSource& left, const LSoundSource& right,
                              int32_t rate);

// "Join Channels": the left and right sounds become the stereo sound.
class JoinChannelsOperation : public KREffectOperation
{
public:
    const char* GetName() const override { return "Join Channels"; }
    // Renders the joined stream into a new cache that replaces *sound.
    int Process(LTaskContext* task, LCutListAudio* sound) override;
    void CreateStreamNode(LSoundSource& out) const;

    const LCutListAudio* left = nullptr;
    const LCutListAudio* right = nullptr;
};
