/*
 * Checks the Dropbox client against FakeDropbox: the strings it builds, the requests it sends and
 * what it makes of the replies. The first tests call the argument builders directly and need no
 * server. The rest run a DropboxService on a fixture: a test scripts replies, calls a method and
 * then compares the result code, the recorded requests and the lines, messages and progress in its
 * RecordingContext. Result 0 means success, 1 a cancelled or declined action and 2 a failure.
 * DropboxClient starts with an accepted token, while DropboxSignIn obtains one through the test
 * browser.
 */
#include "net/cloud/dropbox.h"

#include "core/net/browser_redirect.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "net/cloud/cloud_services.h"
#include "tests/net/cloud/dropbox_server_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using drivetest::RecordingContext;
using dropboxtest::DropboxFixture;
using dropboxtest::MakeSparseFile;
using dropboxtest::Seen;
using dropboxtest::TestBrowser;

// The root is written as the empty string, so "/" and "" both become "", and another path gets a
// leading slash when it has none.
TEST(DropboxPath, RootAndSlashRules)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{"/", ""}, {"", ""}, {"/Music/a.wav", "/Music/a.wav"}, {"Music/a.wav", "/Music/a.wav"}};
    for (const auto& c : cases)
        EXPECT_EQ(DropboxPath(c.in), c.out) << c.in;
    // Requests take the whole path, however long.
    std::string longName(400, 'x');
    // 400 characters must come back as 401, with the slash in front and nothing cut off.
    EXPECT_EQ(DropboxPath(longName.c_str()), "/" + longName);
}

// The strings are compared byte for byte, so a blank or a changed member order fails. Overwriting
// ignores the revision; without it, a null or empty revision gives mode "add" and a filled one
// gives "update" with that revision. In a download a revision replaces the path as "rev:" plus its
// text.
TEST(DropboxArguments, MembersInOrderWithoutBlanks)
{
    const struct
    {
        std::string actual, expected;
    } cases[] = {
        {DropboxUploadArgument("/a.wav", true, nullptr), R"({"path":"/a.wav","mode":"overwrite"})"},
        {DropboxUploadArgument("/a.wav", true, "0123abcd"), R"({"path":"/a.wav","mode":"overwrite"})"},
        {DropboxUploadArgument("/a.wav", false, nullptr),
         R"({"path":"/a.wav","mode":"add","autorename":false})"},
        {DropboxUploadArgument("/a.wav", false, ""), R"({"path":"/a.wav","mode":"add","autorename":false})"},
        {DropboxUploadArgument("/a.wav", false, "0123abcd"),
         R"({"path":"/a.wav","mode":{".tag":"update","update":"0123abcd"},"autorename":false})"},
        {DropboxDownloadArgument("/a.wav", nullptr), R"({"path":"/a.wav"})"},
        {DropboxDownloadArgument("/a.wav", "0123abcd"), R"({"path":"rev:0123abcd"})"},
        // Bytes of 128 and above travel raw; quotes and backslashes are escaped.
        {DropboxDownloadArgument("/M\xc3\xbcsik/\"x\\y\".wav", nullptr),
         "{\"path\":\"/M\xc3\xbcsik/\\\"x\\\\y\\\".wav\"}"},
        {DropboxSessionArgument(DropboxSessionStep::kStart, "", 0, "/a.wav", true, nullptr),
         R"({"close":false})"},
        {DropboxSessionArgument(DropboxSessionStep::kAppend, "s-1", 157286400, "/a.wav", true, nullptr),
         R"({"cursor":{"session_id":"s-1","offset":157286400},"close":false})"},
        {DropboxSessionArgument(DropboxSessionStep::kFinish, "s-1", 471859200, "/a.wav", true, nullptr),
         R"({"cursor":{"session_id":"s-1","offset":471859200},"commit":{"path":"/a.wav","mode":"overwrite","autorename":false,"mute":false}})"},
        {DropboxSessionArgument(DropboxSessionStep::kFinish, "s-1", 5, "/a.wav", false, nullptr),
         R"({"cursor":{"session_id":"s-1","offset":5},"commit":{"path":"/a.wav","mode":"add","autorename":false,"mute":false}})"},
        {DropboxSessionArgument(DropboxSessionStep::kFinish, "s-1", 5, "/a.wav", false, "r9"),
         R"({"cursor":{"session_id":"s-1","offset":5},"commit":{"path":"/a.wav","mode":{".tag":"update","update":"r9"},"autorename":false,"mute":false}})"},
        // The thirty-first chunk lies past 4 GiB: the offset is written in full.
        {DropboxSessionArgument(DropboxSessionStep::kAppend, "s-1", 30 * kDropboxChunkBytes, "", true,
                                nullptr),
         R"({"cursor":{"session_id":"s-1","offset":4718592000},"close":false})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
    // Ties the literal above to the constant: 30 * 157286400 = 4718592000, more than the
    // 4294967295 that 32 bits hold.
    EXPECT_EQ(30 * kDropboxChunkBytes, 4718592000ull);

    const struct
    {
        // The count is the size divided by 157286400 and rounded to the nearest whole number,
        // halves upward: 235929600 is exactly 1.5 chunks and gives 2, one byte less gives 1. It
        // isn't the number of requests, as 157286401 gives 1 but takes two.
        uint64_t size, chunks;
    } counts[] = {{157286401, 1}, {235929599, 1}, {235929600, 2}, {471859201, 3}, {4718592001ull, 30}};
    for (const auto& c : counts)
        EXPECT_EQ(DropboxSessionChunkCount(c.size), c.chunks) << c.size;
}

class DropboxClient : public DropboxFixture
{
protected:
    void SetUp() override
    {
        DropboxFixture::SetUp();
        // This is the default validToken of FakeDropbox; another value would get a 401 from the
        // unscripted endpoints.
        client.token.Assign("token-1");
    }

    // The upload of a sparse file of that size; its requests.
    std::vector<Seen> Upload(uint64_t size, RecordingContext* ctx, int expected = 0)
    {
        std::string file = MakeSparseFile(folder, "big.wav", size);
        EXPECT_FALSE(file.empty());
        EXPECT_EQ(client.UploadFile(ctx, "Music/big.wav", file.c_str(), nullptr, true, nullptr), expected);
        return service->Requests();
    }

    DropboxService client;
    nettest::TempFolder folder;
};

// The tail of a finish argument after its cursor, with the brace that closes the whole object.
constexpr const char* kBigCommit =
    R"("commit":{"path":"/Music/big.wav","mode":"overwrite","autorename":false,"mute":false}})";

// The limit is inclusive: 157286400 bytes still go to the plain upload endpoint, and the session
// begins one byte later.
TEST_F(DropboxClient, FileOfExactlyOneChunkGoesInOneRequest)
{
    RecordingContext ctx;
    std::vector<Seen> seen = Upload(kDropboxChunkBytes, &ctx);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/2/files/upload");
    EXPECT_EQ(seen[0].authorization, "Bearer token-1");
    EXPECT_EQ(seen[0].arg, R"({"path":"/Music/big.wav","mode":"overwrite"})");
    EXPECT_EQ(seen[0].contentType, "application/octet-stream");
    EXPECT_EQ(seen[0].length, kDropboxChunkBytes);
    EXPECT_EQ(seen[0].received, kDropboxChunkBytes);
    EXPECT_EQ(ctx.lines.front(), "0Upload File");
    EXPECT_EQ(ctx.lines.back(), "1Upload completed");
    EXPECT_EQ(ctx.progress.back(), 1.0);
}

// 157286401 bytes split into a full chunk with start and one byte with finish. No append is needed
// between them.
TEST_F(DropboxClient, OneByteOverAChunkMakesStartAndFinish)
{
    RecordingContext ctx;
    std::vector<Seen> seen = Upload(kDropboxChunkBytes + 1, &ctx);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/2/files/upload_session/start");
    EXPECT_EQ(seen[0].arg, R"({"close":false})");
    EXPECT_EQ(seen[0].length, 157286400u);
    EXPECT_EQ(seen[0].received, 157286400u);
    EXPECT_EQ(seen[1].path, "/2/files/upload_session/finish");
    // The offset is the number of bytes the session already holds, here the one chunk sent with
    // start.
    EXPECT_EQ(seen[1].arg,
              std::string(R"({"cursor":{"session_id":"session-7","offset":157286400},)") + kBigCommit);
    EXPECT_EQ(seen[1].length, 1u);
    EXPECT_EQ(seen[1].received, 1u);
    for (const Seen& s : seen) {
        EXPECT_EQ(s.method, "POST");
        EXPECT_EQ(s.authorization, "Bearer token-1");
        EXPECT_EQ(s.contentType, "application/octet-stream");
        // The head as the session requests write it, HTTP/1.0 with the header lines in order.
        EXPECT_EQ(s.head.substr(0, s.head.find("\r\n")), "POST " + s.path + " HTTP/1.0");
        // Searching for one joined string checks the order of the four headers, and the blank line
        // at its end shows that Content-Type is the last.
        EXPECT_NE(s.head.find("\r\nContent-Length: " + std::to_string(s.length) +
                              "\r\nAuthorization: Bearer token-1\r\nDropbox-API-Arg: " + s.arg +
                              "\r\nContent-Type: application/octet-stream\r\n\r\n"),
                  std::string::npos)
            << s.head;
    }
    // One connection per request.
    EXPECT_EQ(service->connections(), 2);
    EXPECT_EQ(ctx.progress.back(), 1.0);
}

// 471859201 is 3 * 157286400 + 1. The first chunk goes with start, the two appends go at 157286400
// and 314572800, and finish brings the last byte at 471859200.
TEST_F(DropboxClient, ThreeChunksAndAByteAppendAtEachOffset)
{
    RecordingContext ctx;
    std::vector<Seen> seen = Upload(471859201, &ctx);
    ASSERT_EQ(seen.size(), 4u);
    const char* paths[] = {"/2/files/upload_session/start", "/2/files/upload_session/append_v2",
                           "/2/files/upload_session/append_v2", "/2/files/upload_session/finish"};
    const uint64_t lengths[] = {157286400, 157286400, 157286400, 1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].path, paths[i]) << i;
        EXPECT_EQ(seen[i].length, lengths[i]) << i;
        EXPECT_EQ(seen[i].received, lengths[i]) << i;
    }
    EXPECT_EQ(seen[1].arg, R"({"cursor":{"session_id":"session-7","offset":157286400},"close":false})");
    EXPECT_EQ(seen[2].arg, R"({"cursor":{"session_id":"session-7","offset":314572800},"close":false})");
    EXPECT_EQ(seen[3].arg,
              std::string(R"({"cursor":{"session_id":"session-7","offset":471859200},)") + kBigCommit);
    EXPECT_EQ(service->connections(), 4);
    // The progress step is a third: each request ends its third.
    for (double mark : {1.0 / 3, 2.0 / 3}) {
        EXPECT_NE(std::find_if(ctx.progress.begin(), ctx.progress.end(),
                               [&](double p) { return std::fabs(p - mark) < 1e-9; }),
                  ctx.progress.end())
            << mark;
    }
    // The fourth request starts at the end: progress never runs back or past 1.
    EXPECT_TRUE(std::is_sorted(ctx.progress.begin(), ctx.progress.end()));
    // The fourth request lies past the three counted steps, so its share has to be held at 1.
    EXPECT_EQ(*std::max_element(ctx.progress.begin(), ctx.progress.end()), 1.0);
}

// The remote path has 312 characters. An upload carries it in the Dropbox-API-Arg header and a
// deletion in the body, so both ways are checked for cuts.
TEST_F(DropboxClient, LongPathsTravelWhole)
{
    std::string small = folder.File("a.wav");
    ASSERT_EQ(system(("printf abc > '" + small + "'").c_str()), 0);
    std::string remote = "Music/" + std::string(300, 'p') + "/a.wav";
    RecordingContext ctx;
    ASSERT_EQ(client.UploadFile(&ctx, remote.c_str(), small.c_str(), nullptr, true, nullptr), 0);
    EXPECT_EQ(service->Requests().back().arg, R"({"path":"/)" + remote + R"(","mode":"overwrite"})");
    ASSERT_EQ(client.DeleteItem(&ctx, remote.c_str()), 0);
    EXPECT_EQ(service->Requests().back().body, R"({"path":"/)" + remote + R"("})");
}

// A refused upload returns 2 and leaves the service's error_summary in client.text. No message is
// shown, so text is where a caller finds the reason.
TEST_F(DropboxClient, RefusedUploadsKeepTheErrorSummary)
{
    // Single request.
    service->Script("/2/files/upload", 409, R"({"error_summary": "path/conflict/file/..", "error": {}})");
    std::string small = folder.File("a.wav");
    ASSERT_EQ(system(("printf abc > '" + small + "'").c_str()), 0);
    RecordingContext ctx;
    EXPECT_EQ(client.UploadFile(&ctx, "/a.wav", small.c_str(), nullptr, false, ""), 2);
    EXPECT_STREQ(client.text.Text(), "path/conflict/file/..");
    EXPECT_EQ(service->Requests().back().arg, R"({"path":"/a.wav","mode":"add","autorename":false})");
    EXPECT_EQ(service->Requests().back().body, "abc");
    EXPECT_TRUE(ctx.messages.empty());

    // Session: a refused finish, and a start without its id.
    client.text.Clear();
    // The start request isn't scripted and still answers with session-7, so the failure comes at
    // the last step.
    service->Script("/2/files/upload_session/finish", 409,
                    R"({"error_summary": "too_many_write_operations/"})");
    RecordingContext session;
    Upload(kDropboxChunkBytes + 1, &session, 2);
    EXPECT_STREQ(client.text.Text(), "too_many_write_operations/");
    // A 200 without session_id must count as a failure, since the later steps would have no
    // session to name.
    service->Script("/2/files/upload_session/start", 200, R"({"other": 1})");
    size_t before = service->Requests().size();
    RecordingContext noId;
    Upload(kDropboxChunkBytes + 1, &noId, 2);
    EXPECT_EQ(service->Requests().size(), before + 1);

    // A file that cannot be opened.
    RecordingContext missing;
    EXPECT_EQ(client.UploadFile(&missing, "/x.wav", folder.File("none.wav").c_str(), nullptr, true, nullptr),
              2);
}

TEST_F(DropboxClient, CancelledSessionStopsWithinABlock)
{
    RecordingContext ctx;
    // Cancelling after a count of tests, not after a time, makes the stopping point independent of
    // the machine's speed.
    ctx.cancelAfterTests = 40;
    Upload(kDropboxChunkBytes + 1, &ctx, 1);
    // The server records a request when its reading ends, which may be after UploadFile has
    // returned, so the list is waited for.
    std::vector<Seen> seen = service->WaitForRequests(1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/2/files/upload_session/start");
    // Each block goes after a test of its own: fewer than 40 blocks arrived.
    EXPECT_LT(seen[0].received, 40u * kDropboxSessionBlock);
}

// 401 and 403 set the state to 2, sign-in needed; the other errors tried here set 1, so a server
// fault isn't taken for a lost sign-in.
TEST_F(DropboxClient, AccountCheckAsksForSignInOn401And403)
{
    const struct
    {
        int status;
        int result;
        uint32_t authState;
    } cases[] = {{200, 0, 0}, {401, 2, 2}, {403, 2, 2}, {500, 2, 1}, {400, 2, 1}};
    for (const auto& c : cases) {
        // 200 is left unscripted so that the default account answer runs, with its check of the
        // token.
        if (c.status != 200)
            service->Script("/2/users/get_current_account", c.status, "{}");
        RecordingContext ctx;
        // 9 is none of the expected values, so the test notices when the call leaves state alone.
        uint32_t state = 9;
        EXPECT_EQ(client.CheckAuthorization(&ctx, &state, 0), c.result) << c.status;
        EXPECT_EQ(state, c.authState) << c.status;
        EXPECT_EQ(ctx.lines[0], "0Request Account Information");
        EXPECT_EQ(ctx.lines[1], "1Preparing request...");
    }
    Seen last = service->Requests().back();
    EXPECT_EQ(last.method, "POST");
    EXPECT_EQ(last.path, "/2/users/get_current_account");
    EXPECT_EQ(last.authorization, "Bearer token-1");
    EXPECT_EQ(last.length, 0u);

    // No token: sign-in needed without asking the service.
    size_t before = service->Requests().size();
    client.token.Clear();
    RecordingContext ctx;
    uint32_t state = 0;
    EXPECT_EQ(client.CheckAuthorization(&ctx, &state, 0), 2);
    EXPECT_EQ(state, 2u);
    EXPECT_EQ(service->Requests().size(), before);
}

// Without a revision the argument holds the path, with one it holds "rev:015a", and the bytes end
// up in the local file. The last argument is the listed size.
TEST_F(DropboxClient, DownloadsByPathOrRevisionAndFollowsNoRedirect)
{
    service->files["/Music/a.wav"] = "RIFF-bytes";
    service->files["rev:015a"] = "older";
    RecordingContext ctx;
    std::string out = folder.File("a.wav");
    ASSERT_EQ(client.DownloadFile(&ctx, "Music/a.wav", out.c_str(), 4, nullptr, 10), 0);
    EXPECT_EQ(nettest::ReadWholeFile(out), "RIFF-bytes");
    Seen seen = service->Requests().back();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.path, "/2/files/download");
    EXPECT_EQ(seen.arg, R"({"path":"/Music/a.wav"})");
    EXPECT_EQ(seen.authorization, "Bearer token-1");
    EXPECT_EQ(ctx.lines.back(), "1Download completed");

    ASSERT_EQ(client.DownloadFile(&ctx, "Music/a.wav", out.c_str(), 4, "015a", 5), 0);
    // The second download goes to the same file and is shorter: 5 bytes written over the 10 old
    // ones without cutting would read "olderbytes".
    EXPECT_EQ(nettest::ReadWholeFile(out), "older");
    EXPECT_EQ(service->Requests().back().arg, R"({"path":"rev:015a"})");

    // A redirect elsewhere, plain HTTP on another host: not followed, the
    // token goes nowhere else and no file is written.
    nettest::TestServer other([](nettest::TestPeer& peer, const nettest::TestRequest&) {
        peer.Write("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nevil");
    });
    service->Script("/2/files/download", 302, "", "Location: " + other.Url("/file") + "\r\n");
    std::string moved = folder.File("moved.wav");
    EXPECT_EQ(client.DownloadFile(&ctx, "/b.wav", moved.c_str(), 0, nullptr, 0), 2);
    EXPECT_EQ(other.connections(), 0);
    EXPECT_FALSE(nettest::FileExists(moved));
}

// A file listed at 2 MiB that comes without length and without end stops at
// its listed size and slack, with nothing left where it was to go.
TEST_F(DropboxClient, ADownloadWithoutEndStopsPastTheListedSize)
{
    {
        // The handler reads floodDownload on the server's side under the same mutex.
        std::lock_guard<std::mutex> hold(service->mutex);
        service->floodDownload = true;
    }
    nettest::TempFolder into;
    RecordingContext ctx;
    const uint64_t listed = 2u << 20;
    // The watch starts before the download so that it can see a partial file grow; looking
    // afterwards would miss one that was deleted.
    nettest::FolderSizeWatch watch(into.path());
    EXPECT_EQ(client.DownloadFile(&ctx, "Music/a.wav", into.File("a.wav").c_str(), 4, nullptr, listed), 2);
    const uint64_t cap = CloudDownloadCap(listed);
    // For 2097152 listed bytes the cap is 2097152 + 262144 + 1048576 = 3407872. The extra 1 MiB
    // leaves room for what is written before the client notices that it is past the cap.
    EXPECT_LE(watch.Stop(), cap + (1u << 20));
    EXPECT_TRUE(nettest::FolderEntries(into.path()).empty());
    EXPECT_EQ(cap, listed + listed / 8 + (1u << 20));
}

// The request asks for deleted entries too, so such a path can answer 200 and the tag has to be
// looked at. The tag's case doesn't matter. A file, a folder or an untagged reply counts as
// present, and 409 as missing.
TEST_F(DropboxClient, FindFileTreatsDeletedEntriesAsMissing)
{
    const struct
    {
        int status;
        const char* reply;
        int result;
    } cases[] = {
        {200, R"({".tag": "file", "name": "a.wav"})", 0},
        {200, R"({".tag": "folder", "name": "Music"})", 0},
        {200, R"({"name": "untagged"})", 0},
        {200, R"({".tag": "deleted", "name": "a.wav"})", 2},
        {200, R"({".tag": "DeLeTeD", "name": "a.wav"})", 2},
        {409, R"({"error_summary": "path/not_found/"})", 2},
    };
    for (const auto& c : cases) {
        service->Script("/2/files/get_metadata", c.status, c.reply);
        RecordingContext ctx;
        EXPECT_EQ(client.RemoteFileExists(&ctx, "Music/a.wav"), c.result) << c.reply;
        EXPECT_EQ(service->Requests().back().body, R"({"path":"/Music/a.wav","include_deleted":true})");
    }
    service->Script("/2/files/get_metadata", 200, R"({".tag": "deleted"})");
    RecordingContext ctx;
    EXPECT_EQ(client.FindFolder(&ctx, "/Music"), 2);
    // A reply that is not JSON reports the parser's positioned message.
    service->Script("/2/files/get_metadata", 200, R"({".tag": "file",,)");
    RecordingContext broken;
    EXPECT_EQ(client.RemoteFileExists(&broken, "/a.wav"), 2);
}

// The list joins both pages in reply order. Left out are the deleted entry, those with an empty
// name or path, and files whose size is a string or missing; a folder needs no size. 5000000000
// checks that sizes aren't cut to 32 bits, and 2.0 is read as 2.
TEST_F(DropboxClient, ListingsFollowTheCursorAndSkipIncompleteEntries)
{
    service->Script("/2/files/list_folder", 200,
                    std::string(R"({"entries": [
        {".tag": "folder", "name": "Band", "path_display": "/Music/Band"},
        {".tag": "file", "name": "big.wav", "path_display": "/Music/big.wav", "size": 5000000000},
        {".tag": "deleted", "name": "gone.wav", "path_display": "/Music/gone.wav"},
        {".tag": "file", "name": "", "path_display": "/Music/x.wav", "size": 1},
        {".tag": "file", "name": "y.wav", "path_display": "", "size": 1},
        {".tag": "file", "name": "z.wav", "path_display": "/Music/z.wav", "size": "12"},
        {".tag": "file", "name": "nosize.wav", "path_display": "/Music/nosize.wav"},
        {".tag": "file", "name": "long.wav", "path_display": "/Music/)" +
                                std::string(300, 'd') + R"(/long.wav", "size": 1}],
        "cursor": "c-1", "has_more": true})"));
    service->Script("/2/files/list_folder/continue", 200, R"({"entries": [
        {".tag": "file", "name": "b.wav", "path_display": "/Music/b.wav", "size": 2.0}],
        "cursor": "c-2", "has_more": false})");
    RecordingContext ctx;
    CloudFileEntry* list = nullptr;
    ASSERT_EQ(client.ListFolder(&ctx, "Music", &list), 0);
    std::vector<std::string> names;
    for (CloudFileEntry* e = list; e; e = e->next)
        names.push_back(std::string(e->name) + "|" + e->path + "|" + std::to_string(e->isFolder) + "|" +
                        std::to_string(e->size));
    // A long path is listed whole, not left out.
    EXPECT_EQ(names, (std::vector<std::string>{"Band|/Music/Band|1|0", "big.wav|/Music/big.wav|0|5000000000",
                                               "long.wav|/Music/" + std::string(300, 'd') + "/long.wav|0|1",
                                               "b.wav|/Music/b.wav|0|2"}));
    ASSERT_TRUE(list && list->next);
    EXPECT_EQ(list->next->serial, list->serial + 1);
    FreeCloudFileList(&list);
    auto first = service->RequestsTo("/2/files/list_folder");
    auto next = service->RequestsTo("/2/files/list_folder/continue");
    ASSERT_EQ(first.size(), 1u);
    // The second page carries the cursor "c-2" but has_more is false, so a single continue request
    // is right.
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(first[0].body, R"({"path":"/Music"})");
    EXPECT_EQ(first[0].contentType, "application/json");
    EXPECT_EQ(next[0].body, R"({"cursor":"c-1"})");

    // The root is "", a bad page leaves the caller's list empty.
    const char* bad[] = {R"({"entries": {"a": 1}})", R"({"entries": [], "has_more": true})"};
    // The first page has an object where an array belongs; the second promises more but gives no
    // cursor to ask with.
    for (const char* reply : bad) {
        service->Script("/2/files/list_folder", 200, reply);
        // The list starts non-null so that the check for nullptr proves the call reset it.
        list = CloudFileEntry::Create();
        EXPECT_EQ(client.ListFolder(&ctx, "/", &list), 2) << reply;
        EXPECT_EQ(list, nullptr);
        EXPECT_EQ(service->RequestsTo("/2/files/list_folder").back().body, R"({"path":""})");
    }
}

// Unscripted, these calls get 200 with {} and succeed. Each sends one request, with slashes added
// to the paths that lack them, and both move methods use the same endpoint.
TEST_F(DropboxClient, ChangesSendTheirBodiesAndShowRefusals)
{
    RecordingContext ctx;
    EXPECT_EQ(client.CopyItem(&ctx, "a.wav", "/b.wav"), 0);
    EXPECT_EQ(client.MoveItem(&ctx, "/b.wav", "c.wav"), 0);
    EXPECT_EQ(client.MoveItemAlt(&ctx, "/F", "/G"), 0);
    EXPECT_EQ(client.CreateFolder(&ctx, "New"), 0);
    EXPECT_EQ(client.DeleteItem(&ctx, "c.wav"), 0);
    const struct
    {
        const char* path;
        const char* body;
    } expected[] = {
        {"/2/files/copy_v2", R"({"from_path":"/a.wav","to_path":"/b.wav"})"},
        {"/2/files/move_v2", R"({"from_path":"/b.wav","to_path":"/c.wav"})"},
        {"/2/files/move_v2", R"({"from_path":"/F","to_path":"/G"})"},
        {"/2/files/create_folder_v2", R"({"path":"/New"})"},
        {"/2/files/delete", R"({"path":"/c.wav"})"},
    };
    std::vector<Seen> seen = service->Requests();
    ASSERT_EQ(seen.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(seen[i].path, expected[i].path);
        EXPECT_EQ(seen[i].body, expected[i].body);
        EXPECT_EQ(seen[i].contentType, "application/json");
        EXPECT_EQ(seen[i].authorization, "Bearer token-1");
    }
    EXPECT_TRUE(ctx.messages.empty());
    service->Script("/2/files/create_folder_v2", 409, R"({"error_summary": "path/conflict/folder/.."})");
    EXPECT_EQ(client.CreateFolder(&ctx, "New"), 2);
    // A refused change shows its error_summary as a message, unlike an upload, which keeps it in
    // client.text.
    EXPECT_EQ(ctx.messages, std::vector<std::string>{"path/conflict/folder/.."});

    service->Script("/2/sharing/create_shared_link_with_settings", 200,
                    R"({"url": "https://db.example/s/x"})");
    char link[260] = "old";
    EXPECT_EQ(client.GetShareLink(&ctx, "a.wav", link), 0);
    EXPECT_STREQ(link, "https://db.example/s/x");
    service->Script("/2/sharing/create_shared_link_with_settings", 200, R"({"id": 1})");
    EXPECT_EQ(client.GetShareLink(&ctx, "a.wav", link), 2);
    EXPECT_STREQ(link, "");
}

// Runs sign-ins with the test browser in place of the real one.
class DropboxSignIn : public DropboxFixture
{
protected:
    void SetUp() override
    {
        DropboxFixture::SetUp();
        TestBrowser::Install();
    }
    void TearDown() override
    {
        // Uninstall joins the browsers first, while the service they fetch from still runs; the
        // base class then destroys it.
        TestBrowser::Uninstall();
        DropboxFixture::TearDown();
    }
    // The handler is gone once Authorize returned.
    void ExpectUnregistered()
    {
        // The result false means that nobody took the URL. A handler left behind could accept a
        // token after the sign-in ended.
        EXPECT_FALSE(HandleRedirectURL("orvo.klangor:dropboxauth#access_token=late"));
    }
};

// Follows a token through its whole life: granted by the page, held by the client, stored, loaded
// by a new client and cleared.
TEST_F(DropboxSignIn, TokenFromTheBrowserIsStoredEnciphered)
{
    DropboxService client;
    RecordingContext ctx;
    ASSERT_EQ(client.Authorize(&ctx, 0), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    ExpectUnregistered();
    EXPECT_STREQ(client.token.Text(), "token-2");
    EXPECT_EQ(StoredToken(), "token-2");
    EXPECT_EQ(PlainToken(), "");
    // Three views of the store are needed: the deciphered read gives the token, the plain read is
    // empty, and this search of the raw files shows that it isn't in clear under another key.
    EXPECT_FALSE(SettingsFilesHold("token-2"));
    std::string expected = "https://" + service->hostPort() +
                           "/oauth2/authorize?response_type=token&client_id=k7w2q9d4m1x8r5t"
                           "&redirect_uri=orvo.klangor:dropboxauth&state=";
    // The comparison ends where the state begins, since that part differs from one sign-in to the
    // next.
    ASSERT_EQ(TestBrowser::lastOpened.substr(0, expected.size()), expected);
    EXPECT_GE(TestBrowser::lastOpened.size(), expected.size() + 20);
    EXPECT_EQ(ctx.lines[0], "0Waiting for redirect from web browser");

    // Two sign-ins never share a state.
    std::string firstState = drivetest::QueryValue(TestBrowser::lastOpened, "state");
    DropboxService again;
    ASSERT_EQ(again.Authorize(&ctx, 0), 0);
    EXPECT_NE(drivetest::QueryValue(TestBrowser::lastOpened, "state"), firstState);

    // The next command loads the stored token and the service takes it.
    service->validToken = "token-2";
    // Index 0 gives the Dropbox service, with its token taken from the settings and not from
    // client or again.
    std::unique_ptr<KRCloudService> made = MakeCloudService(0);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->kind, uint32_t(kCloudDropbox));
    EXPECT_STREQ(static_cast<DropboxService*>(made.get())->token.Text(), "token-2");
    uint32_t state = 9;
    EXPECT_EQ(made->CheckAuthorization(&ctx, &state, 0), 0);

    // Clearing removes the token from the client and from the settings; the text "__Token" must
    // leave the files as well, not just read back empty.
    client.ClearAuthorization();
    EXPECT_STREQ(client.token.Text() ? client.token.Text() : "", "");
    EXPECT_EQ(StoredToken(), "");
    EXPECT_FALSE(SettingsFilesHold("__Token"));
}

// A token counts only when the redirect carries the state this sign-in sent. A state missing from
// the page's answer, missing from a planted redirect, or wrong as in "forged" ends with 2, the
// same message and nothing stored.
TEST_F(DropboxSignIn, RedirectWithoutTheSignInsStateStoresNothing)
{
    const char* parse = "Couldn't parse access token from response.";
    // The page answers without the state, then other programs plant their own.
    service->omitState = true;
    DropboxService client;
    RecordingContext ctx;
    EXPECT_EQ(client.Authorize(&ctx, 0), 2);
    EXPECT_EQ(ctx.messages, std::vector<std::string>{parse});
    ExpectUnregistered();
    const char* planted[] = {"orvo.klangor:dropboxauth#access_token=planted&token_type=bearer",
                             "orvo.klangor:dropboxauth#access_token=planted&state=forged"};
    for (const char* redirect : planted) {
        // The browser hands this text over without fetching the page, as another program could
        // through the URL scheme.
        TestBrowser::AnswerWith(redirect);
        RecordingContext run;
        EXPECT_EQ(client.Authorize(&run, 0), 2) << redirect;
        EXPECT_EQ(run.messages, std::vector<std::string>{parse}) << redirect;
        ExpectUnregistered();
    }
    EXPECT_EQ(StoredToken(), "");
    EXPECT_STREQ(client.token.Text() ? client.token.Text() : "", "");
    EXPECT_FALSE(SettingsFilesHold("planted"));
}

// A declined sign-in returns 1 without a message, a malformed redirect 2 with the parse message.
// The prefix must be followed directly by '#': the slash form and the '?' form are malformed, even
// though the slash form names access_denied.
TEST_F(DropboxSignIn, DeclinedAndMalformedRedirects)
{
    const char* parse = "Couldn't parse access token from response.";
    const struct
    {
        std::string redirect;
        int result;
        const char* message;
    } cases[] = {
        // The '#' test comes before "access_denied".
        {"orvo.klangor:dropboxauth/#error=access_denied", 2, parse},
        {"orvo.klangor:dropboxauth#error=access_denied", 1, nullptr},
        {"orvo.klangor:dropboxauth", 2, parse},
        {"orvo.klangor:dropboxauth?access_token=t", 2, parse},
        {"orvo.klangor:dropboxauth#token_type=bearer", 2, parse},
    };
    for (const auto& c : cases) {
        TestBrowser::AnswerWith(c.redirect);
        DropboxService client;
        RecordingContext ctx;
        EXPECT_EQ(client.Authorize(&ctx, 0), c.result) << c.redirect;
        EXPECT_EQ(ctx.messages, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.redirect;
        ExpectUnregistered();
    }
    // Through the page: a declined sign-in, and the slash form of the redirect.
    TestBrowser::AnswerWith("");
    service->deny = true;
    DropboxService client;
    RecordingContext declined;
    EXPECT_EQ(client.Authorize(&declined, 0), 1);
    EXPECT_TRUE(declined.messages.empty());
    service->deny = false;
    service->slashBeforeHash = true;
    RecordingContext slash;
    // The token and state in this redirect are right; the slash before '#' alone makes it fail.
    EXPECT_EQ(client.Authorize(&slash, 0), 2);
    EXPECT_EQ(slash.messages, std::vector<std::string>{parse});
    EXPECT_EQ(StoredToken(), "");

    // Cancelled while waiting: 1, no message, handler gone.
    TestBrowser::AnswerWith("orvo.klangor:other#x");
    // The redirect just set is for another name, so it doesn't end the sign-in, and Authorize
    // keeps waiting until the context reports the cancel.
    RecordingContext cancelled;
    cancelled.cancelAfterTests = 1;
    EXPECT_EQ(client.Authorize(&cancelled, 0), 1);
    EXPECT_TRUE(cancelled.messages.empty());
    ExpectUnregistered();
}

class DropboxSharing : public DropboxClient
{
};

// An entry is listed when the role is editor, the name isn't empty and path_lower is absent or
// empty; "Added" has a path and so is already in place. There is no has_more here: the cursor
// alone leads to the next page, and the second page, which has none, ends the list.
TEST_F(DropboxSharing, SharedFoldersListsOnlyEditableOnesNotYetAdded)
{
    service->Script("/2/sharing/list_folders", 200, R"({"entries": [
        {"access_type": {".tag": "editor"}, "name": "Band", "shared_folder_id": "84528192421"},
        {"access_type": {".tag": "owner"}, "name": "Mine", "shared_folder_id": "1"},
        {"access_type": {".tag": "viewer"}, "name": "Look", "shared_folder_id": "2"},
        {"access_type": {".tag": "editor"}, "name": "Added", "shared_folder_id": "3", "path_lower": "/added"},
        {"access_type": {".tag": "editor"}, "name": "", "shared_folder_id": "4"}],
        "cursor": "k-1"})");
    service->Script("/2/sharing/list_folders/continue", 200, R"({"entries": [
        {"access_type": {".tag": "editor"}, "name": "Choir", "shared_folder_id": "5", "path_lower": ""}]})");
    RecordingContext ctx;
    CloudFileEntry* list = nullptr;
    ASSERT_EQ(client.ListSharedWithMe(&ctx, &list), 0);
    std::vector<std::string> got;
    for (CloudFileEntry* e = list; e; e = e->next)
        got.push_back(std::string(e->name) + "|" + e->path + "|" + e->id + "|" + std::to_string(e->isFolder));
    EXPECT_EQ(got, (std::vector<std::string>{"Band||84528192421|1", "Choir||5|1"}));
    FreeCloudFileList(&list);
    EXPECT_EQ(service->RequestsTo("/2/sharing/list_folders")[0].body, R"({"limit":100})");
    EXPECT_EQ(service->RequestsTo("/2/sharing/list_folders/continue")[0].body, R"({"cursor":"k-1"})");

    service->Script("/2/sharing/list_folders", 200, R"({"entries": "no"})");
    EXPECT_EQ(client.ListSharedWithMeWithProperty(&ctx, &list, "k", "v"), 2);
    EXPECT_EQ(list, nullptr);
}

// Sharing works on a shared_folder_id, not on a path, so share and unshare first ask for the
// metadata. A folder without an id gets one through share_folder when it is shared; unsharing such
// a folder fails.
TEST_F(DropboxSharing, ShareUnshareMountAndMembers)
{
    RecordingContext ctx;
    // Already shared: only the member is added.
    service->Script("/2/files/get_metadata", 200,
                    R"({".tag": "folder", "sharing_info": {"shared_folder_id": "sf-9"}})");
    // The last argument selects the role: true adds a viewer, false an editor. The quotes in the
    // message must arrive escaped.
    ASSERT_EQ(client.ShareFolder(&ctx, "/Band", "ann@example.org", "Hi \"you\"", true), 0);
    EXPECT_TRUE(service->RequestsTo("/2/sharing/share_folder").empty());
    EXPECT_EQ(service->Requests().back().path, "/2/sharing/add_folder_member");
    EXPECT_EQ(
        service->Requests().back().body,
        R"({"shared_folder_id":"sf-9","custom_message":"Hi \"you\"","members":[{"member":{".tag":"email","email":"ann@example.org"},"access_level":"viewer"}]})");

    // Not shared yet: shared first, then the member as editor.
    service->Script("/2/files/get_metadata", 200, R"({".tag": "folder"})");
    service->Script("/2/sharing/share_folder", 200, R"({"shared_folder_id": "sf-10"})");
    RecordingContext sharing;
    ASSERT_EQ(client.ShareFolder(&sharing, "Songs/Live.set", "bo@example.org", "", false), 0);
    EXPECT_EQ(service->RequestsTo("/2/sharing/share_folder").back().body, R"({"path":"/Songs/Live.set"})");
    EXPECT_NE(service->Requests().back().body.find(R"("shared_folder_id":"sf-10")"), std::string::npos);
    EXPECT_NE(service->Requests().back().body.find(R"("access_level":"editor")"), std::string::npos);
    // The status line names the folder by its last path part without the extension:
    // "Songs/Live.set" is shown as "Live".
    EXPECT_NE(std::find(sharing.lines.begin(), sharing.lines.end(),
                        "1Sharing folder \"Live\" to \"bo@example.org\""),
              sharing.lines.end());
    // A share reply without the id adds nobody.
    service->Script("/2/files/get_metadata", 200, R"({".tag": "folder"})");
    service->Script("/2/sharing/share_folder", 200, R"({})");
    // Earlier shares in this test added members, so the count is compared and not expected to be
    // zero.
    size_t members = service->RequestsTo("/2/sharing/add_folder_member").size();
    EXPECT_EQ(client.ShareFolder(&ctx, "/X", "c@example.org", "", false), 2);
    EXPECT_EQ(service->RequestsTo("/2/sharing/add_folder_member").size(), members);

    // Unshare: a folder that is not shared fails without a removal.
    service->Script("/2/files/get_metadata", 200, R"({".tag": "folder"})");
    EXPECT_EQ(client.UnshareFolder(&ctx, "/X", "c@example.org"), 2);
    EXPECT_TRUE(service->RequestsTo("/2/sharing/remove_folder_member").empty());
    service->Script("/2/files/get_metadata", 200, R"({"sharing_info": {"shared_folder_id": "sf-9"}})");
    EXPECT_EQ(client.UnshareFolder(&ctx, "/Band", "ann@example.org"), 0);
    EXPECT_EQ(
        service->Requests().back().body,
        R"({"shared_folder_id":"sf-9","member":{".tag":"email","email":"ann@example.org"},"leave_a_copy":false})");

    // Mount: added at the root, then moved to the target.
    CloudFileEntry* band = CloudFileEntry::Create();
    band->name = "Band";
    std::strcpy(band->id, "84528192421");
    // The mounted folder is taken to appear at the root under its own name, so the move starts
    // from "/Band" and ends at the given path.
    EXPECT_EQ(client.AddSharedItem(&ctx, band, "/Shared/Band"), 0);
    FreeCloudFileList(&band);
    std::vector<Seen> seen = service->Requests();
    // The size is unsigned: with fewer than 2 requests, size() - 2 would wrap and index far
    // outside the vector.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2].path, "/2/sharing/mount_folder");
    EXPECT_EQ(seen[seen.size() - 2].body, R"({"shared_folder_id":"84528192421"})");
    EXPECT_EQ(seen.back().path, "/2/files/move_v2");
    EXPECT_EQ(seen.back().body, R"({"from_path":"/Band","to_path":"/Shared/Band"})");
}

// Roles are 0 for owner, 1 for editor and 2 for viewer, and the list is sorted by them while equal
// roles keep the reply's order. So ed2 from the second page comes before v1 from the first, and
// the invitee follows the users. An entry without a tag or with an empty email is left out, and
// "viewer_no_comment" counts as viewer.
TEST_F(DropboxSharing, MembersComeOwnerEditorsViewersInReplyOrder)
{
    service->Script("/2/files/get_metadata", 200, R"({"sharing_info": {"shared_folder_id": "sf-9"}})");
    service->Script("/2/sharing/list_folder_members", 200, R"({"users": [
        {"access_type": {".tag": "viewer"}, "user": {"email": "v1@example.org"}},
        {"access_type": {".tag": "owner"}, "user": {"email": "own@example.org"}},
        {"access_type": {".tag": "viewer"}, "user": {"email": "v2@example.org"}},
        {"access_type": {".tag": "editor"}, "user": {"email": "ed@example.org"}},
        {"access_type": {}, "user": {"email": "notag@example.org"}},
        {"access_type": {".tag": "editor"}, "user": {"email": ""}}],
        "invitees": [{"access_type": {".tag": "viewer_no_comment"}, "invitee": {"email": "inv@example.org"}}],
        "cursor": "m-1"})");
    service->Script("/2/sharing/list_folder_members/continue", 200, R"({"users": [
        {"access_type": {".tag": "editor"}, "user": {"email": "ed2@example.org"}}]})");
    RecordingContext ctx;
    CloudPermissionEntry* members = nullptr;
    ASSERT_EQ(client.GetFolderPermissions(&ctx, "/Band", &members), 0);
    std::vector<std::string> got;
    for (CloudPermissionEntry* m = members; m; m = m->next)
        got.push_back(std::string(m->email) + "|" + std::to_string(m->role));
    FreeCloudPermissionList(&members);
    EXPECT_EQ(got, (std::vector<std::string>{"own@example.org|0", "ed@example.org|1", "ed2@example.org|1",
                                             "v1@example.org|2", "v2@example.org|2", "inv@example.org|2"}));
    EXPECT_EQ(service->RequestsTo("/2/sharing/list_folder_members")[0].body,
              R"({"shared_folder_id":"sf-9","limit":1000})");
    EXPECT_EQ(service->RequestsTo("/2/sharing/list_folder_members/continue")[0].body, R"({"cursor":"m-1"})");
}

} // namespace
