#pragma once

// The effect type registry: one table from chain type ids to the objects that
// carry them. Ids whose effect comes later are kept by an UnknownProcess with
// that id, so no chain entry is lost while it waits for its effect.

#include "audio/stream/unknown_process.h"

#include <cstdint>

class LSoundProcess;

// Type ids that mark the end of a chain level rather than an effect.
constexpr uint32_t kNoEffectType = 0;
constexpr uint32_t kEndOfChainType = 16384;
// Hosted plug-ins.
constexpr uint32_t kAudioUnitPluginType = 32766;
constexpr uint32_t kVSTPluginType = 32767;

// A new object for the type with its defaults on creation; null for 0 and
// 16384. Any id without a row (negative ones as signed included) gives an
// UnknownProcess with that id.
LSoundProcess* CreateSoundProcess(uint32_t type);

// A hosted Audio Unit entry kept as read: it keeps its chunks and stays out
// of every chain stream (Linux has no Audio Units). VST entries (32767) are
// the VST effect object, which loads only plug-ins the user's search validated.
class PluginPlaceholderProcess : public UnknownProcess
{
public:
    explicit PluginPlaceholderProcess(uint32_t type_id) : UnknownProcess(type_id) {}

    bool IsUsable() const override { return false; }
    LSoundProcess* Clone() const override;
};
