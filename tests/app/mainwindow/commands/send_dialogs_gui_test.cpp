// Under X (xvfb-run): the Send Email and Send File dialogs in real windows.
// A person clicks into the fields, types with real keys (XTest) and presses
// Send; the message reaches a capture script standing in for sendmail. Each
// filled dialog is photographed into the build folder.

#include "app/mainwindow/commands/send_email_dialog.h"
#include "app/mainwindow/commands/send_file_dialog.h"

#include "app/startup/save_writers.h"
#include "audio/io/wave/wave_file.h"
#include "audio/storage/cache_ids.h"
#include "audio/storage/cache_writer.h"
#include "core/settings/settings_store.h"
#include "net/mail/email_settings.h"
#include "net/mail/send_file_task.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/gtk/gtk_backend.h"
#include "platform/ui/text_field.h"
#include "tests/input_handled.h"
#include "tests/pinned_fonts.h"
#include "tests/toolkit/controls/dark/scaled_gtk_fixture.h"
#include "tests/xtest_input.h"
#include "toolkit/paint/dialogs/view_dialog_modal.h"
#include "toolkit/paint/widgets/text_edit.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "tests/app/mainwindow/commands/send_test_helpers.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using sendtest::ReadFile;

// Each test blocks in a dialog's modal call and drives it from inside that call, through a polling
// timer for the e-mail dialog and a ready hook for the file dialog. The fixture first points the
// settings, the caches and the sendmail path into a private temporary folder and answers alerts
// itself. Clicks and keys go through the shared input object, and each step waits for its effect
// before the next. The outcome is judged from the call's return value, the recorded alerts and the
// message the script wrote.
class SendDialogsGui : public GtkDisplayGui
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/klangor-send-gui-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // Redirected before the base fixture starts the display, so code that looks up these
        // folders during that start already gets the private ones.
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
        SetCacheFolder((root_ + "/soundcache").c_str());
        GtkDisplayGui::SetUp();
        // A skip or fatal failure in the base SetUp leaves only that function, so it has to be
        // tested here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        savedWriters_ = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        // Each alert is recorded and answered at once with its first button, so no box waits for a
        // person. The lambda holds this fixture, which is why TearDown removes the presenter.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        const std::string sendmail = root_ + "/sendmail";
        const std::string script = "#!/bin/sh\n/bin/cat > '" + root_ + "/sendmail.stdin'\n";
        int fd = open(sendmail.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0700);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, script.data(), script.size()), ssize_t(script.size()));
        // Closed before anything runs the script: Linux refuses to execute a file that is still
        // open for writing.
        close(fd);
        SetSendmailProgramPath(sendmail.c_str());
        // Chooses sendmail over the mail program and marks the settings as seen, so that Send does
        // not open the settings dialog first.
        for (auto [name, value] :
             {std::pair{kEmailUseMailProgram, "0"}, std::pair{kEmailUseSendmail, "1"},
              std::pair{kEmailSettingsViewed, "1"}, std::pair{kEmailReplyTo, "me@example.org"}})
            WriteSettingString(kSettingsCurrentUser, kEmailSection, name, value);
    }
    void TearDown() override
    {
        SetSendmailProgramPath(nullptr);
        platform::SetAlertPresenter(nullptr);
        SetSaveWriterFactories(savedWriters_);
        GtkDisplayGui::TearDown();
        SetCacheFolder("");
        (void)system(("rm -rf '" + root_ + "'").c_str());
    }
    // Lower-case text, '@' with Shift as on the US layout.
    void TypeText(const std::string& text)
    {
        for (char c : text) {
            // Printable Latin-1 characters have keysyms equal to their codes, so 'a' (0x61) can be
            // tapped directly.
            if (c == '@')
                input.Tap(XK_2, false, true);
            else
                input.Tap(static_cast<unsigned char>(c));
        }
        // The keys and what they posted have been handled.
        EXPECT_TRUE(xtest::AwaitInputHandled() && xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "the typing was never handled";
    }

    std::string root_;
    std::vector<std::string> alerts;
    LSaveWriterFactories savedWriters_;
};

std::string ShortText(SendEmailDialog& d, int32_t id)
{
    char text[260];
    d.ReadShortText(id, text);
    return text;
}

TEST_F(SendDialogsGui, APersonFillsTheEmailAndSendsIt)
{
    SendEmailDialog dialog;
    const std::string shot = testfonts::SnapshotPath("send_email_dialog_gui.png");
    bool acted = false, shotTaken = false;
    std::string to, subject;
    std::function<void()> poll;
    platform::RunLoop::Id timer{};
    // Adds itself again every 50 ms until the view exists, is mapped and has a screen position.
    // The new id goes into timer, so the test can cancel whichever one is pending.
    poll = [&] {
        GtkWidget* area = dialog.adapter.view ? platform::gtk::ControlWidget(dialog.adapter.view.get()) : nullptr;
        int ox = 0, oy = 0;
        if (acted || !area || !gtk_widget_get_mapped(area) || !xtest::WidgetOrigin(area, &ox, &oy)) {
            if (!acted)
                timer = platform::RunLoop::AddTimer(50, poll);
            return;
        }
        acted = true;
        EXPECT_TRUE(xtest::AwaitRedrawn(area)) << "the dialog was never drawn";
        auto click = [&](int32_t id) {
            LView* v = dialog.layoutOwner.FindChild(id);
            ASSERT_NE(v, nullptr);
            // The origin is scaled to pixels, while the view's bounds are added as they are. With
            // origin 100, scale 2 and bounds from 40 to 80 the click lands at 200 + 60 = 260.
            input.Click(int(ox * scale + (v->bounds.x1 + v->bounds.x2) / 2),
                        int(oy * scale + (v->bounds.y1 + v->bounds.y2) / 2));
            EXPECT_TRUE(xtest::AwaitInputHandled() && xtest::Await([] { return platform::RunLoop::PendingPosts() == 0; })) << "the click on " << id << " was never handled";
        };
        click(kSendEmailToId);
        TypeText("ann@example.org");
        to = ShortText(dialog, kSendEmailToId);
        click(kSendEmailSubjectId);
        TypeText("take three");
        subject = ShortText(dialog, kSendEmailSubjectId);
        click(kSendEmailBodyId);
        TypeText("here is the mix");
        EXPECT_TRUE(xtest::AwaitRedrawn(area)) << "the typed dialog was never drawn";
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        click(kCmdOK);
    };
    timer = platform::RunLoop::AddTimer(50, poll);
    // Ends a stuck dialog with Cancel after 30 seconds, so the test fails at its checks instead of
    // hanging.
    auto guard = platform::RunLoop::AddTimer(30000, [&] {
        if (dialog.host)
            dialog.host->EndDialog(kCmdCancel);
    });
    const bool sent = RunSendEmailDialog(&dialog, nullptr);
    // Both callbacks refer to local variables, so neither may stay pending after the test returns.
    platform::RunLoop::Cancel(guard);
    platform::RunLoop::Cancel(timer);
    EXPECT_TRUE(acted) << "the dialog came up";
    EXPECT_TRUE(shotTaken) << shot;
    EXPECT_EQ(to, "ann@example.org");
    EXPECT_EQ(subject, "take three");
    EXPECT_TRUE(sent);
    EXPECT_EQ(alerts, (std::vector<std::string>{"Email Sent|Email sent successfully."}));
    const std::string message = ReadFile(root_ + "/sendmail.stdin");
    EXPECT_NE(message.find("\nTo: ann@example.org\nSubject: take three\n"), std::string::npos) << message;
    // The typed body is followed by two empty lines and then the default footer, the bare web
    // address.
    EXPECT_NE(message.find("\n\nhere is the mix\n\n\nhttps://www.orvosoftware.com/klangor/"),
              std::string::npos)
        << message;
}

// Opens the dialog to the test: onReady gets control when the dialog reports itself ready, and the
// helpers look up controls by id in the live view.
struct ShownSendFileDialog : SendFileDialog
{
    using SendFileDialog::SendFileDialog;
    std::function<void(ShownSendFileDialog&)> onReady;
    void OnReady() override
    {
        if (onReady)
            onReady(*this);
    }
    platform::View* Control(int32_t id) { return LControl::Find(view.get(), id); }
    GtkWidget* Widget(int32_t id) { return platform::gtk::ControlWidget(Control(id)); }
    bool On(int32_t id) { return LButton::GetState(view.get(), id) == 1; }
    std::string Text(int32_t id) { return dynamic_cast<platform::TextField*>(Control(id))->StringValue(); }
};

TEST_F(SendDialogsGui, APersonSendsTheFileAsAStandardMp3)
{
    // Two seconds of a 44.1 kHz mono sine, saved as the document.
    const std::string wav = root_ + "/take.wav";
    // sox needs no input file here: 2 s at 44100 frames per second gives 88200 frames of 16-bit
    // mono.
    ASSERT_EQ(system(("sox -V1 -n -r 44100 -c 1 -b 16 '" + wav + "' synth 2 sine 440 2>/dev/null").c_str()),
              0);
    LSoundSource source;
    OpenWaveFile(source, wav.c_str());
    KRSendFileRequest request;
    request.path = wav;
    ASSERT_EQ(RenderStreamToNewCache(nullptr, source.Get(), &request.sound), 0);
    ASSERT_EQ(MakeSendFilePreview(nullptr, request.sound, &request.preview), 0);
    LoadMP3EncoderSettings(&request.mp3, nullptr);
    // mkdtemp creates only the last folder of its path, so the parent is made first. The result is
    // ignored because the parent may already exist.
    mkdir((root_ + "/cache").c_str(), 0700);
    char folder[4096];
    std::snprintf(folder, sizeof folder, "%s/cache/0XXXXXX", root_.c_str());
    ASSERT_NE(mkdtemp(folder), nullptr);
    request.tempFolder = folder;
    // The share of the sound that the preview covers. Both counts become double first, since an
    // integer division would drop the fraction.
    request.previewRatio = double(kSendPreviewFrames) / double(request.sound.GetLength());

    const std::string shot = testfonts::SnapshotPath("send_file_dialog_gui.png");
    bool emailChosen = false, mp3Chosen = false, shotTaken = false;
    std::string to;
    ShownSendFileDialog d(request);
    // Runs inside RunDialog. An ASSERT here leaves only this lambda, so the flags it sets start as
    // false and are checked once the dialog has ended.
    d.onReady = [&](ShownSendFileDialog& s) {
        ASSERT_TRUE(xtest::Await(
            [&] {
                GtkWidget* radio = s.Widget(kSendByEmailId);
                return radio && gtk_widget_get_mapped(radio);
            },
            5000));
        // FTP comes first so that choosing e-mail afterwards is a real change, whichever method
        // the dialog started with.
        EXPECT_TRUE(xtest::ClickWidget(
            input, s.Widget(kSendByFtpId), 0.03, [&] { return s.On(kSendByFtpId); }, "choosing FTP"));
        // Counts as chosen only when the To field is enabled too, because the next step types into
        // it.
        emailChosen = xtest::ClickWidget(
            input, s.Widget(kSendByEmailId), 0.03,
            [&] { return s.On(kSendByEmailId) && s.Control(kSendToId)->IsEnabled(); }, "choosing e-mail");
        GtkWidget* toField = s.Widget(kSendToId);
        ASSERT_TRUE(xtest::ClickWidget(
            input, toField, 0.5, [&] { return xtest::FocusWithin(toField); }, "clicking into To"));
        TypeText("ann@example.org");
        EXPECT_TRUE(xtest::Await([&] { return s.Text(kSendToId) == "ann@example.org"; }))
            << "To holds " << s.Text(kSendToId);
        to = s.Text(kSendToId);
        mp3Chosen = xtest::ClickWidget(
            input, s.Widget(kSendStandardMp3Id), 0.03, [&] { return s.On(kSendStandardMp3Id); },
            "choosing the standard MP3");
        EXPECT_TRUE(xtest::AwaitRedrawn(platform::gtk::WindowWidget(s.nsWindow.get())));
        shotTaken = platform::gtk::SaveScreenshot(shot.c_str());
        EXPECT_TRUE(xtest::ClickWidget(
            input, s.Widget(kCmdOK), 0.5, [&] { return s.closing; }, "OK sending"));
    };
    const bool sent = d.RunDialog(nullptr, SendFileDialogRecord());
    EXPECT_TRUE(emailChosen);
    EXPECT_TRUE(mp3Chosen);
    EXPECT_EQ(to, "ann@example.org");
    EXPECT_TRUE(shotTaken) << shot;
    EXPECT_TRUE(sent) << (alerts.empty() ? "" : alerts.back());
    const std::string message = ReadFile(root_ + "/sendmail.stdin");
    EXPECT_NE(message.find("\nTo: ann@example.org\n"), std::string::npos);
    // The document is take.wav, so this name shows that the attachment went out as the converted
    // file.
    EXPECT_NE(message.find("Content-Disposition: attachment; filename=\"take.mp3\""), std::string::npos);
}

} // namespace
