// The Send File dialog on the headless backend over sox-made sounds in real
// caches: the size labels, the controls and what they load, the estimates
// against formulas and sox, the refusals in order, real sends through a
// capture script standing in for sendmail (the attachment decoded and
// checked with ffprobe), the fall-back to the document's own file, an
// upload to pyftpdlib on 127.0.0.1, and the MP3 settings and the folder
// after the dialog.

#include "app/mainwindow/commands/send_file_dialog.h"

#include "app/startup/save_writers.h"
#include "audio/io/save/encoder_settings.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "net/mail/email_settings.h"
#include "net/mail/send_file_task.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/alert.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/headless/inject.h"
#include "tests/editor/filewindow/document_fixture.h"
#include "tests/run_tool.h"
#include "tests/toolkit/window/toolkit_window_helper.h"
#include "toolkit/controls/dark/dark_theme.h"
#include "toolkit/controls/edit_view.h"
#include "toolkit/controls/text_input.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/controls.h"
#include "toolkit/window/base/geometry.h"
#include "tests/app/mainwindow/commands/send_test_helpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using sendtest::Setting;
using sendtest::Store;
using sendtest::ReadFile;

// Message text the dialog's own alert boxes carry. The fixture records each alert as message, a
// bar, then the informative text, so a box of the dialog is matched as this string, "|" and one of
// the kSend... texts.
constexpr const char* kProduct = "Klangor Audio Editor";
// Several expected values below hang on this length: as 16-bit mono it makes 441000 * 2 + 44 =
// 882,044 bytes, and ten seconds at 44 kbit/s make 55,000. Change it and the label and the
// estimates must follow.
constexpr LSoundTime kDocFrames = 441000; // 10 s at 44100 Hz

// The mode counts only when open() creates the file, and the umask trims it; rewriting an existing
// file keeps the permissions it has. A failed ASSERT leaves this helper but not the test that
// called it.
void WriteFile(const std::string& path, const std::string& bytes, mode_t mode = 0600)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
}

// Returns -1 when the path cannot be examined, which the tests use as "does not exist". It works
// for folders as well, since stat() takes both.
int64_t SizeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// What a shell command prints, its last line end dropped.
std::string Output(const std::string& command)
{
    // The command's exit status is dropped. A shell that cannot be started, or a tool that prints
    // nothing, gives an empty string, which callers that parse a number turn into 0.
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    // Reads up to end of file before pclose(), so the child can finish writing and is then reaped.
    char block[512];
    size_t n;
    while ((n = fread(block, 1, sizeof block, p)) > 0)
        out.append(block, n);
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// ffprobe's codec, sample rate, channels and duration of the first stream.
struct Probe
{
    std::string codec;
    int rate = 0, channels = 0;
    double seconds = 0;
};
Probe ProbeFile(const std::string& path)
{
    Probe p;
    // The options nw=1 and nk=1 strip the section wrapper and the key, leaving one bare value, so
    // each property needs its own ffprobe run. The single quotes around the path let a name with
    // spaces through, but a name holding a single quote would break the command.
    const std::string base = "ffprobe -v error -select_streams a:0 -of default=nw=1:nk=1 ";
    p.codec = Output(base + "-show_entries stream=codec_name '" + path + "'");
    p.rate = std::atoi(Output(base + "-show_entries stream=sample_rate '" + path + "'").c_str());
    p.channels = std::atoi(Output(base + "-show_entries stream=channels '" + path + "'").c_str());
    // The duration is asked of the container, not of the stream. An unreadable file ends up with
    // an empty codec and zeros, which then fail the comparisons in the tests.
    p.seconds = std::atof(
        Output("ffprobe -v error -of default=nw=1:nk=1 -show_entries format=duration '" + path + "'")
            .c_str());
    return p;
}

// The dialog inside its modal loop, driven by a script once it is shown.
struct ScriptedSendFileDialog : SendFileDialog
{
    using SendFileDialog::SendFileDialog;
    // Runs inside the modal loop, so it has to be set before Run() and has to close the dialog on
    // each of its paths; otherwise Run() would not come back. That is why the scripts end with a
    // Cancel, guarded by Open() where Send may already have closed the dialog.
    std::function<void(ScriptedSendFileDialog&)> onReady;
    void OnReady() override
    {
        if (onReady)
            onReady(*this);
    }
    // Null when the dialog has no control with this id, which the loops over id ranges check for.
    // Press() does not check: its id must belong to a button, or the cast yields null and the
    // click goes through it.
    platform::View* Control(int32_t id) { return LControl::Find(view.get(), id); }
    void Press(int32_t id) { dynamic_cast<platform::Button*>(Control(id))->PerformClick(); }
    void Type(int32_t id, const char* text) { LTextField::SetText(this, id, text); }
    void TypeMessage(const char* text) { LEditView::Find(view.get(), kSendMessageId)->setText(text); }
    std::string Message()
    {
        // Read into a string of any length, unlike Text(), whose buffer holds 260 bytes. The
        // stored message used in the first dialog test is 704 characters long and would not fit
        // there.
        std::string text;
        LEditView::Find(view.get(), kSendMessageId)->getTextLong(&text);
        return text;
    }
    std::string Text(int32_t id)
    {
        char text[260];
        LTextField::GetText(this, id, text, sizeof text);
        return text;
    }
    bool On(int32_t id) { return LButton::GetState(view.get(), id) == 1; }
    std::string Title(int32_t id)
    {
        // Anything that is not a button gives an empty title, so a wrong id shows up as a failed
        // comparison instead of a crash.
        auto* b = dynamic_cast<platform::Button*>(Control(id));
        return b ? b->title : "";
    }
    bool Enabled(int32_t id)
    {
        // A label is judged by its colour: the red part, a fraction from 0 to 1, is scaled to
        // 0..255, rounded and compared with the theme's grey for disabled text. A label with no
        // colour of its own counts as enabled. Other controls answer for themselves and must
        // exist.
        if (auto* label = dynamic_cast<platform::TextLabel*>(Control(id)))
            return !(label->hasTextColor && int(label->textRed * 255 + 0.5) == dark::kDisabledText);
        return Control(id)->IsEnabled();
    }
    // False as soon as the dialog has begun to close, even though the object still lives on the
    // test's stack. Read right after pressing Send, it tells a refused or failed send from one
    // that went through.
    bool Open() { return IsAlive() && !closing; }
};

// Gives each test a sound, a saved document, settings that choose sendmail, and a script in
// sendmail's place. A test builds a Request(), hands it to a scripted dialog and calls Run(); the
// script presses and types, and afterwards the test reads the stored settings, the recorded alerts
// and what the capture script wrote under root_.
class SendFileDialogTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, as the paths and stored settings below build on what the base fixture
        // prepares.
        DocumentFixture::SetUp();
        // The writers the program installs at start-up (MP3, FLAC).
        savedWriters = GetSaveWriterFactories();
        InstallSaveWriterFactories();
        platform::headless::SetScreens({1920, 1080}, 1.0);
        // Answers each alert at once with its first button, so no box waits for a user, and keeps
        // the text for the tests to compare. The lambda holds the fixture's address, so TearDown()
        // has to remove it before the fixture is gone.
        platform::SetAlertPresenter([this](platform::Alert& alert) {
            alerts.push_back(alert.messageText + "|" + alert.informativeText);
            alert.Respond(platform::kAlertFirstButton);
        });
        mkdir((root_ + "/bin").c_str(), 0700);
        mkdir((root_ + "/cache").c_str(), 0700);
        // The dialog's mail is led to this script through the program path set below. Its files
        // sendmail.argv and sendmail.stdin are the evidence of a send, and a missing sendmail.argv
        // proves that none was tried.
        sendmail = root_ + "/bin/sendmail";
        WriteSendmail(0);
        SetSendmailProgramPath(sendmail.c_str());
        Store(kEmailSection, kEmailUseMailProgram, "0");
        Store(kEmailSection, kEmailUseSendmail, "1");
        Store(kEmailSection, kEmailSettingsViewed, "1");
        // This address comes back as the argument after -f in the captured command line, which the
        // e-mail test checks.
        Store(kEmailSection, kEmailReplyTo, "me@example.org");
        MakeTake(kDocFrames, &sound);
        docPath = root_ + "/take.wav";
    }
    void TearDown() override
    {
        SetSendmailProgramPath(nullptr);
        SetSaveWriterFactories(savedWriters);
        platform::SetAlertPresenter(nullptr);
        // The guard matters: with no server started the pid is still -1, and kill(-1, ...) would
        // signal every process this user may signal. The waitpid() afterwards keeps the server
        // from staying behind as a zombie.
        if (ftpServer > 0) {
            kill(ftpServer, SIGTERM);
            waitpid(ftpServer, nullptr, 0);
        }
        // Queued posts run before the windows are counted, so that work merely put off to the run
        // loop is not reported as a leaked window.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a test leaked a window";
        DocumentFixture::TearDown();
    }

    // The capture script: its arguments one a line, its input; exits with code.
    void WriteSendmail(int code)
    {
        // The script writes one argument per line, then reads its whole input before it exits, so
        // even a refusing run takes in the full message first. The execute permission comes from
        // the first write; a later call with another exit code only replaces the text.
        WriteFile(sendmail,
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + root_ +
                      "/sendmail.argv'\n/bin/cat > '" + root_ + "/sendmail.stdin'\nexit " +
                      std::to_string(code) + "\n",
                  0700);
    }

    // The request the main window builds, over a fresh private folder.
    KRSendFileRequest Request(const std::string& path)
    {
        KRSendFileRequest r;
        r.path = path;
        r.sound = sound;
        EXPECT_EQ(MakeSendFilePreview(nullptr, sound, &r.preview), 0);
        // Takes the MP3 settings as they are stored at this moment, so a test with settings of its
        // own has to save them before it calls Request().
        LoadMP3EncoderSettings(&r.mp3, nullptr);
        r.rate = sound.GetRate();
        r.channels = sound.GetChannels();
        // mkdtemp() replaces the six X in the buffer it is given, hence the writable,
        // null-terminated copy instead of the string itself. Each request gets a new folder, and
        // the tests expect it to be gone once the dialog is.
        std::string pattern = root_ + "/cache/0XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        EXPECT_NE(mkdtemp(name.data()), nullptr);
        r.tempFolder = name.data();
        // The share of the sound that the preview stands for, about 50000 / 441000 = 0.113 for the
        // ten-second take. The quotient is not limited here, so it is above 1 for a sound shorter
        // than the preview.
        r.previewRatio = double(kSendPreviewFrames) / double(sound.GetLength());
        return r;
    }

    // Blocks until the script closes the dialog. The tests expect true after a send that went
    // through and false after Cancel.
    bool Run(ScriptedSendFileDialog& d) { return d.RunDialog(nullptr, SendFileDialogRecord()); }

    // The attachment of the captured message, decoded into a file of its name.
    std::string Attachment(std::string* name)
    {
        // Looks for the one attachment header by its exact text, so a change in how the message is
        // written shows up here as an empty result, with the caller's name left as it was.
        const std::string message = ReadFile(root_ + "/sendmail.stdin");
        const std::string marker = "Content-Disposition: attachment; filename=\"";
        const size_t at = message.find(marker);
        if (at == std::string::npos)
            return {};
        const size_t nameEnd = message.find('"', at + marker.size());
        *name = message.substr(at + marker.size(), nameEnd - at - marker.size());
        // A blank line ends the part's headers, so the data starts two characters after it is
        // found. The data ends before the next line that begins with "--"; base64 has no hyphen,
        // so that can only be the boundary.
        const size_t start = message.find("\n\n", nameEnd) + 2;
        const size_t end = message.find("\n--", start);
        WriteFile(root_ + "/part.b64", message.substr(start, end - start));
        // The prefix keeps the decoded file apart from the document, which lies in the same folder
        // as take.wav and would otherwise be overwritten before the two are compared.
        const std::string out = root_ + "/received-" + *name;
        // Python's b64decode skips the line breaks in the wrapped text, so the part needs no
        // joining first.
        EXPECT_TRUE(RunTool({"python3", "-c",
                             "import base64,sys\n"
                             "open(sys.argv[2],'wb').write(base64.b64decode(open(sys.argv[1],'rb').read()))",
                             root_ + "/part.b64", out}));
        return out;
    }
    // The text part of the captured message.
    std::string Body()
    {
        const std::string message = ReadFile(root_ + "/sendmail.stdin");
        const std::string head = "Content-Type: text/plain; charset=\"utf-8\"\n\n";
        const size_t at = message.find(head);
        if (at == std::string::npos)
            return "<none>";
        const size_t start = at + head.size();
        return message.substr(start, message.find("\n--", start) - start);
    }

    // pyftpdlib on 127.0.0.1 serving root_/ftp for klangor/secret; its port.
    int StartFtpServer()
    {
        mkdir((root_ + "/ftp").c_str(), 0700);
        const std::string portFile = root_ + "/ftp.port";
        // Binding to port 0 lets the system pick a free port, so parallel runs do not collide. The
        // number is written to a temporary name and then renamed, so the loop below can never read
        // half of it. The socket is already listening by then, so a client may connect as soon as
        // the file is there.
        const char* program = "import sys, logging\n"
                              "from pyftpdlib.authorizers import DummyAuthorizer\n"
                              "from pyftpdlib.handlers import FTPHandler\n"
                              "from pyftpdlib.servers import FTPServer\n"
                              "logging.basicConfig(level=logging.CRITICAL)\n"
                              "a = DummyAuthorizer()\n"
                              "a.add_user('klangor', 'secret', sys.argv[1], perm='elradfmwMT')\n"
                              "h = FTPHandler\n"
                              "h.authorizer = a\n"
                              "s = FTPServer(('127.0.0.1', 0), h)\n"
                              "open(sys.argv[2] + '.tmp', 'w').write(str(s.socket.getsockname()[1]))\n"
                              "import os; os.rename(sys.argv[2] + '.tmp', sys.argv[2])\n"
                              "s.serve_forever()\n";
        ftpServer = fork();
        if (ftpServer == 0) {
            execl("/usr/bin/python3", "python3", "-c", program, (root_ + "/ftp").c_str(), portFile.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if execl() failed. _exit() ends the child at once, without running the
            // test program's exit handlers or flushing its copied output buffers a second time.
            _exit(127);
        }
        // Waits at most 200 * 25 ms = 5 s for the port file to hold something. If the server never
        // starts, the caller's check for a port above 0 stops the test.
        for (int i = 0; i < 200 && SizeOf(portFile) <= 0; ++i)
            usleep(25000);
        return std::atoi(ReadFile(portFile).c_str());
    }

    // The factories are shared by the whole process, so they are kept here and put back in
    // TearDown() for the tests that follow.
    LSaveWriterFactories savedWriters;
    LCutListAudio sound;
    std::string docPath, sendmail;
    std::vector<std::string> alerts;
    pid_t ftpServer = -1;
};

TEST(SendCompressionLabel, WholeKilobytesBelow200AndMegabytesFrom200)
{
    const struct
    {
        int index;
        double bytes;
        const char* label;
    } cases[] = {
        {0, 150000, "Original (150 kB)"},
        {0, 1100000, "Original (1.10 MB)"},
        {0, 199999, "Original (199 kB)"},
        {0, 200000, "Original (0.20 MB)"},
        {1, 40000, "Standard MP3 (approximately 40 kB)"},
        {1, 2560000, "Standard MP3 (approximately 2.6 MB)"},
        {2, 999, "Small MP3 (approximately 0 kB)"},
        {2, 350000, "Small MP3 (approximately 0.3 MB)"},
        {3, 0, "Lossless FLAC (approximately 0 kB)"},
        {3, 12340000, "Lossless FLAC (approximately 12.3 MB)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SendCompressionLabel(c.index, c.bytes), c.label) << c.bytes;
}

TEST(SendMp3Settings, FixedStandardAndSmallValues)
{
    // Both lists name the fields in the same order. The two presets differ in just two of them:
    // the constant bit rate, 44 against 8, and the channel mode, 1 against 3. Those bit rates are
    // the ones the size estimates are checked against further down.
    const MP3EncoderSettings s = SendMp3Settings(false), t = SendMp3Settings(true);
    const std::vector<int> standard = {s.constantBitRate,      s.cbrBitRate,    s.highQuality,
                                       s.vbrMinBitRate,        s.vbrMaxBitRate, s.vbrQuality,
                                       s.errorProtection,      s.channelMode,   s.quality,
                                       s.bitRateControlMethod, s.lowpass,       s.abrBitRate};
    const std::vector<int> small = {t.constantBitRate,      t.cbrBitRate,    t.highQuality,
                                    t.vbrMinBitRate,        t.vbrMaxBitRate, t.vbrQuality,
                                    t.errorProtection,      t.channelMode,   t.quality,
                                    t.bitRateControlMethod, t.lowpass,       t.abrBitRate};
    EXPECT_EQ(standard, (std::vector<int>{1, 44, 1, 32, 128, 4, 0, 1, 3, 1, 0, 32}));
    EXPECT_EQ(small, (std::vector<int>{1, 8, 1, 32, 128, 4, 0, 3, 3, 1, 0, 32}));
}

// Fills the settings first, opens the dialog once, copies everything of interest out while it is
// alive, and compares after it is destroyed. The layout is checked on a separate bare window.
TEST_F(SendFileDialogTest, ControlsLoadTheStoredFieldsAndLabelTheEstimates)
{
    // The stored numbers are positions in the radio groups: method 1 is FTP, and compression 2 is
    // the small MP3, counted from Original as 0.
    Store("Settings", "SendMethod", "1");
    Store("Settings", "SendCompression", "2");
    Store(kSendEmailSection, kSendEmailAddress, "ann@example.com");
    Store(kSendEmailSection, kSendEmailSubject, "The take");
    const std::string contents = root_ + "/contents.txt";
    const std::string longMessage = std::string(700, 'm') + " end";
    WriteFile(contents, longMessage);
    Store(kSendEmailSection, kSendEmailContentsFile, contents.c_str());
    Store(kSendFtpSection, kSendFtpServer, "ftp.example.org:2121");
    Store(kSendFtpSection, kSendFtpUserName, "ann");
    // The password is written through the enciphering call, because the dialog is expected to show
    // the plain text again after reading it that way.
    WriteEncipheredSetting(kSendFtpSection, kSendFtpPassword, "pass word");
    Store(kSendFtpSection, kSendFtpDirectory, "/in");
    // The user's own MP3 settings, which the estimates overwrite for a while.
    MP3EncoderSettings mine;
    // Each value differs from both fixed presets, so settings left over from an estimate would be
    // noticed in the comparison at the end.
    mine.cbrBitRate = 192;
    mine.channelMode = 2;
    mine.vbrQuality = 6;
    mine.lowpass = 17;
    SaveMP3EncoderSettings(mine);
    std::map<std::string, std::string> before;
    const char* keys[] = {"ConstantBitRate", "CBRBitRate",           "HighQuality",     "VBRMinBitRate",
                          "VBRMaxBitRate",   "VBRQuality",           "ErrorProtection", "ChannelMode",
                          "Quality",         "BitRateControlMethod", "Lowpass",         "ABRBitRate"};
    for (const char* k : keys)
        before[k] = Setting("MP3Encoder", k);

    const KRSendFileRequest request = Request(docPath);
    std::string folder = request.tempFolder;
    std::string title;
    std::map<int32_t, std::string> titles;
    std::map<int32_t, platform::Rect> frames;
    std::map<int32_t, bool> enabledFtp, enabledEmail;
    std::map<std::string, std::string> fields;
    // The starting values are the opposite of what is expected, so a script that never ran fails
    // the checks.
    bool smallChosen = false, ftpChosen = false, emailChosen = true;
    double estimates[4] = {};
    {
        ScriptedSendFileDialog d(request);
        d.onReady = [&](ScriptedSendFileDialog& s) {
            title = s.nsWindow->Title();
            for (int32_t id :
                 {kSendByEmailId, kSendByFtpId, kSendFileSettingsId, kSendOriginalId, kSendStandardMp3Id,
                  kSendSmallMp3Id, kSendFlacId, int32_t(kCmdOK), int32_t(kCmdCancel)})
                titles[id] = s.Title(id);
            fields = {{"to", s.Text(kSendToId)},
                      {"subject", s.Text(kSendSubjectId)},
                      {"server", s.Text(kSendServerId)},
                      {"user", s.Text(kSendUserId)},
                      {"password", s.Text(kSendPasswordId)},
                      {"folder", s.Text(kSendDirectoryId)},
                      {"message", s.Message()}};
            smallChosen = s.On(kSendSmallMp3Id);
            ftpChosen = s.On(kSendByFtpId);
            emailChosen = s.On(kSendByEmailId);
            // Relies on the order of the ids: the e-mail controls come first, then the FTP radio,
            // then the FTP controls. Ids in the range without a control are skipped. A new id put
            // into this range has to keep that order, or the two enabling checks below no longer
            // hold.
            for (int32_t id = kSendToId; id <= kSendDirectoryLabelId; ++id)
                if (s.Control(id))
                    enabledFtp[id] = s.Enabled(id);
            s.Press(kSendByEmailId);
            for (int32_t id = kSendToId; id <= kSendDirectoryLabelId; ++id)
                if (s.Control(id))
                    enabledEmail[id] = s.Enabled(id);
            for (int i = 0; i < 4; ++i)
                estimates[i] = s.estimates[i];
            s.Press(kCmdCancel);
        };
        EXPECT_FALSE(Run(d));
    }
    EXPECT_EQ(title, "Send File");
    {
        // The frames are read from the same builder on a plain window of known size, so the
        // expected numbers below do not depend on how the dialog itself is sized or placed.
        RecordingWindow w;
        w.Open({100, 100, 480, 606});
        SendFileDialog::BuildControls(&w, 0, 0, true);
        for (int32_t id = kSendMethodGroupId; id <= kSendFlacId; ++id)
            if (platform::View* v = LControl::Find(w.view.get(), id))
                frames[id] = v->Frame();
        for (int32_t id : {kCmdHelp, kCmdCancel, kCmdOK})
            frames[id] = LControl::Find(w.view.get(), id)->Frame();
    }
    const struct
    {
        int32_t id;
        platform::Rect frame;
    } placed[] = {
        {kSendMethodGroupId, {18, 14, 444, 401}},
        {kSendByEmailId, {30, 40, 418, 21}},
        {kSendToLabelId, {54, 68, 91, 21}},
        {kSendSubjectLabelId, {54, 100, 91, 21}},
        {kSendMessageLabelId, {54, 133, 99, 21}},
        {kSendFileSettingsId, {54, 225, 197, 21}},
        {kSendByFtpId, {30, 257, 418, 21}},
        {kSendServerLabelId, {54, 285, 91, 21}},
        {kSendUserLabelId, {54, 317, 91, 21}},
        {kSendPasswordLabelId, {54, 349, 91, 21}},
        {kSendDirectoryLabelId, {54, 381, 91, 21}},
        {kSendCompressionGroupId, {18, 425, 444, 134}},
        {kSendOriginalId, {30, 451, 418, 21}},
        {kSendStandardMp3Id, {30, 477, 418, 21}},
        {kSendSmallMp3Id, {30, 503, 418, 21}},
        {kSendFlacId, {30, 529, 418, 21}},
        {kCmdHelp, {18, 569, 21, 21}},
        {kCmdCancel, {248, 569, 100, 21}},
        {kCmdOK, {362, 569, 100, 21}},
    };
    // A control that was not found has no entry, and operator[] then supplies an empty rectangle,
    // which fails the comparison.
    for (const auto& p : placed)
        EXPECT_EQ(frames[p.id], p.frame) << p.id;
    for (int32_t id :
         {kSendToId, kSendSubjectId, kSendServerId, kSendUserId, kSendPasswordId, kSendDirectoryId}) {
        EXPECT_EQ(frames[id].x, 153) << id;
        EXPECT_EQ(frames[id].width, 295) << id;
    }
    EXPECT_EQ(titles[kSendByEmailId], "Email (Send file as an attachment to an email)");
    EXPECT_EQ(titles[kSendByFtpId], "Direct Internet Connection (Upload to an FTP Server)");
    EXPECT_EQ(titles[kSendFileSettingsId], "Settings...");
    EXPECT_EQ(titles[kCmdOK], "Send");
    EXPECT_EQ(titles[kCmdCancel], "Cancel");

    EXPECT_TRUE(ftpChosen);
    EXPECT_FALSE(emailChosen);
    EXPECT_TRUE(smallChosen);
    EXPECT_EQ(fields, (std::map<std::string, std::string>{{"to", "ann@example.com"},
                                                          {"subject", "The take"},
                                                          {"server", "ftp.example.org:2121"},
                                                          {"user", "ann"},
                                                          {"password", "pass word"},
                                                          {"folder", "/in"},
                                                          {"message", longMessage}}));
    // The method radio between the two ranges stays enabled either way.
    for (const auto& [id, on] : enabledFtp)
        EXPECT_EQ(on, id >= kSendServerId || id == kSendByFtpId) << "FTP chosen: " << id;
    for (const auto& [id, on] : enabledEmail)
        EXPECT_EQ(on, id <= kSendByFtpId) << "e-mail chosen: " << id;

    // The estimates: the saved file itself; MP3 at 44 and 8 kbit/s for 10 s;
    // FLAC near what sox makes of the same sound.
    EXPECT_EQ(estimates[0], double(SizeOf(docPath)));
    EXPECT_EQ(titles[kSendOriginalId], "Original (0.88 MB)") << "882,044 bytes of 16-bit mono";
    // 44000 bits/s / 8 * 10 s = 55,000 bytes, give or take a tenth, or 5,500. The next line allows
    // 15 percent of 10,000, or 1,500.
    EXPECT_NEAR(estimates[1], 44000.0 / 8 * 10, 0.1 * 55000);
    EXPECT_NEAR(estimates[2], 8000.0 / 8 * 10, 0.15 * 10000);
    // Our FLAC writer's fixed blocks weigh more in the short preview: within
    // a factor of two of sox's file, and well below the 16-bit original.
    ASSERT_TRUE(RunTool({"sox", docPath, root_ + "/oracle.flac"}));
    const double flac = double(SizeOf(root_ + "/oracle.flac"));
    EXPECT_GT(estimates[3], 0.5 * flac);
    EXPECT_LT(estimates[3], 2.0 * flac);
    EXPECT_LT(estimates[3], 0.5 * estimates[0]);
    // The label must be made from the very estimate the dialog holds, so it is compared with the
    // label function's result instead of a fixed text. The radio ids follow on from Original in
    // the same order as the estimates.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(titles[kSendOriginalId + i], SendCompressionLabel(i, estimates[i])) << i;
    EXPECT_TRUE(alerts.empty());

    // Afterwards: the user's MP3 settings as they were, the folder gone.
    for (const char* k : keys)
        EXPECT_EQ(Setting("MP3Encoder", k), before[k]) << k;
    EXPECT_EQ(SizeOf(folder), -1);
}

TEST_F(SendFileDialogTest, AnUnsavedDocumentIsEstimatedFromASavedPreview)
{
    // The preview is the first 50000 frames, or the whole of a shorter
    // sound: its 16-bit WAV and header stand for that share of the sound.
    for (LSoundTime frames : {kDocFrames, LSoundTime(11025)}) {
        MakeTake(frames, &sound);
        // No file of this name exists, so there is no size on disk to take and the estimate has to
        // come from the preview.
        const std::string unsaved = root_ + "/never saved.wav";
        double original = 0;
        {
            ScriptedSendFileDialog d(Request(unsaved));
            d.onReady = [&](ScriptedSendFileDialog& s) {
                original = s.estimates[0];
                s.Press(kCmdCancel);
            };
            EXPECT_FALSE(Run(d));
        }
        const double head = double(std::min<LSoundTime>(frames, 50000));
        // Two bytes a frame plus the 44-byte header, scaled up to the whole sound. For 441000
        // frames that is (100,000 + 44) * 8.82, about 882,388 bytes; for 11025 frames the whole
        // sound is the preview, and the result is 22,050 + 44 = 22,094.
        const double expected = (2 * head + 44) * double(frames) / head;
        EXPECT_NEAR(original, expected, 0.01 * expected) << frames;
        EXPECT_EQ(SizeOf(unsaved), -1) << "nothing written beside the document";
    }
}

// Shows how far a refused send gets. For FTP, a missing server stops it before anything is stored,
// while a missing folder stops it after server, user and password are. For e-mail, the address is
// stored first and checked afterwards, so even an empty or bad one is kept, but the subject is
// not.
TEST_F(SendFileDialogTest, RefusalsComeInOrderAndStoreOnlyWhatCameBefore)
{
    struct Case
    {
        int32_t method;
        const char *to, *server, *user, *password, *folder;
        const char* message;
        const char* storedAddress; // "<none>": nothing
        const char* storedServer;
    } cases[] = {
        {kSendByFtpId, "", "", "ann", "pw", "/in", kSendNoServer, "<none>", "<none>"},
        {kSendByFtpId, "", "ftp.example.org", "ann", "pw", "", kSendNoDirectory, "<none>", "ftp.example.org"},
        {kSendByEmailId, "", "", "", "", "", kSendNoAddress, "", "<none>"},
        {kSendByEmailId, "ann", "", "", "", "", kSendBadAddress, "ann", "<none>"},
        {kSendByEmailId, "ann@example.com bob@example.org", "", "", "", "", kSendBadAddress,
         "ann@example.com bob@example.org", "<none>"},
    };
    for (const Case& c : cases) {
        for (const char* section : {kSendEmailSection, kSendFtpSection})
            for (const char* name : {kSendEmailAddress, kSendFtpServer, kSendFtpUserName, kSendFtpPassword,
                                     kSendFtpDirectory, kSendEmailSubject})
                DeleteSetting(section, name);
        alerts.clear();
        bool open = false;
        ScriptedSendFileDialog d(Request(docPath));
        d.onReady = [&](ScriptedSendFileDialog& s) {
            s.Press(c.method);
            s.Type(kSendToId, c.to);
            s.Type(kSendSubjectId, "S");
            s.Type(kSendServerId, c.server);
            s.Type(kSendUserId, c.user);
            s.Type(kSendPasswordId, c.password);
            s.Type(kSendDirectoryId, c.folder);
            s.Press(kCmdOK);
            // Taken straight after Send: a refusal has to leave the dialog open so the user can
            // correct the field. Cancel then ends the loop.
            open = s.Open();
            if (open)
                s.Press(kCmdCancel);
        };
        EXPECT_FALSE(Run(d)) << c.message;
        EXPECT_TRUE(open) << c.message;
        // Exactly one box: the dialog stops at the first fault.
        EXPECT_EQ(alerts, (std::vector<std::string>{std::string(kProduct) + "|" + c.message}));
        EXPECT_EQ(Setting(kSendEmailSection, kSendEmailAddress), c.storedAddress) << c.message;
        EXPECT_EQ(Setting(kSendEmailSection, kSendEmailSubject), "<none>") << c.message;
        EXPECT_EQ(Setting(kSendFtpSection, kSendFtpServer), c.storedServer) << c.message;
        EXPECT_EQ(Setting(kSendFtpSection, kSendFtpDirectory), "<none>") << c.message;
        EXPECT_EQ(Setting("Settings", "SendMethod"), "<none>") << c.message;
        EXPECT_EQ(SizeOf(root_ + "/sendmail.argv"), -1) << c.message;
        // Holds only for the case that had a server but no folder, the one that got as far as
        // storing the FTP login.
        if (std::string(c.storedServer) != "<none>") {
            EXPECT_EQ(Setting(kSendFtpSection, kSendFtpUserName), "ann");
            // The password only as its enciphered twin.
            EXPECT_EQ(Setting(kSendFtpSection, kSendFtpPassword), "<none>");
            EXPECT_NE(Setting(kSendFtpSection, "__FtpPassword"), "<none>");
            char password[260];
            ReadEncipheredSetting(kSendFtpSection, kSendFtpPassword, password);
            EXPECT_STREQ(password, "pw");
        }
    }
}

// Each row is a complete send, read back from the capture script's files. The last row needs the
// saved document with Original, the one case in which the attachment must equal the file byte for
// byte; the unsaved path with Original makes the dialog write a WAV of its own.
TEST_F(SendFileDialogTest, EmailSendsArriveDecodableInEachCompression)
{
    const std::string unsaved = root_ + "/never saved.wav";
    const struct
    {
        int32_t radio;
        std::string path;
        const char* name;
        const char* codec;
        int rate;
    } cases[] = {
        {kSendStandardMp3Id, docPath, "take.mp3", "mp3", 44100},
        {kSendSmallMp3Id, docPath, "take.mp3", "mp3", 8000},
        {kSendFlacId, docPath, "take.flac", "flac", 44100},
        {kSendOriginalId, unsaved, "never saved.wav", "pcm_s16le", 44100},
        {kSendOriginalId, docPath, "take.wav", "pcm_s16le", 44100},
    };
    std::string oldContents;
    for (const auto& c : cases) {
        alerts.clear();
        // Removes the message captured before, so a send that never reached the script cannot pass
        // on the strength of the old one.
        unlink((root_ + "/sendmail.stdin").c_str());
        std::string folder;
        bool sent = false;
        {
            ScriptedSendFileDialog d(Request(c.path));
            // The request is a temporary, so the folder's name is copied from the dialog while it
            // exists; the check after the block needs it.
            folder = d.tempFolder;
            d.onReady = [&](ScriptedSendFileDialog& s) {
                s.Press(kSendByEmailId);
                s.Press(c.radio);
                s.Type(kSendToId, "ann@example.com");
                s.Type(kSendSubjectId, "The take");
                s.TypeMessage("Hello from the test.\nSecond line.");
                s.Press(kCmdOK);
                if (s.Open())
                    s.Press(kCmdCancel);
            };
            sent = Run(d);
        }
        ASSERT_TRUE(sent) << c.name << " " << (alerts.empty() ? "" : alerts[0]);
        // gtest evaluates the streamed text only when the check fails, so alerts[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(alerts.empty()) << alerts[0];
        EXPECT_EQ(SizeOf(folder), -1) << "the private folder goes with the dialog";
        // With -t sendmail takes the recipients from the message's own headers, so the address
        // must not appear as an argument; -oi keeps a line with a single dot from ending the
        // message.
        EXPECT_EQ(ReadFile(root_ + "/sendmail.argv"), "-f\nme@example.org\n-oi\n-t\n");
        EXPECT_NE(ReadFile(root_ + "/sendmail.stdin").find("\nTo: ann@example.com\nSubject: The take\n"),
                  std::string::npos);
        EXPECT_EQ(Body(), "Hello from the test.\nSecond line.");
        std::string name;
        const std::string received = Attachment(&name);
        EXPECT_EQ(name, c.name);
        const Probe p = ProbeFile(received);
        EXPECT_EQ(p.codec, c.codec) << c.name;
        EXPECT_EQ(p.rate, c.rate) << c.name;
        EXPECT_EQ(p.channels, 1) << c.name;
        // MP3 adds the encoder's delay and padding frames.
        EXPECT_NEAR(p.seconds, 10.0, std::string(c.codec) == "mp3" ? 0.2 : 0.01) << c.name;
        if (c.path == docPath && c.radio == kSendOriginalId)
            EXPECT_TRUE(ReadFile(received) == ReadFile(docPath)) << "the saved file goes as it is";

        EXPECT_EQ(Setting("Settings", "SendMethod"), "0");
        // The radio ids are consecutive from Original on, so the difference is the stored number:
        // 0 for Original, 1 and 2 for the MP3s, 3 for FLAC.
        EXPECT_EQ(Setting("Settings", "SendCompression"), std::to_string(c.radio - kSendOriginalId));
        // The message waits in a private file; the one before it is gone.
        const std::string contents = Setting(kSendEmailSection, kSendEmailContentsFile);
        struct stat st;
        ASSERT_EQ(stat(contents.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // rfind() with start position 0 can match only at the very beginning, so this tests the
        // prefix alone; the rest of the name is left open.
        EXPECT_EQ(contents.rfind(root_ + "/cache/klangor/0", 0), 0u) << contents;
        EXPECT_EQ(ReadFile(contents), "Hello from the test.\nSecond line.");
        // The first pass has no earlier message file to look for. Later passes expect the file
        // named by the previous one to be gone.
        if (!oldContents.empty())
            EXPECT_EQ(SizeOf(oldContents), -1) << "the earlier message file was deleted";
        oldContents = contents;
    }
}

// An encoded attachment is named after the document's title by the path rule
// of the whole program: the last component after '/' or '\\', then its last
// extension dropped (a leading dot stays).
TEST_F(SendFileDialogTest, AnEncodedAttachmentTakesTheDocumentsTitle)
{
    // The paths are put under root_ and name no existing file, so only the name is at stake. A
    // path ending in a slash has an empty title and gives just ".flac". In the last row the
    // backslash is a separator, so the dot in "v1.2" belongs to a folder and is not taken for an
    // extension.
    const struct
    {
        const char* path;
        const char* name;
    } cases[] = {
        {"/a/b.c.wav", "b.c.flac"},
        {"/x/.hidden", ".hidden.flac"},
        {"/dir/", ".flac"},
        {"/v1.2\\take", "take.flac"},
    };
    for (const auto& c : cases) {
        alerts.clear();
        unlink((root_ + "/sendmail.stdin").c_str());
        bool sent = false;
        {
            ScriptedSendFileDialog d(Request(root_ + c.path));
            d.onReady = [&](ScriptedSendFileDialog& s) {
                s.Press(kSendByEmailId);
                s.Press(kSendFlacId);
                s.Type(kSendToId, "ann@example.com");
                s.Type(kSendSubjectId, "The take");
                s.Press(kCmdOK);
                if (s.Open())
                    s.Press(kCmdCancel);
            };
            sent = Run(d);
        }
        ASSERT_TRUE(sent) << c.path << " " << (alerts.empty() ? "" : alerts[0]);
        std::string name;
        const std::string received = Attachment(&name);
        EXPECT_EQ(name, c.name) << c.path;
        EXPECT_EQ(ProbeFile(received).codec, "flac") << c.path;
    }
}

// Two failures with opposite ends. If the encoding fails, the document's own file is sent and
// Run() still returns true; if the mail program refuses, the dialog stays open and Run() returns
// false.
TEST_F(SendFileDialogTest, AFailedEncodeFallsBackToTheDocumentAndAFailedSendKeepsTheDialog)
{
    KRSendFileRequest request = Request(docPath);
    // A private folder that is gone: every estimate but the saved file's own
    // size fails, and so does the MP3.
    rmdir(request.tempFolder.c_str());
    bool disabledBefore = false, disabledAfter = false;
    {
        ScriptedSendFileDialog d(request);
        d.onReady = [&](ScriptedSendFileDialog& s) {
            // Original stays enabled because its size comes from the saved file and needs no
            // private folder.
            disabledBefore = !s.Enabled(kSendStandardMp3Id) && !s.Enabled(kSendSmallMp3Id) &&
                             !s.Enabled(kSendFlacId) && s.Enabled(kSendOriginalId);
            s.Press(kSendByEmailId);
            s.Type(kSendToId, "ann@example.com");
            // The radio is disabled by now, so it is chosen by setting its state instead of
            // clicking it. Send then has to cope with a compression that cannot be produced.
            LButton::SetState(s.view.get(), kSendStandardMp3Id, 1);
            s.Press(kCmdOK);
            disabledAfter = !s.Enabled(kSendStandardMp3Id);
            if (s.Open())
                s.Press(kCmdCancel);
        };
        EXPECT_TRUE(Run(d));
    }
    EXPECT_TRUE(disabledBefore);
    EXPECT_TRUE(disabledAfter);
    // The dialog's own boxes (the saves report their failures too).
    std::vector<std::string> own;
    for (const std::string& a : alerts)
        if (a.rfind(std::string(kProduct) + "|", 0) == 0)
            own.push_back(a);
    // The three failed estimates make one box between them, shown when the dialog opens; the
    // second comes from the failed encoding on Send. The order is part of the check.
    EXPECT_EQ(own, (std::vector<std::string>{std::string(kProduct) + "|" + kSendEstimateFailed,
                                             std::string(kProduct) + "|" + kSendProduceFailed}));
    std::string name;
    const std::string received = Attachment(&name);
    // The attachment carries the document's own name, not take.mp3, so its extension matches what
    // was really sent.
    EXPECT_EQ(name, "take.wav");
    EXPECT_TRUE(ReadFile(received) == ReadFile(docPath)) << "the document's own file went instead";

    // sendmail refusing the message: the dialog stays open.
    WriteSendmail(75);
    alerts.clear();
    bool open = false;
    {
        ScriptedSendFileDialog d(Request(docPath));
        d.onReady = [&](ScriptedSendFileDialog& s) {
            s.Press(kSendByEmailId);
            s.Press(kSendOriginalId);
            s.Type(kSendToId, "ann@example.com");
            s.Press(kCmdOK);
            open = s.Open();
            if (open)
                s.Press(kCmdCancel);
        };
        EXPECT_FALSE(Run(d));
    }
    EXPECT_TRUE(open);
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    // Only the last box is compared.
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts.back(), std::string(kProduct) + "|" + kSendNotDelivered);
}

TEST_F(SendFileDialogTest, AnFtpSendArrivesByteIdentical)
{
    const int port = StartFtpServer();
    ASSERT_GT(port, 0) << "pyftpdlib did not start";
    const std::string server = "127.0.0.1:" + std::to_string(port);
    bool sent = false;
    {
        ScriptedSendFileDialog d(Request(docPath));
        d.onReady = [&](ScriptedSendFileDialog& s) {
            s.Press(kSendByFtpId);
            s.Press(kSendOriginalId);
            s.Type(kSendServerId, server.c_str());
            s.Type(kSendUserId, "klangor");
            s.Type(kSendPasswordId, "secret");
            // The root as the client sees it, which the server maps to root_/ftp; the upload is
            // looked for there under the document's own file name.
            s.Type(kSendDirectoryId, "/");
            s.Press(kCmdOK);
            if (s.Open())
                s.Press(kCmdCancel);
        };
        sent = Run(d);
    }
    ASSERT_TRUE(sent) << (alerts.empty() ? "" : alerts.back());
    // Compared with EXPECT_TRUE instead of EXPECT_EQ, so a mismatch does not print two binary
    // files of almost a megabyte.
    EXPECT_TRUE(ReadFile(root_ + "/ftp/take.wav") == ReadFile(docPath)) << "not byte-identical";
    EXPECT_EQ(Setting("Settings", "SendMethod"), "1");
    EXPECT_EQ(Setting(kSendFtpSection, kSendFtpServer), server);
    EXPECT_EQ(Setting(kSendFtpSection, kSendFtpPassword), "<none>") << "never stored as typed";
    // The sendmail settings are in force in this test too, so the missing file shows that choosing
    // FTP leaves the mail program alone.
    EXPECT_EQ(SizeOf(root_ + "/sendmail.argv"), -1);
}

} // namespace
