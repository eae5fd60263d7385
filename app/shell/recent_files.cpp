#include "app/shell/recent_files.h"

#include "core/settings/settings_store.h"
#include "core/settings/usage_counter.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"

#include <cstring>
#include <string>

namespace {

constexpr const char* kSection = "RecentFileList";
constexpr int kMessageBarClosed = 11001;
constexpr int kMovedStyle = 2; // red

void PlaceName(int place, char out[16])
{
    FormatToBuffer(out, 16, "File%d", place);
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

std::string ReadRecentFilePlace(int place)
{
    if (place < 0 || place >= kRecentFilePlaces)
        return {};
    char name[16];
    PlaceName(place, name);
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, kSection, name, "", &value);
    return value.IsEmpty() ? std::string() : std::string(value.Text());
}

void WriteRecentFileList(const std::vector<std::string>& paths)
{
    for (int i = 0; i < kRecentFilePlaces; ++i) {
        char name[16];
        PlaceName(i, name);
        WriteSettingString(kSettingsCurrentUser, kSection, name,
                           size_t(i) < paths.size() ? paths[size_t(i)].c_str() : "");
    }
}

void RemoveRecentFilePlace(int place)
{
    if (place < 0 || place >= kRecentFilePlaces)
        return;
    std::vector<std::string> places;
    for (int n = 0; n < kRecentFilePlaces; ++n)
        places.push_back(ReadRecentFilePlace(n));
    places.erase(places.begin() + place);
    WriteRecentFileList(places);
}

void OpenRecentFile(LMainWindow* window, const char* path)
{
    if (!window || !path || !*path)
        return;
    if (auto* host = dynamic_cast<LRecentFilesHost*>(window)) {
        host->OpenRecentFile(path);
        return;
    }
    IncrementUsageCounter("OpenRcntF");
    window->OpenDocument(path);
}

void OpenRecentFileCommand(LMainWindow* window, int place)
{
    std::string path = ReadRecentFilePlace(place);
    if (path.empty()) {
        // An empty place has nothing to open; the menu was out of date.
        ShowRecentFilesMenu(window);
        return;
    }
    if (FileExists(path.c_str())) {
        OpenRecentFile(window, path.c_str());
        return;
    }
    if (window && window->view) {
        if (!window->messageBar.BarView())
            window->messageBar.Create(window);
        LStringLongTemplate<char> text;
        text.Format("%s has been moved and cannot be opened from the recent files list.",
                    BaseName(path.c_str()));
        window->messageBar.Show(text.Text(), nullptr, -1, nullptr, -1, nullptr, -1, kMessageBarClosed,
                                kMovedStyle);
        int width = 0, height = 0;
        window->GetSize(&width, &height);
        window->LayoutFrame(width, height);
    }
    RemoveRecentFilePlace(place);
    ShowRecentFilesMenu(window);
    OpenRecentFile(window, path.c_str());
}

void ShowRecentFilesMenu(LWindow* window)
{
    plat::Menu* main = GetMainMenu();
    if (!main || !window)
        return;
    if (!LCocoaMenuImpl::FindFirstItem(main, kCmdMoreRecentFiles)) {
        plat::Menu* file = LCocoaMenuImpl::GetSubmenu(main, "File");
        if (!file) {
            plat::Ref<plat::Menu> made = LCocoaMenuImpl::CreateMenu("File");
            if (plat::MenuItem* item = LCocoaMenuImpl::AddSubmenu(main, "File", made.get());
                item && main->ItemCount() > 1) {
                // "File" follows the application menu.
                plat::Ref<plat::MenuItem> keep(item);
                main->RemoveItem(item);
                main->InsertItem(item, 1);
            }
            file = LCocoaMenuImpl::GetSubmenu(main, "File");
        }
        if (!file)
            return;
        LCocoaMenuImpl::AddItem(file, kCmdMoreRecentFiles, "More Recent Files");
        AssociateWindowWithMenuTree(file, window);
    }
    plat::Ref<plat::Menu> list = LCocoaMenuImpl::CreateMenu("More Recent Files");
    LMenu holder;
    holder.menu = list.get();
    holder.window = window;
    int added = 0;
    for (int place = 0; place < kRecentFilePlaces; ++place) {
        std::string path = ReadRecentFilePlace(place);
        if (path.empty() || !FileExists(path.c_str()))
            continue;
        LMenu::AddCommand(&holder, kCmdFirstRecentFile + place, path.c_str());
        ++added;
    }
    if (!added) {
        LMenu::AddCommand(&holder, kCmdClearRecentFiles, "No Recent Files");
        LCocoaMenuImpl::EnableItem(list.get(), kCmdClearRecentFiles, false);
    }
    AddMainMenuSubmenu(window, kCmdMoreRecentFiles, &holder);
}
