// The split menu over headless file windows hosted by a real MainDialog.

#include "app/delegate/main_dialog.h"

#include "editor/filewindow/file_window.h"
#include "platform/runloop/run_loop.h"
#include "tests/app/shell/shell_sandbox_helper.h"
#include "toolkit/window/menus/menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a window with one file in a chosen state, lets it fill a fresh menu and flattens that
// menu to strings, so a case can compare titles, order, enabled state and tags at once.
class MainDialogSplitMenu : public ShellSandbox
{
protected:
    void TearDown() override
    {
        // Runs the loop dry before the sandbox is taken down, so no queued work is left to run
        // after it.
        while (platform::RunLoop::Step(false)) {
        }
        ShellSandbox::TearDown();
    }
    // A file window over `frames` of silence (no segment for 0 frames).
    KRFileWindow* Add(MainDialog& window, LSoundTime frames, uint8_t channels)
    {
        LCutListAudio sound;
        sound.SetFormat(44100, channels);
        // With 0 frames the sound keeps its format but gets no segment, which is the "no audio"
        // case.
        if (frames > 0) {
            LCutListSegment silence;
            silence.id = 65535;
            silence.length = frames;
            sound.SetSingleSegment(silence, 44100, channels);
        }
        auto w = std::make_unique<KRFileWindow>(nullptr, "/music/a.wav", &sound);
        // Taken before the move, which leaves w null. The main window owns the file window from
        // then on, so the pointer is good only while that window keeps it.
        KRFileWindow* raw = w.get();
        window.AttachFileWindow(std::move(w));
        return raw;
    }
    // "title" or "title-" when disabled, in menu order.
    static std::vector<std::string> Entries(MainDialog& window)
    {
        // The reference keeps the menu alive while holder carries just a plain pointer to it.
        plat::Ref<plat::Menu> menu = LCocoaMenuImpl::CreateMenu("Split");
        LMenu holder;
        holder.menu = menu.get();
        window.ShowSplitMenu(&holder);
        std::vector<std::string> out;
        for (int i = 0; i < menu->ItemCount(); ++i) {
            plat::MenuItem* item = menu->ItemAt(i);
            // A disabled entry with the tag 2021 reads "Split at Cursor-@2021": the dash comes
            // before the tag.
            out.push_back(item->Title() + (item->IsEnabled() ? "" : "-") + "@" + std::to_string(item->Tag()));
        }
        return out;
    }
};

TEST_F(MainDialogSplitMenu, EntriesFollowTheActiveFile)
{
    struct Case
    {
        const char* name;
        LSoundTime frames;
        uint8_t channels;
        LSoundTime cursor;
        bool bookmark;
        std::vector<std::string> entries;
    };
    // In a file of 1000 frames the cursor entry is enabled at 500 but not at 0 or 1000, so both
    // ends are excluded. One channel disables the split into channels, and no bookmarks disables
    // the split at bookmarks. Without audio the cursor entry is still enabled at 5, while the
    // others are disabled in spite of two channels and a bookmark.
    const Case cases[] = {
        {"stereo with a bookmark, cursor inside",
         1000,
         2,
         500,
         true,
         {"Split at Cursor@2021", "Split Automatically@2052", "Split at Silences@2022",
          "Split at Bookmarks@2023", "Split into Component Channels@2038", "Split into Equal Parts@2050"}},
        {"cursor at the start",
         1000,
         2,
         0,
         true,
         {"Split at Cursor-@2021", "Split Automatically@2052", "Split at Silences@2022",
          "Split at Bookmarks@2023", "Split into Component Channels@2038", "Split into Equal Parts@2050"}},
        {"cursor at the end, mono, no bookmarks",
         1000,
         1,
         1000,
         false,
         {"Split at Cursor-@2021", "Split Automatically@2052", "Split at Silences@2022",
          "Split at Bookmarks-@2023", "Split into Component Channels-@2038", "Split into Equal Parts@2050"}},
        {"no audio: only the cursor rule",
         0,
         2,
         5,
         true,
         {"Split at Cursor@2021", "Split Automatically-@2052", "Split at Silences-@2022",
          "Split at Bookmarks-@2023", "Split into Component Channels-@2038", "Split into Equal Parts-@2050"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainDialog window;
        KRFileWindow* file = Add(window, c.frames, c.channels);
        KREditDocument& doc = *file->Document();
        // Written straight into the document after the window is attached, so the state comes from
        // the case and not from what opening left there.
        doc.cursor = c.cursor;
        doc.bookmarks.clear();
        if (c.bookmark) {
            BookmarkNode b;
            b.name = "b";
            b.position = 10;
            doc.bookmarks.push_back(b);
        }
        EXPECT_EQ(Entries(window), c.entries);
    }
}

// Checks two ways to have no target: a window without files, and one whose only file is closing.
TEST_F(MainDialogSplitMenu, NoUsableWindowAddsNothing)
{
    MainDialog empty;
    EXPECT_TRUE(Entries(empty).empty());
    MainDialog closing;
    KRFileWindow* file = Add(closing, 1000, 2);
    // The file is still attached and has audio in two channels, so it is the flag alone that keeps
    // the menu empty.
    file->closing = true;
    EXPECT_TRUE(Entries(closing).empty());
}

} // namespace
