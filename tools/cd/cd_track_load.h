#pragma once

// One CD track read into a new 44.1 kHz stereo cache edit list, and the
// identity of the disc in a drive (how a swapped disc is noticed, since
// Linux gives an audio disc no mount folder to compare).

#include "audio/storage/cut_list.h"
#include "platform/system/cd_drive.h"

#include <cstdint>
#include <string>

class LTaskContext;

constexpr uint32_t kCdOpenStepMs = 100;
constexpr uint32_t kCdOpenLimitMs = 30000;

// Reads sectors first..last of the drive's disc through the opener thread
// and the cache writer. target gets the track number as its flag. 0 done,
// 1 cancelled, 2 failed; what was written before a failure stays in target.
int LoadCdTrack(LTaskContext* task, uint8_t drive, uint32_t trackNumber, uint32_t firstSector, uint32_t lastSector,
                LCutListAudio* target, uint32_t openLimitMs = kCdOpenLimitMs);

// The disc id over every track of a table; empty for a table without tracks.
std::string DiscIdentity(const platform::DiscToc& toc);
// The same of the disc in the drive now, empty without a disc. NOT READY is
// retried through sleep; without one the first such answer is no disc.
std::string DiscIdentity(uint8_t drive, const platform::ScsiSleep& sleep = nullptr);
