// One command-state refresh of the main window with a stereo file open,
// against a full menu bar and a tool bar, beside its two plain parts: the
// same number of bare menu-item calls and of settings reads.

#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/menus/tabbed_tool_bar.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <string>
#include <vector>

namespace {

// The ids a refresh touches in the menu, one item each, as a menu bar holds them.
std::vector<int32_t> MenuIds()
{
    std::vector<int32_t> ids;
    for (int32_t id = 1003; id <= 1034; ++id)
        ids.push_back(id);
    for (int32_t id = 2004; id <= 2076; ++id)
        ids.push_back(id);
    for (int32_t id = 3002; id <= 3038; ++id)
        ids.push_back(id);
    for (int32_t id = 4001; id <= 4074; ++id)
        ids.push_back(id);
    for (int32_t id = 4602; id <= 4610; ++id)
        ids.push_back(id);
    for (int32_t id = 5005; id <= 5027; ++id)
        ids.push_back(id);
    for (int32_t id = 7001; id <= 7055; ++id)
        ids.push_back(id);
    for (int32_t id = 8000; id <= 8046; ++id)
        ids.push_back(id);
    for (int32_t id : {112, 119, 4400, 4442, 4443, 4450, 4619, 6014, 6015, 9401, 9402, 9403, 10006, 10007,
                       10008, 10010, 10011, 10012, kCmdCut})
        ids.push_back(id);
    return ids;
}

struct Fixture
{
    Fixture()
    {
        char folder[] = "/tmp/update_controls_bench_XXXXXX";
        if (mkdtemp(folder)) {
            setenv("XDG_CONFIG_HOME", folder, 1);
            setenv("XDG_CACHE_HOME", folder, 1);
            setenv("HOME", folder, 1);
            root = folder;
        }
        // The tip and the variant are settled once, as after the first run.
        WriteSettingString(kSettingsCurrentUser, "Settings", "ShowEditMarkersBbT", "0");
        WriteSettingString(kSettingsCurrentUser, "Software", "SVar", "VTti");
        menu = LCocoaMenuImpl::CreateMenu("MainMenu");
        const std::vector<int32_t> ids = MenuIds();
        // Ten menus of the bar, each with its share of the items.
        for (size_t m = 0; m < 10; ++m) {
            platform::Ref<platform::Menu> sub = LCocoaMenuImpl::CreateMenu(("Menu " + std::to_string(m)).c_str());
            for (size_t i = m; i < ids.size(); i += 10)
                LCocoaMenuImpl::AddItem(sub.get(), ids[i], "item");
            LCocoaMenuImpl::AddSubmenu(menu.get(), ("Menu " + std::to_string(m)).c_str(), sub.get());
        }
        SetMainMenu(menu.get());
        LCutListAudio sound;
        sound.SetFormat(44100, 2);
        LCutListSegment silence;
        silence.id = 65535;
        silence.length = 44100 * 60;
        sound.SetSingleSegment(silence, 44100, 2);
        window.toolBar = &bar;
        window.creationFacet.AttachFileWindow(std::make_unique<KRFileWindow>(nullptr, "/music/a.wav", &sound));
        window.creationFacet.GetActiveFileWindow()->Document()->selectionEnd = 44100;
    }
    ~Fixture()
    {
        window.toolBar = nullptr;
        SetMainMenu(nullptr);
        if (!root.empty())
            (void)system(("rm -rf '" + root + "'").c_str());
    }
    std::string root;
    platform::Ref<platform::Menu> menu;
    LTabbedToolBarPrivate bar;
    MainDialog window;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void BM_UpdateControls(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state)
        f.window.UpdateControls();
}
BENCHMARK(BM_UpdateControls);

// Peer: the refresh's menu work alone, the same number of enable and tick
// calls (234 and 16) straight on the menu bar, each item keeping its state as between
// two refreshes.
void BM_BareMenuCalls(benchmark::State& state)
{
    Fixture& f = Shared();
    const std::vector<int32_t> ids = MenuIds();
    for (auto _ : state) {
        for (int round = 0; round < 234; ++round)
            LCocoaMenuImpl::EnableItem(f.menu.get(), ids[size_t(round) % ids.size()], true);
        for (int round = 0; round < 16; ++round)
            LCocoaMenuImpl::CheckItem(f.menu.get(), ids[size_t(round * 7) % ids.size()], false);
    }
}
BENCHMARK(BM_BareMenuCalls);

// Peer: the refresh's settings reads alone (about 20 per run).
void BM_PlainSettingsReads(benchmark::State& state)
{
    Shared();
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            char value[kSettingTextSize];
            ReadSettingString(kSettingsCurrentUser, "Settings", "ShowMagnifyWin", "", value);
            benchmark::DoNotOptimize(value[0]);
        }
    }
}
BENCHMARK(BM_PlainSettingsReads);

} // namespace
