// The e-mail sender's methods against stand-ins on a test PATH: a capture
// script as sendmail and a recording xdg-email, each writing down its
// arguments (NUL-separated) and what came on its standard input; the SMTP
// methods against aiosmtpd and a scripted line server on 127.0.0.1.

#include "net/mail/send_email.h"

#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"
#include "net/mail/email_settings.h"
#include "net/mail/mime_message.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/net/mail/smtp_server_helper.h"
#include "tests/run_tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using nettest::FileExists;
using nettest::ReadWholeFile;
using nettest::TempFolder;

// Real waits (the child programs are waited for), with the calls recorded
// and a cancel after a given number of tests.
class RecordingContext : public LNullTaskContext
{
public:
    // Counts the calls and reports a cancel from the call numbered cancelAfter onwards, so it
    // stays cancelled once it has begun. A negative cancelAfter turns this off.
    bool IsCancelled() override
    {
        ++tests;
        return cancelAfter >= 0 && tests >= cancelAfter;
    }
    // Really waits, so a child program gets time to run, and then counts as one more cancel test.
    // A result of 1 tells the caller to stop.
    int Sleep(uint32_t ms) override
    {
        LNullTaskContext::Sleep(ms);
        return IsCancelled() ? 1 : 0;
    }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    void SetStatusText(const char* text, int line) override
    {
        // The line number goes in front of the text, so one comparison checks the text, its line
        // and the order of the calls.
        lines.push_back(std::to_string(line) + ":" + text);
    }
    void SetProgress(double fraction) override { progress.push_back(fraction); }

    int tests = 0;
    int cancelAfter = -1;
    std::vector<std::string> messages;
    std::vector<std::string> lines;
    std::vector<double> progress;
};

void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0600)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    // The mode given to open is reduced by the umask and is ignored for a file that already
    // exists. The chmod makes it exact, which the executable scripts and the 0000 file depend on.
    chmod(path.c_str(), mode);
}

// A NUL ends each argument rather than separating two, so the last one leaves no empty entry
// behind, while an argument that is itself empty is kept.
std::vector<std::string> ReadNulList(const std::string& path)
{
    std::vector<std::string> out;
    std::string all = ReadWholeFile(path);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Repeatable test data over the whole byte range, zeros included. Different seeds give different
// files: with seed 1 the first two bytes are 11 and 48. The i / 7 term keeps the pattern from
// repeating after 256 bytes.
std::string Bytes(size_t n, int seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 37 + size_t(seed) * 11 + i / 7) & 0xFF);
    return s;
}

// Base64 as the outside oracle writes it: each 57-byte block one line with CR LF.
std::string PythonBase64Lines(const TempFolder& folder, const std::string& bytes)
{
    // Both names are reused by the next call, so the lines are read into a string before
    // returning.
    std::string in = folder.File("oracle.in"), out = folder.File("oracle.out");
    WriteBytes(in, bytes);
    EXPECT_TRUE(RunTool({"python3", "-c",
                         "import base64,sys\n"
                         "d=open(sys.argv[1],'rb').read()\n"
                         "open(sys.argv[2],'wb').write(b''.join(base64.b64encode(d[i:i+57])+b'\\r\\n' "
                         "for i in range(0,len(d),57)))",
                         in, out}));
    return ReadWholeFile(out);
}

// A stand-in program in bin/ that records into rec/<name>.argv, .stdin and
// .pid; it exits with the number in rec/<name>.exit (0 without one). The
// ".done" mark is written only after its input ended.
std::string WriteRecorder(const TempFolder& folder, const std::string& name)
{
    std::string bin = folder.File("bin"), rec = folder.File("rec");
    // The second recorder of a test finds both folders in place; the failing mkdir is ignored on
    // purpose.
    mkdir(bin.c_str(), 0700);
    mkdir(rec.c_str(), 0700);
    std::string base = rec + "/" + name;
    // The pid is written first, so it is known even if the script is killed while reading. cat is
    // named by its full path because some tests reduce PATH to the recorder's folder. The texts
    // are put in single quotes, so the folder's path must not hold one.
    std::string script = "#!/bin/sh\n"
                         "echo $$ > '" +
                         base +
                         ".pid'\n"
                         "for a in \"$0\" \"$@\"; do printf '%s\\000' \"$a\"; done > '" +
                         base +
                         ".argv'\n"
                         "/bin/cat > '" +
                         base +
                         ".stdin'\n"
                         "echo done > '" +
                         base +
                         ".done'\n"
                         "code=0; [ -f '" +
                         base + ".exit' ] && code=$(/bin/cat '" + base +
                         ".exit')\n"
                         "exit $code\n";
    std::string path = bin + "/" + name;
    // The script is started as a program of its own, so it needs the execute bits.
    WriteBytes(path, script, 0755);
    return path;
}

// Each test gets its own settings, folder and pair of recorders. PATH and the sendmail path belong
// to the whole process, so they are changed in SetUp and must be put back in TearDown.
class SendEmailTest : public SettingsSandbox
{
protected:
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        sendmail = WriteRecorder(folder, "sendmail");
        opener = WriteRecorder(folder, "xdg-email");
        // This path takes the place of the one in the settings. A test about the setting has to
        // clear it first.
        SetSendmailProgramPath(sendmail.c_str());
        // The recording opener comes first; the system's own is never reached.
        setenv("PATH", (folder.File("bin") + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", oldPath_.c_str(), 1);
        // Drops the override, so the next test does not start a script in a folder that is gone.
        SetSendmailProgramPath(nullptr);
        SettingsSandbox::TearDown();
    }
    std::string Rec(const std::string& name) const { return folder.File("rec/" + name); }
    void Store(const char* name, const char* value)
    {
        WriteSettingString(kSettingsCurrentUser, kEmailSection, name, value);
    }

    TempFolder folder;
    std::string sendmail, opener;
    std::string oldPath_;
};

// ---- sendmail --------------------------------------------------------------

TEST_F(SendEmailTest, SendmailGetsTheSingleMessageByteForByteAndTheSenderAsOneArgument)
{
    // Quotes and ';' in the sender would end a quoted shell word; as an
    // argument they are only text.
    const std::string from = "ann\"; touch " + folder.File("pwned") + "; \"@example.test";
    LSmtpRequest request;
    request.to = "bob@example.test, cy@example.test";
    request.from = from.c_str();
    request.subject = "Take two";
    request.body = "Line one\nLine two";
    RecordingContext ctx;
    ASSERT_EQ(SendEmailViaSendmail(&ctx, &request), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    EXPECT_TRUE(ctx.messages.empty());

    // "-t" makes sendmail take the recipients from the headers, which is why none stand among the
    // arguments. "-oi" keeps a line with a single dot from ending the message. The first entry is
    // the script's own path.
    EXPECT_EQ(ReadNulList(Rec("sendmail.argv")),
              (std::vector<std::string>{sendmail, "-f", from, "-oi", "-t"}));
    // The file would exist if a shell had run the text of the sender.
    EXPECT_FALSE(FileExists(folder.File("pwned")));
    // The lines end in LF, as a local program expects, and the body gets no line end added.
    EXPECT_EQ(ReadWholeFile(Rec("sendmail.stdin")), "Mime-Version: 1.0\nFrom: " + from +
                                                        "\nTo: bob@example.test, cy@example.test\n"
                                                        "Subject: Take two\n"
                                                        "Content-Type: text/plain; charset=\"utf-8\"\n\n"
                                                        "Line one\nLine two");
    EXPECT_TRUE(FileExists(Rec("sendmail.done")));
    EXPECT_EQ(ctx.lines,
              (std::vector<std::string>{"0:Sending Email", "1:bob@example.test, cy@example.test"}));
}

TEST_F(SendEmailTest, SendmailGetsTheMultipartMessageWithBase64LinesOfFiftySevenBytes)
{
    // 114 bytes: two full lines; 58: a full line and one of four ending "==".
    const std::string a = Bytes(114, 1), b = Bytes(58, 2);
    mkdir(folder.File("in").c_str(), 0700);
    const std::string pathA = folder.File("in/take 1.wav");
    // The name after a backslash, as a path from another system gives it.
    const std::string pathB = folder.File("in/old\\clip.mp3");
    // The part must be named "clip.mp3", so the name is taken after the last slash or backslash,
    // while the file is opened under its full path.
    WriteBytes(pathA, a);
    WriteBytes(pathB, b);
    // The empty path in the middle is passed over. It gets no part and is not counted in the
    // progress, which is checked against two files below.
    const char* attachments[] = {pathA.c_str(), "", pathB.c_str()};
    // The first boundary occurs in the body: the next one is taken.
    const std::string body = "See gc0p4Jq0M2Yt08jU534c0 here";
    LSmtpRequest request;
    request.to = "bob@example.test";
    request.from = "ann@example.test";
    request.subject = "Files";
    request.body = body.c_str();
    request.attachments = attachments;
    request.attachmentCount = 3;
    RecordingContext ctx;
    ASSERT_EQ(SendEmailViaSendmail(&ctx, &request), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);

    const std::string linesA = PythonBase64Lines(folder, a), linesB = PythonBase64Lines(folder, b);
    // A full line is 76 characters and CR LF, 78 bytes. The one byte left over from the 58 gives
    // two characters, "==" and CR LF, 6 bytes.
    ASSERT_EQ(linesA.size(), 2u * 78u);
    ASSERT_EQ(linesB.size(), 78u + 6u);
    ASSERT_EQ(linesB.substr(78), linesB.substr(78, 2) + "==\r\n");
    const std::string k = "gc0p4Jq0M2Yt08jU534c1";
    // Builds the headers of one attachment. They begin with a line end because neither the body
    // nor the data before them is followed by one of its own.
    auto part = [&](const std::string& name) {
        return "\n--" + k + "\nContent-Type: application/octet-stream; name=\"" + name +
               "\"\nContent-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"" + name +
               "\"\n\n";
    };
    // The message lines end in LF, while the Base64 lines keep their CR LF, so the two kinds stand
    // side by side in the expected text.
    const std::string expected = "Mime-Version: 1.0\nFrom: ann@example.test\nTo: bob@example.test\n"
                                 "Subject: Files\n"
                                 "Content-Type: multipart/mixed; boundary=" +
                                 k + "\n\n--" + k + "\nContent-Type: text/plain; charset=\"utf-8\"\n\n" +
                                 body + part("take 1.wav") + linesA + part("clip.mp3") + linesB + "\n--" + k +
                                 "--\n";
    const std::string got = ReadWholeFile(Rec("sendmail.stdin"));
    EXPECT_EQ(got, expected);

    // A mail reader gets the files back whole.
    std::string message = folder.File("message.eml");
    WriteBytes(message, got);
    ASSERT_TRUE(RunTool({"python3", "-c",
                         "import email,sys\n"
                         "m=email.message_from_bytes(open(sys.argv[1],'rb').read())\n"
                         "files=[p for p in m.walk() if p.get_filename()]\n"
                         "for i,p in enumerate(files):\n"
                         "  open(sys.argv[2]+str(i),'wb').write(p.get_payload(decode=True))\n"
                         "  open(sys.argv[2]+str(i)+'.name','w').write(p.get_filename())\n",
                         message, folder.File("decoded")}));
    EXPECT_EQ(ReadWholeFile(folder.File("decoded0")), a);
    EXPECT_EQ(ReadWholeFile(folder.File("decoded1")), b);
    EXPECT_EQ(ReadWholeFile(folder.File("decoded1.name")), "clip.mp3");
    // A third file would mean that the empty path had become a part after all.
    EXPECT_FALSE(FileExists(folder.File("decoded2")));

    // Progress runs through 0.3 + 0.6 i / n by the bytes read.
    std::vector<double> expectedProgress = {0.3 + 0.3 * 57 / 114, 0.3 + 0.3, 0.6 + 0.3 * 57 / 58, 0.6 + 0.3};
    // There is one report per 57-byte block. The first file covers 0.3 to 0.6 and reports 0.45 and
    // 0.6; the second covers 0.6 to 0.9 and reports about 0.895 after 57 of its 58 bytes, then
    // 0.9.
    ASSERT_EQ(ctx.progress.size(), expectedProgress.size());
    for (size_t i = 0; i < expectedProgress.size(); ++i)
        EXPECT_DOUBLE_EQ(ctx.progress[i], expectedProgress[i]) << i;
}

TEST_F(SendEmailTest, BoundaryIsTheFirstNumberedTextNotInTheBody)
{
    const std::string base = "gc0p4Jq0M2Yt08jU534c";
    std::string upTo98;
    // Rules out the numbers 0 to 98, so the search has to run to its last candidate.
    for (int k = 0; k <= 98; ++k)
        upTo98 += base + std::to_string(k) + " ";
    struct Case
    {
        std::string body;
        std::string boundary;
    } cases[] = {
        {"", base + "0"},
        {"plain text", base + "0"},
        {"x" + base + "0y", base + "1"},
        {base + "0 " + base + "1", base + "2"},
        {base + "10", base + "0"}, // holds the texts for 1 and 10, not for 0
        {upTo98, base + "99"},
        {upTo98 + base + "99", base + "99"}, // the search ends at 99
    };
    // The boundary is passed as a message, cut at 60 characters, since two of the bodies hold
    // about a hundred boundaries.
    for (const Case& c : cases)
        EXPECT_EQ(ChooseMailBoundary(c.body.c_str()), c.boundary) << c.body.substr(0, 60);
}

// This method refuses line breaks in header values, whereas SendMimeMessage drops them and goes
// on. LF, CR and the two together are covered, and the message names the field at fault.
TEST_F(SendEmailTest, HeaderValuesWithLineBreaksAreRefusedBeforeSendmailRuns)
{
    struct Case
    {
        const char* to;
        const char* from;
        const char* subject;
        const char* message;
    } cases[] = {
        {"bob@example.test", "ann@example.test", "Hi\nBcc: eve@example.test",
         "The subject of the email must not hold a line break."},
        {"bob@example.test", "ann@example.test", "Hi\rBcc: eve@example.test",
         "The subject of the email must not hold a line break."},
        {"bob@example.test\nBcc: eve@example.test", "ann@example.test", "Hi",
         "The recipient of the email must not hold a line break."},
        {"bob@example.test", "ann@example.test\r\nBcc: eve@example.test", "Hi",
         "The sender of the email must not hold a line break."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        LSmtpRequest request;
        request.to = c.to;
        request.from = c.from;
        request.subject = c.subject;
        request.body = "text";
        // A new context for each case, so the comparison also proves that one message is shown and
        // not two.
        RecordingContext ctx;
        EXPECT_EQ(SendEmailViaSendmail(&ctx, &request), 2);
        EXPECT_EQ(ctx.messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(FileExists(Rec("sendmail.argv"))) << "sendmail must not have run";
    }
}

TEST_F(SendEmailTest, SendmailFailuresAreReported)
{
    const std::string present = folder.File("present.wav");
    WriteBytes(present, Bytes(100, 3));
    const std::string missing = folder.File("gone.wav");
    const std::string unreadable = folder.File("locked away.wav");
    // The file exists but cannot be opened, which makes it differ from the missing one.
    WriteBytes(unreadable, Bytes(10, 4), 0000);
    // Permission bits do not stop root, so the unreadable file is left out of the test when it
    // runs as root.
    const bool root = geteuid() == 0; // root reads a 0000 file
    // The field "ran" separates the checks made before the program starts from the failure that
    // shows afterwards. A directory counts as a missing attachment. In the non-zero case the
    // recorder reads the whole message before it exits with 75.
    struct Case
    {
        const char* what;
        std::string program;
        std::vector<std::string> attachments;
        const char* exitCode;
        std::string message;
        bool ran;
    } cases[] = {
        {"missing attachment",
         sendmail,
         {present, missing},
         nullptr,
         "The attachment \"" + missing + "\" does not exist",
         false},
        {"not a file",
         sendmail,
         {folder.path()},
         nullptr,
         "The attachment \"" + folder.path() + "\" does not exist",
         false},
        {"non-zero exit",
         sendmail,
         {present},
         "75",
         "The unix \"sendmail\" tool could not send the email (exit "
         "status 75).",
         true},
        {"no program",
         folder.File("no-sendmail"),
         {},
         nullptr,
         "Unable to run the unix \"sendmail\" tool to send the email. We suggest you try selecting the SMTP "
         "email "
         "option using Email Settings.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left by the case before would make it look as if the program had run, or give it
        // the wrong exit status.
        unlink(Rec("sendmail.argv").c_str());
        unlink(Rec("sendmail.exit").c_str());
        if (c.exitCode)
            WriteBytes(Rec("sendmail.exit"), c.exitCode);
        SetSendmailProgramPath(c.program.c_str());
        // The pointers refer to strings held by the case, which outlive the send. Without
        // attachments the count is 0 and the array is not needed.
        std::vector<const char*> paths;
        for (const std::string& p : c.attachments)
            paths.push_back(p.c_str());
        LSmtpRequest request;
        request.to = "bob@example.test";
        request.from = "ann@example.test";
        request.subject = "Hi";
        request.body = "text";
        request.attachments = paths.data();
        request.attachmentCount = paths.size();
        RecordingContext ctx;
        EXPECT_EQ(SendEmailViaSendmail(&ctx, &request), 2);
        EXPECT_EQ(ctx.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(FileExists(Rec("sendmail.argv")), c.ran);
    }
    if (!root) {
        // The last case of the loop left a program path that does not exist. It is set back so
        // that the message can only come from the attachment.
        SetSendmailProgramPath(sendmail.c_str());
        unlink(Rec("sendmail.exit").c_str());
        const char* paths[] = {unreadable.c_str()};
        LSmtpRequest request;
        request.to = "bob@example.test";
        request.from = "ann@example.test";
        request.subject = "Hi";
        request.attachments = paths;
        request.attachmentCount = 1;
        RecordingContext ctx;
        EXPECT_EQ(SendEmailViaSendmail(&ctx, &request), 2);
        // A file that cannot be read is reported in the same words as one that does not exist.
        EXPECT_EQ(ctx.messages,
                  std::vector<std::string>{"The attachment \"" + unreadable + "\" does not exist"});
    }
}

TEST_F(SendEmailTest, CancelEndsSendmailBeforeItsInputCloses)
{
    const std::string big = folder.File("big.wav");
    // 4000 blocks of 57 bytes become 312000 bytes of Base64, so a cancel at the 600th test falls
    // while the message is still being written.
    WriteBytes(big, Bytes(57 * 4000, 5));
    const char* paths[] = {big.c_str()};
    LSmtpRequest request;
    request.to = "bob@example.test";
    request.from = "ann@example.test";
    request.subject = "Big";
    request.body = "text";
    request.attachments = paths;
    request.attachmentCount = 1;
    RecordingContext ctx;
    ctx.cancelAfter = 600;
    // A cancel has its own result, 1, and shows no message; 2 stands for a failure.
    EXPECT_EQ(SendEmailViaSendmail(&ctx, &request), 1);
    EXPECT_TRUE(ctx.messages.empty());
    // The recorder got part of the message and never saw its input end.
    EXPECT_FALSE(FileExists(Rec("sendmail.done")));
    std::string got = ReadWholeFile(Rec("sendmail.stdin"));
    // Shorter than the file itself, and so well short of its Base64 form, which is a third longer.
    EXPECT_LT(got.size(), size_t(57 * 4000));
    // It has been reaped: its pid names no process, not even a zombie.
    int pid = std::atoi(ReadWholeFile(Rec("sendmail.pid")).c_str());
    // A missing or empty pid file gives 0, and kill with pid 0 addresses the test's own process
    // group and would succeed. The check has to come before the call.
    ASSERT_GT(pid, 0);
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH tells a process that
    // is gone from one that may not be signalled, which would give EPERM.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// An empty file is an error at this level, unlike in SendMimeMessage, where it becomes a part
// without data.
TEST_F(SendEmailTest, WriteBase64AttachmentRefusesEmptyAndMissingFiles)
{
    const std::string empty = folder.File("empty.wav");
    WriteBytes(empty, "");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    RecordingContext ctx;
    EXPECT_EQ(WriteBase64Attachment(&ctx, fds[1], empty.c_str(), 0, 1), 2);
    EXPECT_EQ(WriteBase64Attachment(&ctx, fds[1], folder.File("none").c_str(), 0, 1), 2);
    // The read below returns 0 only when no write end is open. With this one left open it would
    // wait for ever.
    close(fds[1]);
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 0) << "nothing was written";
    close(fds[0]);
}

// ---- the mail program --------------------------------------------------------

TEST_F(SendEmailTest, MailProgramGetsTheMessageAsArguments)
{
    const std::string a = folder.File("a.wav"), b = folder.File("b c.mp3");
    WriteBytes(a, "1");
    WriteBytes(b, "2");
    const char* paths[] = {a.c_str(), b.c_str()};
    // Commas, blanks and tabs separate the recipients, and each address becomes an argument of its
    // own after the options. The quotes and the ';' in the subject and the line break in the body
    // stay inside a single argument.
    struct Case
    {
        const char* to;
        const char* body;
        const char* const* attachments;
        uint64_t count;
        std::vector<std::string> argv;
    } cases[] = {
        {"bob@example.test, cy@example.test\tdee@example.test",
         "Hello\nthere",
         paths,
         2,
         {opener, "--subject", "Take \"two\"; ok", "--body", "Hello\nthere", "--attach", a, "--attach", b,
          "bob@example.test", "cy@example.test", "dee@example.test"}},
        // An empty body goes out as one blank.
        {"bob@example.test",
         "",
         nullptr,
         0,
         {opener, "--subject", "Take \"two\"; ok", "--body", " ", "bob@example.test"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        LEmailMessage message;
        message.to = c.to;
        message.subject = "Take \"two\"; ok";
        message.body = c.body;
        message.attachments = c.attachments;
        message.attachmentCount = c.count;
        RecordingContext ctx;
        // The recorder overwrites its argument file on each run, so the second case does not see
        // the arguments of the first.
        EXPECT_EQ(SendEmailViaMailProgram(&ctx, message), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
        EXPECT_TRUE(ctx.messages.empty());
        EXPECT_EQ(ReadNulList(Rec("xdg-email.argv")), c.argv);
    }
}

// Except for the last, the cases fail before the program starts. An empty recipient and one made
// up of separators give different messages. "--attach" among the recipients is refused, since the
// program would take it for an option.
TEST_F(SendEmailTest, MailProgramChecksComeBeforeItRuns)
{
    const std::string present = folder.File("a.wav"), missing = folder.File("missing.wav");
    WriteBytes(present, "1");
    const char* withMissing[] = {present.c_str(), missing.c_str()};
    const char* withPresent[] = {present.c_str()};
    struct Case
    {
        const char* to;
        const char* subject;
        const char* const* attachments;
        uint64_t count;
        const char* exitCode;
        bool onPath;
        std::string message;
        bool ran;
    } cases[] = {
        {"bob@example.test", "", withPresent, 1, nullptr, true, "Subject must not be empty", false},
        {"bob@example.test", "Hi", withMissing, 2, nullptr, true,
         "The attachment \"" + missing + "\" does not exist", false},
        {"", "Hi", withPresent, 1, nullptr, true, "Email address must not be empty", false},
        {" , ", "Hi", nullptr, 0, nullptr, true,
         "Email address must not be empty when we are using the send action", false},
        {"bob@example.test --attach", "Hi", nullptr, 0, nullptr, true, "Please enter a valid email address.",
         false},
        {"bob@example.test", "Hi", nullptr, 0, nullptr, false,
         "The script for sending the email was not found in the application bundle", false},
        {"bob@example.test", "Hi", withPresent, 1, "3", true, "There was a problem running the script", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Removed before each case because the file's existence is what shows that the program
        // ran.
        unlink(Rec("xdg-email.argv").c_str());
        unlink(Rec("xdg-email.exit").c_str());
        if (c.exitCode)
            WriteBytes(Rec("xdg-email.exit"), c.exitCode);
        // Without it on PATH only an empty folder is searched.
        mkdir(folder.File("empty").c_str(), 0700);
        // The old PATH is left out here, so an xdg-email installed on the machine cannot stand in
        // for the missing one. TearDown restores the full PATH.
        setenv("PATH", c.onPath ? folder.File("bin").c_str() : folder.File("empty").c_str(), 1);
        LEmailMessage message;
        message.to = c.to;
        message.subject = c.subject;
        message.body = "text";
        message.attachments = c.attachments;
        message.attachmentCount = c.count;
        RecordingContext ctx;
        EXPECT_EQ(SendEmailViaMailProgram(&ctx, message), 2);
        EXPECT_EQ(ctx.messages, std::vector<std::string>{c.message});
        // In the last case the program did run. Its exit status 3 leads to the failure but does
        // not appear in the message.
        EXPECT_EQ(FileExists(Rec("xdg-email.argv")), c.ran);
    }
}

// ---- the choice of method ------------------------------------------------------

// Answers one SMTP conversation with 250s and takes the message.
mailtest::ScriptedSmtpServer::Script AcceptingServer()
{
    return [](mailtest::ScriptedPeer& peer, int) {
        // In SMTP the server speaks first; the client sends no command before this greeting.
        peer.Write("220 hi\r\n");
        std::string line;
        while (peer.ReadLine(&line)) {
            if (line == "DATA") {
                peer.Write("354 go\r\n");
                std::string data;
                // A conversation that breaks off inside the message ends here without a reply.
                if (!peer.ReadData(&data))
                    return;
                peer.Write("250 queued\r\n");
                continue;
            }
            // The greeting command gets a plain 250 as well, so the client is offered no
            // extensions such as TLS or a login.
            peer.Write(line == "QUIT" ? "221 bye\r\n" : "250 OK\r\n");
            if (line == "QUIT")
                return;
        }
    };
}

TEST_F(SendEmailTest, SettingsChooseOneMethodInOrderWithoutFallingBack)
{
    enum Ran
    {
        kNone,
        kOpener,
        kSendmail,
        kRelay,
        kDirect,
    };
    // One relay serves the whole table, so its messages add up over the cases. It expects this
    // name and password, which ties a delivery to the stored credentials.
    mailtest::AiosmtpdServer relay("alice", "s3cret pass");
    ASSERT_TRUE(relay.Started()) << relay.error();
    size_t relayed = 0;
    // The order is mail program, sendmail, relay, direct delivery. Lower flags stay on in many
    // rows, to show that the first one chosen wins. An absent value counts as on for the mail
    // program and the relay, and "0no" counts as off because it begins with "0".
    struct Case
    {
        const char* mailProgram; // nullptr: absent
        const char* sendmailFlag;
        const char* smtpFlag;
        bool openerOnPath;
        Ran ran;
        int result;
    } cases[] = {
        {nullptr, "1", "1", true, kOpener, 0}, // an absent value selects the mail program
        {"1", "1", "1", true, kOpener, 0},
        {"yes", "1", "1", true, kOpener, 0},  // any value not beginning with "0"
        {nullptr, "1", "1", false, kNone, 2}, // no opener: no other method is tried
        {"0", "1", "1", true, kSendmail, 0},
        {"0no", "yes", "1", true, kSendmail, 0},
        {"0", "", nullptr, true, kRelay, 0}, // an absent "UseSMTPHost" selects the relay
        {"0", "0", "1", true, kRelay, 0},
        {"0", "0", "0", true, kDirect, 0}, // no host: straight to the recipient's exchanger
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.mailProgram ? c.mailProgram : "<absent>") << " "
                                          << c.sendmailFlag << " " << (c.smtpFlag ? c.smtpFlag : "<absent>"));
        // A new exchanger for each case, so its connection count starts at zero.
        mailtest::ScriptedSmtpServer exchanger(AcceptingServer());
        // These two can be absent in a case, so the value from the case before has to go. The
        // sendmail flag is set in each case and needs no deleting.
        DeleteSetting(kEmailSection, kEmailUseMailProgram);
        DeleteSetting(kEmailSection, kEmailUseSmtpHost);
        if (c.mailProgram)
            Store(kEmailUseMailProgram, c.mailProgram);
        if (c.smtpFlag)
            Store(kEmailUseSmtpHost, c.smtpFlag);
        Store(kEmailUseSendmail, c.sendmailFlag);
        // The relay's settings are complete in every case, even where another method is expected,
        // so a wrong choice would find a working relay.
        Store(kEmailSmtpHost, relay.HostPort().c_str());
        Store(kEmailSmtpUserName, "alice");
        WriteEncipheredSetting(kEmailSection, kEmailSmtpPassword, "s3cret pass");
        Store(kEmailUseTls, "1");
        // The rec folder holds records but no program, so with it as PATH no opener can be found.
        setenv("PATH", (c.openerOnPath ? folder.File("bin") : folder.File("rec")).c_str(), 1);
        for (const char* name : {"sendmail.argv", "xdg-email.argv"})
            unlink(Rec(name).c_str());

        // The direct delivery goes to the domain itself, which names its port.
        const std::string to = c.ran == kDirect ? "bob@" + exchanger.HostPort() : "bob@example.test";
        // In the direct case the address carries the exchanger's host and port, because no relay
        // is asked where the message should go.
        LEmailMessage message;
        message.to = to.c_str();
        message.subject = "Hi";
        message.body = "text";
        message.from = "ann@example.test";
        RecordingContext ctx;
        EXPECT_EQ(SendEmailMessage(&ctx, message), c.result) << (ctx.messages.empty() ? "" : ctx.messages[0]);
        // Fatal, since the next two checks index the list.
        ASSERT_GE(ctx.lines.size(), 2u);
        EXPECT_EQ(ctx.lines[0], "0:To: " + to);
        EXPECT_EQ(ctx.lines[1], "1:Preparing message");

        EXPECT_EQ(FileExists(Rec("xdg-email.argv")), c.ran == kOpener);
        EXPECT_EQ(FileExists(Rec("sendmail.argv")), c.ran == kSendmail);
        // The exchanger is watched in each case, so a direct delivery would be noticed even where
        // another method was expected.
        EXPECT_EQ(exchanger.connections() > 0, c.ran == kDirect);
        if (c.ran == kRelay) {
            // Host, user, deciphered password and TLS all came from the settings.
            std::vector<std::string> got = relay.Messages(++relayed);
            // Two cases use the relay, so the count goes to 1 and then to 2, and the newest
            // message is the last in the list.
            ASSERT_EQ(got.size(), relayed);
            EXPECT_NE(got.back().find("Subject: Hi"), std::string::npos);
        }
        // sendmail and the relay were both switched on here, yet the missing opener ends the
        // attempt with its own message.
        if (c.ran == kNone)
            EXPECT_EQ(ctx.messages,
                      std::vector<std::string>{
                          "The script for sending the email was not found in the application bundle"});
    }
}

TEST_F(SendEmailTest, EmptyAttachmentTextsAreNoAttachments)
{
    Store(kEmailUseMailProgram, "0");
    Store(kEmailUseSendmail, "1");
    // The count is 1 but the path is empty. The message must come out in its single-part form,
    // without a boundary.
    const char* paths[] = {""};
    LEmailMessage message;
    message.to = "bob@example.test";
    message.subject = "Hi";
    message.body = "text";
    message.attachments = paths;
    message.attachmentCount = 1;
    message.from = "ann@example.test";
    RecordingContext ctx;
    ASSERT_EQ(SendEmailMessage(&ctx, message), 0);
    EXPECT_EQ(ReadWholeFile(Rec("sendmail.stdin")),
              "Mime-Version: 1.0\nFrom: ann@example.test\nTo: "
              "bob@example.test\nSubject: Hi\nContent-Type: text/plain; "
              "charset=\"utf-8\"\n\ntext");
}

TEST_F(SendEmailTest, SendmailProgramIsASettingWithTheSystemsAsDefault)
{
    // SetUp installed an override that would hide the setting, so it is cleared before the default
    // and the stored path can show.
    SetSendmailProgramPath(nullptr);
    EXPECT_STREQ(SendmailProgramPath(), "/usr/sbin/sendmail");
    Store(kEmailSendmailProgram, sendmail.c_str());
    EXPECT_EQ(std::string(SendmailProgramPath()), sendmail);
    Store(kEmailSendmailProgram, "bin/sendmail"); // relative: not taken
    EXPECT_STREQ(SendmailProgramPath(), "/usr/sbin/sendmail");
    // And the sender runs the one the setting names.
    Store(kEmailSendmailProgram, sendmail.c_str());
    LSmtpRequest request;
    request.to = "bob@example.test";
    request.from = "ann@example.test";
    request.subject = "Hi";
    RecordingContext ctx;
    EXPECT_EQ(SendEmailViaSendmail(&ctx, &request), 0);
    // The script records its own path as the first entry. If nothing was recorded, at() throws and
    // the test fails instead of reading past the end.
    EXPECT_EQ(ReadNulList(Rec("sendmail.argv")).at(0), sendmail);
}

TEST_F(SendEmailTest, TheTaskSendsItsOwnCopyOfTheMessage)
{
    // The task can open a progress window, so the headless platform is given a screen first.
    platform::headless::SetScreens({1920, 1080}, 1.0);
    Store(kEmailUseMailProgram, "0");
    Store(kEmailUseSendmail, "1");
    const std::string path = folder.File("a.wav");
    WriteBytes(path, "abc");
    // The lambda is called on the spot. Its strings and the array of paths are destroyed when it
    // returns, so a task that kept the pointers would send freed memory.
    auto task = [&] {
        // The caller's strings are gone before the task runs.
        std::string to = "bob@example.test", subject = "Copied", body = "kept", attachment = path;
        const char* paths[] = {attachment.c_str()};
        LEmailMessage message;
        message.to = to.c_str();
        message.subject = subject.c_str();
        message.body = body.c_str();
        message.attachments = paths;
        message.attachmentCount = 1;
        message.from = "ann@example.test";
        return std::make_unique<KRSendEmailTask>(nullptr, "Sending Email", message);
    }();
    // The result starts as a failure, so a task that was never run cannot be taken for a sent
    // message.
    EXPECT_EQ(task->result(), 2) << "not run yet";
    task->RunWithProgress(nullptr);
    EXPECT_EQ(task->result(), 0);
    task.reset();
    // Works off the calls still queued after the task is gone, without waiting for new ones. The
    // check for open windows makes sense only after that.
    while (platform::RunLoop::PendingPosts() > 0)
        platform::RunLoop::Step(false);
    EXPECT_TRUE(platform::Application::Shared().Windows().empty());
    const std::string got = ReadWholeFile(Rec("sendmail.stdin"));
    EXPECT_EQ(
        got.rfind("Mime-Version: 1.0\nFrom: ann@example.test\nTo: bob@example.test\nSubject: Copied\n", 0),
        0u)
        << got;
    // The body and the attachment both arrive, so the copy covers the array of paths and not just
    // the plain strings. "abc" gives the single line "YWJj".
    EXPECT_NE(got.find("\n\nkept\n--gc0p4Jq0M2Yt08jU534c0\n"), std::string::npos);
    EXPECT_NE(got.find("filename=\"a.wav\"\n\nYWJj\r\n"), std::string::npos);
}

} // namespace
