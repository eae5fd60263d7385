// The main window's keys: the search field while it is typed in, the
// shortcuts that work without a file, user macro keys, the transport,
// navigation, fade and selection keys of the active file, held keys that
// repeat, the release of the rewind and forward keys, and the shortcut
// table for the rest.

#include "app/mainwindow/dispatch/main_dialog_keys_facet.h"

#include "app/mainwindow/dispatch/command_table.h"
#include "app/mainwindow/documents/main_dialog_creation_facet.h"
#include "app/mainwindow/documents/main_dialog_window_tabs_facet.h"
#include "app/mainwindow/documents/tabbed_file_window.h"
#include "app/mainwindow/editing/main_dialog_transcript.h"
#include "app/mainwindow/events/main_dialog_events_facet.h"
#include "app/mainwindow/events/main_dialog_tool_events_facet.h"
#include "app/mainwindow/frame/main_dialog_frame_facet.h"
#include "app/mainwindow/transport/main_dialog_play_facet.h"
#include "app/mainwindow/transport/transport_calls.h"
#include "core/settings/usage_counter.h"
#include "editor/filewindow/edit_document.h"
#include "editor/filewindow/file_window.h"
#include "platform/ui/application.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/styledtext/styled_text_editor.h"
#include "toolkit/paint/views/view_window.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/dialogs/resizable_key_window.h"
#include "toolkit/window/frames/document_host.h"
#include "toolkit/window/frames/main_window.h"
#include "toolkit/window/frames/mdi_window.h"
#include "tools/history/history_manager.h"

#include <algorithm>

namespace {

using TransportCall = MainDialogTransportCalls::TransportCall;

constexpr uint32_t K(uint32_t vk, uint32_t mod, uint32_t ch = 0)
{
    // Packs a key into one number: key code in the top eight bits, modifiers in the next eight,
    // character in the low sixteen. K(kVkLeft, kShift) is 0x7B020000 and K(0, kCmd, 'J') is
    // 0x0001004A. Letter keys are written with key code 0. Being constexpr, it can serve as a case
    // label, and the compiler rejects two labels that come out equal.
    return vk << 24 | mod << 16 | ch;
}

// One bit for each modifier, so they can be joined with |: kCmd | kShift is 0x3. A case matches
// only the exact set, and each combination wanted needs its own label.
constexpr uint8_t kCmd = 0x1, kShift = 0x2, kOpt = 0x8, kCtrl = 0x10;
constexpr uint32_t kVkF5 = 0x60, kVkF7 = 0x62, kVkF8 = 0x64, kVkF9 = 0x65, kVkF2 = 0x78, kVkEscape = 0x35,
                   kVkDelete = 0x33, kVkPageUp = 0x74, kVkPageDown = 0x79, kVkLeft = 0x7B, kVkRight = 0x7C,
                   kVkDown = 0x7D, kVkUp = 0x7E;

// The main window's shortcut table, made once.
const std::vector<LKeyToCommandMap>& ShortcutKeys()
{
    // Built at the first call and kept for the rest of the run, so the pointer that OnKeyDown
    // passes to TranslateKey stays valid.
    static const std::vector<LKeyToCommandMap> keys = MainWindowShortcutKeys();
    return keys;
}

// Forwards the key monitor's calls to the window's keys.
class MainKeyHandler : public LKeyHandler
{
public:
    // The owner is borrowed, not owned. The facet itself holds this handler, and it must not be
    // called once the facet is gone.
    explicit MainKeyHandler(MainDialogKeysFacet* owner) : owner_(owner) {}
    // The cast to uint8_t keeps a byte of 0x80 or more from turning negative on its way to a
    // 16-bit character. Byte 0xE9 arrives as -23 and would become 0xFFE9; through the cast it
    // stays 0x00E9.
    bool OnChar(signed char c) override { return owner_->OnCharacter(uint8_t(c)); }
    bool OnKeyDown(LKey key) override { return owner_->OnKeyDown(key); }
    bool OnKeyRepeat(LKey key) override { return owner_->OnKeyRepeat(key); }
    bool OnKeyUp(LKey key) override { return owner_->OnKeyUp(key); }

private:
    MainDialogKeysFacet* owner_;
};

// The keys of the navigation group that repeat and skip the refresh.
enum class Nav
{
    // Means that the key does not navigate. OnKeyDown and OnKeyRepeat then go on to their other
    // keys.
    None,
    Rewind,
    Forward,
    PageBack,
    PageForward,
    PrevCut,
    NextCut,
    FineBack,
    FineForward,
    InchBack,
    InchForward,
    PrevBookmark,
    NextBookmark,
};

Nav NavigationOf(uint32_t code)
{
    // Each key stands here both plain and with Shift, and both give the same Nav. Whoever has to
    // tell them apart must look at the code again, as OnKeyRepeat does for the page keys.
    switch (code) {
    case K(kVkF7, 0):
    case K(kVkF7, kShift):
    case K(kVkLeft, 0):
    case K(kVkLeft, kShift):
        return Nav::Rewind;
    case K(kVkF8, 0):
    case K(kVkF8, kShift):
    case K(kVkRight, 0):
    case K(kVkRight, kShift):
        return Nav::Forward;
    case K(kVkPageUp, 0):
    case K(kVkPageUp, kShift):
        return Nav::PageBack;
    case K(kVkPageDown, 0):
    case K(kVkPageDown, kShift):
        return Nav::PageForward;
    case K(kVkLeft, kCmd):
    case K(kVkLeft, kCmd | kShift):
        return Nav::PrevCut;
    case K(kVkRight, kCmd):
    case K(kVkRight, kCmd | kShift):
        return Nav::NextCut;
    case K(kVkLeft, kOpt):
    case K(kVkLeft, kOpt | kShift):
        return Nav::FineBack;
    case K(kVkRight, kOpt):
    case K(kVkRight, kOpt | kShift):
        return Nav::FineForward;
    case K(kVkLeft, kCmd | kOpt):
    case K(kVkLeft, kCmd | kOpt | kShift):
        return Nav::InchBack;
    case K(kVkRight, kCmd | kOpt):
    case K(kVkRight, kCmd | kOpt | kShift):
        return Nav::InchForward;
    case K(0, kOpt, 'L'):
    case K(0, kOpt | kShift, 'L'):
        return Nav::PrevBookmark;
    case K(0, kOpt, 'R'):
    case K(0, kOpt | kShift, 'R'):
        return Nav::NextBookmark;
    default:
        return Nav::None;
    }
}

void RunNavigation(MainDialogTransportCalls& transport, Nav nav)
{
    // There is no default label, so a compiler that checks switches over enums can point out a new
    // Nav that lacks its call.
    switch (nav) {
    case Nav::Rewind:
        transport.CallTransport(TransportCall::kRewind, 0);
        break;
    case Nav::Forward:
        transport.CallTransport(TransportCall::kFastForward, 0);
        break;
    case Nav::PageBack:
        transport.CallTransport(TransportCall::kPageBack, 0);
        break;
    case Nav::PageForward:
        transport.CallTransport(TransportCall::kPageForward, 0);
        break;
    case Nav::PrevCut:
        transport.CallTransport(TransportCall::kPreviousCutPoint, 0);
        break;
    case Nav::NextCut:
        transport.CallTransport(TransportCall::kNextCutPoint, 0);
        break;
    case Nav::FineBack:
        transport.CallTransport(TransportCall::kStepBackFine, 0);
        break;
    case Nav::FineForward:
        transport.CallTransport(TransportCall::kStepForwardFine, 0);
        break;
    case Nav::InchBack:
        transport.CallTransport(TransportCall::kInchBack, 0);
        break;
    case Nav::InchForward:
        transport.CallTransport(TransportCall::kInchForward, 0);
        break;
    case Nav::PrevBookmark:
        transport.CallTransport(TransportCall::kPreviousBookmark, 0);
        break;
    case Nav::NextBookmark:
        transport.CallTransport(TransportCall::kNextBookmark, 0);
        break;
    case Nav::None:
        break;
    }
}

// Seeks, fine steps and bookmark moves refresh nothing afterwards.
bool SkipsRefresh(Nav nav)
{
    // That leaves the page, cut point and inch moves, after which OnKeyDown updates the controls.
    // OnKeyRepeat does not consult this list.
    return nav == Nav::Rewind || nav == Nav::Forward || nav == Nav::FineBack || nav == Nav::FineForward ||
           nav == Nav::PrevBookmark || nav == Nav::NextBookmark;
}

// Keys that go on without an active file window.
bool WorksWithoutFile(uint32_t code)
{
    // Passing this test only lets a key go on; with no file it ends at the shortcut table. Keys
    // that OnKeyDown has already served in its second step, such as Command-O, need no entry.
    switch (code) {
    case K(0, kCmd, ','):
    case K(0, kCmd, 'H'):
    case K(0, kCmd, 'M'):
    case K(0, kCmd, 'N'):
    case K(0, kCmd, 'Q'):
    case K(0, kCmd | kShift, '/'):
    case K(0, kCmd | kShift, 'N'):
    case K(0, kCmd | kOpt, 'H'):
    case K(0, kCmd | kOpt, 'M'):
    case K(0, kCmd | kOpt | kCtrl, 'R'):
    case K(kVkF9, kCmd):
        return true;
    default:
        return false;
    }
}

} // namespace

bool MainDialogKeysFacet::TranscriptEditorKey(LKey key)
{
    // Offers the key to the transcript's editor only if the dialog is shown and its window has the
    // keyboard. Without the second test, an open transcript would take keys typed in the main
    // window.
    KRTranscriptDlg* t = toolEvents_.transcriptDialog.get();
    if (!t || !t->IsShown() || !t->host->view)
        return false;
    platform::Window* keyWindow = platform::Application::Shared().KeyWindow();
    if (!keyWindow || t->host->view->GetWindow() != keyWindow)
        return false;
    LViewWindow* v = t->HostedView();
    // False means that the editor did not want the key, and OnKeyDown carries on with its next
    // step.
    return v && v->adapter.OnKeyDown(key);
}

void MainDialogKeysFacet::InstallKeyHandler()
{
    // The monitor doubles as the mark that the work is done. A second call would otherwise install
    // a second monitor, and keys would be handled twice.
    if (keyMonitor)
        return;
    // The handler is complete, with window and view, before the monitor gets it. The monitor
    // receives a bare pointer, so keyHandler must not be replaced or freed while the monitor is in
    // place.
    keyHandler = std::make_unique<MainKeyHandler>(this);
    keyHandler->window = &window_;
    keyHandler->view = window_.view.get();
    keyMonitor = InstallApplicationKeyMonitor(keyHandler.get());
}

MainDialogKeysFacet::KeyWindowKind MainDialogKeysFacet::ActiveKeyWindowKind()
{
    platform::Window* key = platform::Application::Shared().KeyWindow();
    // own stays null while the main window has no view. The test against it in the lambda keeps a
    // tool window docked in the main window from being reported as the key window.
    platform::Window* own = window_.view ? window_.view->GetWindow() : nullptr;
    auto is = [&](const std::unique_ptr<LWindow>& w) {
        return key && w && w->view && w->view->GetWindow() == key && key != own;
    };
    if (is(events_.speechWindow))
        return KeyWindowKind::Speech;
    if (is(events_.bookmarkListWindow))
        return KeyWindowKind::BookmarkList;
    if (is(events_.regionListWindow))
        return KeyWindowKind::RegionList;
    if (is(events_.fftWindow))
        return KeyWindowKind::Fft;
    if (is(events_.temporalFftWindow))
        return KeyWindowKind::TemporalFft;
    // Some window other than the main one has the keyboard and is none of those tested above.
    if (key && key != own)
        return KeyWindowKind::Other;
    // Reached when the main window is key, and also when no window is. An active file then makes
    // the difference between FileWindow and Main.
    return creation_.GetActiveFileWindow() ? KeyWindowKind::FileWindow : KeyWindowKind::Main;
}

std::unique_ptr<LWindow>* MainDialogKeysFacet::KeyToolWindow()
{
    // Returns the address of the member that owns the window, not the window itself, so that
    // CloseKeyToolWindow can tell by address which one it is. With none of these windows in being,
    // the answer is null before the platform is asked for its key window.
    const std::unique_ptr<LWindow>* all[] = {&events_.bookmarkListWindow, &events_.regionListWindow,
                                             &windowTabs_.historyWindow,  &events_.liveFftWindow,
                                             &events_.fftWindow,          &events_.temporalFftWindow,
                                             &events_.effectChainWindow,  &events_.speechWindow};
    if (std::none_of(std::begin(all), std::end(all), [](const auto* w) { return *w != nullptr; }))
        return nullptr;
    platform::Window* key = platform::Application::Shared().KeyWindow();
    if (!key)
        return nullptr;
    // A docked bookmark list lives in the main window: that is not its key.
    platform::Window* own = window_.view ? window_.view->GetWindow() : nullptr;
    // Used for the bookmark list and the speech window, which count as key when the whole window
    // around them is. The other tool windows are matched more narrowly, by their view or their
    // frame's view.
    auto windowIsKey = [&](const std::unique_ptr<LWindow>& w) {
        return w && w->view && w->view->GetWindow() == key && key != own;
    };
    platform::View* keyView = GetKeyWindowView();
    // A floating pane's frame holds it: the frame's view is what is key.
    auto paneIsKey = [&](const std::unique_ptr<LWindow>& w) {
        if (!keyView || !w || !w->view)
            return false;
        if (w->view.get() == keyView)
            return true;
        auto* pane = dynamic_cast<LMDIWindow*>(w.get());
        // The frame must still hold this very pane as its child. Without that check, a pane could
        // be taken as key through a frame that now shows another.
        return pane && pane->frame && pane->frame->child == pane && pane->frame->view.get() == keyView;
    };
    if (windowIsKey(events_.bookmarkListWindow))
        return &events_.bookmarkListWindow;
    // The first pane that matches is returned, so the order here decides if two should ever match.
    for (std::unique_ptr<LWindow>* pane :
         {&events_.regionListWindow, &windowTabs_.historyWindow, &events_.temporalFftWindow,
          &events_.fftWindow, &events_.liveFftWindow, &events_.effectChainWindow})
        if (paneIsKey(*pane))
            return pane;
    if (windowIsKey(events_.speechWindow))
        return &events_.speechWindow;
    return nullptr;
}

bool MainDialogKeysFacet::IsToolWindowKey()
{
    return KeyToolWindow() != nullptr;
}

bool MainDialogKeysFacet::CloseKeyToolWindow()
{
    // From here on the slot is only compared with the members' addresses. What it points to is not
    // read after the event, which may have emptied it.
    std::unique_ptr<LWindow>* slot = KeyToolWindow();
    if (!slot)
        return false;
    // Each closes as its own close box closes it, with what that does besides.
    if (slot == &events_.bookmarkListWindow)
        events_.OnEvent(67, 0, 0);
    else if (slot == &events_.regionListWindow)
        events_.OnEvent(84, 0, 0);
    else if (slot == &windowTabs_.historyWindow)
        play_.OnHistoryEvent(kEventHistoryClosed, 0);
    else if (slot == &events_.temporalFftWindow)
        events_.OnEvent(50, 0, 0);
    else if (slot == &events_.fftWindow)
        events_.OnEvent(89, 0, 0);
    else if (slot == &events_.liveFftWindow)
        events_.OnEvent(89, 1, 0);
    else if (slot == &events_.effectChainWindow)
        events_.OnEvent(205, 0, 0);
    else
        events_.OnEvent(53, 0, 0);
    // Counted once for each window closed from here. When no tool window was key, the function has
    // already returned.
    IncrementUsageCounter("ClsToolWin");
    return true;
}

// A text field with the keyboard keeps the plain keys (the window's fields and the toolkit's).
bool MainDialogKeysFacet::FocusIsTextField()
{
    return IsEditingText();
}

bool MainDialogKeysFacet::SearchBarKey(LKey key)
{
    // Without a search bar the answer is false, and the key counts as unused. OnKeyDown also comes
    // here for Command-Shift-Q while the field is not being typed in.
    return searchBar && searchBar->HandleKey(key);
}

void MainDialogKeysFacet::ReleasePlayerButton(int32_t id)
{
    if (!window_.view)
        return;
    // Null if no control has this id or if it is of another class; the release then has nothing to
    // draw. OnKeyUp passes 115 for rewind and 116 for forward.
    auto* button = dynamic_cast<LCocoaButtonImpl*>(LControl::Find(window_.view.get(), id));
    if (!button)
        return;
    button->setDown(false);
    if (button->darkTheme)
        button->MouseUpDarkTheme();
    button->SetNeedsDisplay(true);
}

bool MainDialogKeysFacet::OnCharacter(uint16_t character)
{
    // False leaves the character to others, since the field is not being typed in. A disabled
    // field, just below, answers true instead and swallows the character.
    if (!searchBar || !searchBar->editing)
        return false;
    if (searchBar->disabled)
        return true;
    LStyledTextEditor& e = searchBar->editor;
    // The hint is real text in the editor, so it is deleted before the first character goes in;
    // otherwise the typed text would join it. The typing colour is reset at the same time, and
    // clearing hintShown keeps the next character from wiping what was typed.
    if (searchBar->hintShown) {
        e.SelectAll();
        e.Delete(false);
        e.SetTypingColour(LRGBColor{});
        searchBar->hintShown = false;
    }
    // Control characters insert nothing, but the results are still refreshed below.
    if (character >= 32) {
        // A 16-bit character takes at most three bytes in UTF-8, so the fourth stays zero and ends
        // the string. Characters that come through MainKeyHandler are at most 0xFF and need one or
        // two.
        char utf8[4] = {};
        if (character < 0x80) {
            utf8[0] = char(character);
        } else if (character < 0x800) {
            // Two bytes: the upper bits go into the first and the low six into the second. 0xE9
            // becomes C3 A9.
            utf8[0] = char(0xC0 | (character >> 6));
            utf8[1] = char(0x80 | (character & 0x3F));
        } else {
            // Three bytes, split into four, six and six bits. 0x20AC becomes E2 82 AC.
            utf8[0] = char(0xE0 | (character >> 12));
            utf8[1] = char(0x80 | ((character >> 6) & 0x3F));
            utf8[2] = char(0x80 | (character & 0x3F));
        }
        e.InsertText(utf8);
    }
    searchBar->needsUpdate = true;
    if (searchBar->toolbarView)
        searchBar->toolbarView->SetNeedsDisplay(true);
    searchBar->RefreshResults();
    return true;
}

bool MainDialogKeysFacet::OnKeyDown(LKey key)
{
    // The numbered steps below are in order of precedence, and the first that claims the key ends
    // the work. True means claimed. While the search field is typed in, its answer is final, and
    // even a key it refuses does not reach the later steps.
    const uint32_t code = key.code;
    // 1. The search field while it is typed in.
    if (searchBar && searchBar->editing)
        return keyWindow_->SearchBarKey(key);

    // 2. Keys that act without a file.
    const KeyWindowKind keyWindow = keyWindow_->ActiveKeyWindowKind();
    // The key is claimed even when recording may not start, so a refused record key does not go on
    // to a macro or the shortcut table.
    auto recordKey = [this](int32_t command) {
        if (targets_.transport->MayStartRecordingFromKey())
            window_.OnCommand(command, 0);
        return true;
    };
    switch (code) {
    case K(0, kCmd, 'J'):
        targets_.window->JoinFiles();
        return true;
    case K(0, kCmd, 'O'):
        window_.OnCommand(1002, 0);
        return true;
    case K(0, kCmd, 'V'):
        // Command-V is left to these windows, which may have text of their own to paste into.
        // Elsewhere it mixes into the file.
        if (keyWindow == KeyWindowKind::BookmarkList || keyWindow == KeyWindowKind::RegionList ||
            keyWindow == KeyWindowKind::Speech)
            return false;
        targets_.paste->PasteMixCommand();
        return true;
    case K(0, kShift, 'V'):
        targets_.paste->PasteCycleCommand();
        return true;
    case K(0, kCmd | kShift, 'A'):
        for (KRTabbedFileWindow* container : creation_.containerList)
            for (auto& w : container->windows)
                if (w && !w->closing && w->Document())
                    w->SetSelection({0, w->Length()}, kSourceOther);
        frame_.allFilesSelected = true;
        return true;
    case K(0, kCmd | kShift, 'O'):
        // The options dialog's key stays unclaimed until the dialog exists.
        return false;
    case K(0, kCmd | kShift, 'Q'):
        return keyWindow_->SearchBarKey(key);
    case K(kVkF5, 0):
        return recordKey(3001);
    case K(kVkF5, kShift):
        return recordKey(3021);
    case K(kVkF5, kCmd | kShift):
        return recordKey(3026);
    case K(kVkF5, kOpt):
        return recordKey(3022);
    default:
        break;
    }

    // 3. The active file window.
    KRFileWindow* active = creation_.GetActiveFileWindow();
    // Without a file only the keys listed in WorksWithoutFile go further. From here on active may
    // be null, and step 7 deals with that before it touches the file.
    if (!active) {
        if (!WorksWithoutFile(code))
            return false;
    } else if (code == K(0, kCmd, 'A') && keyWindow == KeyWindowKind::Speech) {
        // Leaves Select All to the speech window, so the key does not go on to the keys of the
        // file behind it.
        return false;
    } else if (code == K(kVkEscape, 0) && keyWindow == KeyWindowKind::Other) {
        // A floating window of ours (record settings and the like) closes on
        // Escape; the file behind it keeps its selection.
        return false;
    }

    // 4. Key tool windows first.
    if (TranscriptEditorKey(key))
        return true;
    // A key that the speech window or the bookmark list does not use carries on through the steps
    // below.
    if (keyWindow == KeyWindowKind::Speech && targets_.speech->SpeechWindowKey(key))
        return true;
    if (keyWindow == KeyWindowKind::BookmarkList && targets_.regions->BookmarkListKey(key))
        return true;

    // 5. Text fields keep plain keys.
    if (keyWindow_->FocusIsTextField() && !(key.Modifiers() & (kCmd | kOpt)))
        return false;

    // 6. Macro keys, synchronously; state 2 stops the rest.
    macroKeys.state = 1;
    // Macros come ahead of navigation and the shortcut table, so a user's key can replace those.
    // They cannot replace the keys of step 2, such as Command-O or F5, which have returned by now.
    if (const MacroKey* macro = macroKeys.Find(key)) {
        const std::vector<int32_t> commands = macro->commands; // a command may edit the list
        for (int32_t command : commands) {
            // Tested before each command. If the first of three sets state 2, the second and third
            // are not run, and what the first did stays done.
            if (macroKeys.state == 2)
                break;
            window_.OnCommand(command, 0);
        }
        // One count for each macro key pressed, however many of its commands ran.
        IncrementUsageCounter("MacroKey");
        // The state must go back to 0 both here and on the way where no macro was found, or it
        // would look as if a macro were still running.
        macroKeys.state = 0;
        return true;
    }
    macroKeys.state = 0;

    // 7. Keys of the active file.
    if (!active)
        return LWindow::TranslateKey(&window_, key, ShortcutKeys().data(), ShortcutKeys().size());
    // Navigation is settled before the switch, so a case for one of its codes added below would
    // not be reached.
    const Nav nav = NavigationOf(code);
    if (nav != Nav::None) {
        RunNavigation(transport_, nav);
        if (!SkipsRefresh(nav))
            window_.UpdateControls();
        return true;
    }
    // Indexed by the digit less '3': key 3 gives 64, key 6 gives 4 and key 9 gives 0.5. The case
    // labels keep the index within 0 to 6, so a further digit needs a further entry.
    static const double kForwardSpeeds[] = {64, 12, 8, 4, 2, 1, 0.5}; // Command-Option-3 to 9
    switch (code) {
    // Codes with no key and no character: Shift itself has gone down, alone or with Command or
    // Option. The cursor is noted as anchor now, before a following key moves it.
    case K(0, kShift):
    case K(0, kCmd | kShift):
    case K(0, kOpt | kShift):
        if (active->Document())
            selectionAnchor = active->Document()->cursor;
        creation_.activeWindowLookup = 2;
        break;
    case K(kVkEscape, 0):
        // Escape does one thing at a time. While something plays or records it only stops that and
        // keeps the selection; pressed again with the transport at rest, it clears the selection.
        if (host_.IsPlayerPlaying() || host_.RecorderActive()) {
            host_.StopTransport(false);
            if (host_.IsAssistantBarShown())
                frame_.NoteAction(4);
        } else {
            targets_.selection->SelectNone();
        }
        break;
    case K(kVkF2, 0):
        // The region list's keyboard focus is asked first. If neither list has the keyboard, F2
        // does nothing but is still claimed.
        if (RegionListHasKeyFocus())
            targets_.regions->BeginRegionRename();
        else if (keyWindow == KeyWindowKind::BookmarkList)
            targets_.regions->BeginBookmarkRename();
        break;
    case K(0, kOpt, 'A'):
        fades_->AutoFade();
        break;
    case K(0, kOpt, 'C'):
        fades_->CrossFade();
        break;
    case K(0, kOpt, 'I'):
        fades_->FadeIn();
        break;
    case K(0, kOpt, 'J'):
        fades_->FadeInAndTrim();
        break;
    case K(0, kOpt, 'K'):
        fades_->FadeOutAndTrim();
        break;
    case K(0, kOpt, 'O'):
        fades_->FadeOut();
        break;
    case K(0, kOpt, 'X'):
        fades_->CrossFadeToClip();
        break;
    case K(0, kOpt, ' '):
        if (targets_.transport->MayStartRecordingFromKey())
            transport_.CallTransport(TransportCall::kSetRecordMode, 3);
        break;
    case K(0, kCtrl, ' '):
        targets_.transport->ReplayFromLastStart();
        break;
    case K(0, kShift, '['):
        // When nothing could be selected, the key is handed back unclaimed and the controls are
        // not updated.
        if (!targets_.selection->SelectToStart())
            return false;
        break;
    case K(0, kShift, ']'):
        if (!targets_.selection->SelectToEnd())
            return false;
        break;
    case K(0, kCmd | kShift, '/'):
        break;
    case K(0, kCmd | kOpt, '3'):
    case K(0, kCmd | kOpt, '4'):
    case K(0, kCmd | kOpt, '5'):
    case K(0, kCmd | kOpt, '6'):
    case K(0, kCmd | kOpt, '7'):
    case K(0, kCmd | kOpt, '8'):
    case K(0, kCmd | kOpt, '9'):
        targets_.transport->PlayFromCursorAtRate(kForwardSpeeds[key.Character() - '3']);
        break;
    // The letter keys hold the negative rates, one for each entry of kForwardSpeeds: L -64, K -12,
    // Y -8, J -4, U -2, W -1 and Q -0.5.
    case K(0, kCmd | kOpt, 'J'):
        targets_.transport->PlayFromCursorAtRate(-4);
        break;
    case K(0, kCmd | kOpt, 'K'):
        targets_.transport->PlayFromCursorAtRate(-12);
        break;
    case K(0, kCmd | kOpt, 'L'):
        targets_.transport->PlayFromCursorAtRate(-64);
        break;
    case K(0, kCmd | kOpt, 'Q'):
        // The fine step back comes first, so that playing starts from the position it leaves. The
        // other rates start without one.
        transport_.CallTransport(TransportCall::kStepBackFine, 0);
        targets_.transport->PlayFromCursorAtRate(-0.5);
        break;
    case K(0, kCmd | kOpt, 'U'):
        targets_.transport->PlayFromCursorAtRate(-2);
        break;
    case K(0, kCmd | kOpt, 'W'):
        targets_.transport->PlayFromCursorAtRate(-1);
        break;
    case K(0, kCmd | kOpt, 'Y'):
        targets_.transport->PlayFromCursorAtRate(-8);
        break;
    default:
        // The table's answer is passed on as it is, without the update of the controls that the
        // cases above share.
        return LWindow::TranslateKey(&window_, key, ShortcutKeys().data(), ShortcutKeys().size());
    }
    window_.UpdateControls();
    return true;
}

bool MainDialogKeysFacet::OnKeyRepeat(LKey key)
{
    // A held Delete repeats in the search field by being handled as a fresh press, which OnKeyDown
    // sends straight to the field.
    if (key.KeyCode() == kVkDelete && searchBar && searchBar->editing)
        return OnKeyDown(key);
    const KeyWindowKind kind = keyWindow_->ActiveKeyWindowKind();
    // Main is not in this list, so without an active file a held key does nothing. Held keys are
    // also left alone while a list, the speech window or a foreign window has the keyboard.
    if (kind != KeyWindowKind::FileWindow && kind != KeyWindowKind::Fft && kind != KeyWindowKind::TemporalFft)
        return false;
    const uint32_t code = key.code;
    const Nav nav = NavigationOf(code);
    // Page Up and Down repeat only without Shift.
    if (nav != Nav::None && code != K(kVkPageUp, kShift) && code != K(kVkPageDown, kShift)) {
        // No update of the controls while the key is held, not even for the moves that update them
        // on the first press.
        RunNavigation(transport_, nav);
        return true;
    }
    // Only the plain arrow matches; with any modifier the code differs and the key goes unclaimed.
    if (code == K(kVkDown, 0)) {
        targets_.transport->ZoomOut();
        return true;
    }
    if (code == K(kVkUp, 0)) {
        targets_.transport->ZoomIn();
        return true;
    }
    return false;
}

bool MainDialogKeysFacet::OnKeyUp(LKey key)
{
    // Keys with a key code or modifiers go through the layout's character.
    if (key.KeyCode() || key.Modifiers())
        key = LKey(key.code, key.capsLock);
    // The release of a macro key is not taken for the end of a rewind or forward run, even if the
    // macro sits on one of those keys.
    if (macroKeys.Find(key))
        return false;
    // Drops the character and keeps key code and modifiers, so that the code can be compared with
    // K(key, 0). A left arrow that comes as 0x7B00F702 becomes 0x7B000000.
    const uint32_t code = key.code & 0xFFFF0000u;
    const bool left = code == K(kVkLeft, 0), right = code == K(kVkRight, 0);
    if (code == K(kVkF7, 0) || left) {
        keyWindow_->ReleasePlayerButton(115);
        // The argument does not give the direction. It is 1 when an arrow was released and 0 for
        // the function key, here and in the forward branch alike.
        transport_.CallTransport(TransportCall::kRewindOrForward, left);
    } else if (code == K(kVkF8, 0) || right) {
        keyWindow_->ReleasePlayerButton(116);
        transport_.CallTransport(TransportCall::kRewindOrForward, right);
    } else {
        return false;
    }
    window_.UpdateControls();
    return true;
}
