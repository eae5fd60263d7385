// The send-file task: the upload against pyftpdlib and a scripted FTP line
// server on 127.0.0.1, and the e-mail branch through a capture script as
// sendmail.

#include "net/mail/send_file_task.h"

#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"
#include "net/mail/email_settings.h"
#include "platform/runloop/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/headless/inject.h"
#include "tests/net/ftp/ftp_server_helper.h"
#include "tests/net/mail/smtp_server_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using ftptest::PyFtpServer;
using ftptest::ScriptedFtpPeer;
using ftptest::ScriptedFtpServer;
using nettest::FileExists;
using nettest::ReadWholeFile;
using nettest::TempFolder;

// The ASSERTs return from this helper alone, so after a failure the calling test still runs on
// with a missing or partial file.
void WriteBytes(const std::string& path, const std::string& bytes, mode_t mode = 0600)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path;
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from the count done so far.
    // Empty input skips it and leaves an empty file.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        ASSERT_GT(n, 0);
        done += size_t(n);
    }
    close(fd);
    // The mode given to open is cut by the umask and ignored for a file that exists already; chmod
    // sets it exactly, which the 0755 script below relies on.
    chmod(path.c_str(), mode);
}

// Repeatable bytes in which neighbouring 1024-byte blocks differ. i * 131 alone repeats every 256
// bytes, so all blocks would be alike; i / 977 adds one more after every 977 bytes. Byte 977 is
// 244 where the first term alone gives 243. A lost, doubled or swapped neighbouring block
// therefore breaks the comparison.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + i / 977) & 0xFF);
    return s;
}

// Every call is one second later: the keep-alive interval passes after
// the same number of blocks however fast the machine is.
std::atomic<uint64_t> g_fakeNow{0};
// Returns the value after the step, so the first call after a reset to 0 gives 1000. The counter
// outlives a test, which is why the tests that count on NOOPs set it back first.
uint64_t FakeClock()
{
    return g_fakeNow += 1000;
}

// Each test gets its own settings sandbox, a headless screen and a fresh temporary folder.
class SendFileTest : public SettingsSandbox
{
protected:
    void SetUp() override
    {
        SettingsSandbox::SetUp();
        platform::headless::SetScreens({1920, 1080}, 1.0);
    }
    void TearDown() override
    {
        // Work still posted to the run loop is carried out first, so that it neither spills into
        // the next test nor distorts the window check below.
        while (platform::RunLoop::PendingPosts() > 0)
            platform::RunLoop::Step(false);
        EXPECT_TRUE(platform::Application::Shared().Windows().empty()) << "a test leaked a window";
        SettingsSandbox::TearDown();
    }
    LFtpUploadAccount Account(uint16_t port, const std::string& folder = "")
    {
        LFtpUploadAccount account;
        account.server = "127.0.0.1:" + std::to_string(port);
        account.userName = "klangor";
        account.password = "secret";
        account.folder = folder;
        return account;
    }
    // Short reply waits, in milliseconds, keep the cases with a silent server quick. Tests whose
    // script cannot deal with a NOOP set the clock to nullptr.
    static LFtpUploadTimings Quick()
    {
        LFtpUploadTimings t;
        t.keepAliveReplyMs = 300;
        t.owedReplyMs = 500;
        t.clock = FakeClock;
        return t;
    }

    TempFolder folder;
};

// Greets, logs in with USER alone (230), takes TYPE I and the first PASV.
// Answers the STOR with 150 and accepts the data connection.
void LogInAndStartStore(ScriptedFtpPeer& peer)
{
    // The order of reads and sends is the protocol order: each reply answers the command read just
    // before it. The commands after USER are not checked here; tests that care compare
    // server.Commands().
    peer.Send("220 ready\r\n");
    if (peer.ReadCommand().rfind("USER ", 0) != 0)
        return;
    peer.Send("230 no password needed\r\n");
    peer.ReadCommand(); // TYPE I
    peer.Send("200 binary\r\n");
    peer.ReadCommand(); // PASV
    // OpenPassive supplies the reply text for the PASV, so it has to run before the client can
    // know where to connect.
    peer.Send(peer.OpenPassive());
    peer.ReadCommand(); // STOR
    peer.AcceptData();
    peer.Send("150 go ahead\r\n");
}

// Whatever the task asks after the transfer (FEAT for MFMT) until it closes.
void AnswerRest(ScriptedFtpPeer& peer)
{
    // Five rounds are an upper bound; an empty command ends the loop earlier. The 211 reply lists
    // no features, so the task finds no MFMT and sets no remote time.
    for (int i = 0; i < 5; ++i) {
        std::string command = peer.ReadCommand();
        if (command.empty())
            return;
        peer.Send(command == "FEAT" ? "211 End\r\n" : "500 not here\r\n");
    }
}

// The size lookup after a doubtful end: FEAT with SIZE, TYPE I, SIZE.
void AnswerSize(ScriptedFtpPeer& peer, size_t size)
{
    // Replies are chosen by the command, not by its position, so the three may come in any order.
    // Anything else ends the helper without an answer.
    for (int i = 0; i < 3; ++i) {
        std::string command = peer.ReadCommand();
        if (command == "FEAT")
            peer.Send("211-Features:\r\n SIZE\r\n211 End\r\n");
        else if (command == "TYPE I")
            peer.Send("200 binary\r\n");
        else if (command.rfind("SIZE ", 0) == 0)
            peer.Send("213 " + std::to_string(size) + "\r\n");
        else
            return;
    }
    // MFMT is not offered: the FEAT answer above is the one the task reads.
}

// Runs the whole task against a real server, with the account taken from the settings, and checks
// contents, folder and time stamp on the server's disk.
TEST_F(SendFileTest, UploadToPyftpdlibArrivesWholeInTheFolderWithItsTimeInUtc)
{
    const std::string root = folder.File("root");
    ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/incoming").c_str(), 0700), 0);
    PyFtpServer server(root);
    ASSERT_TRUE(server.Running());
    // More than 100 blocks, with a last one that is not full.
    const std::string bytes = Pattern(300 * 1024 + 77);
    const std::string path = folder.File("take 1.wav");
    WriteBytes(path, bytes);
    // 2021-03-04 05:06:07 UTC; the process runs in another zone, which
    // must not move the stamp.
    timeval times[2] = {{1614834367, 0}, {1614834367, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
    const char* oldTz = std::getenv("TZ");
    // The text getenv points to may change with the setenv below, so it is copied; oldTz itself
    // serves later only to tell "unset" from "set".
    std::string keptTz = oldTz ? oldTz : "";
    // New York was five hours behind UTC on that date. A stamp made from local time would read
    // 00:06:07 and the remote file would be 18000 seconds off.
    setenv("TZ", "America/New_York", 1);
    tzset();

    WriteSettingString(kSettingsCurrentUser, kSendFtpSection, kSendFtpServer, server.HostPort().c_str());
    WriteSettingString(kSettingsCurrentUser, kSendFtpSection, kSendFtpUserName, "klangor");
    WriteEncipheredSetting(kSendFtpSection, kSendFtpPassword, "secret");
    WriteSettingString(kSettingsCurrentUser, kSendFtpSection, kSendFtpDirectory, "incoming");
    // This reads the account back to show that the enciphered password survives the round trip.
    // The task below is given only the path, so it depends on the same stored settings.
    LFtpUploadAccount account = ReadFtpUploadAccount();
    EXPECT_EQ(account.password, "secret");

    // The 1 selects the FTP upload; the e-mail test at the end passes 0.
    SendFileTask task(nullptr, "Sending File...", SendFileRequest{path, 1});
    task.RunWithProgress(nullptr);
    // The zone is put back before the checks, since a failing ASSERT would leave the test early
    // and let the changed zone reach later tests.
    if (oldTz)
        setenv("TZ", keptTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(task.result(), 0);
    const std::string remote = root + "/incoming/take 1.wav";
    const std::string arrived = ReadWholeFile(remote);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 300 KB of binary data; the two
    // sizes are shown instead.
    EXPECT_TRUE(arrived == bytes) << arrived.size() << " bytes arrived of " << bytes.size();
    struct stat st;
    ASSERT_EQ(stat(remote.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 1614834367);
}

// Each refusal must stop the dialogue at once, return 2 and give exactly one message. A refused
// login names the server, a refused CWD names the folder.
TEST_F(SendFileTest, LoginAndFolderFailuresAreReportedWithTheServerOrFolder)
{
    const std::string path = folder.File("a.bin");
    WriteBytes(path, Pattern(3000));
    struct Case
    {
        const char* what;
        const char* userReply;
        // nullptr here or in cwdReply means that the script neither waits for that command nor
        // answers it.
        const char* passReply;
        const char* cwdReply;
        // The full list of commands expected, so one sent after the refusal fails the case too.
        std::vector<std::string> commands;
        int result;
        std::string message; // %s: the server text
    } cases[] = {
        {"530 fails at once",
         "530 not you\r\n",
         nullptr,
         nullptr,
         {"USER klangor"},
         2,
         "Unable to log onto server \"%s\""},
        {"331 then a refused PASS",
         "331 password\r\n",
         "530 wrong\r\n",
         nullptr,
         {"USER klangor", "PASS secret"},
         2,
         "Unable to log onto server \"%s\""},
        {"CWD refused",
         "331 password\r\n",
         "230 in\r\n",
         "550 no such folder\r\n",
         {"USER klangor", "PASS secret", "CWD take/one"},
         2,
         "Unable to change to FTP directory \"take/one\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
            peer.Send("220 ready\r\n");
            peer.ReadCommand();
            peer.Send(c.userReply);
            if (c.passReply) {
                peer.ReadCommand();
                peer.Send(c.passReply);
            }
            if (c.cwdReply) {
                peer.ReadCommand();
                peer.Send(c.cwdReply);
            }
            peer.QuietFor(2000);
        });
        mailtest::MailTaskContext ctx;
        EXPECT_EQ(UploadFileByFtp(&ctx, path.c_str(), Account(server.port(), "take/one"), Quick()), c.result);
        // Join comes before the recorded commands are read, because the script runs alongside the
        // upload.
        server.Join();
        EXPECT_EQ(server.Commands(), c.commands);
        std::string message = c.message;
        // The port is known only once the server exists, so the address is filled in here. The CWD
        // case has no placeholder and its message stays as it is.
        size_t at = message.find("%s");
        if (at != std::string::npos)
            message.replace(at, 2, "127.0.0.1:" + std::to_string(server.port()));
        EXPECT_EQ(ctx.messages, std::vector<std::string>{message});
    }
    // An account without a server is refused before any connection, with a message of its own.
    mailtest::MailTaskContext ctx;
    LFtpUploadAccount none;
    EXPECT_EQ(UploadFileByFtp(&ctx, path.c_str(), none), 2);
    EXPECT_EQ(ctx.messages, std::vector<std::string>{"The FTP server has not been set."});
}

// Covers two detours: a 230 straight after USER, which must suppress PASS, and a 550 to the first
// STOR, which must lead to a new PASV and a second STOR.
TEST_F(SendFileTest, UserAloneAndASecondStorAfter550Deliver)
{
    // Four blocks, the last one short: the status shows the share before each block.
    const std::string bytes = Pattern(3 * 1024 + 500);
    const std::string path = folder.File("clip.bin");
    WriteBytes(path, bytes);
    std::string received;
    ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
        peer.Send("220 ready\r\n");
        peer.ReadCommand();
        peer.Send("230 no password needed\r\n");
        peer.ReadCommand();
        peer.Send("200 binary\r\n");
        peer.ReadCommand();
        peer.Send(peer.OpenPassive());
        peer.ReadCommand();
        // No data connection is accepted for this first attempt. The retry needs a PASV of its
        // own, hence the second OpenPassive below.
        peer.Send("550 busy, try again\r\n");
        peer.ReadCommand();
        peer.Send(peer.OpenPassive());
        peer.ReadCommand();
        peer.AcceptData();
        peer.Send("150 go ahead\r\n");
        received = peer.ReadAllData();
        peer.Send("226 stored\r\n");
        peer.ReadCommand(); // FEAT
        // Offering MFMT here makes the task send the file's time, unlike the scripts that use
        // AnswerRest.
        peer.Send("211-Features:\r\n MFMT\r\n211 End\r\n");
        peer.ReadCommand(); // MFMT
        peer.Send("213 modified\r\n");
        peer.QuietFor(2000);
    });
    // The expected stamp is worked out from the local file's own time, in UTC and as fourteen
    // digits, so the test holds whenever and in whichever zone it runs.
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    tm utc{};
    gmtime_r(&st.st_mtime, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &utc);

    mailtest::MailTaskContext ctx;
    EXPECT_EQ(UploadFileByFtp(&ctx, path.c_str(), Account(server.port()), Quick()), 0);
    server.Join();
    EXPECT_TRUE(received == bytes) << received.size() << " bytes arrived of " << bytes.size();
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"USER klangor", "TYPE I", "PASV", "STOR clip.bin",
                                                           "PASV", "STOR clip.bin", "FEAT",
                                                           std::string("MFMT ") + stamp + " clip.bin"}));
    EXPECT_TRUE(ctx.messages.empty());
    // Of the lines the context recorded, those starting with "1:clip.bin:" carry the percentage.
    // For 3572 bytes the shares sent before each block are 0, 1024, 2048 and 3072, which round to
    // 0, 29, 57 and 86 percent.
    std::vector<std::string> status;
    for (const std::string& line : ctx.lines)
        if (line.rfind("1:clip.bin:", 0) == 0)
            status.push_back(line);
    // 1024 / 3572 of the whole per block, shown before the block's step.
    EXPECT_EQ(status, (std::vector<std::string>{"1:clip.bin:  0%", "1:clip.bin: 29%", "1:clip.bin: 57%",
                                                "1:clip.bin: 86%"}));
    // back() on an empty vector is undefined, so an upload without progress has to stop the test
    // here.
    ASSERT_FALSE(ctx.progress.empty());
    EXPECT_DOUBLE_EQ(ctx.progress.back(), 1.0);
    std::vector<std::string> firstLines;
    for (const std::string& line : ctx.lines)
        if (line.rfind("0:", 0) == 0)
            firstLines.push_back(line);
    EXPECT_EQ(firstLines, (std::vector<std::string>{"0:Connecting to...", "0:Uploading file..."}));
}

// Above 100 blocks the progress moves in hundredths instead of per block. 250 blocks with a step
// after every third give 83 steps, so the bar ends at 0.83 and not at 1.
TEST_F(SendFileTest, LongFilesShowAHundredthEveryHundredthOfTheBlocks)
{
    // 250 blocks: a hundredth after every third block.
    const std::string bytes = Pattern(250 * 1024);
    const std::string path = folder.File("long.bin");
    WriteBytes(path, bytes);
    ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
        LogInAndStartStore(peer);
        peer.ReadAllData();
        peer.Send("226 stored\r\n");
        AnswerRest(peer);
    });
    mailtest::MailTaskContext ctx;
    LFtpUploadTimings timings = Quick();
    // The fake clock would bring NOOPs within 250 blocks, and this script answers none while it
    // reads the data.
    timings.clock = nullptr; // no keep-alive in this short transfer
    EXPECT_EQ(UploadFileByFtp(&ctx, path.c_str(), Account(server.port()), timings), 0);
    server.Join();
    std::vector<std::string> status;
    for (const std::string& line : ctx.lines)
        if (line.rfind("1:long.bin:", 0) == 0)
            status.push_back(line);
    // After the first block, then after blocks 3, 6, ... 249 (83 steps).
    ASSERT_EQ(status.size(), 84u);
    // The percentage is shown before its step is added: the first two lines both read 0%, and the
    // 84th reads 82% although the progress then stands at 0.83.
    EXPECT_EQ(status.front(), "1:long.bin:  0%");
    EXPECT_EQ(status[1], "1:long.bin:  0%");
    EXPECT_EQ(status[2], "1:long.bin:  1%");
    EXPECT_EQ(status.back(), "1:long.bin: 82%");
    // A tolerance is used because hundredths have no exact binary form.
    EXPECT_NEAR(ctx.progress.back(), 0.83, 1e-9);
}

// When the closing reply is a 426, or NOOPs are unanswered and no 226 arrives, the task asks for
// the remote size and succeeds only if it equals the local one. A 226 settles the matter without
// asking, and a 451 with all NOOPs answered fails without asking.
TEST_F(SendFileTest, DoubtfulEndsCountOnlyWhenTheRemoteSizeMatches)
{
    const std::string bytes = Pattern(100 * 1024); // 100 blocks: NOOPs before blocks 31, 62 and 93
    const std::string path = folder.File("song.bin");
    WriteBytes(path, bytes);
    struct Case
    {
        const char* what;
        bool answerNoopsLate; // the NOOPs' replies come only after the data
        const char* closing;  // nullptr: none
        // Added to the true size for the SIZE answer: 102400 with -7 is reported as 102393. As -1
        // is taken as the marker, a file one byte short cannot be expressed.
        long sizeOffset;      // -1: not asked
        int result;
    } cases[] = {
        {"426, same size", false, "426 connection closed\r\n", 0, 0},
        {"426, other size", false, "426 connection closed\r\n", 1, 2},
        {"unanswered NOOP, 226 among the late replies", true, "226 stored\r\n", -1, 0},
        {"unanswered NOOP, no closing reply, same size", true, nullptr, 0, 0},
        {"unanswered NOOP, no closing reply, other size", true, nullptr, -7, 2},
        {"unanswered NOOP, 451 at the end, same size", true, "451 local error\r\n", 0, 0},
        {"unanswered NOOP, 451 at the end, other size", true, "451 local error\r\n", 5, 2},
        {"plain 451 at the end", false, "451 local error\r\n", -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts the clock afresh, so all of them see the NOOPs before the same blocks.
        g_fakeNow = 0;
        std::string received;
        ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
            LogInAndStartStore(peer);
            // Here the data stays unread until the third NOOP, so the 92 blocks before it must fit
            // into the socket buffers. A much larger file could stall both sides.
            if (!c.answerNoopsLate) {
                for (int i = 0; i < 3; ++i) {
                    if (peer.ReadCommand() != "NOOP")
                        return;
                    peer.Send("200 ok\r\n");
                }
            }
            received = peer.ReadAllData();
            // The NOOPs have waited on the control connection during the whole transfer; their
            // three replies now come in one run, directly followed by the closing reply if there
            // is one.
            if (c.answerNoopsLate)
                for (int i = 0; i < 3; ++i)
                    if (peer.ReadCommand() == "NOOP")
                        peer.Send("200 ok\r\n");
            if (c.closing)
                peer.Send(c.closing);
            // The sum is formed in signed arithmetic so that a negative offset works, and
            // converted afterwards.
            if (c.sizeOffset != -1)
                AnswerSize(peer, size_t(long(bytes.size()) + c.sizeOffset));
            AnswerRest(peer);
        });
        mailtest::MailTaskContext ctx;
        EXPECT_EQ(UploadFileByFtp(&ctx, path.c_str(), Account(server.port()), Quick()), c.result);
        server.Join();
        // The data arrives whole in every case, even where 2 is expected: the result hangs on the
        // replies and the reported size alone.
        EXPECT_TRUE(received == bytes) << received.size() << " bytes arrived of " << bytes.size();
        std::vector<std::string> commands = server.Commands();
        int noops = 0;
        for (const std::string& command : commands)
            noops += command == "NOOP";
        // A fourth NOOP would be due only before block 124, beyond the 100 blocks sent.
        EXPECT_EQ(noops, 3);
        bool askedSize = false;
        for (const std::string& command : commands)
            askedSize |= command == "SIZE song.bin";
        EXPECT_EQ(askedSize, c.sizeOffset != -1);
        EXPECT_TRUE(ctx.messages.empty());
    }
}

// A 451 to a NOOP is a definite failure, not a doubtful end: the result is 2 and no SIZE or FEAT
// follows.
TEST_F(SendFileTest, KeepAliveRefusedWith451FailsTheTransfer)
{
    const std::string path = folder.File("song.bin");
    WriteBytes(path, Pattern(100 * 1024));
    g_fakeNow = 0;
    ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
        LogInAndStartStore(peer);
        if (peer.ReadCommand() != "NOOP")
            return;
        peer.Send("451 local error\r\n");
        // The data is drained so that the client cannot be held up by full socket buffers.
        peer.ReadAllData();
        peer.QuietFor(1500);
    });
    mailtest::MailTaskContext ctx;
    EXPECT_EQ(UploadFileByFtp(&ctx, path.c_str(), Account(server.port()), Quick()), 2);
    server.Join();
    std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(commands.back(), "NOOP") << "nothing after the refused keep-alive";
}

// Cancelling gives 1 when the server confirms the ABOR, with or without a 426 before the 226, and
// 2 when it rejects the command. No message is shown either way.
TEST_F(SendFileTest, CancelDuringTheTransferSendsAbor)
{
    // Larger than the socket buffers take, so the client is still sending.
    const std::string path = folder.File("big.bin");
    WriteBytes(path, Pattern(48 * 1024 * 1024));
    struct Case
    {
        const char* aborReply;
        int result;
    } cases[] = {
        {"426 aborted\r\n226 abort done\r\n", 1},
        {"226 abort done\r\n", 1},
        {"500 what\r\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aborReply);
        // The script sets the cancel flag from its own side, so the context is declared before the
        // server and outlives it.
        mailtest::MailTaskContext ctx;
        std::string abor;
        ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
            LogInAndStartStore(peer);
            // Waiting for the first data makes sure that the cancel falls into a running transfer
            // and not into the login.
            peer.ReadSomeData();
            ctx.cancel = true; // the data stays unread from here on
            abor = peer.ReadCommand();
            peer.Send(c.aborReply);
            peer.QuietFor(1500);
        });
        LFtpUploadTimings timings = Quick();
        // With the fake clock the script's ReadCommand could get a NOOP where it expects the ABOR.
        timings.clock = nullptr; // no keep-alive comes before the ABOR
        EXPECT_EQ(UploadFileByFtp(&ctx, path.c_str(), Account(server.port()), timings), c.result);
        server.Join();
        EXPECT_EQ(abor, "ABOR");
        EXPECT_TRUE(ctx.messages.empty());
    }
}

// ---- the e-mail branch ---------------------------------------------------------

TEST_F(SendFileTest, EmailBranchTakesTheStoredFieldsAndTheTextFile)
{
    // sendmail as a capture script.
    const std::string rec = folder.File("stdin");
    const std::string sendmail = folder.File("sendmail");
    // The script saves its standard input, the complete message, to a file. It must be executable,
    // hence 0755, and the single quotes keep a path with spaces in one piece.
    WriteBytes(sendmail, "#!/bin/sh\n/bin/cat > '" + rec + "'\n", 0755);
    SetSendmailProgramPath(sendmail.c_str());
    WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailUseMailProgram, "0");
    WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailUseSendmail, "1");
    WriteSettingString(kSettingsCurrentUser, kEmailSection, kEmailReplyTo, "ann@example.test");
    const std::string text = folder.File("0AbCdEf");
    // The first line has 300 characters, so a reader taking 259 at a time gets it in two parts,
    // 259 and 41, and must join them without a break or a loss.
    const std::string body = std::string(300, 'x') + "\nsecond line"; // longer than one 259-byte piece
    WriteBytes(text, body);
    WriteSettingString(kSettingsCurrentUser, kSendEmailSection, kSendEmailAddress, "bob@example.test");
    // The subject is left empty on purpose: the message must then carry the standard subject line
    // checked below.
    WriteSettingString(kSettingsCurrentUser, kSendEmailSection, kSendEmailSubject, "");
    WriteSettingString(kSettingsCurrentUser, kSendEmailSection, kSendEmailContentsFile, text.c_str());
    const std::string path = folder.File("song.mp3");
    WriteBytes(path, "ID3");

    SendFileTask task(nullptr, "Sending File...", SendFileRequest{path, 0});
    task.RunWithProgress(nullptr);
    // The override is not tied to this test, so it is cleared before the checks.
    SetSendmailProgramPath(nullptr);
    EXPECT_EQ(task.result(), 0);
    std::string message = ReadWholeFile(rec);
    // rfind with position 0 matches only at the very start, so this fixes the order of the headers
    // and that nothing precedes them.
    EXPECT_EQ(message.rfind("Mime-Version: 1.0\nFrom: ann@example.test\nTo: bob@example.test\n"
                            "Subject: Klangor Audio Editor Generated Email\n",
                            0),
              0u)
        << message.substr(0, 200);
    EXPECT_NE(message.find("charset=\"utf-8\"\n\n" + body + "\n--gc0p4Jq0M2Yt08jU534c0\n"),
              std::string::npos);
    // The three bytes "ID3" become the four base64 characters SUQz without padding. The encoded
    // line ends in CR LF, while the headers around it use a bare LF.
    EXPECT_NE(message.find("filename=\"song.mp3\"\n\nSUQz\r\n"), std::string::npos);
    char defaults[260];
    // The test never writes this value itself, so the "1" shows that the e-mail branch stored it
    // along the way.
    ReadSettingString(kSettingsCurrentUser, kEmailSection, kEmailDefaultsSet, "", defaults);
    EXPECT_STREQ(defaults, "1");
}

} // namespace
