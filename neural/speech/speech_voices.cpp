/*
 * Builds the process-wide list of system voices and speaks text with one of them into a WAV file.
 * The list is fetched on a worker thread, sorted into groups and installed once; afterwards a
 * voice is known by its index in that list, so BuildSpeechVoiceList must have succeeded before a
 * name is looked up or speech is made. Synthesis writes the samples to a temporary AIFF file
 * first, then reopens that file and converts it to the requested output.
 */
#include "neural/speech/speech_voices.h"

#include "audio/io/aiff/aiff_file.h"
#include "audio/io/save/sound_file_sink.h"
#include "audio/io/wave/wave_sink.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/files/app_folders.h"
#include "core/threads/signal_object.h"
#include "core/threads/task_context.h"
#include "platform/speech/speech_synth.h"
#include "platform/system/signal_stack.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

const char* const kSpeechFailedText =
    "Failed to synthesize speech. Make sure the selected voice's language supports the text's language.";

namespace {

// Guards the pointer below. Once set, the list is neither replaced nor freed before the process
// ends, which is why GetSpeechVoiceList can hand out a plain pointer that outlives the lock.
std::mutex gListMutex;
std::unique_ptr<SpeechVoiceList> gList;

// Reduces a POSIX locale name to a lower-case language tag: "de_DE.UTF-8" becomes "de-de", and
// "C.UTF-8" is first cut to "C" and so becomes "en". The cast to unsigned char matters because
// tolower is undefined for negative values other than EOF.
std::string LocaleIdentifier(std::string s)
{
    s = s.substr(0, s.find_first_of(".@"));
    if (s == "C" || s == "POSIX")
        s = "en";
    std::replace(s.begin(), s.end(), '_', '-');
    for (char& c : s)
        c = char(tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

std::string PreferredSpeechLanguage()
{
    // LANGUAGE is a colon-separated list and its first entry wins: "fr_CA:en" gives "fr-ca". When
    // that entry is empty, as in ":en", the ordinary locale variables decide instead.
    if (const char* list = getenv("LANGUAGE"); list && *list) {
        const std::string first = LocaleIdentifier(std::string(list).substr(0, std::string(list).find(':')));
        if (!first.empty())
            return first;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = getenv(name); value && *value)
            return LocaleIdentifier(value);
    return "en";
}

// Lays the ids out in three runs: English voices, voices of the preferred language, then all
// voices by name. A voice of the first two runs therefore appears twice. With Anna (German), Bob
// (English) and Carl (French) and German preferred, the ids are Bob, Anna, Anna, Bob, Carl, and
// both counts are 1. False means cancelled, with out left empty.
bool OrderSpeechVoices(std::vector<SpeechVoiceRecord> records, const std::string& preferredLanguage,
                       SpeechVoiceList* out, const std::function<bool()>& cancelled,
                       const std::function<void(double, const char*)>& progress)
{
    auto report = [&](double fraction, const char* line) {
        if (progress)
            progress(fraction, line);
    };
    auto stop = [&] {
        if (cancelled && cancelled()) {
            *out = SpeechVoiceList();
            return true;
        }
        return false;
    };
    *out = SpeechVoiceList();
    for (SpeechVoiceRecord& r : records)
        if (r.name.empty())
            r.name = r.id;
    // Case is ignored, and voices with equal names keep the order in which the system listed them.
    std::stable_sort(records.begin(), records.end(), [](const SpeechVoiceRecord& a, const SpeechVoiceRecord& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    report(0.22, "Sorting voices...");
    // Marks the English voices so that the second run does not repeat them; the full run at the
    // end ignores the marks.
    std::vector<bool> taken(records.size(), false);
    for (size_t i = 0; i < records.size(); i++)
        if (platform::speech::VoiceLocalesMatch(records[i].locale, "en")) {
            out->ids.push_back(records[i].id);
            taken[i] = true;
            out->englishCount++;
        }
    if (stop())
        return false;
    report(0.4, nullptr);
    if (platform::speech::VoiceLocaleLanguage(preferredLanguage) != "en")
        for (size_t i = 0; i < records.size(); i++)
            if (!taken[i] && platform::speech::VoiceLocalesMatch(records[i].locale, preferredLanguage)) {
                out->ids.push_back(records[i].id);
                out->preferredCount++;
            }
    if (stop())
        return false;
    report(0.6, nullptr);
    for (const SpeechVoiceRecord& r : records)
        out->ids.push_back(r.id);
    if (stop())
        return false;
    report(1.0, nullptr);
    return true;
}

// Returns 0 with the records, 1 when cancelled and 2 when the system lists no voice. After a
// cancel during the copying, out may hold part of the records.
int FetchSpeechVoiceRecords(LTaskContext* task, std::vector<SpeechVoiceRecord>* out)
{
    out->clear();
    // The thread owns its results until it has signalled; the waiter takes
    // them only afterwards, so a cancel never leaves the thread writing into
    // freed memory.
    struct Fetch
    {
        LSignalObject done;
        std::vector<platform::speech::Voice> voices;
    };
    auto fetch = std::make_shared<Fetch>();
    // A crash in the system's voice list still writes its report.
    auto worker = platform::StartThread([fetch] {
        fetch->voices = platform::speech::ListVoices();
        fetch->done.Signal();
    });
    bool cancelled = false;
    // A cancel is noted but does not end the loop, so it is reported only after the listing has
    // finished and the thread has been joined.
    while (task->Wait(fetch->done, 50) != kWaitReady)
        if (task->IsCancelled())
            cancelled = true;
    worker.join();
    if (cancelled)
        return 1;
    if (fetch->voices.empty())
        return 2;
    for (const platform::speech::Voice& v : fetch->voices) {
        if (task->IsCancelled())
            return 1;
        out->push_back({v.identifier, v.hasName && !v.name.empty() ? v.name : v.identifier, v.locale});
    }
    return 0;
}

const SpeechVoiceList* GetSpeechVoiceList()
{
    std::lock_guard<std::mutex> hold(gListMutex);
    return gList.get();
}

void InstallSpeechVoiceList(SpeechVoiceList list)
{
    std::lock_guard<std::mutex> hold(gListMutex);
    // The first list stays. Two tasks may both find no list and build one; the later one is
    // dropped here, so pointers and indices already given out remain valid.
    if (!gList)
        gList = std::make_unique<SpeechVoiceList>(std::move(list));
}

int BuildSpeechVoiceList(LTaskContext* task)
{
    if (GetSpeechVoiceList())
        return 0;
    task->SetStatusText("Building voice list...", 0);
    task->SetProgress(0);
    std::vector<SpeechVoiceRecord> records;
    const int fetched = FetchSpeechVoiceRecords(task, &records);
    // The codes for cancelled and no voices pass through unchanged, and nothing is installed, so a
    // later call tries again.
    if (fetched != 0)
        return fetched;
    task->SetProgress(0.05);
    SpeechVoiceList list;
    if (!OrderSpeechVoices(
            std::move(records), PreferredSpeechLanguage(), &list, [task] { return task->IsCancelled(); },
            [task](double fraction, const char* line) {
                task->SetProgress(fraction);
                if (line)
                    task->SetStatusText(line, 0);
            }))
        return 1;
    InstallSpeechVoiceList(std::move(list));
    return 0;
}

// The index counts through all three runs of the list, so two different indices can give the same
// name. A voice without a display name shows its id.
bool GetSpeechVoiceDisplayName(int32_t index, std::string* out)
{
    out->clear();
    const SpeechVoiceList* list = GetSpeechVoiceList();
    if (!list || index < 0 || size_t(index) >= list->ids.size())
        return false;
    *out = platform::speech::GetVoiceDisplayName(list->ids[size_t(index)].c_str());
    if (out->empty())
        *out = list->ids[size_t(index)];
    return true;
}

namespace {

// A new private file "0XXXXXX<suffix>" in the caches folder; empty on failure.
std::string MakeCacheTempFile(const char* suffix)
{
    std::string folder;
    GetCachesFolder(folder);
    if (folder.empty())
        return std::string();
    // mkstemps overwrites the six X characters in place, turning path into the real file name. The
    // suffix length tells it which trailing characters to leave alone.
    std::string path = folder + "/0XXXXXX" + suffix;
    const int fd = mkstemps(path.data(), int(strlen(suffix)));
    if (fd < 0)
        return std::string();
    fchmod(fd, 0600);
    close(fd);
    return path;
}

bool FileAtLeast(const std::string& path, off_t bytes)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size >= bytes;
}

} // namespace

int SynthesizeWithSystemVoice(LTaskContext* task, const KRSpeechJob* job)
{
    if (!job || job->text.empty()) {
        task->ShowMessage("Can't get text to generate speech");
        return 2;
    }
    task->SetStatusText("Synthesizing Voice", 0);
    task->SetStatusText("Please wait...", 1);
    task->BeginIndeterminateProgress();
    // A missing list ends in the same message as an index out of range.
    const SpeechVoiceList* list = GetSpeechVoiceList();
    if (!list || job->voiceIndex < 0 || size_t(job->voiceIndex) >= list->ids.size()) {
        task->ShowMessage("Invalid voice index.");
        return 2;
    }
    std::unique_ptr<platform::speech::SpeechSynthesizer> synth = platform::speech::SpeechSynthesizer::Create();
    if (!synth || !synth->SetVoice(list->ids[size_t(job->voiceIndex)]) ||
        !synth->SetWordsPerMinute(kSpeechWordsPerMinute)) {
        task->ShowMessage(kSpeechFailedText);
        return 2;
    }
    const std::string aiff = MakeCacheTempFile(".aiff");
    if (aiff.empty()) {
        task->ShowMessage("Failed to create a temporary AIFF file.");
        return 2;
    }
    // Deletes the temporary file on each return from here on. It holds a reference to aiff, which
    // is declared earlier and so is destroyed later.
    struct Cleanup
    {
        const std::string& path;
        ~Cleanup() { unlink(path.c_str()); }
    } cleanup{aiff};

    // Declared before the delegate, which is given its write descriptor, so the descriptor's owner
    // is destroyed after its user.
    LSignalObject finished;
    const platform::speech::LSpeechSynthesizerDelegate delegate(finished.WriteFd());
    bool spoken = false;
    {
        LSoundSink sink;
        CreateAiffSink(&sink, aiff.c_str(), uint32_t(synth->SampleRate()), 1, 16, false, false);
        std::vector<float> block;
        auto write = [&](const int16_t* samples, int count) {
            // After a write failure or a cancel the remaining samples are dropped, and the checks
            // after speaking decide the result.
            if (sink->HasFailed() || task->IsCancelled())
                return;
            while (count > 0) {
                // Samples go out in pieces of at most kStreamBlockFrames, so block never grows
                // beyond that. Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5.
                const int n = int(std::min<LSoundTime>(count, kStreamBlockFrames));
                block.resize(size_t(n));
                for (int i = 0; i < n; i++)
                    block[size_t(i)] = float(samples[i]) / 32768.0f;
                sink->Write(block.data(), n);
                samples += n;
                count -= n;
            }
        };
        if (synth->Speak(job->text, write, &delegate))
            spoken = task->WaitSignal(finished) == kWaitReady;
        // The callback refers to sink and block, which end with this scope, so the synthesizer is
        // stopped before the sink is finished.
        synth->Stop();
        sink->Finish();
        // Asked after Finish, so that an error while completing the file counts as well.
        spoken = spoken && !sink->HasFailed();
    }
    synth.reset();
    // Tested before spoken, because a cancelled wait also leaves spoken false and would otherwise
    // show the failure message.
    if (task->IsCancelled())
        return 1;
    // A file that is missing or under 100 bytes counts as no speech, even when the synthesizer
    // signalled its end.
    if (!spoken || !FileAtLeast(aiff, 100)) {
        task->ShowMessage(kSpeechFailedText);
        return 2;
    }
    LSoundSource speech;
    OpenAiffFile(speech, aiff.c_str());
    if (speech.IsEmpty() || speech->GetStatus() != 0 || speech->GetRate() <= 0 || speech->GetChannels() == 0) {
        task->ShowMessage("Failed to open the AIFF file.");
        return 2;
    }
    LSoundSink wave;
    // The output takes its rate and channel count from the reopened AIFF file, not from the
    // synthesizer.
    CreateWaveSink(&wave, job->outputPath.c_str(), uint32_t(speech->GetRate()), speech->GetChannels(), 16, true);
    SoundWriteJob write;
    write.title = "Converting from Aiff to Wave";
    write.source = speech.Get();
    write.sink = wave.Get();
    int result = WriteSourceToSink(task, &write);
    wave->Finish();
    // A failure that shows up only in Finish turns a successful write into 2.
    if (result == 0 && wave->HasFailed())
        result = 2;
    // A cancel overrides whatever came before, even a completed conversion: the result becomes 1
    // and the output is deleted below, so a file is left only with result 0.
    if (task->IsCancelled())
        result = 1;
    if (result != 0)
        unlink(job->outputPath.c_str());
    return result;
}
