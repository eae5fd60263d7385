// The Cloud Download and Cloud Upload dialogs: where their controls sit,
// which come without the buttons, and the choice a modal run hands back.

#include "app/mainwindow/commands/cloud_transfer_dialogs.h"

#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "tests/run_loop_wait.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/pull_down_list.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds each dialog's controls into a bare window and compares them with tables of ids, frames
// and captions, then runs the modal choice itself and answers it from a queued script. The tables
// serve two tests: at offset 0, 0 with the buttons, and at a shifted origin without them. A modal
// run does not return until the dialog closes, so a test calls Answer first and
// RunCloudTransferChoice after it. The scripts write what they see into the test's locals by
// reference, and the test checks those once the run is over.
enum class Kind
{
    Group,
    Radio,
    List,
    Button,
};

struct Control
{
    int32_t id;
    Kind kind;
    // Null for a list, whose case in CheckControls never reads it.
    const char* text;
    float x, y, width, height; // height 0: not checked (the list's own)
};

// The content sizes and controls as the dialogs lay them out.
const std::vector<Control> kDownloadControls = {
    {kCloudDownloadGroupId, Kind::Group, "Cloud Service", 18, 14, 444, 60},
    {kCloudDownloadListId, Kind::List, nullptr, 30, 40, 418, 0},
};
// The second group starts 10 below the first (14 + 92 + 10 = 116). From there down all lies 102
// lower than in the download dialog: list 40 to 142, button row 84 to 186.
const std::vector<Control> kUploadControls = {
    {kCloudUploadTypeGroupId, Kind::Group, "File Type", 18, 14, 444, 92},
    {kCloudUploadAudioRadioId, Kind::Radio, "Audio File", 30, 40, 418, 21},
    {kCloudUploadProjectRadioId, Kind::Radio, "Klangor Project", 30, 66, 418, 21},
    {kCloudUploadServiceGroupId, Kind::Group, "Cloud Service", 18, 116, 444, 60},
    {kCloudUploadListId, Kind::List, nullptr, 30, 142, 418, 0},
};

// dx and dy are the origin passed to BuildControls: with dx 40 the group at x 18 is expected at
// 58. Sizes don't shift. A failed ASSERT ends only this function, so the calling test still runs
// its later checks.
void CheckControls(LWindow& w, const std::vector<Control>& controls, int dx, int dy)
{
    for (const Control& c : controls) {
        SCOPED_TRACE(c.id);
        platform::View* v = LControl::Find(w.view.get(), c.id);
        ASSERT_NE(v, nullptr);
        const platform::Rect r = v->Frame();
        EXPECT_EQ(r.x, c.x + dx);
        EXPECT_EQ(r.y, c.y + dy);
        EXPECT_EQ(r.width, c.width);
        if (c.height > 0) {
            EXPECT_EQ(r.height, c.height);
        }
        switch (c.kind) {
        case Kind::Group: {
            auto* g = dynamic_cast<platform::GroupBox*>(v);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->title, c.text);
            break;
        }
        case Kind::Radio: {
            auto* b = dynamic_cast<platform::Button*>(v);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->title, c.text);
            // Push buttons are platform::Button as well, so the cast alone would not tell a radio
            // from them.
            EXPECT_EQ(b->buttonType, 4);
            break;
        }
        case Kind::List:
            EXPECT_NE(dynamic_cast<platform::PopUpButton*>(v), nullptr);
            break;
        case Kind::Button:
            break;
        }
    }
}

// Help, Cancel and OK on the row at y.
void CheckButtons(LWindow& w, int y)
{
    // Cancel ends at 348 and OK starts 14 further on; OK ends at 462, flush with the groups' right
    // edge (18 + 444).
    struct Row
    {
        int32_t id;
        const char* text;
        float x, width;
    } rows[] = {{kCmdHelp, "", 18, 21}, {kCmdCancel, "Cancel", 248, 100}, {kCmdOK, "OK", 362, 100}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The cast gives null both for a missing control and for one of another class, so the one
        // assert covers both.
        auto* b = dynamic_cast<platform::Button*>(LControl::Find(w.view.get(), row.id));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->title, row.text);
        EXPECT_EQ(b->Frame().x, row.x);
        EXPECT_EQ(b->Frame().y, y);
        EXPECT_EQ(b->Frame().width, row.width);
        EXPECT_EQ(b->Frame().height, 21);
    }
}

// The controls below the view (radio groups are untagged containers).
size_t TaggedViews(platform::View* view)
{
    // Counts the views below this one, not the view itself. A container with tag 0 adds nothing
    // but is still descended into, so radios inside it are found. The upload controls give 5: two
    // groups, two radios and a list.
    size_t n = 0;
    for (const auto& v : view->Subviews())
        n += (v->Tag() != 0 ? 1 : 0) + TaggedViews(v.get());
    return n;
}

class CloudTransferDialogs : public ToolkitUi
{
};

TEST_F(CloudTransferDialogs, ControlsSitWhereTheLayoutsPutThem)
{
    {
        // Each dialog gets a window of its own, so no lookup can hit a control of the other.
        RecordingWindow w;
        w.Open({100, 100, kCloudDownloadDialogWidth, kCloudDownloadDialogHeight});
        CloudDownloadDialog::BuildControls(&w, 0, 0, true);
        CheckControls(w, kDownloadControls, 0, 0);
        CheckButtons(w, 84);
    }
    {
        RecordingWindow w;
        w.Open({100, 100, kCloudUploadDialogWidth, kCloudUploadDialogHeight});
        CloudUploadDialog::BuildControls(&w, 0, 0, true);
        CheckControls(w, kUploadControls, 0, 0);
        CheckButtons(w, 186);
    }
}

TEST_F(CloudTransferDialogs, WithoutButtonsOnlyGroupsRadiosAndListsAreMadeAtTheOrigin)
{
    // One pointer type holds both BuildControls functions, so their signatures have to stay alike.
    struct Case
    {
        void (*build)(LWindow*, int, int, bool);
        const std::vector<Control>* controls;
    } cases[] = {{CloudDownloadDialog::BuildControls, &kDownloadControls},
                 {CloudUploadDialog::BuildControls, &kUploadControls}};
    for (const Case& c : cases) {
        RecordingWindow w;
        w.Open({100, 100, 600, 400});
        c.build(&w, 40, 30, false);
        CheckControls(w, *c.controls, 40, 30);
        // The lookups by id would miss a control made under some other id; the total does not.
        EXPECT_EQ(TaggedViews(w.view.get()), c.controls->size());
        for (int32_t id : {kCmdHelp, kCmdCancel, kCmdOK})
            EXPECT_EQ(LControl::Find(w.view.get(), id), nullptr);
    }
}

// The dialog window with the title, once it shows.
LWindow* FindDialog(const char* title)
{
    // Only a visible window with a content view counts, since the bound window is reached through
    // that view. Until then the result is null, which Answer takes as a sign to try again.
    for (platform::Window* w : platform::Application::Shared().Windows())
        if (w && w->IsVisible() && w->Title() == title && w->ContentView())
            return GetBoundWindow(w->ContentView());
    return nullptr;
}

void Answer(const char* title, std::function<void(LWindow&)> script)
{
    // The title pointer and the script are captured by value because Answer has returned long
    // before they are used. The title must therefore outlive the run, as the literals passed here
    // do. Returning false keeps the script waiting; true ends it after one answer.
    xtest::PostUntil([title, script] {
        LWindow* d = FindDialog(title);
        if (!d)
            return false;
        script(*d);
        return true;
    });
}

void Click(LWindow& d, int32_t id)
{
    auto* b = dynamic_cast<platform::Button*>(LControl::Find(d.view.get(), id));
    ASSERT_NE(b, nullptr);
    b->PerformClick();
}

TEST_F(CloudTransferDialogs, ARunHandsBackTheChoiceAndCancelKeepsIt)
{
    RecordingWindow owner;
    owner.Open({100, 100, 800, 600});
    // Download: the list names the four services, the preset chosen; OK takes another.
    {
        std::vector<std::string> items;
        Answer("Cloud Download", [&items](LWindow& d) {
            char text[260];
            for (int i = 0; i < LPullDownList::GetItemCount(d.view.get(), kCloudDownloadListId); ++i)
                items.push_back(LPullDownList::GetItemText(d.view.get(), kCloudDownloadListId, i, text));
            EXPECT_EQ(LPullDownList::GetSelectedIndex(d.view.get(), kCloudDownloadListId), 0);
            LPullDownList::SetSelectedIndex(d.view.get(), kCloudDownloadListId, 3);
            Click(d, kCmdOK);
        });
        // -1 names no service, yet the script finds entry 0 selected. It then sets entry 3, and 3
        // comes back here.
        int32_t service = -1;
        uint32_t what = 0;
        EXPECT_TRUE(RunCloudTransferChoice(owner.view.get(), false, &service, &what));
        EXPECT_EQ(items, (std::vector<std::string>{"Dropbox", "SoundCloud", "Google Drive", "OneDrive"}));
        EXPECT_EQ(service, 3);
    }
    // Upload: the preset service and the audio file chosen, "Upload" on OK; the project taken.
    {
        std::string okText;
        int selected = -1, audio = -1;
        Answer("Cloud Upload", [&](LWindow& d) {
            auto* ok = dynamic_cast<platform::Button*>(LControl::Find(d.view.get(), kCmdOK));
            // A missing button leaves the text empty, so the comparison below fails instead of the
            // script crashing.
            okText = ok ? ok->title : "";
            selected = LPullDownList::GetSelectedIndex(d.view.get(), kCloudUploadListId);
            audio = LButton::GetState(d.view.get(), kCloudUploadAudioRadioId);
            // The audio state is read before this click, which moves the choice and turns what
            // from 0 into 1.
            Click(d, kCloudUploadProjectRadioId);
            Click(d, kCmdOK);
        });
        int32_t service = 2;
        uint32_t what = 0;
        EXPECT_TRUE(RunCloudTransferChoice(owner.view.get(), true, &service, &what));
        EXPECT_EQ(okText, "Upload");
        EXPECT_EQ(selected, 2);
        EXPECT_EQ(audio, 1);
        EXPECT_EQ(service, 2);
        EXPECT_EQ(what, 1u);
    }
    {
        Answer("Cloud Upload", [](LWindow& d) {
            // The list is moved to 0 before Cancel, so a service still at 3 afterwards shows that
            // the list's state was not handed back.
            LPullDownList::SetSelectedIndex(d.view.get(), kCloudUploadListId, 0);
            Click(d, kCmdCancel);
        });
        int32_t service = 3;
        uint32_t what = 0;
        EXPECT_FALSE(RunCloudTransferChoice(owner.view.get(), true, &service, &what));
        EXPECT_EQ(service, 3);
    }
}

// The user picks a service by its name in the list's menu.
void PickService(LWindow& d, const char* name)
{
    auto* list = dynamic_cast<platform::PopUpButton*>(LControl::Find(d.view.get(), kCloudUploadListId));
    ASSERT_NE(list, nullptr);
    for (size_t i = 0; i < list->items.size(); ++i)
        if (list->items[i].title == name) {
            // Pick stands for the user's own choice in the menu, which the dialog has to react to
            // by turning the project radio on or off.
            list->Pick(int(i));
            return;
        }
    // An unknown name is reported, so a script can't go on with the old service unnoticed.
    ADD_FAILURE() << name;
}

bool Enabled(LWindow& d, int32_t id)
{
    platform::View* v = LControl::Find(d.view.get(), id);
    // A missing control reads as disabled; the check that Dropbox enables the project radio would
    // then fail.
    return v && v->IsEnabled();
}

TEST_F(CloudTransferDialogs, SoundCloudTakesTheAudioFileOnly)
{
    RecordingWindow owner;
    owner.Open({100, 100, 800, 600});
    // Preset SoundCloud with the project asked for: the audio file, the project off;
    // Dropbox turns it on again.
    {
        int audio = -1, project = -1;
        // Both start as the opposite of what is expected, so a script that never ran can't pass.
        bool enabledFirst = true, enabledAfter = false;
        Answer("Cloud Upload", [&](LWindow& d) {
            audio = LButton::GetState(d.view.get(), kCloudUploadAudioRadioId);
            project = LButton::GetState(d.view.get(), kCloudUploadProjectRadioId);
            enabledFirst = Enabled(d, kCloudUploadProjectRadioId);
            // Dropbox has to come before the click on the project radio, which is disabled as long
            // as SoundCloud is selected.
            PickService(d, "Dropbox");
            enabledAfter = Enabled(d, kCloudUploadProjectRadioId);
            Click(d, kCloudUploadProjectRadioId);
            Click(d, kCmdOK);
        });
        // Service 1 is SoundCloud in the list's order, and what 1 asks for the project, a pair the
        // dialog does not offer.
        int32_t service = 1;
        uint32_t what = 1;
        EXPECT_TRUE(RunCloudTransferChoice(owner.view.get(), true, &service, &what));
        EXPECT_EQ(audio, 1);
        EXPECT_EQ(project, 0);
        EXPECT_FALSE(enabledFirst);
        EXPECT_TRUE(enabledAfter);
        EXPECT_EQ(service, 0);
        EXPECT_EQ(what, 1u);
    }
    // The project chosen, then SoundCloud: the choice moves to the audio file.
    {
        int audio = -1;
        bool enabled = true;
        Answer("Cloud Upload", [&](LWindow& d) {
            // Only the service is changed here; the move from project to audio file, and so what
            // going from 1 to 0, is the dialog's own doing.
            PickService(d, "SoundCloud");
            audio = LButton::GetState(d.view.get(), kCloudUploadAudioRadioId);
            enabled = Enabled(d, kCloudUploadProjectRadioId);
            Click(d, kCmdOK);
        });
        int32_t service = 2;
        uint32_t what = 1;
        EXPECT_TRUE(RunCloudTransferChoice(owner.view.get(), true, &service, &what));
        EXPECT_EQ(audio, 1);
        EXPECT_FALSE(enabled);
        EXPECT_EQ(service, 1);
        EXPECT_EQ(what, 0u);
    }
}

} // namespace
