// The transcript editor's refresh over a 10,000-word transcript of about
// 2,000 different words: once with the words unchanged (the page keeps its
// blocks) and once after an edit (every block is built, measured and laid
// out again; widths of words met before come from the page's cache), beside
// its peer: the platform's own text layout wrapping the same 10,000 words as
// one paragraph at the page's width.

#include "app/mainwindow/editing/transcript_editor_host.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/transcript/transcript_editor.h"
#include "app/mainwindow/transcript/transcript_page.h"
#include "audio/analysis/speech_engines.h"
#include "editor/filewindow/file_window.h"
#include "neural/transcript/transcript_job.h"
#include "toolkit/window/paint/paint_context.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string>

namespace {

constexpr int kWords = 10000;

int ComponentsPresent(LTaskContext*)
{
    return 0;
}

std::string WordText(int i)
{
    static const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs", "and",
                                  "keeps", "running", "through", "fields"};
    // About 2,000 different words, as a long talk has.
    const int form = i % 2000;
    return std::string(words[form % 13]) + (form >= 13 ? std::to_string(form / 13) : "");
}

struct Fixture
{
    Fixture()
    {
        char folder[] = "/tmp/transcript_update_bench_XXXXXX";
        if (mkdtemp(folder)) {
            setenv("XDG_CONFIG_HOME", folder, 1);
            setenv("XDG_CACHE_HOME", folder, 1);
            setenv("HOME", folder, 1);
            root = folder;
        }
        LSpeechEngines engines;
        engines.downloadComponents = &ComponentsPresent;
        SetSpeechEngines(engines);
        LCutListAudio sound;
        sound.SetFormat(44100, 1);
        LCutListSegment silence;
        silence.id = 65535;
        silence.length = int64_t(44100) * 3600;
        sound.SetSingleSegment(silence, 44100, 1);
        window.creationFacet.AttachFileWindow(std::make_unique<KRFileWindow>(nullptr, "/speech/long.wav", &sound));
        editor = dynamic_cast<KRTranscriptEditor*>(window.toolEventsFacet.transcriptDialog.get());
        editor->SelectTranscriptData(window.creationFacet.GetActiveFileWindow());
        transcript::KRTranscriptVersions& versions = editor->CurrentData()->Versions();
        for (int i = 0; i < kWords; ++i)
            versions.AppendWord(int64_t(i) * 300, int64_t(i) * 300 + 280, WordText(i).c_str());
        // A second version with one word less, to switch between.
        versions.PushTranscriptVersion();
        editor->document->RemoveRange(0, 280);
        ShowTranscriptEditor(editor, nullptr);
        for (int i = 0; i < kWords; ++i)
            paragraph += WordText(i) + " ";
    }
    ~Fixture()
    {
        window.toolEventsFacet.transcriptDialog.reset();
        SetSpeechEngines(LSpeechEngines{});
        if (!root.empty())
            (void)system(("rm -rf '" + root + "'").c_str());
    }
    std::string root;
    MainDialog window;
    KRTranscriptEditor* editor = nullptr;
    std::string paragraph;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_TranscriptUpdateUnchanged(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.editor || !f.editor->HasPage()) {
        state.SkipWithError("the editor did not open");
        return;
    }
    f.editor->Update();
    for (auto _ : state)
        f.editor->Update();
    state.counters["blocks"] = f.editor->Page()->CountBlocks();
}
BENCHMARK(BM_TranscriptUpdateUnchanged)->Unit(benchmark::kMillisecond);

void BM_TranscriptUpdateAfterEdit(benchmark::State& state)
{
    Fixture& f = Shared();
    if (!f.editor || !f.editor->HasPage()) {
        state.SkipWithError("the editor did not open");
        return;
    }
    bool newer = false;
    for (auto _ : state) {
        // Undo and redo in turn: each refresh meets a different word list.
        f.editor->CurrentData()->Versions().StepVersion(newer);
        newer = !newer;
        f.editor->Update();
    }
    state.counters["blocks"] = f.editor->Page()->CountBlocks();
}
BENCHMARK(BM_TranscriptUpdateAfterEdit)->Unit(benchmark::kMillisecond);

// Peer: the platform's text layout wrapping the same words at the page's width.
void BM_PlatformParagraphLayout(benchmark::State& state)
{
    Fixture& f = Shared();
    const float width = f.editor && f.editor->Page() ? f.editor->Page()->bounds.Width() : 800.0f;
    LMeasuringPaintContext measure(LFontSpec{{}, 1.0f, kFontSizeSystemMultiple, 1.0f, 0});
    const float box[4] = {0, 0, width, 1e9f};
    for (auto _ : state) {
        float w = 0, h = 0;
        measure.MeasureText(&w, &h, f.paragraph.c_str(), box, LDrawTextFormat{0, 0, 1, 2});
        benchmark::DoNotOptimize(h);
    }
}
BENCHMARK(BM_PlatformParagraphLayout)->Unit(benchmark::kMillisecond);

} // namespace
