// The tool bar's drop-down menus: each button builds a menu of command rows
// for the present state and shows it at the mouse; the row chosen comes back
// later as an ordinary command. Also the tool bar adjustments that the
// feature flags ask for once per run, and the few links of the same range.

#include "app/mainwindow/commands/main_dialog_tool_commands_facet.h"
#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/dispatch/main_dialog_menubar_facet.h"
#include "app/mainwindow/dispatch/main_dialog_refresh_facet.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_documents.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/events/tool_windows.h"
#include "app/mainwindow/guide/main_dialog_start_screen_facet.h"
#include "app/mainwindow/speech/main_dialog_speech_facet.h"
#include "tools/analysis/fft_window.h"

#include "app/mainwindow/commands/command_groups.h"
#include "app/mainwindow/dispatch/menu_variants.h"
#include "app/shell/application_commands.h"
#include "app/shell/recent_files.h"
#include "app/shell/web_links.h"
#include "audio/analysis/analyzer_registry.h"
#include "core/settings/feature_flags.h"
#include "core/settings/install_theme.h"
#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "core/text/paths.h"
#include "editor/commands/editor_frame.h"
#include "editor/filewindow/file_window.h"
#include "editor/filewindow/speech_overlay.h"
#include "editor/filewindow/suggestion_overlays.h"
#include "editor/furniture/toolbar/tabbed_tool_bar_model.h"
#include "platform/ui/application.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/menus/menu.h"
#include "toolkit/window/transfer/clipboard.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The process-wide "done" flags of the tool bar adjustments.
bool gToolBarAdjusted[3] = {false, false, false};

// Rows with their own states: an id may stand in a menu twice (the Voice
// menu), so states go to the item itself rather than to every item of the id.
platform::MenuItem* Row(LMenu* holder, int32_t id, const char* title, bool enabled = true, bool checked = false)
{
    // Both states are set even when they are the defaults, so a row does not depend on the state
    // AddCommand leaves it in. When no item comes back, the states are skipped and the caller gets
    // null.
    platform::MenuItem* item = LMenu::AddCommand(holder, id, title);
    if (item) {
        item->SetEnabled(enabled);
        item->SetChecked(checked);
    }
    return item;
}

void Separator(LMenu* holder)
{
    LCocoaMenuImpl::AddSeparator(holder->menu);
}

// A submenu filled by fill, attached under title; returns its holder item.
template <typename Fill> platform::MenuItem* Submenu(LMenu* holder, const char* title, Fill fill)
{
    // fill runs before this function returns, so the lambdas passed in may capture their caller's
    // locals by reference. The inner holder lives on the stack and must not be kept by fill. Only
    // the window is carried over from the outer holder; the menu is the new one, so rows added
    // through inner land in the submenu and not beside it.
    platform::Ref<platform::Menu> sub = LCocoaMenuImpl::CreateMenu(title);
    LMenu inner;
    inner.menu = sub.get();
    inner.window = holder->window;
    fill(&inner);
    return LCocoaMenuImpl::AddSubmenu(holder->menu, title, sub.get());
}

// The records of the menu bar's submenu titled title (the one table the
// menu bar is built from), added to holder.
void AddMenuBarRows(LMenu* holder, const char* title)
{
    // The flags are asked for afresh at each call, so the rows follow the present state.
    // fadeSubmenu is then forced on, whatever the answer held.
    MainMenuFlags flags = MainDialogMenubarFacet::AskMainMenuFlags();
    flags.fadeSubmenu = true;
    // records points into this description, so it has to stay alive until BuildFromTable has
    // returned. The unique_ptr frees it on both ways out of the function.
    auto description = std::make_unique<LMenuDescription>();
    FillMainMenuDescription(flags, description.get());
    const LMenuTableEntry* records = description->begin();
    const size_t count = size_t(description->count);
    for (size_t i = 0; i < count; ++i) {
        // A record with command -1 and a title is taken as the heading of a submenu. The title
        // must match exactly, case included, and the first match wins. When none matches, holder
        // is left as it was, which the user sees as an empty submenu, so renaming a heading in the
        // menu bar's table calls for the same change in the callers here.
        if (records[i].command == -1 && records[i].title && strcmp(records[i].title, title) == 0) {
            // Building starts at the record after the heading: with the heading at 12, index
            // begins at 13. It is passed by address together with the whole table's count, so the
            // builder works with places in the full table and not in a slice of it.
            size_t index = i + 1;
            LMenu::BuildFromTable(holder, records, &index, count, nullptr, 0);
            return;
        }
    }
}

// Writes the menu as lines of text, depth first. A separator becomes "---", a submenu its title
// with ">", and a plain row its title, "@" and tag, then "-" if disabled and "*" if checked. A
// disabled row titled Paste with tag 2005 reads "Paste@2005-". Each level of submenu adds two
// spaces in front.
void Snapshot(platform::Menu* menu, const std::string& indent, std::vector<std::string>* out)
{
    for (int i = 0; i < menu->ItemCount(); ++i) {
        platform::MenuItem* item = menu->ItemAt(i);
        if (item->IsSeparator()) {
            out->push_back(indent + "---");
            continue;
        }
        // A row that holds a submenu is written without tag or state; its own rows follow at once,
        // so the order of the lines is the order on screen.
        if (item->Submenu()) {
            out->push_back(indent + item->Title() + ">");
            Snapshot(item->Submenu(), indent + "  ", out);
            continue;
        }
        out->push_back(indent + item->Title() + "@" + std::to_string(item->Tag()) +
                       (item->IsEnabled() ? "" : "-") + (item->IsChecked() ? "*" : ""));
    }
}

bool IsVariantProfbcfxOn()
{
    // AddVoicePresetMenu asks for the same pair of names. Both places must change together, or the
    // submenu could appear with its rows greyed.
    return ChooseFeatureVariant("KLANGORProfbcfxon", "KLANGORProfbcfxoff");
}

// Version 10.15 or later (this system behaves as 14.0.0).
bool SystemAtLeast1015()
{
    // The numbers start at zero, so a call that fills in nothing counts as an old system. The
    // major number is tested first because minor starts over: 11.0 passes although its minor is
    // below 15, while 10.14 fails. patch plays no part.
    uint8_t major = 0, minor = 0, patch = 0;
    GetSystemVersion(&major, &minor, &patch);
    return major > 10 || (major == 10 && minor >= 15);
}

// The recent files (9050 + place), then "Clear Recent Files List"; "No
// Recent Files" (disabled) when there is none.
void FillRecentFilesMenu(LMenu* menu)
{
    int added = 0;
    for (int place = 0; place < kRecentFilePlaces; ++place) {
        const std::string path = ReadRecentFilePlace(place);
        if (path.empty())
            continue;
        // The id comes from the place and not from the count of rows, so an empty place leaves a
        // gap: with places 0 and 2 filled, the rows carry 9050 and 9052. Closing the gap would
        // make a row open another file than the one it names.
        Row(menu, kCmdFirstRecentFile + place, path.c_str());
        ++added;
    }
    // added tells a list with rows from one whose places are all empty. Both endings use the same
    // id, and only the first is enabled.
    if (added) {
        Separator(menu);
        Row(menu, kCmdClearRecentFiles, "Clear Recent Files List");
    } else {
        Row(menu, kCmdClearRecentFiles, "No Recent Files", false);
    }
}

} // namespace

void ResetToolBarAdjustmentsForTesting()
{
    // Clears only the marks, so that AdjustToolBarOnce runs again in the same process. Buttons it
    // has already hidden stay hidden.
    for (bool& done : gToolBarAdjusted)
        done = false;
}

bool MainDialogToolCommandsFacet::HandleDropDownCommand(int command)
{
    // The result is true on each path, also when no menu could be shown or the window wanted is
    // not there. A caller learns from it that the command was taken, not that something appeared.
    switch (command) {
    case 2104:
    case 2138:
    case 2148:
        // AdjustToolBarOnce turns these three ids into its slots 0, 1 and 2. Any other id sent
        // there would share slot 2 and the steps of 2148, so a new id needs its own slot and its
        // own case first.
        AdjustToolBarOnce(command);
        return true;
    case 2134:
        // This is where the row "Save FFT as Image File" of menu 2132 comes back. The cast gives
        // null both for a missing window and for one of another class, and then nothing is
        // exported.
        if (auto* analysis = dynamic_cast<KRFFTDlg*>(facets_.toolWindows.FftWindow()))
            analysis->OnCommand(kFftExportId, 0);
        return true;
    case 2136:
        // Names no tab, unlike the SetButtonHidden calls of AdjustToolBarOnce, and has no done
        // flag, so it is repeated each time the command arrives.
        if (LTabbedToolBarModel* bar = facets_.refresh.toolBarModel.get())
            bar->HideCommand(3055);
        return true;
    case 2150:
        // Claimed without any action. Left to the default, it would reach ShowDropDownMenu, which
        // finds no rows for it but overwrites lastDropDownCommand and clears lastDropDownRows.
        return true;
    case 2160: {
        std::vector<char> url(8193, 0);
        MakeProblemReportURL(url.data());
        OpenWebLink(url.data());
        return true;
    }
    default:
        break;
    }
    // Whatever is not handled above is taken for the id of a drop-down button.
    ShowDropDownMenu(command);
    return true;
}

void MainDialogToolCommandsFacet::ShowDropDownMenu(int command)
{
    platform::Ref<platform::Menu> menu = LCocoaMenuImpl::CreateMenu("");
    LMenu holder;
    holder.flag = true;
    holder.menu = menu.get();
    holder.window = &window_;
    // Both records are reset before the build. If BuildDropDownMenu refuses, lastDropDownRows is
    // then empty and does not show the rows of the menu before.
    lastDropDownCommand = command;
    lastDropDownRows.clear();
    if (!BuildDropDownMenu(command, &holder))
        return;
    // Taken before the test for a view, so the rows are on record even when there is nothing to
    // show them on.
    Snapshot(menu.get(), "", &lastDropDownRows);
    if (!window_.view || menu->ItemCount() == 0) {
        LRectangle unused;
        // No menu will open, yet the bar is still asked for this command's button, as
        // PopUpUnderBarButton would have done. The rectangle is of no use here and is dropped.
        if (LTabbedToolBarModel* bar = facets_.refresh.toolBarModel.get())
            bar->TakeMenuButton(command, &unused);
        return;
    }
    PopUpUnderBarButton(&holder, {command});
}

void MainDialogToolCommandsFacet::PopUpUnderBarButton(LMenu* holder, std::initializer_list<int> commands)
{
    // A press on the bar: under the button, as menus drop from their button,
    // so the button and its label stay in sight.
    LRectangle button;
    LTabbedToolBarModel* bar = facets_.refresh.toolBarModel.get();
    // The commands are tried in the order given, and the first whose button the bar hands over
    // decides the place. The bar needs a view as well, since the rectangle is passed on together
    // with it.
    for (int command : commands)
        if (bar && bar->TakeMenuButton(command, &button) && bar->view) {
            LMenu::TrackPopupUnder(holder, &window_, bar->view.get(), button);
            return;
        }
    // Reached when there is no tool bar model, or when none of the commands came from a button on
    // the bar.
    LMenu::TrackPopupAtMouse(holder, &window_);
}

bool MainDialogToolCommandsFacet::BuildDropDownMenu(int command, LMenu* m)
{
    // Adds the rows for command to m and returns true if the menu is to be shown. False means that
    // nothing should open: the id is unknown, a feature is off, or a file is needed. The state is
    // read once here, before the switch, so all rows of one menu are judged by the same moment.
    // Both window and document can be null.
    KRFileWindow* window = documents_.GetActiveFileWindow();
    KREditDocument* document = window ? window->Document() : nullptr;
    const bool audioFile = documents_.HasActiveAudioFile();
    // Three tests that are easily confused: audioWindow asks only for an active window, samples
    // asks for a document with a length above zero, and audioFile is the documents' own answer. An
    // open but empty file has audioWindow true and samples false.
    const bool samples = document && document->sound.GetLength() > 0;
    const bool audioWindow = window != nullptr;
    const bool areaShown = !documents_.IsDocumentAreaHidden();
    const bool clipboardAudio = ClipboardHasType("public.aiff-audio");
    // Text counts as clipboard content, but not as clipboardAudio. With only text copied, Paste
    // (2005) in menu 2117 is enabled while Paste to New (2053) is greyed.
    const bool clipboard = clipboardAudio || ClipboardHasText();
    switch (command) {
    case 210: {
        // Every window counts, closing ones too, so the ids match the tabs'.
        int32_t id = 400;
        // The list is locked for the whole walk and unlocked right after it. A return added inside
        // the loop would leave it locked.
        for (KRTabbedFileWindow* container : documents_.LockFileWindowList())
            for (auto& w : container->windows) {
                // The number is used up before the window is tested. With three windows of which
                // the second is closing, the rows get 400 and 402, and 401 is skipped.
                const int32_t n = id++;
                if (!w->closing && w->Document())
                    Row(m, n, GetFileNamePart(w->Document()->Path()));
            }
        documents_.UnlockFileWindowList();
        return true;
    }
    // Silence, Trim and Regions show for an empty file too: their rows
    // follow whether it holds samples.
    case 2106:
        if (!documents_.RequireOpenFile(false, 2106) || !audioWindow)
            return false;
        Row(m, 2025, "Silence current selection", samples);
        // The three insert rows take no condition, because silence can go into an empty file. The
        // rows that work on existing sound are greyed there.
        Row(m, 2028, "Insert silence at cursor...");
        Row(m, 2027, "Insert silence at beginning...");
        Row(m, 2029, "Insert silence at end...");
        Row(m, 2037, "Trim silences...", samples);
        Row(m, 4043, "Silence Gaps with Noise Gates...", samples);
        return true;
    case 2107: {
        if (!documents_.RequireOpenFile(false, 2107) || !audioWindow)
            return false;
        const bool hasAudio = samples;
        const bool selection = document->IsSelectionEffective();
        // A missing setting counts as on, because the default is 1. Without samples detection is
        // false whatever the setting says, so row 2058 then shows neither enabled nor ticked.
        const bool detection = hasAudio && ReadSettingInt("Settings", "SilenceDetectionEnable", 1) != 0;
        Row(m, 2017, "Trim (Delete All but the Current Selection)", hasAudio && selection);
        // At cursor 0 there is nothing before it to delete, and at the end nothing after it. In a
        // file of 1000 samples, cursor 0 leaves only Trim End enabled, cursor 1000 only Trim
        // Start, and cursor 500 both.
        Row(m, 2018, "Trim Start (Delete Everything Before the Selection)", hasAudio && document->cursor > 0);
        Row(m, 2019, "Trim End (Delete Everything After the Selection)",
            hasAudio && document->cursor < document->sound.GetLength());
        Separator(m);
        Row(m, 2020, "Auto Trim Start and End", hasAudio);
        Row(m, 2055, "Auto Trim Start", hasAudio);
        Row(m, 2056, "Auto Trim End", hasAudio);
        Row(m, 2076, "Auto Delete All Silent Regions...", hasAudio);
        Separator(m);
        // As in the menu bar: hiding the automatic trim regions wants some to hide.
        Row(m, 2057, "Ignore (Hide) Automatic Trim Regions",
            detection && std::any_of(frame_.EditorProject().ProjectRegions()->begin(), frame_.EditorProject().ProjectRegions()->end(),
                                     [](const RegionNode& r) { return IsSilenceSuggestion(r); }));
        Row(m, 2058, "Enable Automatic Trim Region Detection", hasAudio, detection);
        Row(m, 1003, "Close File");
        return true;
    }
    case 2109: {
        if (!documents_.RequireOpenFile(false, 2109) || !audioWindow)
            return false;
        // Two different questions: hasRegions looks at the whole project and governs the list,
        // delete all, export and assemble rows. The region that CurrentRegionOf finds for the
        // window governs the rows that act on a single region.
        const bool hasRegions = facets_.refresh.ProjectHasRegions();
        const WaveformRegion* current = CurrentRegionOf(window);
        const bool here = current != nullptr;
        // Needs sound, an effective selection and no current region, so the row is greyed while a
        // region is current.
        Row(m, 8004, "Add new region...", samples && !here && document->IsSelectionEffective());
        Row(m, 8000, "Open regions list", hasRegions);
        Row(m, 8011, "&Play Region", here);
        Row(m, 8012, "&Rename Region...", here);
        Row(m, 8013, "&Save Region...", here);
        Row(m, 8014, "Copy Region to &New File", here);
        Row(m, 8022, "Set Region Range", here);
        Row(m, 8023, "Show Entire Region", here);
        Row(m, 8015, "&Delete Region(s)...", here);
        Row(m, 8016, "Delete all regions", hasRegions);
        Row(m, 8018, "Export all regions to folder...", hasRegions);
        Row(m, 8005, "Assemble all regions...", hasRegions);
        // Zero stands for no region. It lies outside the 135 to 141 that AddRegionColorMenu
        // compares with, so no colour gets a tick.
        const int32_t colour = here ? current->colourId : 0;
        Submenu(m, "Color", [&](LMenu* sub) { AddRegionColorMenu(sub, colour, here); });
        return true;
    }
    case 2110: {
        if (!documents_.RequireOpenFile(true, 2110))
            return false;
        const bool any = facets_.refresh.ProjectHasBookmarks();
        Row(m, 8001, "Set new bookmark...", samples);
        Row(m, 8003, "Open bookmarks list", any);
        Row(m, 8009, "Delete all bookmarks", any);
        // Looks at the active document's own bookmarks, while the rows above ask about the
        // project's. The list can therefore be open to the user while this row is greyed.
        Row(m, 2023, "Split into separate files at bookmarks", document && !document->bookmarks.empty());
        return true;
    }
    case 2112:
        ShowFadeMenu(m);
        return true;
    case 2113:
        if (!documents_.RequireOpenFile(true, 2113))
            return false;
        Row(m, 4014, "Pitch Speed Profile...", audioFile);
        Row(m, 4015, "Speed and Pitch Change...", audioFile);
        Row(m, 4016, "Speed Change...", audioFile);
        Row(m, 4017, "Pitch Change...", audioFile);
        return true;
    case 2114: {
        if (!documents_.RequireOpenFile(true, 2114))
            return false;
        // Decides only where the two filter rows stand: ahead of Noise Reduction, or after the
        // gain control rows. The two tests must stay opposites, or the rows would appear twice or
        // not at all.
        const bool filtersFirst = IsHighLowPassMoved();
        if (filtersFirst) {
            Row(m, 4011, "High-Pass Filter...", audioFile);
            Row(m, 4045, "Low-Pass Filter...", audioFile);
        }
        Submenu(m, "Noise Reduction", [&](LMenu* sub) { AddNoiseReductionMenu(sub); });
        Submenu(m, "Click/Pop Removal", [&](LMenu* sub) {
            Row(sub, 7009, "Auto", audioFile);
            Row(sub, 7010, "Parametric...", audioFile);
        });
        Row(m, 4009, "Automatic Gain Control (Quick)", audioFile);
        Row(m, 4060, "Automatic Gain Control (Advanced)...", audioFile);
        if (!filtersFirst) {
            Row(m, 4011, "High-Pass Filter...", audioFile);
            Row(m, 4045, "Low-Pass Filter...", audioFile);
        }
        Row(m, 4601, "Band-Pass Filter...", audioFile);
        Row(m, 4018, "DC Offset Correction", audioFile);
        if (IsFeatureVariantOn("ED7d"))
            Row(m, 4450, "Remove Clipping", audioFile);
        Row(m, 4047, "De-esser...", audioFile);
        Row(m, 4061, "Reduce Reverb", audioFile);
        Row(m, 4057, "Channel Swap", audioFile);
        if (IsFeatureVariantOn("Fgob"))
            Row(m, 4058, "L/R Channel Phase Inversion", audioFile);
        Row(m, 4610, "Audio Enhancer", audioFile);
        return true;
    }
    case 2115: {
        if (!documents_.RequireOpenFile(true, 2115))
            return false;
        // The variant changes the order and nothing else: both branches hold the same seven ids. A
        // row added to or taken from one branch has to be changed in the other as well.
        if (ChooseFeatureVariant("KLANGORRearrvceon", "KLANGORRearrvceoff")) {
            Row(m, 4016, "Speed Change...");
            Row(m, 4042, "Voice Change...");
            Row(m, 4017, "Pitch Change...");
            Row(m, 4015, "Speed and Pitch Change...");
            Row(m, 4029, "Reduce Vocals...");
            Row(m, 7020, "Isolate Vocals...");
            Row(m, 7029, "Amplify Vocals...");
        } else {
            Row(m, 4029, "Reduce Vocals...");
            Row(m, 7020, "Isolate Vocals...");
            Row(m, 7029, "Amplify Vocals...");
            Row(m, 4042, "Voice Change...");
            Row(m, 4015, "Speed and Pitch Change...");
            Row(m, 4016, "Speed Change...");
            Row(m, 4017, "Pitch Change...");
        }
        Row(m, 4048, "Anonymous Effect...");
        // The same choice of tab as case 2138 of AdjustToolBarOnce: 8 with the FFT theme variant,
        // 7 without. If the tabs move, both places have to follow.
        const int voiceTab = IsFftThemeVariantOn() ? 8 : 7;
        Submenu(m, "More Effects", [&](LMenu* sub) {
            // The submenu needs both its variant and the tab to be the visible one. Opened while
            // another tab is showing, the menu leaves it out.
            if (ChooseFeatureVariant("KLANGORAutotnvceon", "KLANGORAutotnvceoff") &&
                facets_.refresh.VisibleToolBarTab() == voiceTab)
                Submenu(sub, "Autotune-like Effects", [&](LMenu* tune) {
                    Row(tune, 4017, "Pitch Change", audioFile);
                    Row(tune, 4433, "Robotic Effect", audioFile);
                    Row(tune, 4434, "Pitch Morph Effect", audioFile);
                });
            if (IsVariantProfbcfxOn())
                AddVoicePresetMenu(sub);
            AddVoicePresetGroupMenu(sub, "People", kPresetPeople, true);
            AddVoicePresetGroupMenu(sub, "Sci-Fi", kPresetSciFi, true);
            AddVoicePresetGroupMenu(sub, "Strange && Silly", kPresetStrangeSilly, true);
            Row(sub, 4433, "Autotune-like Robot Effect");
        });
        if (IsFeatureVariantOn("Vtpk"))
            Row(m, 7025, "Transcript Edit...");
        Row(m, 7048, "Remove filler words");
        Row(m, 7051, "Remove repeated phrases");
        Row(m, 7052, "Remove long silences");
        return true;
    }
    case 2116:
        // No file is demanded here. Without a window the menu still opens, with both rows greyed.
        Row(m, 2009, "Paste Mix", audioWindow && areaShown && clipboard);
        Row(m, 2044, "Mix with File", audioWindow && areaShown);
        return true;
    // The arrows of Paste Mix (2039) and Mix with File (2040).
    case 2065:
    case 2067: {
        if (!documents_.RequireOpenFile(false, command == 2065 ? 2039 : 2040))
            return false;
        const bool musicSync = IsFeatureVariantOn("Nslk");
        if (command == 2065) {
            const bool on = audioFile && areaShown && clipboard;
            Row(m, 2009, "Paste Mix Direct", on);
            // The feature changes the wording only. The id stays 2066, and likewise 2068 below, so
            // the command handler sees the same command under either title.
            Row(m, 2066, musicSync ? "Paste Music with Audio Sync" : "Paste Background Music Bed", on);
        } else {
            Row(m, 2044, "Mix File Direct");
            Row(m, 2068, musicSync ? "Mix File as Music with Audio Sync" : "Mix File as Background Music Bed");
        }
        return true;
    }
    case 2117:
        Row(m, 2005, "Paste", clipboard);
        Row(m, 2043, "Paste Cycle", clipboard);
        Row(m, 2009, "Paste Mi&x Direct", clipboard && audioWindow && areaShown);
        Row(m, 2066, "Paste Background Music", clipboard && audioWindow && areaShown);
        Row(m, 2053, "Paste to New", clipboardAudio);
        return true;
    case 2120:
        facets_.startScreen.AddJoinMenuItems(m);
        return true;
    case 2127:
        Row(m, 1002, "Open File");
        Row(m, 1023, "Open File in New Window");
        if (IsFeatureVariantOn("Gzri")) {
            Separator(m);
            Submenu(m, "Recent Files", [&](LMenu* sub) { FillRecentFilesMenu(sub); });
        }
        Separator(m);
        Row(m, 7006, "Open from ORVO Sound Library...");
        Row(m, 1026, "Download File from Cloud Service...");
        Row(m, 1007, "Open from Audio CD...");
        return true;
    case 2128:
        ShowSaveMenu(m, 0);
        return true;
    case 2129:
        Row(m, 1001, "New Tab");
        // With no container yet, this row carries the id of New Tab, so both rows give the same
        // command. Once there is a container it sends 1054.
        Row(m, documents_.ContainerList().empty() ? 1001 : 1054, "New Window");
        return true;
    case 2130:
        if (!documents_.RequireOpenFile(true, 2130))
            return false;
        Row(m, 2030, "At the beginning", audioWindow);
        Row(m, 2031, "At cursor", audioWindow);
        Row(m, 2032, "At the end", audioWindow);
        return true;
    case 2131:
        if (!documents_.RequireOpenFile(true, 2131))
            return false;
        Row(m, 4001, "Amplify...", audioFile);
        Row(m, 4002, "Normalize...", audioFile);
        Row(m, 4006, "Fade in...", audioFile);
        Row(m, 4007, "Fade out...", audioFile);
        return true;
    case 2132: {
        LWindow* fftWindow = facets_.toolWindows.FftWindow();
        // The menu opens without a file. Saving the picture wants the FFT window to exist, to have
        // a view and to be visible, which also fails when something that contains the view is
        // hidden.
        Row(m, 7001, "Open the FFT Window", audioFile);
        Row(m, 2134, "Save FFT as Image File",
            fftWindow && fftWindow->view && !fftWindow->view->IsHiddenOrHasHiddenAncestor());
        Row(m, 7021, "Live FFT Display", true);
        return true;
    }
    case 2133: {
        // The file is asked for under 7005, the command that opens the window, and not under the
        // button's own id.
        if (!documents_.RequireOpenFile(true, 7005))
            return false;
        LWindow* temporalFftWindow = facets_.toolWindows.TemporalFftWindow();
        Row(m, 7005, "Open the TFFT Window");
        Row(m, 2135, "Save TFFT as Image File",
            temporalFftWindow && temporalFftWindow->view &&
                !temporalFftWindow->view->IsHiddenOrHasHiddenAncestor());
        return true;
    }
    case 2139:
        if (!documents_.RequireOpenFile(false, 9401) || !audioWindow || !document)
            return false;
        // With nothing to undo, a callout at the button takes the place of the menu, and false
        // stops ShowDropDownMenu. Revert can therefore be reached from here only while there is a
        // step to undo, and it is greyed if no saved state is found.
        if (!document->CanUndo()) {
            host_.ShowToolbarButtonCallout(9401, kToolBarHomeTab, "No changes detected to Undo");
            return false;
        }
        Row(m, 9401, "Undo Last Action");
        Row(m, 2070, "Revert to Last Saved Version", FindLastSavedState(document, nullptr));
        return true;
    case 2141:
        // The feature is tested first, so when it is off the user is not asked for a file.
        // AdjustToolBarOnce hides button 2141 under the same condition.
        if (!IsPitchMenuV2On() || !documents_.RequireOpenFile(true, 2141))
            return false;
        Row(m, 4017, "Pitch Change...", audioFile);
        Row(m, 4015, "Speed and Pitch Change...", audioFile);
        return true;
    case 2143:
        if (!documents_.RequireOpenFile(true, 2143))
            return false;
        Row(m, 4009, "Automatic Gain Control (Quick)", audioFile);
        Row(m, 4060, "Automatic Gain Control (Advanced)...", audioFile);
        return true;
    case 2145: {
        if (!IsSpeechAnalyzerFeatureOn())
            return false;
        const bool shown = ::IsSpeechAnalysisShown();
        // Being enabled and being ticked are separate: the row needs system 10.15 and an audio
        // file, while the tick follows whether the navigation window is open.
        Row(m, 7011, "Navigate speech on separate window", SystemAtLeast1015() && audioFile,
            facets_.speech.IsSpeechNavigationOpen());
        Row(m, 7048, "Remove filler words", audioFile);
        Row(m, 7051, "Remove repeated phrases", audioFile);
        Row(m, 7052, "Remove long silences", audioFile);
        Row(m, 7016, "Speech to Text in Wave Window", true, shown);
        Row(m, 7017, "Refresh Speech Phrases", shown);
        Row(m, 7023, "Speech Settings");
        return true;
    }
    case 2146: {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, "Settings", "MetronomeEnabled", "", value);
        // The setting is kept as text, and its first character decides: "1" ticks the row, while
        // "0" or an absent value leaves it unticked.
        Row(m, 3028, "Toggle metronome on or off", true, value[0] && value[0] != '0');
        Row(m, 3030, "Change metronome settings");
        return true;
    }
    case 2147:
        Row(m, 3055, "Punch", samples);
        Row(m, 3048, "Punch and Roll Settings...");
        return true;
    case 2152:
        if (!documents_.RequireOpenFile(true, 2152))
            return false;
        Row(m, 4053, "Basic Effects");
        Row(m, 4054, "Popular Effects");
        Row(m, 4055, "Professional Effects");
        Row(m, 4077, "AI Effects");
        return true;
    default:
        return false;
    }
}

void MainDialogToolCommandsFacet::AdjustToolBarOnce(int command)
{
    const int slot = command == 2104 ? 0 : command == 2138 ? 1 : 2;
    LTabbedToolBarModel* model = facets_.refresh.toolBarModel.get();
    // The mark is set only once a model has been found, so a call that comes before the tool bar
    // exists does not use up the single run. The marks belong to the process, and later calls end
    // here.
    if (gToolBarAdjusted[slot] || !model)
        return;
    gToolBarAdjusted[slot] = true;
    LTabbedToolBarModel& bar = *model;
    const bool fft = IsFftThemeVariantOn();
    // Hides and does nothing else. A button whose feature is on is left in the state it has and is
    // not shown again from here.
    auto hideUnless = [&](bool on, int tab, int id) {
        if (!on)
            bar.SetButtonHidden(tab, id, true);
    };
    switch (command) {
    case 2104:
        hideUnless(IsFeatureVariantOn("Basi"), 6, 7029);
        hideUnless(IsFeatureVariantOn("ZMbd"), 6, 2110);
        hideUnless(IsFeatureVariantOn("I8nl"), 6, 4077);
        // The FFT theme variant moves this tab by one: 7 with it, 6 without. The three ids above
        // stay on tab 6 either way.
        hideUnless(IsFeatureVariantOn("Qd0i"), fft ? 7 : 6, 7024);
        hideUnless(IsFeatureVariantOn("ZLTl"), fft ? 7 : 6, 7045);
        break;
    case 2138: {
        const int tab = fft ? 8 : 7;
        hideUnless(IsPitchMenuV2On(), tab, 2141);
        hideUnless(IsFeatureVariantOn("HPai"), tab, 7029);
        hideUnless(IsFeatureVariantOn("Huce"), tab, 7030);
        break;
    }
    default: {
        // Here the theme works the other way round than in the cases above: tab 2 with it, tab 8
        // without.
        const int tab = fft ? 2 : 8;
        hideUnless(IsFeatureVariantOn("Wjyh"), tab, 10011);
        if (IsFeatureVariantOn("FLGc")) {
            // With this feature on, just one of the pair goes: the speech analyzer hides 7011 and
            // leaves 7022, and without the analyzer 7022 is hidden and 7011 left. With the feature
            // off, both are hidden.
            bar.SetButtonHidden(tab, IsSpeechAnalyzerFeatureOn() ? 7011 : 7022, true);
        } else {
            bar.SetButtonHidden(tab, 7011, true);
            bar.SetButtonHidden(tab, 7022, true);
        }
        break;
    }
    }
}

// The neighbours' menus, in the least form their rows ask for ---------------

void MainDialogToolCommandsFacet::ShowSaveMenu(LMenu* menu, int)
{
    Row(menu, 1004, "&Save File");
    Row(menu, 1005, "Save File &As...");
    Row(menu, 1006, "Save All Files");
    Row(menu, 1013, "Save Project");
}

void MainDialogToolCommandsFacet::AddNoiseReductionMenu(LMenu* menu)
{
    AddMenuBarRows(menu, "Noise Reduction");
}

void MainDialogToolCommandsFacet::AddRegionColorMenu(LMenu* menu, int32_t colour, bool enabled)
{
    // The rows have to be in the menu before the loop, which finds them by id to set their states.
    AddMenuBarRows(menu, "Color");
    // Colours 135 to 141 match the rows 8040 to 8046 in order, so colour 137 ticks 8042. Each row
    // is set in both directions, and a tick or state left by the table does not survive.
    for (int32_t id = 8040; id <= 8046; ++id) {
        LCocoaMenuImpl::EnableItem(menu->menu, id, enabled);
        LCocoaMenuImpl::CheckItem(menu->menu, id, colour == 135 + (id - 8040));
    }
}

void MainDialogToolCommandsFacet::AddVoicePresetMenu(LMenu* menu)
{
    // The profiles come with their variant (VoicePresetCommand): without it
    // the rows would do nothing, so they are greyed.
    const bool profiles = ChooseFeatureVariant("KLANGORProfbcfxon", "KLANGORProfbcfxoff");
    Submenu(menu, "Professional Broadcast Profile", [profiles](LMenu* sub) {
        Row(sub, 4435, "Male", profiles);
        Row(sub, 4436, "Female", profiles);
    });
}

void MainDialogToolCommandsFacet::AddVoicePresetGroupMenu(LMenu* menu, const char* title, int group, bool enabled)
{
    // An unknown group adds nothing, not even an empty submenu, and the check keeps the index
    // below within the groups.
    if (group < 0 || group >= kVoicePresetGroupCount)
        return;
    // The rows take their ids and names from the presets, in the order of the list. enabled holds
    // for the group as a whole.
    const auto& presets = facets_.creation.voicePresets.groups[group];
    Submenu(menu, title, [&](LMenu* sub) {
        for (const KREffectsToPresetKeyMap& preset : presets)
            Row(sub, preset.id, preset.displayName, enabled);
    });
}
