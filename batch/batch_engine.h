#pragma once

// The batch run: every file of a batch state is opened into a private sound,
// run through the command list in order and written once, as an audio file
// in the chosen format or as a transcript. Main thread only, inside the
// caller's progress window.

#include <cstdint>
#include <string>
#include <vector>

class LTaskContext;
class LSoundProcess;
struct KRBatchStateData;

enum : int
{
    kBatchDone = 0,
    kBatchCancelled = 1,
    kBatchFailed = 2,
};

constexpr size_t kBatchOutputFormatCount = 25;
// "BatchConverter"/"SaveFileFormat" indexes this table.
extern const char* const kBatchOutputFormats[kBatchOutputFormatCount];
// Output paths longer than this are refused rather than cut.
constexpr size_t kBatchMaxPathBytes = 259;

// What a run leaves for its caller besides the status.
struct BatchRunReport
{
    std::vector<std::string> skipped; // files that could not be opened
    std::vector<std::string> written; // outputs, in order
};

// 0 every file handled (also when some could not be opened), 1 cancelled,
// 2 stopped on a failure. report may be null.
int BatchEngine(LTaskContext* task, KRBatchStateData* state, BatchRunReport* report = nullptr);

// "BatchConverter"/"OutputFolder", else "Settings"/"OpenFileDir", else the
// user's Music folder.
std::string GetBatchOutputFolder();
// ".txt" and ".srt" in any letter case.
bool IsTranscriptExtension(const char* extension);

// ms as frames at rate: (ms / 1000) x rate + ((ms mod 1000) x rate) / 1000,
// 0 when rate is below 1.
int64_t BatchMsToFrames(int64_t ms, int32_t rate);

// "hh:mm:ss,mmm" of a time in ms.
std::string FormatSrtTime(int64_t ms);

// One cue of a transcript file (named apart from the editor's stored
// TranscriptSegment: one program holds both).
struct SrtSegment
{
    uint64_t offset = 0; // in the transcript text
    uint64_t length = 0;
    int64_t startMs = 0;
    int64_t endMs = 0;
};
// The SRT document of the segments: number, time line, text, empty line,
// each line ending in "\n".
std::string BuildSrtDocument(const std::string& text, const std::vector<SrtSegment>& segments);
// Writes a ".txt" (the text as it is, then the text-encoding attribute) or
// ".srt" output under an exclusive lock taken with 500 ms of retries. 0
// written, 2 when the file cannot be opened, locked or written.
int WriteTranscriptFile(LTaskContext* task, const char* path, const std::string& text,
                        const std::vector<SrtSegment>& segments);

// The plug-in objects a VST command may name: the command list editor
// registers each live object under the handle it writes into the command's
// block and removes it before the object goes. A block is only a key into
// this table, never followed as a pointer.
void RegisterBatchPlugin(uint64_t handle, LSoundProcess* effect, int32_t channels);
void UnregisterBatchPlugin(uint64_t handle);
