/*
 * Drives the FTP client over real sockets and checks its results, the replies it consumes and the
 * exact commands it sends. Scripted servers play one side of the conversation: a ReadCommand in a
 * script pairs with one command from the client, so a command too many or too few shifts the
 * replies that follow and fails the test. The client functions return 0 for success, 1 for a
 * cancelled wait and 2 for failure. Tests that compare commands close the connection, join the
 * server and then read Commands(), so the script has ended before its record is examined. The last
 * test repeats the main path against a pyftpdlib server.
 */
#include "net/ftp/ftp_client.h"

#include "core/net/net_test_helper.h"
#include "core/text/string_list.h"
#include "tests/net/ftp/ftp_server_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using ftptest::PyFtpServer;
using ftptest::ScriptedFtpPeer;
using ftptest::ScriptedFtpServer;
using nettest::TempFolder;
using nettest::TestTaskContext;

// Connects without logging in, so a script behind it needs no greeting and sees no USER or PASS.
// ConnectResolved returns 0 on success, which is turned into a bool here for ASSERT_TRUE.
bool ConnectTo(LTaskContext* ctx, LFtpConnection* connection, uint16_t port)
{
    LHostAddressList list;
    ResolveHostAddresses(&list, "127.0.0.1");
    return connection->ConnectResolved(ctx, "127.0.0.1", list, port, 5000) == 0;
}

// Sets the cancel flag, then waits until the client has asked at least once
// since, so the reply that follows arrives after the client gave up waiting.
void CancelAndWaitForTheClient(TestTaskContext* ctx)
{
    // The flag is set before the counter is sampled. The other way round, a check made before the
    // flag was up could raise the counter and end the wait too early.
    ctx->cancel = true;
    int seen = ctx->tests.load();
    // The wait is bounded at 1000 sleeps of 5 ms, about five seconds, so a client that stops
    // asking lets the script go on instead of hanging the test.
    for (int i = 0; i < 1000 && ctx->tests.load() <= seen; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The stream is closed on return, which flushes the bytes before a test hands the path to the
// client.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Multiplying by 131 cycles every 256 bytes, and the i / 977 term shifts that cycle as the offset
// grows. Offsets 0, 1024 and 2048 therefore hold 0, 1 and 2, so a lost, repeated or swapped block
// changes the comparison instead of matching its neighbour.
std::string Pattern(size_t size)
{
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return bytes;
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty content
// fails without an exception.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char kFeatWithSize[] = "211-Features:\r\n SIZE\r\n211 End\r\n";

// Plays the LIST exchange from the data connection to the closing reply. The script must already
// have answered PASV with OpenPassive and read the LIST command. The data connection is closed
// before the closing reply goes out, since its end marks the end of the listing.
void ServePassiveList(ScriptedFtpPeer& peer, const std::string& listing, const std::string& closing)
{
    peer.AcceptData();
    peer.Send("150 Here comes the listing\r\n");
    peer.SendData(listing);
    peer.CloseData();
    peer.Send(closing);
}

TEST(FtpClient, RepliesReadAsTheLastLineCodeAndText)
{
    // The line has 304 characters before its break. Of the 259 that are kept, four are the code
    // and the space, which leaves 255 for the text.
    const std::string longLine = "250 " + std::string(300, 'x') + "\r\n";
    ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
        peer.Send("220 Welcome\r\n"
                  "200\r\n"
                  "211-Features:\r\n SIZE\r\n211-more\r\n211 End\r\n"
                  "230-Hello\r\nplain text\r\n"
                  "\r\n   \r\n226 Done\r\n"
                  "12\r\n"
                  "213-Status\r213 Inner\r\n" + // a bare CR inside a line breaks it too
                  longLine);
    });
    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    // One entry for each FtpReadReply call, not for each line sent: continuation lines and blank
    // lines yield no entry of their own. Text starts at the fifth character whatever the first
    // four are, so "plain text" gives "n text" with code 0.
    const struct
    {
        uint16_t code;
        std::string text;
    } expected[] = {
        {220, "Welcome"}, {200, ""},
        {211, "End"},     {0, "n text"}, // a text line ends the reply
        {226, "Done"},    {12, ""},
        {213, "Inner"},   {250, std::string(255, 'x')}, // the line reader keeps 259 bytes
    };
    for (const auto& e : expected) {
        // Seeded with a value no reply carries, so a read that leaves the code untouched is
        // noticed.
        uint16_t code = 99;
        char text[260];
        ASSERT_EQ(FtpReadReply(&ctx, &connection, &code, text, 5000), 0);
        EXPECT_EQ(code, e.code);
        EXPECT_EQ(std::string(text), e.text);
    }
    // Once the script has ended nothing more will arrive, so the next read meets the closed
    // connection. It must also set the code to 0 rather than leave the seed in place.
    server.Join();
    uint16_t code = 99;
    char text[260];
    EXPECT_EQ(FtpReadReply(&ctx, &connection, &code, text, 5000), 2) << "a closed connection fails the read";
    EXPECT_EQ(code, 0);
}

TEST(FtpClient, CommandResultsFollowTheReplyCode)
{
    // The server answers each command with the code it names.
    ScriptedFtpServer server([](ScriptedFtpPeer& peer) {
        // "CODE 125" cut at offset 5 gives "125", so the answer is "125 said". An empty command
        // ends the loop, which is how the script finishes after the client closes.
        for (std::string command = peer.ReadCommand(); !command.empty(); command = peer.ReadCommand())
            peer.Send(command.substr(5) + " said\r\n");
    });
    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    // FtpCommand accepts 125 and 150 as well as the codes from 200 to 399, while FtpCommandOk
    // rejects those two because the command is not finished yet. 100 and 199 show that the other
    // 1xx codes fail in both. 500 is left out on purpose of the script: before a positive FEAT it
    // makes FtpCommand read one more reply, which this server does not send.
    const struct
    {
        uint16_t code;
        int command;
        int commandOk;
    } cases[] = {
        {125, 0, 2}, {150, 0, 2}, {200, 0, 0}, {250, 0, 0}, {331, 0, 0}, {399, 0, 0}, {100, 2, 2},
        {199, 2, 2}, {400, 2, 2}, {421, 2, 2}, {426, 2, 2}, {550, 2, 2}, {552, 2, 2}, {554, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string command = "CODE " + std::to_string(c.code) + "\r\n";
        uint16_t code = 0;
        char text[260];
        EXPECT_EQ(FtpCommand(&ctx, &connection, command.c_str(), &code, text), c.command);
        EXPECT_EQ(code, c.code);
        EXPECT_STREQ(text, "said");
        EXPECT_EQ(FtpCommandOk(&ctx, &connection, command.c_str()), c.commandOk);
    }
    connection.Close();
}

TEST(FtpClient, A500BeforeAPositiveFeatIsFollowedByOneMoreReply)
{
    ScriptedFtpServer server([](ScriptedFtpPeer& peer) {
        peer.ReadCommand();
        // With no positive FEAT so far, the first XYZ has to take both replies and report the
        // first one. If it left the second behind, NOOP would read "500 second" instead of "200
        // after".
        peer.Send("500 first\r\n500 second\r\n");
        peer.ReadCommand();
        peer.Send("200 after\r\n");
        peer.ReadCommand();
        peer.Send(kFeatWithSize);
        peer.ReadCommand();
        // Both replies are sent at once, but now the features are known and XYZ takes just the
        // first. The NOOP that follows finds "200 left" already waiting, and its own answer, "200
        // late", stays unread.
        peer.Send("500 only\r\n200 left\r\n");
        peer.ReadCommand();
        peer.Send("200 late\r\n");
        peer.QuietFor(10000);
    });
    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    uint16_t code = 0;
    char text[260];
    EXPECT_EQ(FtpCommand(&ctx, &connection, "XYZ\r\n", &code, text), 2);
    EXPECT_EQ(code, 500);
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(FtpCommand(&ctx, &connection, "NOOP\r\n", &code, text), 0);
    EXPECT_STREQ(text, "after") << "the second 500 was consumed by the first command";

    FtpReadFeatures(&ctx, &connection);
    ASSERT_TRUE(connection.features & LFtpConnection::featuresKnown);
    EXPECT_EQ(FtpCommand(&ctx, &connection, "XYZ\r\n", &code, text), 2);
    EXPECT_STREQ(text, "only");
    EXPECT_EQ(FtpCommand(&ctx, &connection, "NOOP\r\n", &code, text), 0);
    EXPECT_STREQ(text, "left") << "after a positive FEAT a 500 owes nothing more";
    connection.Close();
}

TEST(FtpClient, ACancelledWaitStillConsumesTheOwedReply)
{
    // Declared before the server because the script holds a reference to it: locals are destroyed
    // in reverse order, so the context outlives the server.
    TestTaskContext ctx;
    ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
        const char* owed[] = {"200 owed\r\n", "211-Features:\r\n SIZE\r\n211 End\r\n",
                              "227 Entering Passive Mode (127,0,0,1,4,1)\r\n"};
        // Each round reads two commands. The first gets its reply only after the client has given
        // up on it, and the second is PWD, which must skip that late reply to reach "257".
        for (const char* reply : owed) {
            peer.ReadCommand();
            CancelAndWaitForTheClient(&ctx);
            peer.Send(reply);
            peer.ReadCommand();
            peer.Send("257 \"/fresh\"\r\n");
        }
    });
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    LStringListTemplate<char> lines;
    char address[260];
    // The three steps owe a one-line reply, a multi-line reply and a passive reply. The multi-line
    // one must be skipped as a whole, or PWD would read one of its lines.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        int result = step == 0   ? FtpCommand(&ctx, &connection, "NOOP\r\n", nullptr, nullptr)
                     : step == 1 ? FtpCommandLines(&ctx, &connection, "FEAT\r\n", &lines)
                                 : FtpPassive(&ctx, &connection, address);
        EXPECT_EQ(result, 1);
        // The flag must be down before PWD is sent, or that command would be cancelled as well.
        ctx.cancel = false;
        uint16_t code = 0;
        char text[260];
        EXPECT_EQ(FtpCommand(&ctx, &connection, "PWD\r\n", &code, text), 0);
        EXPECT_EQ(code, 257);
        EXPECT_STREQ(text, "\"/fresh\"") << "the next command reads its own reply";
    }
    // The FEAT reply was skipped as an owed reply, so its SIZE line must not have set a bit.
    EXPECT_EQ(connection.features, 0u);
    connection.Close();
}

TEST(FtpClient, FeatureLinesSetTheFeatureBits)
{
    // Names are matched with regard to case: "Size*;", "size" and "utf8" set nothing, and a size
    // fact counts only on the MLST line. The line count includes the opening line but not the
    // closing one, so the first case has 7 lines. A refused FEAT leaves hasSize without
    // featuresKnown, so SIZE is still worth trying. A bare "211" opens a multi-line reply here,
    // although FtpReadReply takes a bare "200" as complete.
    const struct
    {
        const char* reply;
        int result;
        uint64_t lines;
        uint32_t features;
    } cases[] = {
        {"211-Features:\r\n MDTM\r\n SIZE\r\n MLST type*;size*;modify*;\r\n MLSD\r\n MFMT\r\n UTF8\r\n211 "
         "End\r\n",
         0, 7,
         LFtpConnection::featuresKnown | LFtpConnection::hasSize | LFtpConnection::hasMlstSize |
             LFtpConnection::hasMlsd | LFtpConnection::hasMfmt | LFtpConnection::hasUtf8},
        {"211-Features:\r\n MLST type*;Size*;\r\n size\r\n utf8\r\n211 End\r\n", 0, 4,
         LFtpConnection::featuresKnown},
        {"211-Features:\r\n MLST type*;\r\n size*\r\n211 End\r\n", 0, 3, LFtpConnection::featuresKnown},
        {"500 FEAT not understood\r\n", 2, 1, LFtpConnection::hasSize},
        {"211\r\n SIZE\r\n211 End\r\n", 0, 2, LFtpConnection::featuresKnown | LFtpConnection::hasSize},
        {"211 No features\r\n", 0, 1, LFtpConnection::featuresKnown},
        {"\r\n", 2, 0, LFtpConnection::hasSize}, // an empty first line ends a reply that is not positive
    };
    // Each reply is sent twice, once for FtpCommandLines and once for FtpReadFeatures. Seven cases
    // therefore give the 14 commands checked at the end.
    ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
        for (const auto& c : cases) {
            peer.ReadCommand();
            peer.Send(c.reply);
            peer.ReadCommand();
            peer.Send(c.reply);
        }
    });
    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        LStringListTemplate<char> lines;
        EXPECT_EQ(FtpCommandLines(&ctx, &connection, "FEAT\r\n", &lines), c.result);
        ASSERT_EQ(lines.Count(), c.lines);
        // Starts at 1 because in a one-line reply such as "211 No features" the first line is also
        // the last, and it is kept.
        for (uint64_t i = 1; i < lines.Count(); ++i)
            EXPECT_NE(std::string(lines[i]).substr(0, 4), "211 ") << "the closing line is not kept";
        // Cleared so that bits from the previous case cannot stand in for bits this reply should
        // set.
        connection.features = 0;
        FtpReadFeatures(&ctx, &connection);
        EXPECT_EQ(connection.features, c.features);
    }
    connection.Close();
    server.Join();
    EXPECT_EQ(server.Commands().size(), 2 * std::size(cases));
}

TEST(FtpClient, PassiveTakesThePortFromTheReplyAndTheHostFromTheConnection)
{
    // The last two numbers are the high and low byte of the port: 4 * 256 + 1 = 1025 and 195 * 256
    // + 80 = 50000. The first four are ignored in favour of the address of the control connection.
    // Parentheses, six numbers and code 227 are all required, so a well-formed group behind a 200
    // still fails.
    const struct
    {
        const char* reply;
        int result;
        const char* address;
    } cases[] = {
        {"227 Entering Passive Mode (10,0,0,1,4,1)\r\n", 0, "127.0.0.1:1025"},
        {"227 Entering Passive Mode (192,168,1,20,195,80).\r\n", 0, "127.0.0.1:50000"},
        {"227 Entering Passive Mode 10,0,0,1,4,1\r\n", 2, ""},
        {"227 Entering Passive Mode (10,0,0,1,4)\r\n", 2, ""},
        {"200 (10,0,0,1,4,1)\r\n", 2, ""},
        {"425 Cannot open\r\n", 2, ""},
    };
    ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
        for (const auto& c : cases) {
            // Any other command ends the script, so a client that is out of step gets a failed
            // read instead of a misleading answer.
            if (peer.ReadCommand() != "PASV")
                return;
            peer.Send(c.reply);
        }
    });
    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Filled beforehand to show that a failed call empties the buffer rather than leaving an
        // old address in it.
        char address[260] = "stale";
        EXPECT_EQ(FtpPassive(&ctx, &connection, address), c.result);
        EXPECT_STREQ(address, c.address);
    }
    connection.Close();
}

TEST(FtpClient, SizeAfterARefusedFeatAsksFeatAgainThenTypeAndSize)
{
    ScriptedFtpServer server([](ScriptedFtpPeer& peer) {
        // FEAT is refused in both rounds, and the refusal is not remembered as an answer, so the
        // second size query starts with FEAT again.
        for (int round = 0; round < 2; ++round) {
            peer.ReadCommand();
            peer.Send("500 FEAT not understood\r\n");
            peer.ReadCommand();
            peer.Send("200 Type set to I\r\n");
            peer.ReadCommand();
            peer.Send(round == 0 ? "213 1234\r\n" : "213 -1\r\n");
        }
        // SIZE -1 is no answer: the listing follows.
        peer.ReadCommand();
        peer.Send("200 Type set to A\r\n");
        peer.ReadCommand();
        // The reply names a host other than loopback. The listing still arrives, because the
        // client takes only the port from it.
        peer.Send(peer.OpenPassive("10,9,8,7"));
        peer.ReadCommand();
        ServePassiveList(peer, "-rw-r--r--   1 owner group 77 Jan 01 12:00 SONG.MP3\r\n", "226 Done\r\n");
    });
    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    uint64_t size = 99;
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "song.mp3", &size), 0);
    EXPECT_EQ(size, 1234u);
    // An exact comparison: featuresKnown must be absent, since that is what makes the next query
    // repeat FEAT.
    EXPECT_EQ(connection.features, LFtpConnection::hasSize);
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "song.mp3", &size), 0);
    EXPECT_EQ(size, 77u) << "the listing's entry, matched without regard to case";
    connection.Close();
    server.Join();
    const std::vector<std::string> expected = {"FEAT",   "TYPE I", "SIZE song.mp3",
                                               "FEAT",   "TYPE I", "SIZE song.mp3",
                                               "TYPE A", "PASV",   "LIST song.mp3"};
    EXPECT_EQ(server.Commands(), expected);
}

TEST(FtpClient, MlstSizesAndMissingFilesAndNoMlsdOnTheControlConnection)
{
    // MLSD is offered but must not be used for a size query, which the command list at the end
    // confirms. FEAT appears there once, because a positive answer holds for the rest of the
    // connection.
    ScriptedFtpServer server([](ScriptedFtpPeer& peer) {
        peer.ReadCommand();
        peer.Send("211-Features:\r\n MLST type*;size*;modify*;\r\n MLSD\r\n211 End\r\n");
        peer.ReadCommand();
        peer.Send("250-Listing a.mp3\r\n Type=file;Size=1234;Modify=20200101120000; a.mp3\r\n250 End\r\n");
        peer.ReadCommand();
        peer.Send("550 No such file\r\n");
        peer.ReadCommand();
        peer.Send("250-Listing b.mp3\r\n type=file; b.mp3\r\n250 End\r\n");
        // Neither size fact nor SIZE: the listing, refused.
        peer.ReadCommand();
        peer.Send("200 Type set to A\r\n");
        peer.ReadCommand();
        peer.Send(peer.OpenPassive());
        peer.ReadCommand();
        // The client opens the data connection before it reads the answer to LIST, so the script
        // accepts it even though it then refuses the command.
        peer.AcceptData();
        peer.Send("550 No such file\r\n");
        peer.ReadCommand();
        peer.Send("200 in step\r\n");
        peer.ReadCommand();
        peer.Send("250-Listing c.mp3\r\n type=file;size=-5; c.mp3\r\n250 End\r\n");
    });
    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    uint64_t size = 99;
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "a.mp3", &size), 0);
    EXPECT_EQ(size, 1234u);
    // A 550 to MLST means the file does not exist, reported as success with size 0. A 550 to LIST,
    // as for b.mp3 below, is a failure.
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "missing.mp3", &size), 0) << "a missing file is no failure";
    EXPECT_EQ(size, 0u);
    size = 99;
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "b.mp3", &size), 2);
    EXPECT_EQ(size, 0u);
    uint16_t code = 0;
    char text[260];
    EXPECT_EQ(FtpCommand(&ctx, &connection, "NOOP\r\n", &code, text), 0);
    EXPECT_STREQ(text, "in step") << "a refused LIST owes no closing reply";
    // A size of -5 fails at once, without falling back to the listing: MLST c.mp3 is the last
    // command expected.
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "c.mp3", &size), 2) << "a negative size other than -1";
    connection.Close();
    server.Join();
    const std::vector<std::string> expected = {"FEAT",       "MLST a.mp3", "MLST missing.mp3",
                                               "MLST b.mp3", "TYPE A",     "PASV",
                                               "LIST b.mp3", "NOOP",       "MLST c.mp3"};
    EXPECT_EQ(server.Commands(), expected);
}

TEST(FtpClient, TypeAnsweredOtherThan200SkipsSizeAndTheListingsFirstLineDecides)
{
    ScriptedFtpServer server([](ScriptedFtpPeer& peer) {
        peer.ReadCommand();
        peer.Send(kFeatWithSize);
        peer.ReadCommand(); // TYPE I
        // A positive code is not enough for TYPE I. Anything but 200 makes the client skip SIZE
        // and go on to TYPE A and the listing.
        peer.Send("250 Fine\r\n");
        peer.ReadCommand();
        peer.Send("200 Type set to A\r\n");
        peer.ReadCommand();
        peer.Send(peer.OpenPassive());
        peer.ReadCommand();
        ServePassiveList(peer, "-rw-r--r--   1 owner group 4321 Jan 01 12:00 SONG.MP3\r\n", "226 Done\r\n");

        peer.ReadCommand(); // TYPE I
        peer.Send("200 Type set to I\r\n");
        peer.ReadCommand();
        // -5 ends the query with a failure and no listing follows, unlike -1, which counts as no
        // answer.
        peer.Send("213 -5\r\n");

        peer.ReadCommand(); // TYPE I
        peer.Send("200 Type set to I\r\n");
        peer.ReadCommand();
        // A 550 to SIZE does not mean a missing file, as it does for MLST, so the listing is asked
        // next.
        peer.Send("550 Not a plain file\r\n");
        peer.ReadCommand();
        peer.Send("200 Type set to A\r\n");
        peer.ReadCommand();
        peer.Send(peer.OpenPassive());
        peer.ReadCommand();
        ServePassiveList(peer, "total 8\r\n-rw-r--r--   1 owner group 10 Jan 01 12:00 y.mp3\r\n",
                         "226 Done\r\n");
    });
    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    uint64_t size = 0;
    // The name is matched as a pattern and without regard to case, so "s*.mp3" finds SONG.MP3 and
    // its 4321 bytes.
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "s*.mp3", &size), 0);
    EXPECT_EQ(size, 4321u);
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "x.mp3", &size), 2);
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "y.mp3", &size), 2) << "a total line first gives no size";
    EXPECT_EQ(size, 0u);
    connection.Close();
    server.Join();
    const std::vector<std::string> expected = {"FEAT",        "TYPE I", "TYPE A",     "PASV",
                                               "LIST s*.mp3", "TYPE I", "SIZE x.mp3", "TYPE I",
                                               "SIZE y.mp3",  "TYPE A", "PASV",       "LIST y.mp3"};
    EXPECT_EQ(server.Commands(), expected);
}

TEST(FtpClient, CancellingTheListingClosesItAndKeepsTheControlConnectionInStep)
{
    TestTaskContext ctx;
    ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
        peer.ReadCommand();
        // FEAT and SIZE are both refused to bring the client to the listing, the step that is
        // cancelled here.
        peer.Send("500 FEAT not understood\r\n");
        peer.ReadCommand();
        peer.Send("200 Type set to I\r\n");
        peer.ReadCommand();
        peer.Send("550 No SIZE here\r\n");
        peer.ReadCommand();
        peer.Send("200 Type set to A\r\n");
        peer.ReadCommand();
        peer.Send(peer.OpenPassive());
        peer.ReadCommand();
        peer.AcceptData();
        peer.Send("150 Here comes the listing\r\n");
        // The matching entry is complete when the cancel comes, but the listing has not ended, so
        // the call must still return 1 with size 0 and not 10.
        peer.SendData("-rw-r--r--   1 owner group 10 Jan 01 12:00 z.mp3\r\n");
        CancelAndWaitForTheClient(&ctx);
        peer.ReadAllData(); // until the client closes
        peer.CloseData();
        // The 150 left a closing reply owed. It is sent after the client has dropped the data
        // connection, and the NOOP that follows must read past it to reach "200 fresh".
        peer.Send("426 Transfer aborted\r\n");
        peer.ReadCommand();
        peer.Send("200 fresh\r\n");
    });
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    uint64_t size = 99;
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "z.mp3", &size), 1);
    EXPECT_EQ(size, 0u);
    ctx.cancel = false;
    uint16_t code = 0;
    char text[260];
    EXPECT_EQ(FtpCommand(&ctx, &connection, "NOOP\r\n", &code, text), 0);
    EXPECT_STREQ(text, "fresh");
    connection.Close();
}

TEST(FtpClient, NamesWithLineBreaksAreRefusedBeforeAnyCommand)
{
    TempFolder folder;
    // The local file exists, so a refused store can only be due to the remote name.
    WriteFile(folder.File("a.wav"), "data");
    ScriptedFtpServer server([](ScriptedFtpPeer& peer) {
        peer.ReadCommand();
        peer.Send("200 ok\r\n");
    });
    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    uint64_t size = 0;
    // A line break inside a name would end the command there and turn the rest into a command of
    // its own. CR LF, a lone LF and a trailing CR are each refused, and the server must see
    // nothing but the NOOP sent afterwards.
    for (const char* name : {"a.wav\r\nDELE b.wav", "a.wav\nDELE b.wav", "a.wav\r"}) {
        EXPECT_EQ(FtpGetFileSize(&ctx, &connection, name, &size), 2);
        EXPECT_EQ(FtpStoreFile(&ctx, &connection, folder.File("a.wav").c_str(), name), 2);
        EXPECT_EQ(FtpChangeFolder(&ctx, &connection, name), 2);
    }
    EXPECT_EQ(FtpCommand(&ctx, &connection, "NOOP\r\n", nullptr, nullptr), 0);
    connection.Close();
    server.Join();
    EXPECT_EQ(server.Commands(), std::vector<std::string>{"NOOP"});

    LFtpConnection login;
    EXPECT_EQ(FtpConnectAndLogin(&ctx, &login, "127.0.0.1:1", "user\r\nDELE x", "pw"), 2);
    EXPECT_EQ(FtpConnectAndLogin(&ctx, &login, "127.0.0.1:1", "user", "pw\nDELE x"), 2);
}

TEST(FtpClient, LoginSendsPassUnlessUserIsEnough)
{
    // A null reply marks where the script stops, and the last field counts the commands sent until
    // then. A 230 to USER makes PASS unnecessary, and a 421 greeting ends the login before any
    // command.
    const struct
    {
        const char* greeting;
        const char* userReply;
        const char* passReply;
        int result;
        size_t commands;
    } cases[] = {
        {"220 Ready\r\n", "331 Password required\r\n", "230 Logged in\r\n", 0, 2},
        {"220-Ready\r\n220 Go\r\n", "230 Already in\r\n", nullptr, 0, 1},
        {"220 Ready\r\n", "530 Not allowed\r\n", nullptr, 2, 1},
        {"220 Ready\r\n", "331 Password required\r\n", "530 Wrong password\r\n", 2, 2},
        {"421 Too many users\r\n", nullptr, nullptr, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.greeting);
        ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
            peer.Send(c.greeting);
            if (!c.userReply)
                return;
            peer.ReadCommand();
            peer.Send(c.userReply);
            if (!c.passReply)
                return;
            peer.ReadCommand();
            peer.Send(c.passReply);
        });
        TestTaskContext ctx;
        LFtpConnection connection;
        std::string hostPort = "127.0.0.1:" + std::to_string(server.port());
        EXPECT_EQ(FtpConnectAndLogin(&ctx, &connection, hostPort.c_str(), "klangor", "secret"), c.result);
        connection.Close();
        server.Join();
        std::vector<std::string> commands = server.Commands();
        // An ASSERT, because the checks below index into the vector.
        ASSERT_EQ(commands.size(), c.commands);
        if (c.commands >= 1) {
            EXPECT_EQ(commands[0], "USER klangor");
        }
        if (c.commands >= 2) {
            EXPECT_EQ(commands[1], "PASS secret");
        }
    }
}

// Not reset between rounds, so the readings keep growing and never step back.
std::atomic<uint64_t> g_fakeNow{0};

uint64_t FakeClock()
{
    // Every reading is 31 s after the one before: each block is a long wait.
    return g_fakeNow += 31000;
}

class FtpStore : public ::testing::Test
{
protected:
    // TearDown also runs when an ASSERT has left the test body early, so the fake clock cannot
    // stay in place for later tests.
    void TearDown() override { SetFtpClock(nullptr); }
    TempFolder folder_;
};

TEST_F(FtpStore, LongTransfersKeepTheControlConnectionAliveAndA451FailsThem)
{
    const std::string content = Pattern(3000); // three blocks
    WriteFile(folder_.File("take.wav"), content);
    SetFtpClock(FakeClock);
    for (const char* noopReply : {"200 NOOP ok\r\n", "451 Local error\r\n"}) {
        SCOPED_TRACE(noopReply);
        bool fails = noopReply[0] == '4';
        std::string received;
        ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
            peer.ReadCommand();
            peer.Send("200 Type set to I\r\n");
            peer.ReadCommand();
            peer.Send(peer.OpenPassive());
            peer.ReadCommand();
            peer.AcceptData();
            peer.Send("150 Ok to send data\r\n");
            // With 31 s between readings each of the three blocks brings one NOOP. The 451 ends
            // the transfer at the first.
            for (int i = 0; i < (fails ? 1 : 3); ++i) {
                if (peer.ReadCommand() != "NOOP")
                    return;
                peer.Send(noopReply);
            }
            // The data is read only after the NOOP exchange. That works because 3000 bytes fit in
            // the socket buffers, so the client can send on while the script waits for commands.
            received = peer.ReadAllData();
            peer.CloseData();
            peer.Send(fails ? "426 Broken\r\n" : "226 Transfer complete\r\n");
        });
        TestTaskContext ctx;
        LFtpConnection connection;
        ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
        EXPECT_EQ(FtpStoreFile(&ctx, &connection, folder_.File("take.wav").c_str(), "take.wav"),
                  fails ? 2 : 0);
        connection.Close();
        server.Join();
        std::vector<std::string> expected = {"TYPE I", "PASV", "STOR take.wav", "NOOP"};
        if (!fails) {
            expected.push_back("NOOP");
            expected.push_back("NOOP");
            // Compared only on success, since the failing round breaks off partway. The script
            // writes this string, so it is read after Join.
            EXPECT_EQ(received, content);
        }
        EXPECT_EQ(server.Commands(), expected);
    }
}

TEST_F(FtpStore, ABrokenTransferCountsWhenTheRemoteSizeMatches)
{
    const std::string content = Pattern(2500);
    WriteFile(folder_.File("take.wav"), content);
    // The first size equals the 2500 bytes of the file and turns the broken transfer into a
    // success. 2048 falls short, so the failure stands.
    for (uint64_t remoteSize : {uint64_t{2500}, uint64_t{2048}}) {
        SCOPED_TRACE(remoteSize);
        ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
            peer.ReadCommand();
            peer.Send("200 Type set to I\r\n");
            peer.ReadCommand();
            peer.Send(peer.OpenPassive());
            peer.ReadCommand();
            // Refused before any 150, so the client asks for a new passive port and sends STOR
            // again without repeating TYPE I.
            peer.Send("550 Busy, try again\r\n");
            peer.ReadCommand();
            peer.Send(peer.OpenPassive());
            peer.ReadCommand();
            peer.AcceptData();
            peer.Send("150 Ok to send data\r\n");
            peer.ReadAllData();
            peer.CloseData();
            peer.Send("426 Connection closed; transfer aborted\r\n");
            peer.ReadCommand();
            peer.Send(kFeatWithSize);
            peer.ReadCommand();
            peer.Send("200 Type set to I\r\n");
            peer.ReadCommand();
            peer.Send("213 " + std::to_string(remoteSize) + "\r\n");
        });
        TestTaskContext ctx;
        LFtpConnection connection;
        ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
        EXPECT_EQ(FtpStoreFile(&ctx, &connection, folder_.File("take.wav").c_str(), "take.wav"),
                  remoteSize == content.size() ? 0 : 2);
        connection.Close();
        server.Join();
        const std::vector<std::string> expected = {"TYPE I",        "PASV", "STOR take.wav", "PASV",
                                                   "STOR take.wav", "FEAT", "TYPE I",        "SIZE take.wav"};
        EXPECT_EQ(server.Commands(), expected);
    }
}

TEST_F(FtpStore, CancellingTheTransferSendsAbor)
{
    // Large enough that the socket buffers fill while the server reads nothing.
    std::string path = folder_.File("long.wav");
    int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Extends the empty file to 64 MiB without writing any data, so the test stays quick.
    ASSERT_EQ(ftruncate(fd, 64 << 20), 0);
    close(fd);
    TestTaskContext ctx;
    ScriptedFtpServer server([&](ScriptedFtpPeer& peer) {
        peer.ReadCommand();
        peer.Send("200 Type set to I\r\n");
        peer.ReadCommand();
        peer.Send(peer.OpenPassive());
        peer.ReadCommand();
        peer.AcceptData();
        peer.Send("150 Ok to send data\r\n");
        peer.ReadSomeData(); // the transfer has begun
        CancelAndWaitForTheClient(&ctx);
        // ABOR must arrive while the data connection is still open, as the script closes its side
        // only afterwards.
        if (peer.ReadCommand() != "ABOR")
            return;
        peer.CloseData();
        // Two replies, one for the interrupted STOR and one for ABOR itself.
        peer.Send("426 Transfer aborted\r\n226 ABOR successful\r\n");
        // Keeps the control connection open until the client closes it, so both replies can be
        // read. No further command is expected.
        peer.ReadCommand();
    });
    LFtpConnection connection;
    ASSERT_TRUE(ConnectTo(&ctx, &connection, server.port()));
    EXPECT_EQ(FtpStoreFile(&ctx, &connection, path.c_str(), "long.wav"), 1);
    connection.Close();
    server.Join();
    const std::vector<std::string> expected = {"TYPE I", "PASV", "STOR long.wav", "ABOR"};
    EXPECT_EQ(server.Commands(), expected);
}

TEST(FtpClientOnARealServer, AStoredFileReportsItsSizeAndTheListingAgrees)
{
    TempFolder root;
    TempFolder local;
    PyFtpServer server(root.path());
    ASSERT_TRUE(server.Running()) << "pyftpdlib did not start";
    const std::string content = Pattern(100 * 1024);
    WriteFile(local.File("take one.wav"), content);

    TestTaskContext ctx;
    LFtpConnection connection;
    ASSERT_EQ(FtpConnectAndLogin(&ctx, &connection, server.HostPort().c_str(), "klangor", "secret"), 0);
    ASSERT_EQ(FtpStoreFile(&ctx, &connection, local.File("take one.wav").c_str(), "take one.wav"), 0);
    // Read straight from the server's folder, so the check does not depend on the client's own
    // view of the size.
    EXPECT_EQ(ReadFile(root.File("take one.wav")), content);

    uint64_t size = 0;
    ASSERT_EQ(FtpGetFileSize(&ctx, &connection, "take one.wav", &size), 0);
    EXPECT_TRUE(connection.features & LFtpConnection::hasMlstSize) << "the size came from MLST";
    EXPECT_EQ(size, content.size());
    size = 99;
    EXPECT_EQ(FtpGetFileSize(&ctx, &connection, "never stored.wav", &size), 0);
    EXPECT_EQ(size, 0u);

    // The modification time reaches the server as UTC.
    const time_t stamp = 1709647389; // 2024-03-05 14:03:09 UTC
    FtpSetModificationTime(&ctx, &connection, "take one.wav", stamp);
    // The time can be compared only if the server offers MFMT. st_mtime counts seconds since the
    // epoch whatever the time zone, so it must equal the stamp exactly.
    if (connection.features & LFtpConnection::hasMfmt) {
        struct stat info
        {
        };
        ASSERT_EQ(stat(root.File("take one.wav").c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, stamp);
    }
    connection.Close();

    // Without MLST and SIZE the listing answers, over a data connection.
    LFtpConnection listing;
    ASSERT_EQ(FtpConnectAndLogin(&ctx, &listing, server.HostPort().c_str(), "klangor", "secret"), 0);
    // Marking the features as known with no other bit set suppresses FEAT and rules out MLST and
    // SIZE, which leaves the listing as the only way to a size.
    listing.features = LFtpConnection::featuresKnown;
    size = 0;
    ASSERT_EQ(FtpGetFileSize(&ctx, &listing, "take one.wav", &size), 0);
    EXPECT_EQ(size, content.size());
    uint16_t code = 0;
    // A closing reply left over from the listing would be read here in place of the answer to
    // NOOP, and the code would not be 200.
    EXPECT_EQ(FtpCommand(&ctx, &listing, "NOOP\r\n", &code, nullptr), 0)
        << "the control connection is in step";
    EXPECT_EQ(code, 200);
    listing.Close();
}

} // namespace
