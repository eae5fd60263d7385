// The key capture dialog on the headless backend, run modally with key events
// posted into its loop: modifiers alone and Return leave it open, Escape ends
// it with nothing, Command+K ends it at once with that combination. Help
// goes through the toolkit's help seam.

#include "platform/ui/headless/inject.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/paint/dialogs/key_capture_dialog.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kKeyK = 40, kKeyReturn = 36, kKeyEscape = 53, kKeyShift = 56, kKeyCommand = 55;

std::string gHelpTopic;

class KeyCaptureTest : public ToolkitUi
{
protected:
    void SetUp() override
    {
        testfonts::PinDejaVu();
        ToolkitUi::SetUp();
        owner.Open();
        gHelpTopic.clear();
        SetHelpTopicOpener([](const char* topic) { gHelpTopic = topic; });
    }
    void TearDown() override
    {
        SetHelpTopicOpener(nullptr);
        owner.DestroyWindow();
        ToolkitUi::TearDown();
    }
    // Posts the steps one after another into the dialog's modal loop. Each
    // posted item holds the steps, none holds itself: what is left once the
    // dialog ends is freed with the last item.
    static void Script(std::vector<std::function<void()>> steps)
    {
        PostStep(std::make_shared<const std::vector<std::function<void()>>>(std::move(steps)), 0);
    }
    static void PostStep(std::shared_ptr<const std::vector<std::function<void()>>> steps, size_t index)
    {
        if (index >= steps->size())
            return;
        platform::RunLoop::Post([steps, index] {
            (*steps)[index]();
            PostStep(steps, index + 1);
        });
    }
    static LWindow* Dialog()
    {
        for (platform::Window* w : platform::Application::Shared().Windows())
            if (w->Title() == kKeyCaptureTitle && w->ContentView())
                return GetBoundWindow(w->ContentView());
        return nullptr;
    }

    RecordingWindow owner;
};

TEST_F(KeyCaptureTest, ModifiersAloneAndReturnLeaveItOpenAndCommandKEndsIt)
{
    std::vector<bool> openAfter;
    auto check = [&] { openAfter.push_back(Dialog() != nullptr); };
    Script({
        check,
        [] { platform::headless::FlagsChanged(platform::kFlagShift, kKeyShift); },
        [] { platform::headless::FlagsChanged(0, kKeyShift); },
        check,
        [] { platform::headless::FlagsChanged(platform::kFlagCommand, kKeyCommand); },
        [] { platform::headless::FlagsChanged(0, kKeyCommand); },
        check,
        [] { platform::headless::KeyDown(kKeyReturn); },
        [] { platform::headless::KeyUp(kKeyReturn); },
        check,
        [] { platform::headless::KeyDown(kKeyK, platform::kFlagCommand); },
    });
    LKey key;
    bool captured = CaptureKeyCombination(owner.view.get(), &key);
    EXPECT_EQ(openAfter, (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(captured);
    EXPECT_EQ(key.code, kLKeyCommand | 'K');
    EXPECT_EQ(Dialog(), nullptr);
}

TEST_F(KeyCaptureTest, EscapeEndsItWithAnEmptyKey)
{
    Script({[] {}, [] { platform::headless::KeyDown(kKeyEscape); }});
    LKey key = LKey::Raw(0x1234);
    EXPECT_FALSE(CaptureKeyCombination(owner.view.get(), &key));
    EXPECT_EQ(key.Pack(), 0u);
}

TEST_F(KeyCaptureTest, TheDialogIsBuiltFromItsRecordAndHelpOpensTheArticle)
{
    LDialogGenData record = KeyCaptureDialogRecord();
    EXPECT_EQ(record.width, 480);
    EXPECT_EQ(record.height, 93);
    EXPECT_STREQ(record.title, "Press Key");
    EXPECT_FALSE(record.closable);
    std::string prompt, cancel;
    bool help = false;
    Script({[&] {
                LWindow* d = Dialog();
                ASSERT_NE(d, nullptr);
                char text[260];
                prompt = LControl::GetText(d, kKeyCapturePromptId, text);
                cancel = LControl::GetText(d, kCmdOK, text);
                help = LControl::Find(d->view.get(), kCmdHelp) != nullptr;
                d->OnCommand(kCmdHelp, 0);
            },
            [] {
                // The "Cancel" button carries 'ok  ' and ends the dialog, capturing nothing.
                if (LWindow* d = Dialog())
                    d->OnCommand(kCmdOK, 0);
            }});
    LKey key;
    EXPECT_FALSE(CaptureKeyCombination(owner.view.get(), &key));
    EXPECT_EQ(prompt, "Press a key or a key combination.");
    EXPECT_EQ(cancel, "Cancel");
    EXPECT_TRUE(help);
    EXPECT_EQ(gHelpTopic, kKeyCaptureHelpTopic);
}

} // namespace
