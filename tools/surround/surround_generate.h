#pragma once

// The surround editor's answer rendered into a new cache: every ticked source
// on its fixed channel or panned along its path, summed into one channel per
// speaker, written with the limiter on.

#include <cstdint>

class LCutListAudio;
class LTaskContext;
struct SurroundEditorResult;

// The mixing stream counts its inputs in 8 bits.
constexpr int32_t kMaxSurroundMixSources = 127;

// 0 done; also 0 with out left empty when there is nothing to generate (no
// speaker, no ticked source). 1 cancelled, 2 failed, or more ticked sources
// than the mix takes (the task is told why).
int GenerateSurroundToCache(LTaskContext* task, const SurroundEditorResult& placed, LCutListAudio* out);
