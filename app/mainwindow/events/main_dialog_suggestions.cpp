// Events 800-849 and 902-911: the file windows' quick-action buttons and
// their suggestion menus, notices of the tool windows, the magnifier, and a
// feature the search box found, pointed at and run.

#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/commands/main_dialog_quick_action_commands_facet.h"
#include "app/mainwindow/documents/save_suggestion_menu.h"
#include "app/mainwindow/events/message_bar_kind.h"
#include "app/mainwindow/dispatch/command_table_quick_menu.h"
#include "app/mainwindow/events/search_result.h"

#include "app/mainwindow/commands/main_dialog_effect_menu_facet.h"
#include "app/mainwindow/commands/main_dialog_paste_commands_facet.h"
#include "app/mainwindow/documents/main_dialog_cmdline_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/main_dialog_files_facet.h"
#include "app/mainwindow/documents/main_dialog_save_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/editing/main_dialog_conversion_facet.h"
#include "app/mainwindow/editing/main_dialog_clipboard_facet.h"
#include "app/mainwindow/events/main_dialog_notifications_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/editing/main_dialog_split_facet.h"
#include "app/mainwindow/furniture/feature_search_dialog.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/text/paths.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/quick_actions.h"
#include "editor/filewindow/quick_menu.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "image/processing/image_buffer.h"
#include "platform/ui/application.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/transfer/screen_capture.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// CarryOutSearchResult sets this as the message bar's kind after hiding a notice that was still
// up, so the new notice doesn't start under the old one's kind.
constexpr int32_t kNoticeNone = 27;

// The place a location text's parts may take, as the record's fields hold them.
std::string Cut259(std::string text)
{
    // A text of exactly 259 bytes stays whole; one of 300 loses its last 41.
    if (text.size() > 259)
        text.resize(259);
    return text;
}

bool IsBlank(char c)
{
    // Line breaks don't count as blank, so skipping blanks in SplitSearchLocation can't run on
    // into a second line.
    return c == ' ' || c == '\t';
}

void AddItem(LMenu* menu, int32_t command, const char* title)
{
    LMenu::AddCommand(menu, command, title);
}

void AddSeparator(LMenu* menu)
{
    LCocoaMenuImpl::AddSeparator(menu->menu);
}

// The variant is asked once per process; the answer stays.
bool AiNoiseRemovalOn()
{
    static const bool on = IsFeatureVariantOn("IAVe");
    return on;
}

// The record a split-point button posts: its suggested position.
const QuickActionButton* ButtonOf(int64_t p1)
{
    // Event parameters travel as 64-bit integers, so the pointer is cast back here. A zero
    // parameter becomes null, which the caller has to test. The button still belongs to the sender
    // and is only read.
    return reinterpret_cast<const QuickActionButton*>(intptr_t(p1));
}

// Keeps a flag set for a scope: every way out clears it.
struct FlagHold
{
    // Holds must not be nested on one flag: the inner one would clear it while the outer scope
    // still runs. Callers therefore test the flag first and leave if it is already set.
    explicit FlagHold(bool& f) : flag(f) { flag = true; }
    ~FlagHold() { flag = false; }
    bool& flag;
};

} // namespace

// Search results ----------------------------------------------------------------

void SplitSearchLocation(const char* location, std::string* firstWord, std::string* rest)
{
    // Both results are emptied first, so a null location gives two empty strings. "Toolbar -
    // Effects" gives "Toolbar" and "Effects"; "Menu - File - Save" gives "Menu" and "File - Save",
    // since only the first dash is taken as the separator.
    firstWord->clear();
    rest->clear();
    const char* p = location ? location : "";
    // The cast keeps bytes above 127 from reaching iscntrl as negative values, for which its
    // behaviour is undefined.
    while (*p && !IsBlank(*p) && !std::iscntrl(static_cast<unsigned char>(*p)))
        firstWord->push_back(*p++);
    *firstWord = Cut259(*firstWord);
    while (IsBlank(*p))
        ++p;
    // The dash is optional. The character after it is dropped unseen, so locations are expected to
    // have exactly one space there. The inner test keeps the pointer from stepping past the end of
    // a text that stops at the dash.
    if (*p == '-') {
        ++p;
        if (*p)
            ++p;
    }
    // Only the first line counts. If the first word itself ended at a line break, this loop stops
    // at once and the rest stays empty.
    while (*p && *p != '\n' && *p != '\r')
        rest->push_back(*p++);
    *rest = Cut259(*rest);
}

int SearchResultTab(const char* name, bool fftTheme, bool recordTheme, bool haveToolBar)
{
    // Each column numbers the same ten tabs from 1 to 10 in one theme's order. Moving a tab means
    // renumbering its whole column, or two names would share a number.
    struct Row
    {
        const char* name;
        int fft, record, neither;
    };
    static const Row kRows[] = {
        {"Home", 1, 1, 1},   {"Analysis", 2, 8, 8}, {"Edit", 3, 3, 2},    {"Levels", 4, 4, 3},
        {"Effects", 5, 5, 4}, {"Record", 6, 2, 5},   {"Tools", 7, 6, 6},   {"Voice", 8, 7, 7},
        {"Help", 9, 9, 9},   {"Suite", 10, 10, 10},
    };
    // Zero means that the name is unknown. The caller then skips the comparison with the live tool
    // bar and goes on with tab 0.
    if (!name)
        return 0;
    // The FFT theme wins when both themes are on. "Analysis" gives 2 with it, and 8 with the
    // record theme or with neither.
    for (const Row& r : kRows)
        if (std::strcmp(name, r.name) == 0)
            return fftTheme ? r.fft : recordTheme ? r.record : r.neither;
    // This tab follows the ten fixed ones, and is known only when there is a tool bar model.
    if (haveToolBar && std::strcmp(name, "Favorites") == 0)
        return 11;
    return 0;
}

bool ScreenChangedSince(const LImageBuffer& snapshot, const LImageBuffer& now)
{
    // The measure is the mean difference per colour byte, on a scale of 0 to 255. If a tenth of
    // the screen turns from black to white the mean is 25.5 and counts as a change; a twentieth
    // gives 12.75 and does not.
    const int32_t w = snapshot.format.width, h = snapshot.format.height;
    // Pictures of different sizes can't be compared byte for byte, and reading one by the other's
    // size could overrun it. They count as unchanged, as do empty pictures.
    if (w < 1 || h < 1 || now.format.width != w || now.format.height != h)
        return false;
    const uint8_t* a = snapshot.Pixels();
    const uint8_t* b = now.Pixels();
    if (!a || !b)
        return false;
    // A row stride of 0 is read as rows without padding: 1920 pixels take 7680 bytes. Each picture
    // has its own stride because their padding may differ.
    const uint64_t strideA = snapshot.format.rowStride ? snapshot.format.rowStride : uint64_t(w) * 4;
    const uint64_t strideB = now.format.rowStride ? now.format.rowStride : uint64_t(w) * 4;
    uint64_t sum = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* ra = a + uint64_t(y) * strideA;
        const uint8_t* rb = b + uint64_t(y) * strideB;
        // Pixels are four bytes apart, but only the first three are compared; the fourth plays no
        // part, which is why the mean divides by 3.
        for (int32_t x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                sum += uint64_t(std::abs(int(ra[x * 4 + k]) - int(rb[x * 4 + k])));
    }
    return double(sum) / (double(w) * double(h) * 3.0) > 20.0;
}

void MainDialogEventsFacet::CarryOutSearchResult(const AppSearchItem& item)
{
    // The model may be null. A toolbar result then still gets its callout, with the tab number
    // from the table, but its command is not run.
    LTabbedToolBarModel* toolBarModel = routes_.facets.refresh.toolBarModel.get();
    std::string first, rest;
    SplitSearchLocation(item.path, &first, &rest);
    // Only the low 16 bits survive, read as signed. Command 4650 passes unchanged, while 40000
    // would become -25536, so searchable commands must stay at or below 32767.
    const int32_t command = int32_t(int16_t(item.command));
    // The first word picks the route and is matched with letter case. A location that starts with
    // anything else does nothing.
    if (first == "Toolbar") {
        int tab = SearchResultTab(rest.c_str(), IsFftThemeVariantOn(), IsRecordThemeVariantOn(),
                                  toolBarModel != nullptr);
        // The tool bar's own order wins where it differs from the table.
        if (toolBarModel && tab > 0) {
            const auto& tabs = toolBarModel->tabs;
            // The size test has to come first, as it guards the index. If the table says 4 but
            // "Effects" sits at 6 in the live bar, the loop sets 6; if no tab has the name, tab
            // stays 0.
            if (size_t(tab) >= tabs.size() || tabs[size_t(tab)].name != rest) {
                tab = 0;
                for (size_t i = 0; i < tabs.size(); ++i)
                    if (tabs[i].name == rest)
                        tab = int(i);
            }
        }
        // Tab 0 is selected as well, so an unknown tab name brings the first tab forward.
        if (toolBarModel && tab < toolBarModel->TabCount())
            toolBarModel->SelectTabAndShow(tab);
        routes_.host.ShowToolbarButtonCallout(command, tab, item.description);
        LTabbedToolBarButton* button = toolBarModel ? toolBarModel->FindButton(command) : nullptr;
        // The callout appears even for a disabled button; only running the command depends on the
        // button's state.
        if (button && button->enabled && !button->disabledByWindow)
            routes_.window.OnCommand(command, 0);
        return;
    }
    if (first == "Menu") {
        std::string path = first + " > " + rest;
        // Both separators are three characters long, so the text keeps its length and searching on
        // from at + 3 starts just behind the replaced one. "Menu > File - Save" becomes "Menu >
        // File > Save".
        for (size_t at = path.find(" - "); at != std::string::npos; at = path.find(" - ", at + 3))
            path.replace(at, 3, " > ");
        const std::string text = std::string("\"") + item.name + "\" is in " + path;
        if (routes_.window.messageBar.IsShown()) {
            routes_.facets.notifications.HideMessageBar();
            routes_.facets.messageBar.SetMessageBarKind(kNoticeNone);
        }
        routes_.facets.frame.ShowMessageBarNotice(text.c_str(), nullptr, 0, 0);
        // The notice has already told the user where the item is, so a disabled item is pointed
        // out but not run.
        if (LCocoaMenuImpl::IsItemEnabled(GetMainMenu(), command))
            routes_.window.OnCommand(command, 0);
    }
}

bool MainDialogEventsFacet::TakeSearchSnapshot()
{
    // The capture goes into a buffer of its own, so a failed one leaves the earlier snapshot as it
    // was.
    auto shot = std::make_unique<LImageBuffer>();
    if (!CaptureMainScreen(shot.get()))
        return false;
    searchSnapshot = std::move(shot);
    return true;
}

void MainDialogEventsFacet::CheckSearchScreen()
{
    // Ending the search redraws the box, which posts this check again while
    // the box still edits: that nested check must neither end the search a
    // second time nor take a new snapshot.
    static bool checking = false;
    if (checking)
        return;
    // The flag is static and so shared by all instances. The hold clears it on every way out; left
    // set, it would stop all later checks.
    FlagHold hold(checking);
    const bool active =
        routes_.facets.pasteCommands.searchField && routes_.facets.pasteCommands.searchField->editing;
    // Three states follow: no editing drops the snapshot, editing without one takes it, and
    // editing with one compares. If taking it fails, the pointer stays null and the next check
    // tries again.
    if (!active) {
        searchSnapshot.reset();
    } else if (!searchSnapshot) {
        // The screen as the search began: later checks compare with it.
        TakeSearchSnapshot();
    } else if (searchSnapshot->format.width > 0 && searchSnapshot->format.height > 0 && searchSnapshot->Pixels()) {
        LImageBuffer now;
        if (CaptureMainScreen(&now) && ScreenChangedSince(*searchSnapshot, now)) {
            // Once the search has ended the old picture is dropped, so the next search begins with
            // a fresh one.
            routes_.facets.pasteCommands.searchField->EndSearch();
            searchSnapshot.reset();
        }
    }
    if (routes_.facets.pasteCommands.captionToolbar && routes_.facets.pasteCommands.captionToolbar->view)
        routes_.facets.pasteCommands.captionToolbar->view->SetNeedsDisplay();
}

// Suggestion menus ----------------------------------------------------------------

bool MainDialogEventsFacet::BuildSuggestionMenu(int32_t code, LMenu* menu)
{
    // The result tells OnSuggestionEvent whether to open the menu. Every code that it sends here
    // needs a case, otherwise the click opens nothing.
    switch (code) {
    case 829:
        AddItem(menu, 4063, "Auto Reduce Reverb");
        AddItem(menu, 4061, "Reduce Reverb");
        AddItem(menu, 4064, "Ignore Dereverb");
        AddSeparator(menu);
        AddItem(menu, 4444, "Disable Auto Dereverb");
        return true;
    case 833:
        // The feature variant decides which of two different commands heads the menu, not just its
        // title.
        if (AiNoiseRemovalOn())
            AddItem(menu, 7030, "AI Automatic Noise Removal");
        else
            AddItem(menu, 4447, "Automatically remove noise");
        AddItem(menu, 4046, "Noise Removal Wizard...");
        AddItem(menu, 4024, "Noise Reduction (Auto Spectral Subtraction)");
        AddItem(menu, 4445, "Ignore noise");
        AddSeparator(menu);
        AddItem(menu, 4446, "Disable auto noise detector");
        return true;
    case 835:
        AddItem(menu, 7025, "Transcript Edit");
        AddItem(menu, 4448, "Ignore Transcript Edit");
        AddSeparator(menu);
        AddItem(menu, 4449, "Disable Transcript Edit");
        return true;
    case 836: {
        AddItem(menu, 2082, "Split Here");
        AddItem(menu, 2080, "Ignore Split");
        AddSeparator(menu);
        AddItem(menu, 2081, "Disable auto split detection");
        AddSeparator(menu);
        // The split facet takes an LMenu, so a temporary holder wraps the platform menu. The
        // holder has only a raw pointer; the reference in more keeps the menu alive until it is
        // attached.
        platform::Ref<platform::Menu> more = LCocoaMenuImpl::CreateMenu("More Split Options");
        LMenu holder;
        holder.menu = more.get();
        holder.window = &routes_.window;
        routes_.facets.split.ShowSplitMenu(&holder);
        LCocoaMenuImpl::AddSubmenu(menu->menu, "More Split Options", more.get());
        return true;
    }
    case 907: {
        AddItem(menu, 4650, "Join files end-to-end");
        KRFileWindow* active = routes_.documents.GetActiveFileWindow();
        KRTabbedFileWindow* activeContainer = routes_.documents.ActiveContainer();
        if (activeContainer && active && active->Document()) {
            const std::string activeName = GetFileNamePart(active->Document()->Path());
            platform::Ref<platform::Menu> mix = LCocoaMenuImpl::CreateMenu("Mix to file..");
            // The mix command counts the container's open windows from 1, so
            // each item carries the number of the window it names.
            int number = 0;
            for (const auto& w : activeContainer->windows) {
                if (!w || w->closing)
                    continue;
                // The count goes up before the document test, so a window without a document still
                // uses a number while a closing one does not. With A active, B closing, C without
                // a document and then D, D is number 3 and gets command 4653.
                ++number;
                // The limit of 50 keeps the mix commands within 4651 to 4700. A 51st would collide
                // with 4701, the ignore command below.
                if (!w->Document() || number > 50)
                    continue;
                const std::string name = GetFileNamePart(w->Document()->Path());
                // Files are told apart by name without folder, so any window whose file shares the
                // active one's name is left out, not just the active window.
                if (name != activeName)
                    LCocoaMenuImpl::AddItem(mix.get(), 4650 + number, name.c_str());
            }
            // With no other file to mix with, the submenu is left out rather than shown empty.
            if (LCocoaMenuImpl::GetItemCount(mix.get()) > 0)
                LCocoaMenuImpl::AddSubmenu(menu->menu, "Mix to file..", mix.get());
        }
        AddSeparator(menu);
        AddItem(menu, 4701, "Ignore Multiple Files Button");
        AddItem(menu, 4702, "Ignore All Multiple Files Button");
        AddSeparator(menu);
        AddItem(menu, 4703, "Disable Multiple Files Button");
        return true;
    }
    case 848:
        // The save commands' export menu, with the button's own rows.
        return FillSaveSuggestionMenu(routes_.facets.creation, menu, true);
    case 911:
        AddItem(menu, 4610, "Audio Enhancer");
        AddItem(menu, 4616, "Ignore Suggestion");
        AddSeparator(menu);
        AddItem(menu, 4615, "Disable Suggestion");
        return true;
    default:
        return false;
    }
}

void MainDialogEventsFacet::TrackMenuAtMouse(LMenu* menu)
{
    if (!routes_.window.view || !menu || LCocoaMenuImpl::GetItemCount(menu->menu) == 0)
        return;
    LMenu::TrackPopupAtMouse(menu, &routes_.window);
}

// Tool-window notices ----------------------------------------------------------------

void MainDialogEventsFacet::ActivateFileByName(const char* name)
{
    if (!name)
        return;
    // The list stays locked until the end of the method, so the loops must not return early: every
    // path has to reach the unlock.
    std::vector<KRTabbedFileWindow*>& list = routes_.documents.LockFileWindowList();
    for (KRTabbedFileWindow* container : list) {
        if (!container)
            continue;
        for (const auto& w : container->windows) {
            if (!w || w->closing || !w->Document())
                continue;
            // Only the name without its folder is compared, and letter case counts.
            if (std::strcmp(GetFileNamePart(w->Document()->Path()), name) != 0)
                continue;
            routes_.documents.ActivateFileWindow(w.get());
            routes_.facets.play.UpdateHistoryDialog();
            // This leaves only the inner loop. If two containers hold a file of that name, both
            // are activated in turn, the later container last.
            break; // the next container
        }
    }
    routes_.documents.UnlockFileWindowList();
}

void MainDialogEventsFacet::UpdateMagnifierAudio(bool left)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "Settings", "ShowMagnifyWin", "", value);
    // With the magnifier switched off, the idle flag keeps its last value and nothing is redrawn.
    if (value[0] == '0')
        return;
    bool noAudio = true;
    // When the pointer has left, the magnifier goes idle without a look at the windows. Otherwise
    // it needs an active window that isn't closing and whose sound has at least one segment.
    if (!left) {
        KRFileWindow* window = routes_.documents.GetActiveFileWindow();
        KRTabbedFileWindow* container = routes_.documents.ActiveContainer();
        noAudio = !(window && !window->closing && container && !container->windows.empty() && window->Document() &&
                    window->Document()->sound.SegmentCount() > 0);
    }
    magnifier.idle = noAudio;
    // The flag is set before this test, so it is current even while there is no view to redraw.
    if (magnifier.view)
        magnifier.Redraw();
}

void MainDialogEventsFacet::InstallQuickMenuCommandSource()
{
    // The source is made once and kept by this object, because the quick menu receives only a raw
    // pointer. Calling this again installs the same source.
    if (!quickMenuSource)
        quickMenuSource = std::make_unique<CommandTableQuickMenuSource>(&routes_.facets.creation.commandTable);
    SetQuickMenuCommandSource(quickMenuSource.get());
}

// Dispatch --------------------------------------------------------------------------

bool MainDialogEventsFacet::HandlesSuggestionEvent(int32_t code)
{
    // clang-format off
    switch (code) {
    // This list and the switch in OnSuggestionEvent must hold the same codes. A code added only
    // there is never reached; one added only here is reported as handled though nothing happens.
    case 800: case 822: case 827: case 828: case 829: case 830: case 832: case 833: case 835:
    case 836: case 837: case 844: case 845: case 846: case 848: case 849:
    case 902: case 903: case 906: case 907: case 910: case 911:
        return true;
    default:
        return false;
    }
    // clang-format on
}

bool MainDialogEventsFacet::OnSuggestionEvent(int32_t code, int64_t p1, int64_t)
{
    // False means that the code belongs to someone else. A listed code returns true even if its
    // handler found nothing to do, for example on a null parameter.
    if (!HandlesSuggestionEvent(code))
        return false;
    switch (code) {
    case 800:
        routes_.frame.EditorWindowNotes().ShowLowDiskSpaceMessage();
        break;
    case 822:
        ActivateFileByName(reinterpret_cast<const char*>(intptr_t(p1)));
        break;
    case 827:
        routes_.facets.conversion.ShowAutoNormalizeMenu(true);
        break;
    case 828:
        routes_.frame.Normalize(true);
        break;
    case 830:
        routes_.frame.ReduceReverb();
        break;
    case 832:
        routes_.frame.RemoveNoise();
        break;
    case 836:
    case 837: {
        const QuickActionButton* button = ButtonOf(p1);
        if (!button)
            break;
        if (code == 837) {
            // Event 837 splits at once at the button's position and opens no menu.
            routes_.facets.clipboard.SplitAtPosition(button->anchor);
            break;
        }
        // "Split Here" splits where this button sits.
        routes_.facets.clipboard.storedSplitPosition = button->anchor;
        // Event 836 goes on to the menu code. The position has to be stored before the menu opens,
        // since the command picked there carries no position of its own.
        [[fallthrough]];
    }
    case 829:
    case 833:
    case 835:
    case 848:
    case 907:
    case 911: {
        // This reference owns the platform menu while it is tracked; the holder only borrows it.
        platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
        LMenu holder;
        holder.menu = menu.get();
        holder.window = &routes_.window;
        if (BuildSuggestionMenu(code, &holder))
            TrackMenuAtMouse(&holder);
        break;
    }
    case 844:
    case 845:
        UpdateMagnifierAudio(code == 845);
        break;
    case 846: {
        const char* path = reinterpret_cast<const char*>(intptr_t(p1));
        // The views are refreshed only if the file really opened.
        if (path && routes_.facets.files.OpenFile(path, true, false, false))
            routes_.frame.EditorViews().UpdateFileDependentViews(false);
        break;
    }
    case 849:
        routes_.facets.save.SaveAsCommand("");
        break;
    case 902: {
        // A heap copy of the chosen entry, freed here whatever happens to it.
        std::unique_ptr<AppSearchItem> item(reinterpret_cast<AppSearchItem*>(intptr_t(p1)));
        // This comes before the busy test, so a dismissal still ends the search while an earlier
        // result's command is running.
        if (!item) {
            // The search was dismissed: the box rests again.
            if (routes_.facets.pasteCommands.searchField)
                routes_.facets.pasteCommands.searchField->EndSearch();
            break;
        }
        // A command may pump the event loop: a second result waits for none.
        if (searchResultBusy)
            break;
        FlagHold hold(searchResultBusy);
        CarryOutSearchResult(*item);
        break;
    }
    case 903:
        CheckSearchScreen();
        break;
    case 906:
        routes_.facets.quickActionCommands.ClearActiveWindowHighlight();
        routes_.facets.cmdline.BatchJoin();
        break;
    case 910:
        routes_.facets.effectMenu.AudioEnhancerCommand();
        break;
    default:
        break;
    }
    return true;
}
