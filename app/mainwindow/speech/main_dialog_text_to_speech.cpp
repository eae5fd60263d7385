// The main window's side of text to speech: the Text to Speech command runs
// the dialog and then asks for the file; the text paste asks for the file
// alone and so gets the dialog over the clipboard's text. The dialog's file
// (WAV, or MP3 from a Premium voice) is handed over as 16-bit WAV.

#include "app/mainwindow/speech/main_dialog_speech_facet.h"

#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "toolkit/window/frames/main_window.h"

#include "app/mainwindow/speech/text_to_speech_dlg.h"
#include "app/startup/process_state.h"
#include "audio/io/mp3/mp3_file_source.h"
#include "audio/io/wave/wave_file.h"
#include "audio/io/wave/wave_sink.h"
#include "audio/stream/write_source_to_sink.h"
#include "core/files/app_folders.h"
#include "neural/speech/online_voices.h"
#include "toolkit/window/dialogs/progress_window.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// What the last dialog made, until it is handed over. Main thread only.
struct PendingSpeech
{
    std::string folder;
    std::string file;
    std::string text;

    void Clear()
    {
        if (!folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        folder.clear();
        file.clear();
        text.clear();
    }
};

PendingSpeech& Pending()
{
    static PendingSpeech pending;
    return pending;
}

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

} // namespace

bool MainDialogSpeechFacet::RunTextToSpeechDialog(std::string* text)
{
    SetEliteCacheFileHook(AddTemporaryFileToDelete);
    PendingSpeech& pending = Pending();
    pending.Clear();
    // The dialog's file lives in a folder only this user may enter.
    pending.folder = MakePrivateCacheFolder("0");
    if (pending.folder.empty())
        return false;
    std::string edited = text ? *text : std::string();
    TextToSpeechRequest request;
    request.text = &edited;
    request.resultPath = &pending.file;
    request.folder = pending.folder;
    if (!::RunTextToSpeechDialog(window_.view.get(), &request) || pending.file.empty()) {
        pending.Clear();
        return false;
    }
    pending.text = edited;
    if (text)
        *text = edited;
    return true;
}

bool MainDialogClipboardFacet::SynthesizeSpeechToFile(const char* text, const char* path)
{
    if (!text || !path)
        return false;
    PendingSpeech& pending = Pending();
    if (pending.file.empty() || pending.text != text) {
        std::string edited = text;
        if (!facets_.speech.RunTextToSpeechDialog(&edited))
            return false;
    }
    const std::string made = pending.file;
    LSoundSource speech;
    if (EndsWith(made, ".mp3"))
        OpenMP3File(speech, made.c_str());
    else
        OpenWaveFile(speech, made.c_str());
    int result = 2;
    if (!speech.IsEmpty() && speech->GetStatus() == 0 && speech->GetRate() > 0 && speech->GetChannels() > 0) {
        LSoundSink wave;
        CreateWaveSink(&wave, path, uint32_t(speech->GetRate()), speech->GetChannels(), 16, true);
        result = RunFunctionWithProgress(&window_, window_.view.get(), "Synthesize Speech", [&](LTaskContext* task) {
            SoundWriteJob job;
            job.title = "Converting Speech";
            job.source = speech.Get();
            job.sink = wave.Get();
            int written = WriteSourceToSink(task, &job);
            wave->Finish();
            return written == 0 && wave->HasFailed() ? 2 : written;
        }, 2);
    }
    speech.Release();
    pending.Clear();
    if (result != 0)
        unlink(path);
    return result == 0;
}
