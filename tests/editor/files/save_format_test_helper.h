#pragma once

// The save-format windows under the headless backend: settings and the
// application-support folder in a temporary folder, the dialog answered from
// inside its loop, and the pages' controls worked as a user would (a list
// pick sends its command, a typed rate is the combo's text).

#include "core/settings/settings_store.h"
#include "editor/files/save_format_dialogs.h"
#include "platform/ui/list_controls.h"
#include "tests/editor/files/raw_dialog_test_helper.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/combo_box.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace savepages {

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void Put(const char* section, const char* name, const char* value)
{
    WriteSettingString(kSettingsCurrentUser, section, name, value);
}

inline std::string Stored(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "<none>", value);
    return value;
}

// Every file under the folder with its bytes.
inline std::map<std::string, std::string> FolderBytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files[entry.path().string()] = Slurp(entry.path().string());
    return files;
}

// A user's pick of the entry: the list's selection command follows.
inline void Pick(LWindow& page, int32_t id, int index)
{
    if (auto* list = dynamic_cast<platform::PopUpButton*>(LControl::Find(page.view.get(), id)))
        list->Pick(index + 1);
}

inline void PickText(LWindow& page, int32_t id, const char* text)
{
    Pick(page, id, LPullDownList::FindItem(page.view.get(), id, text));
}

inline std::string SelectedText(LWindow& page, int32_t id)
{
    char text[260] = "";
    int item = LPullDownList::GetSelectedIndex(page.view.get(), id);
    if (item >= 0)
        LPullDownList::GetItemText(page.view.get(), id, item, text);
    return text;
}

inline std::string ComboText(LWindow& page, int32_t id)
{
    char text[260];
    return LComboBox::GetText(page.view.get(), id, text);
}

inline bool IsShownControl(LWindow& page, int32_t id)
{
    platform::View* v = LControl::Find(page.view.get(), id);
    return v && !v->IsHidden();
}

class SaveFormatDialogFixture : public ToolkitUiWithSettings
{
protected:
    void SetUp() override
    {
        ToolkitUiWithSettings::SetUp();
        setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    }
    std::string WavePath() const { return folder_ + "/klangor/WavCodec.wff"; }

    // The dialog's title and content size, answered with Cancel; "none" when
    // the call came back without showing a window.
    struct Seen
    {
        std::string title = "none";
        int width = 0, height = 0;
        bool result = false;
    };
    Seen ShowAndCancel(const char* extension, bool showAlways = true, uint32_t rate = 44100, uint8_t channels = 2)
    {
        Seen seen;
        {
            // Some calls rightly show nothing: the caller checks the title.
            rawdialogs::MayRespond<LLayoutWindow> answer([&](LLayoutWindow& d) {
                seen.title = d.nsWindow->Title();
                d.GetSize(&seen.width, &seen.height);
                rawdialogs::Press(d, kCmdCancel);
            });
            seen.result = ShowSaveFormatOptionsDialog(extension, "", nullptr, rate, channels, showAlways, {});
        }
        // The withdrawn responder's last retry is still posted: let it end.
        for (int i = 0; i < 20000 && platform::RunLoop::PendingPosts() > 0; ++i)
            platform::RunLoop::Step(false);
        return seen;
    }
};

} // namespace savepages
