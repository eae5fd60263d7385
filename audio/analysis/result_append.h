#pragma once

// The one way the analyzers store a result in an id's side file: the chunks
// that write adds are committed together, or not at all when any step fails
// (a full disk, a lock held too long), and the side file then reads as
// before. False tells the analyzer to leave the id unmarked and post nothing,
// so a later wake tries again.

#include "audio/storage/audinfo.h"

#include <cstdint>
#include <functional>

bool AppendAnalysisResult(uint16_t id, const std::function<void(LAudInfoAppender&)>& write);
