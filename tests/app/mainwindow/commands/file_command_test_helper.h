#pragma once

// What the file-command tests share: a settings reader, a top-level host for
// file windows, and a placed file window over a WAV, active in a main window.

#include "app/mainwindow/main_dialog.h"
#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_streams.h"
#include "audio/storage/cache_writer.h"
#include "core/settings/settings_store.h"
#include "editor/filewindow/file_window.h"
#include "tests/toolkit/window/toolkit_window_helper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace filecommandtest {

// The stored text, "<none>" when the value is missing.
inline std::string Setting(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

struct HostWindow : LLayoutWindow
{
    void Make(int w, int h)
    {
        ASSERT_TRUE(
            CreateTopLevelWindow(this, w, h, platform::kStyleTitled | platform::kStyleResizable, false, nullptr));
        isOpen = true;
    }
    ~HostWindow() override
    {
        if (IsAlive())
            LWindow::DestroyWindow();
    }
};

// Decodes the WAV into a cache and attaches a file window over it to the main
// window, unmodified, with "Load File" as its first undo state.
inline KRFileWindow* OpenPlacedFileWindow(MainDialog& dialog, HostWindow& host, const std::string& wav)
{
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    LCutListAudio sound;
    EXPECT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &sound), 0);
    auto w = std::make_unique<KRFileWindow>(host.view.get(), wav.c_str(), &sound);
    w->AttachToParent(&host);
    w->SetRect(0, 0, 800, 600);
    w->Create();
    w->isOpen = true;
    w->Document()->path = wav;
    w->Document()->RecordFileModTime();
    w->Document()->PushUndoState("Load File", true, nullptr);
    w->Document()->ClearModified();
    KRFileWindow* raw = w.get();
    KREditDocumentPtr document = w->document;
    dialog.creationFacet.AttachFileWindow(std::move(w));
    dialog.filesFacet.project.AddDocument(document, false);
    return raw;
}

} // namespace filecommandtest
