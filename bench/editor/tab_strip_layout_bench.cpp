// Laying out a document tab strip of 100 tabs without a fixed width: every
// title is measured through a fresh measuring context each time (there is no
// width cache). Beside it, pango measures the same 100 titles once each in
// one reused layout, which is the floor any measuring can reach; the gap is
// what the fresh contexts and font variants cost.

#include "editor/furniture/tabstrip/document_tab_strip.h"
#include "toolkit/window/base/window.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Titles()
{
    std::vector<std::string> titles;
    for (int i = 0; i < 100; ++i)
        titles.push_back("Interview take " + std::to_string(i + 1) + (i % 3 ? ".wav" : " (edited).flac"));
    return titles;
}

struct Strip
{
    LWindow owner;
    DocumentTabStrip strip;
    Strip()
    {
        owner.charWidthPixels = 8;
        owner.charHeightPixels = 17;
        strip.owner = &owner;
        strip.window = &owner;
        strip.width = 1920;
        strip.height = 26;
        strip.showCloseButtons = true;
        strip.showNewTab = true;
        uint64_t key = 1;
        for (const std::string& t : Titles()) {
            auto* tab = new DocumentTab;
            tab->key = key++;
            tab->hasCloseButton = true;
            CopyTabText(tab->title, t.c_str());
            strip.AppendTab(tab);
        }
    }
};

void BM_LayoutHundredTabs(benchmark::State& state)
{
    Strip s;
    for (auto _ : state) {
        s.strip.Layout();
        benchmark::DoNotOptimize(s.strip.TotalWidth());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
}
BENCHMARK(BM_LayoutHundredTabs)->Unit(benchmark::kMillisecond);

void BM_PangoMeasuresHundredTitles(benchmark::State& state)
{
    const std::vector<std::string> titles = Titles();
    PangoFontMap* map = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(map);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_from_string("Arial 13.6px");
    pango_layout_set_font_description(layout, font);
    for (auto _ : state) {
        int total = 0;
        for (const std::string& t : titles) {
            pango_layout_set_text(layout, t.data(), int(t.size()));
            int w = 0, h = 0;
            pango_layout_get_pixel_size(layout, &w, &h);
            total += w;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100);
    pango_font_description_free(font);
    g_object_unref(layout);
    g_object_unref(context);
}
BENCHMARK(BM_PangoMeasuresHundredTitles)->Unit(benchmark::kMillisecond);

} // namespace
