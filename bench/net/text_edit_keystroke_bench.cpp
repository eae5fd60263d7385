// One typed character in the multi-line editor holding 100 KB and 1 MB of
// text: the runs are cut again and every line wrapped again, as on every
// change. Beside it, the peer: pango wrapping the same text once at the same
// width through the toolkit's text measuring, the cost a plain wrapped text
// view pays for each change.

#include "net/widgets/text_edit_control.h"

#include "toolkit/window/paint/paint_context.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Stands where a view window would: units of 8 x 16 pixels.
class BenchRoot : public LViewContainer
{
public:
    BenchRoot() : LViewContainer(nullptr, 1)
    {
        bounds = {0, 0, 800, 600};
        handle = table->Register(this);
    }
    ~BenchRoot() override
    {
        RemoveAllChildren();
        table->Free(handle);
    }
    int32_t UnitsToPixelsX(float u) override { return int32_t(u * 8 + 0.5f); }
    int32_t UnitsToPixelsY(float u) override { return int32_t(u * 16 + 0.5f); }
};

// Prose-like text: words of varying length, a line break every few sentences.
std::string MakeText(size_t bytes)
{
    static const char* words[] = {"the", "sound", "of", "a", "recording", "editor", "keeps", "every",
                                  "sample", "in", "its", "place", "while", "waveforms", "scroll", "by"};
    std::string t;
    size_t i = 0;
    while (t.size() < bytes) {
        t += words[(i * 7 + i / 3) % 16];
        ++i;
        t += (i % 40 == 0) ? "\n" : (i % 11 == 0 ? ".\t" : " ");
    }
    t.resize(bytes);
    return t;
}

void BM_TypeOneCharacter(benchmark::State& state)
{
    BenchRoot root;
    TextEditControl* edit = AddMultiLineTextEdit(&root, 2, {10, 10, 790, 590});
    std::string text = MakeText(size_t(state.range(0)));
    LTypedValue set(viewmsg::kTextEditSetLongText, uint64_t(reinterpret_cast<uintptr_t>(text.c_str())), 0);
    edit->HandleEvent(set);
    edit->SetCaret(text.size() / 2, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(edit->OnCharacter('x'));
    state.counters["lines"] = double(edit->lines.size());
}
BENCHMARK(BM_TypeOneCharacter)->Arg(100 * 1000)->Arg(1000 * 1000)->Unit(benchmark::kMillisecond);

void BM_PeerPangoWrapsTheText(benchmark::State& state)
{
    LFontSpec font;
    font.size = 16;
    font.sizeUnit = kFontSizePixels;
    LMeasuringPaintContext measure(font);
    std::string text = MakeText(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(measure.TextHeightForWidth(text.c_str(), 760));
}
BENCHMARK(BM_PeerPangoWrapsTheText)->Arg(100 * 1000)->Arg(1000 * 1000)->Unit(benchmark::kMillisecond);

} // namespace
