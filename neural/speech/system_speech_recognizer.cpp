/*
 * Runs a speech recognizer component, loaded at run time, over a sound source and turns its
 * results into text and timed segments. Recognize loads the class, creates and starts a
 * recognizer, then polls it in one loop that feeds audio, copies the growing text and acts on
 * completion or error. The audio goes in one minute at a time, and after each minute the
 * recognizer is reset and started again. RunState carries the offsets that turn minute-relative
 * times and character positions into positions in the whole recording. A failed attempt is rolled
 * back and begun again from the start a limited number of times.
 */
#include "neural/speech/system_speech_recognizer.h"

#include "audio/io/open/open_sound_file.h"
#include "audio/stream/resample.h"
#include "core/text/string_functions.h"
#include "core/threads/task_context.h"
#include "platform/speech/system_recognizer_library.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<LSystemRecognizerInstaller> gInstaller{nullptr};

// Cancelling is asked for on the first poll and then once in 4096. While no audio is fed each poll
// sleeps 200 microseconds, so a cancel can take 0.8 s or more to be noticed.
constexpr uint64_t kCancelPolls = 4096;
constexpr int64_t kMinuteMs = 60000;
constexpr LSoundTime kBlockFrames = 8192;
constexpr int kRetries = 3;
// The same code as in CodeMessage. Recognize tests for it by name because a minute without speech
// need not end the run.
constexpr int64_t kNoSpeechCode = 1110;

bool Cancelled(LTaskContext* task)
{
    return task && task->IsCancelled();
}

void Status(LTaskContext* task, const char* text, int line)
{
    if (task)
        task->SetStatusText(text, line);
}

void Report(LTaskContext* task, const char* text)
{
    if (task)
        task->ShowMessage(text);
}

// Used once the retries are spent. Until then the component's own description and reason go to the
// status lines instead.
const char* CodeMessage(int64_t code)
{
    switch (code) {
    case 102: return "Assets are not installed.";
    case 201: return "Siri or Dictation is disabled.";
    case 203: return "Failure occurred during speech recognition.";
    case 300: return "Failed to initialize recognizer.";
    case 301: return "Request was canceled.";
    case 1100: return "Trying to start recognition while an earlier instance is still active.";
    case 1101: return "Connection to speech process was invalidated.";
    case 1107: return "Connection to speech process was interrupted.";
    case 1110: return "Failed to recognize any speech.";
    case 1700: return "Request is not authorized.";
    default: return "Unknown error occurred.";
    }
}

// The last n characters of UTF-8 text.
const char* LastCharacters(const std::string& text, uint64_t n)
{
    // Counts characters, not bytes, so the cut cannot fall inside a multi-byte one: with 60
    // characters and n = 50 the first 10 are skipped. The result points into the string passed in
    // and is good only until that string changes.
    const uint64_t chars = UTF8CharCount(text.c_str());
    if (chars <= n)
        return text.c_str();
    return text.c_str() + UTF8CharsToBytes(text.c_str(), chars - n);
}

// Cuts off fractions of a millisecond instead of rounding: 1.2346 s gives 1234.
int64_t Ms(double seconds)
{
    return int64_t(std::trunc(seconds * 1000.0));
}

} // namespace

void SetSystemRecognizerInstaller(LSystemRecognizerInstaller installer)
{
    gInstaller.store(installer);
}

int LoadSystemRecognizerClass(LTaskContext* task, const LSystemRecognizerClass** cls)
{
    *cls = nullptr;
    if (Cancelled(task))
        return 1;
    std::string path;
    // Read once into a local, so the pointer tested is the one called even if another thread sets
    // a new installer in between.
    const LSystemRecognizerInstaller installer = gInstaller.load();
    if (!installer || !installer(task, path)) {
        // An installer that fails after a cancel counts as cancelled, so no download error is
        // shown for it.
        if (Cancelled(task))
            return 1;
        Report(task, "Speech recognition component cannot be downloaded.");
        return 2;
    }
    void* handle = nullptr;
    switch (OpenSystemRecognizerLibrary(path.c_str(), &handle, cls)) {
    case kRecognizerLibraryOk:
        // Kept loaded: the class's functions live in the library.
        return 0;
    case kRecognizerLibraryMissing:
        Report(task, "Speech recognition component does not exist.");
        return 2;
    case kRecognizerLibraryUnloadable:
        Report(task, "Failed to load speech recognition component.");
        return 2;
    default:
        Report(task, "Failed to load speech recognition component class.");
        return 2;
    }
}

void ChooseSystemLocale(const LSystemRecognizerClass* cls, const char* languageName, char out[260])
{
    // The fallback is written first, so each way out leaves a terminated string, also with a null
    // class or an empty language name.
    snprintf(out, 260, "%s", "en-US");
    if (!cls || !languageName || !*languageName)
        return;
    const int32_t n = cls->supportedLocaleCount();
    for (int32_t i = 0; i < n; ++i) {
        const char* id = cls->supportedLocale(i);
        // The identifier is passed twice, which asks for the locale's name as written in that same
        // locale. The comparison below is exact, including case.
        const char* name = id ? cls->localizedStringForLocaleIdentifier(id, id) : nullptr;
        if (name && strcmp(name, languageName) == 0) {
            snprintf(out, 260, "%s", id);
            return;
        }
    }
}

LSystemSpeechRecognizer::LSystemSpeechRecognizer(const LSoundSource& input, LStringLongTemplate<char>* textOut)
    : source(input), textOutput(textOut)
{
}

void LSystemSpeechRecognizer::GetText(LStringLongTemplate<char>& out)
{
    // Without a textOutput the result is empty, even though text_ is still kept for the status
    // lines.
    out.Clear();
    if (textOutput)
        out.AppendBytes(text_.data(), text_.size());
}

// Does nothing unless overridden. The text passed in belongs to the run and is cleared when the
// next minute begins, so an override that needs it later must copy it.
void LSystemSpeechRecognizer::OnMinute(const char*, int64_t, int64_t)
{
}

LSoundSource RecognizerInput(LSoundSource source)
{
    // The engine's own rate, by the program's band-limited converter: the
    // engine's plain interpolation let everything above 8 kHz fold back
    // into the voice. Two channels stay two, which the engine averages (the
    // converter's mono is their sum, 6 dB louder, and would clip).
    if (source.IsEmpty())
        return source;
    ConvertSourceFormat(kSystemRecognizerRate, uint8_t(std::min<int>(source->GetChannels(), 2)), source);
    return source;
}

int LSystemSpeechRecognizer::ClearState()
{
    reportMinutes = false;
    finishing = false;
    return 0;
}

// Replaces the whole text in both places. They have to stay identical, because segment offsets are
// worked out on text_ while textOutput is what receives the text.
void LSystemSpeechRecognizer::SetText(const std::string& text)
{
    text_ = text;
    if (textOutput) {
        textOutput->Clear();
        textOutput->AppendBytes(text.data(), text.size());
    }
}

// Expects text_ to hold the minute's final text already, and run to describe that same minute,
// since locations and timestamps count from the minute's start.
bool LSystemSpeechRecognizer::AddGroups(const LSystemRecognizerSegment* segs, int64_t count, const RunState& run)
{
    if (!textOutput)
        return false;
    bool made = false;
    int64_t i = 0;
    while (i < count) {
        const LSystemRecognizerSegment& head = segs[i];
        const uint64_t charStart = run.charOffset + head.location;
        const int64_t startMs = run.minuteStartMs + Ms(head.timestamp);
        int64_t endMs = startMs + Ms(head.duration);
        uint64_t span = head.length;
        uint64_t previousEnd = head.location + head.length;
        double previousTime = head.timestamp;
        int64_t j = i + 1;
        // The 0.5 s is measured from one word's start to the next word's start. Words starting at
        // 0.0, 0.3, 0.6, 0.9 and 1.2 s give a group of four, and the fifth opens a new one.
        for (; j < count && j - i < 4 && segs[j].timestamp - previousTime <= 0.5; ++j) {
            // Adds the word and the gap before it, so separators are included: words at 0 with
            // length 5 and at 6 with length 5 give 5 + (6 + 5 - 5) = 11 characters.
            span += segs[j].location + segs[j].length - previousEnd;
            endMs += Ms(segs[j].duration);
            previousEnd = segs[j].location + segs[j].length;
            previousTime = segs[j].timestamp;
        }
        if (span != 0) {
            // Locations count characters while segments are stored in bytes. The length is
            // converted from the group's own start, as characters differ in byte size.
            const uint64_t offset = UTF8CharsToBytes(text_.c_str(), charStart);
            const uint64_t length = UTF8CharsToBytes(text_.c_str() + offset, span);
            AppendSegment(offset, length, startMs, endMs);
            made = true;
        }
        i = j;
    }
    return made;
}

int LSystemSpeechRecognizer::Recognize(LTaskContext* task)
{
    const LSystemRecognizerClass* cls = nullptr;
    // The loader's 1 and 2 mean the same here and are passed on unchanged.
    if (const int loaded = LoadSystemRecognizerClass(task, &cls))
        return loaded;
    if (Cancelled(task))
        return 1;
    // An empty locale means US English, and a locale the component refuses is tried once more as
    // US English before giving up.
    void* rec = cls->initWithLocale(*locale ? locale : "en-US", nullptr);
    if (!rec)
        rec = cls->initWithLocale("en-US", nullptr);
    if (!rec) {
        Report(task, "Failed to create the speech recognizer.");
        return 2;
    }
    // Releases the recognizer on each return below, so the exits inside the loop need no cleanup
    // of their own.
    struct Release
    {
        const LSystemRecognizerClass* cls;
        void* rec;
        ~Release() { cls->release(rec); }
    } release{cls, rec};

    // The request is made and the run ends at once with 2, without waiting for the user's answer.
    // A later run finds the new status.
    if (cls->authorizationStatus() != kRecognizerAuthorized) {
        cls->requestAuthorization();
        Report(task, "Please authorize this application to access the system's speech recognition service.");
        return 2;
    }
    if (!cls->isAvailable(rec)) {
        Report(task, cls->supportsOnDeviceRecognition(rec)
                         ? "Speech recognizer is currently not available. Please ensure the speech recognition "
                           "model is installed."
                         : "Speech recognizer is currently not available. Please ensure the speech recognition "
                           "model is installed and there is Internet connection.");
        return 2;
    }
    if (!cls->startProcessing(rec)) {
        Report(task, "Failed to initialize the speech recognition service.");
        return 2;
    }
    if (*audioFilePath) {
        LOpenTaskContext quiet(task);
        LSoundSource opened;
        const int r = OpenSoundFile(opened, audioFilePath, task ? &quiet : nullptr, true, nullptr);
        if (r == 2) {
            Status(task, "Failed to open wav file", 0);
            Status(task, audioFilePath, 1);
            Report(task, "Failed to open wav file");
            return 2;
        }
        // Any other nonzero result, such as a cancel, goes to the caller without a message.
        if (r != 0)
            return r;
        source = opened;
    }

    LSoundSource audio;
    // With no usable source the loop feeds nothing and only asks the recognizer to finish.
    const bool haveSource = !source.IsEmpty() && source->GetStatus() == kStreamOk;
    int32_t rate = kSystemRecognizerRate;
    bool stereo = false;
    if (haveSource) {
        audio = RecognizerInput(source);
        // Rate and channels are read back from the converted audio, because the frame arithmetic
        // and appendPCMSamples must match what Read delivers.
        rate = audio->GetRate();
        stereo = audio->GetChannels() == 2;
    }
    const LSoundTime length = haveSource ? audio->GetLength() : 0;
    std::vector<float> block(size_t(kBlockFrames) * (stereo ? 2 : 1));

    // The point a retry goes back to: segments that existed before this run must survive it.
    const std::string startText = text_;
    const uint64_t startSegments = SegmentCount();
    RunState run;
    int retries = 0;
    int32_t previousState = -1;
    std::vector<LSystemRecognizerSegment> segs;
    // Asks for the count first, then copies, and shrinks the vector to the number really
    // delivered.
    auto readSegments = [&]() {
        const int64_t n = cls->copySegments(rec, nullptr, 0);
        segs.resize(size_t(std::max<int64_t>(n, 0)));
        const int64_t got = n > 0 ? cls->copySegments(rec, segs.data(), n) : 0;
        segs.resize(size_t(std::clamp<int64_t>(got, 0, n)));
    };
    // Times run from the first word's start to the last word's end. In minute 2, words from 1.2 s
    // up to one at 57.0 s lasting 0.5 s give start 61200 and duration 57000 - 1200 + 500 = 56300.
    auto reportMinute = [&]() {
        if (!reportMinutes || segs.empty())
            return;
        const int64_t first = Ms(segs.front().timestamp);
        OnMinute(run.lastShown.c_str(), run.minuteStartMs + first,
                 Ms(segs.back().timestamp) - first + Ms(segs.back().duration));
    };
    auto audioLeft = [&]() { return haveSource && audio->GetPosition() < length; };
    // Call this after the minute's groups and report are done, as it moves the time window and
    // clears lastShown. The state is forgotten so that the next minute's first state is shown even
    // if it is the same.
    auto nextMinute = [&]() {
        run.minute += 1;
        run.minuteStartMs += kMinuteMs;
        run.minuteEndMs += kMinuteMs;
        run.previousText = text_;
        run.lastShown.clear();
        previousState = -1;
    };
    auto finished = [&]() {
        if (task)
            task->SetProgress(1.0);
        Status(task, "Speech recognition finished successfully.", 0);
        Status(task, "", 1);
        return 0;
    };

    for (uint64_t poll = 0;; ++poll) {
        if (poll % kCancelPolls == 0 && Cancelled(task)) {
            cls->stopProcessing(rec, true);
            return 1;
        }
        const int32_t state = cls->taskState(rec);
        bool fed = false;
        if (haveSource) {
            // Feeding stops at the minute's end or the end of the audio. At 16000 Hz minute 1 ends
            // at frame 960000, so 117 full blocks are followed by one of 1536 frames and nothing
            // of minute 2 gets in.
            const LSoundTime end = std::min(length, MillisecondsToFrames(run.minuteEndMs, rate));
            const LSoundTime available = end - audio->GetPosition();
            if (available > 0) {
                const LSoundTime n = std::min(available, kBlockFrames);
                audio->Read(block.data(), n);
                fed = true;
                if (!cls->appendPCMSamples(rec, block.data(), n, rate, stereo, true))
                    cls->stopProcessing(rec, false);
            } else {
                // The minute's audio is used up, so the recognizer is told to finish. The call
                // repeats on later polls until the task completes or reports an error.
                cls->stopProcessing(rec, false);
            }
        } else {
            cls->stopProcessing(rec, false);
        }

        const char* formatted = cls->formattedString(rec);
        const std::string minuteText = formatted ? formatted : "";
        if (minuteText != run.lastShown) {
            // The recognizer returns the minute's whole text each time and may revise earlier
            // words, so it replaces the last version behind the finished minutes instead of being
            // appended.
            SetText(run.previousText + minuteText);
            // While finishing, the first status line already names the minute and is left alone.
            if (state != kRecognizerFinishing)
                Status(task, "Latest transcription:", 0);
            char line[512];
            snprintf(line, sizeof line, "... %s", LastCharacters(text_, 50));
            Status(task, line, 1);
            run.lastShown = minuteText;
        }

        if (state == kRecognizerCompleted && cls->isProcessingDone(rec)) {
            readSegments();
            // Must come before charOffset and the minute's start move on, because both are added
            // to the segments' positions.
            AddGroups(segs.data(), int64_t(segs.size()), run);
            reportMinute();
            if (!audioLeft())
                return finished();
            if (task && length > 0)
                task->SetProgress(double(audio->GetPosition()) / double(length));
            // If minute 1 ended with 300 characters, a word at location 12 of minute 2 starts at
            // character 312 of the whole text.
            run.charOffset += UTF8CharCount(run.lastShown.c_str());
            cls->reset(rec);
            if (!cls->startProcessing(rec)) {
                char message[128];
                // Whole seconds and the remainder are converted apart, which keeps fractions:
                // frame 40000 at 16000 Hz gives 2000 + 500 = 2500.
                snprintf(message, sizeof message, "Final transcription stopped at %lld milliseconds",
                         (long long)(audio->GetPosition() / rate * 1000 + audio->GetPosition() % rate * 1000 / rate));
                Report(task, message);
                // Counts as done, since the text and segments of the finished minutes are kept.
                return 0;
            }
            nextMinute();
            continue;
        }

        LSystemRecognizerError error = {};
        if (cls->taskError(rec, &error)) {
            char line[1024];
            snprintf(line, sizeof line, "Error: %s. Reason: %s Code: %d",
                     error.description ? error.description : "No description.",
                     error.reason ? error.reason : "No reason.", int(error.code));
            Status(task, line, 0);
            // No speech reported at the very end is still a success if the last minute yielded
            // segments that make an entry.
            if (error.code == kNoSpeechCode && !audioLeft()) {
                readSegments();
                if (!segs.empty() && AddGroups(segs.data(), int64_t(segs.size()), run)) {
                    reportMinute();
                    return finished();
                }
            }
            if (error.code == kNoSpeechCode && audioLeft() &&
                audio->GetPosition() >= MillisecondsToFrames(run.minuteEndMs, rate)) {
                // A minute without speech is passed over.
                if (task && length > 0)
                    task->SetProgress(double(audio->GetPosition()) / double(length));
                cls->reset(rec);
                // If the restart fails, the run succeeds only when it has added segments of its
                // own.
                if (!cls->startProcessing(rec))
                    return !text_.empty() && SegmentCount() > startSegments ? 0 : 2;
                run.charOffset += UTF8CharCount(run.lastShown.c_str());
                nextMinute();
                continue;
            }
            if (error.suggestion) {
                snprintf(line, sizeof line, "Suggestion: %s", error.suggestion);
                Status(task, line, 1);
            }
            // The count covers the whole run, not one minute: three restarts are allowed and the
            // fourth such error ends it.
            if (retries >= kRetries) {
                Report(task, CodeMessage(error.code));
                return 2;
            }
            // From the beginning, with nothing of the failed attempt kept.
            cls->reset(rec);
            if (haveSource)
                audio->Seek(0);
            if (!cls->startProcessing(rec))
                return 2;
            ++retries;
            // Drops only what this run added, so that repeated audio does not leave its segments
            // twice.
            while (SegmentCount() > startSegments)
                DropLastSegment();
            SetText(startText);
            run = RunState();
            previousState = -1;
            continue;
        }

        if (state != previousState) {
            char line[128] = {};
            if (state == kRecognizerStarting)
                snprintf(line, sizeof line, "Starting for minute %lu.", (unsigned long)run.minute);
            else if (state == kRecognizerFinishing)
                snprintf(line, sizeof line, "Finishing minute %lu. Latest transcription:", (unsigned long)run.minute);
            else if (state == kRecognizerCancelling)
                snprintf(line, sizeof line, "Speech recognition task is canceling.");
            else if (state == kRecognizerCompleted)
                snprintf(line, sizeof line, "Completed for minute %lu.", (unsigned long)run.minute);
            // A state without a line of its own leaves the status as it was.
            if (*line)
                Status(task, line, 0);
            previousState = state;
        }
        // Sleeps only when no audio went in, so feeding runs at full speed and waiting does not
        // keep a core busy.
        if (!fed)
            usleep(200);
    }
}
