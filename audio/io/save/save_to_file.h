#pragma once

// Renders a stream into a sound file without ever risking the file it
// replaces: the writer works on a hidden file beside the target, which is
// renamed over the target only once it is complete and on disk. A failed or
// cancelled save removes the hidden file and leaves the old one untouched.

#include "audio/io/save/source_format.h"

#include <cstdint>
#include <functional>
#include <string>

class LSoundSink;
class LSoundSourceBase;
class LTaskContext;

enum LSaveResult : uint8_t
{
    kSaveDone = 0,
    kSaveCancelled = 1,
    kSaveWriteFailed = 2,
    kSaveCannotCreate = 3, // no writer for the extension, or the file could not be made
};

// Writes source from its current position to its end into path, in the
// writer the save registry picks for path's extension. title is the task's
// first status line.
LSaveResult SaveSourceToFile(LTaskContext* task, LSoundSourceBase* source, const char* path,
                             const char* title = nullptr);

struct LSaveOptions
{
    const char* title = nullptr;
    uint8_t limit = 0; // limit streams that can exceed full scale
    // Makes the writer on the hidden file in place of the save registry
    // (a writer that needs more than path, rate and channels).
    std::function<void(LSoundSink* out, const char* tempPath)> makeSink;
    // The sample format of the file the sound came from (see CreateSoundFileSink).
    LSampleFormat sourceFormat;
};
LSaveResult SaveSourceToFile(LTaskContext* task, LSoundSourceBase* source, const char* path,
                             const LSaveOptions& options);

// The file a hidden sibling stands in for while a save writes it; path itself
// when it is not one. Writers that put a second file beside their own (the
// podcast feed's MP3) name it after the real target.
std::string GetSaveTargetOf(const char* path);
// Puts companionTemp (a finished hidden file) into place as companionTarget
// right after the save that writes path succeeds; a failed or cancelled save
// deletes it. False when no save is writing path.
bool AddSaveCompanion(const char* path, const char* companionTemp, const char* companionTarget);
