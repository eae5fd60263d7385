#pragma once

// What a file's save asks before it writes: the active file converted to
// what the save path's format takes, and the sound cache in that format.

class KRFileWindow;
class LCutListAudio;
class LMP3LosslessContext;

class KREditorSaveFormat
{
public:
    virtual ~KREditorSaveFormat() = default;

    // Converts the active file to what the save path's format takes; false
    // when nothing was converted.
    virtual bool ConformToSaveFormat(const char* path, LCutListAudio* sound) = 0;
    // 0 done, 1 cancelled, 2 failed (or not done).
    virtual int BuildSoundCacheForSave(const char* path, KRFileWindow* window, LCutListAudio* sound,
                                       LMP3LosslessContext* context) = 0;
};
