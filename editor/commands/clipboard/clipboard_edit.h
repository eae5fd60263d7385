#pragma once

// Copy, Cut, Paste and Delete on a file window's document: the clip source
// record Copy fills and reading the clipboard's audio for Paste (the private
// temporary files both directions use are clipboard_temp_file.h's).

#include "audio/storage/cut_list.h"
#include "audio/stream/stream_time.h"
#include "editor/commands/clipboard/clipboard_temp_file.h"

#include <cstdint>
#include <functional>
#include <string>

class KREditorFrame;
class LTaskContext;

// What the last Copy took: read by the Paste Mix dialog.
struct ClipSourceRecord
{
    std::string fileName;
    int64_t startMs = 0;
    int64_t endMs = 0;
    uint8_t wholeFile = 0;
};
ClipSourceRecord& GetClipSourceRecord();

// The clip a paste inserts: the ring's newest entry when the clipboard holds
// the program's own flavour, speech for text (through the frame's seam), else
// the WAV bytes another program put there. out stays empty (44100 Hz mono)
// when nothing usable is there. 0 done, 1 cancelled, 2 failed.
int ReadClipboardAudio(LCutListAudio* out, KREditorFrame* frame);

// The function in a progress window over the frame's progress owner; its
// status (0 done, 1 cancelled, 2 failed).
int RunProgressTask(KREditorFrame* frame, const char* title, std::function<int(LTaskContext*)> run);

// The WAV bytes become a temporary file (exclusive lock, 10,240-byte
// pieces) that is rendered into out; the file is always deleted.
int PasteWaveBytes(LTaskContext* task, const uint8_t* data, uint64_t size, LCutListAudio* out);

// The sum of a document length and a pasted length stays below 2^63 - 1.
bool PasteLengthFits(LSoundTime documentLength, LSoundTime pasted);
