#pragma once

// What the sibling mixer is handed: the document's own WAV file when it has
// one on disk, else an export of the document as 16-bit dithered WAV in the
// caches folder.

#include <string>

class LCutListAudio;
class LWindow;
namespace platform {
class View;
}

// An existing file whose extension is ".wav" in any letter case.
bool IsHandOverWave(const char* path);

// "<title>.wav" of the document's path, cleaned of characters a file name
// cannot hold, in the caches folder; empty when there is no caches folder.
std::string TrackwellExportPath(const char* documentPath);

// Writes the sound to path as 16-bit dithered WAV at its own rate and
// channels with the limiter on, in a progress window "Exporting Audio"; the
// file is written beside path under another name and renamed when whole.
// 0 done, 1 cancelled, 2 failed (no file left at path either way).
int ExportForTrackwell(LWindow* owner, platform::View* ownerView, const LCutListAudio& sound, const char* path);
