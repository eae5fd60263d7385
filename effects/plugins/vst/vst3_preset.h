#pragma once

// ".vstpreset" files: the state of a VST 3 plug-in's component, and of its
// edit controller when it has one, behind a header naming the plug-in's
// class and a closing list of the chunks (all integers little-endian).

#include "effects/plugins/vst/vst3_abi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vst3 {

constexpr int32_t kPresetMaxEntries = 128;
constexpr int64_t kPresetListOffsetAt = 40;

// Writes the file at path (through a temporary file beside it, renamed into
// place only when complete). False on a failed write or a state call that
// answers other than 0 or 3; what stood at path before is then untouched.
bool WritePresetFile(const std::string& path, const Uid& classId, IComponent* component,
                     IEditController* controller);

// Sets the states from the file when it names classId and has a chunk list;
// otherwise changes nothing. True when the component's state was set.
bool ReadPresetFile(const std::string& path, const Uid& classId, IComponent* component,
                    IEditController* controller);

// The same body in memory (a chain file carries it).
bool WritePresetBytes(std::vector<uint8_t>* out, const Uid& classId, IComponent* component,
                      IEditController* controller);
bool ReadPresetBytes(const std::vector<uint8_t>& bytes, const Uid& classId, IComponent* component,
                     IEditController* controller);

} // namespace vst3
