/*
 * Checks the OneDrive service from outside: results, user messages, progress and the exact HTTP
 * requests it causes. The table tests call the pure helpers (chunk sizes, error texts, paging
 * tokens, item addresses, the service factory) with no server. The rest run one operation at a
 * time against the fixture's local service, scripting its answers through public fields first and
 * then reading its recorded requests and stored items. Operations return 0 for success, 2 for
 * failure and 1 for a cancelled upload. Contexts and the service's records accumulate within a
 * test, so steps that need a clean view use a new SleeplessContext or clear the recorded chunks.
 */
#include "net/cloud/onedrive.h"

#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "net/cloud/cloud_services.h"
#include "net/cloud/dropbox.h"
#include "net/cloud/microsoft_auth.h"
#include "tests/net/cloud/onedrive_server_helper.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using onedrivetest::EncodedPath;
using onedrivetest::OneDriveFixture;
using onedrivetest::SleeplessContext;

// The same seed gives the same bytes on every run, so a content mismatch can be reproduced. The
// full byte range is used, so zero bytes and invalid UTF-8 sequences can turn up in the content.
std::string RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(n, 0);
    for (char& c : bytes)
        c = char(random() & 0xFF);
    return bytes;
}

// The stream is a temporary that closes at the end of the statement, so the bytes are flushed
// before the caller goes on to upload the file. An existing file is replaced.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Walks the list without taking ownership; the caller still has to free it with FreeCloudFileList.
std::vector<std::string> Names(CloudFileEntry* list)
{
    std::vector<std::string> names;
    for (; list; list = list->next)
        names.push_back(list->name);
    return names;
}

// A chunk is the largest multiple of 327,680 bytes that fits in what is left, at most ten units
// (3,276,800). Once less than one unit is left, the remainder goes as the last chunk. For
// 1,000,000 bytes that is three units, 983,040, then 16,960.
TEST(OneDriveTables, ChunksAreWholeUnitsUpToTenOfThem)
{
    // Chunk by chunk through a file of each size.
    const struct
    {
        uint64_t fileSize;
        std::vector<size_t> chunks;
    } cases[] = {
        {1000000, {983040, 16960}}, {10000000, {3276800, 3276800, 3276800, 169600}},
        {327679, {327679}},         {327680, {327680}},
        {3276800, {3276800}},       {3276801, {3276800, 1}},
        {655361, {655360, 1}},      {1, {1}},
    };
    for (const auto& c : cases) {
        std::vector<size_t> got;
        for (uint64_t left = c.fileSize; left;) {
            // The function sees just the bytes left, not the file size or the offset, so the split
            // has to come out right from the remainder alone.
            size_t n = OneDriveChunkLength(left);
            // A zero length would leave the remainder unchanged and loop forever, so this has to
            // stop the test and not merely record a failure.
            ASSERT_GT(n, 0u);
            got.push_back(n);
            left -= n;
        }
        EXPECT_EQ(got, c.chunks) << c.fileSize;
    }
}

// Statuses 500, 503, 507 and 509 have their own wording, with 503 and 509 sharing one text. The
// other rows pin the fallback, including the neighbours of each special status.
TEST(OneDriveTables, ServerErrorMessages)
{
    const char* busy = "OneDrive service is temporarily unavailable. Try again later.";
    const char* other = "Couldn't upload file contents.";
    const struct
    {
        int status;
        const char* message;
    } cases[] = {
        {500, "There was an internal server error while processing your request."},
        {501, other},
        {502, other},
        {503, busy},
        {504, other},
        {505, other},
        {506, other},
        {507, "You are over the maximum storage quota on your OneDrive account."},
        {508, other},
        {509, busy},
        {599, other},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(OneDriveServerErrorMessage(c.status), c.message) << c.status;
}

// The name has to be a whole query parameter, compared without regard to case: "x$skipToken" and
// "$skipTokens" don't count, nor does a match in the path. The value is returned still
// percent-encoded ("a%3Db"), and a missing or empty parameter gives an empty string.
TEST(OneDriveTables, SkipTokenIsTheParameterValueAlone)
{
    const struct
    {
        const char* link;
        const char* token;
    } cases[] = {
        {"https://g/v1.0/me/drive/root/children?$skipToken=abc", "abc"},
        {"https://g/v1.0/me/drive/root/children?$skiptoken=abc&$top=5", "abc"},
        {"https://g/x?$top=5&$SKIPTOKEN=a%3Db&$select=name", "a%3Db"},
        {"https://g/x?$top=5", ""},
        {"https://g/x?x$skipToken=no&$skipTokens=no", ""},
        {"https://g/x/$skipToken=notaquery", ""},
        {"https://g/x?$skipToken=", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OneDriveSkipToken(c.link), c.token) << c.link;
    // A token of 400 characters comes back cut to its first 259, and the parameter after it
    // doesn't leak into the result.
    std::string longLink = "https://g/x?$skipToken=" + std::string(400, 't') + "&a=b";
    EXPECT_EQ(OneDriveSkipToken(longLink.c_str()), std::string(259, 't'));
}

TEST(OneDriveTables, ItemAddressEncodesTheWholePath)
{
    // The host comes from a setting, port included. This test has no settings sandbox of its own,
    // so the value must be removed at the end or it would redirect later users of the setting.
    WriteSettingString(kSettingsCurrentUser, "Servers", "MicrosoftGraph", "graph.example:8443");
    EXPECT_EQ(OneDriveItemAddress("/Music/My song.wav"),
              "https://graph.example:8443/v1.0/me/drive/root:%2FMusic%2FMy%20song.wav:");
    // UTF-8 is encoded byte by byte, so one two-byte character becomes two escapes, and the
    // slashes become %2F like the rest of the path.
    EXPECT_EQ(OneDriveItemAddress("/\xC3\xA9t\xC3\xA9"),
              "https://graph.example:8443/v1.0/me/drive/root:%2F%C3%A9t%C3%A9:");
    // A long path is addressed whole: a cut one would name another item.
    std::string path = "/" + std::string(200, '\xC3');
    std::string address = OneDriveItemAddress(path.c_str());
    // Each of the 200 bytes grows to three characters ("%C3"), hence 600 on top of the fixed
    // parts. The leading slash is already counted as the %2F in the literal.
    EXPECT_EQ(address.size(), std::string("https://graph.example:8443/v1.0/me/drive/root:%2F:").size() + 600);
    RemoveSettingValue(kSettingsCurrentUser, "Servers", "MicrosoftGraph");
}

TEST(OneDriveTables, ServicesByIndex)
{
    // The values just outside 0 to 3 give a null pointer, so callers have to test the result
    // before using it.
    for (int32_t index : {-1, 4})
        EXPECT_EQ(MakeCloudService(index), nullptr) << index;
    auto dropbox = MakeCloudService(0);
    ASSERT_TRUE(dropbox);
    EXPECT_EQ(dropbox->kind, uint32_t(kCloudDropbox));
    // The cast checks the concrete class as well, since a wrong class could still carry the right
    // kind value.
    EXPECT_NE(dynamic_cast<DropboxService*>(dropbox.get()), nullptr);
    auto soundcloud = MakeCloudService(1);
    ASSERT_TRUE(soundcloud);
    EXPECT_EQ(soundcloud->kind, uint32_t(kCloudSoundCloud));
    auto google = MakeCloudService(2);
    auto onedrive = MakeCloudService(3);
    ASSERT_TRUE(google && onedrive);
    EXPECT_EQ(google->kind, uint32_t(kCloudGoogleDrive));
    EXPECT_EQ(onedrive->kind, uint32_t(kCloudOneDrive));
    EXPECT_NE(dynamic_cast<OneDriveService*>(onedrive.get()), nullptr);
    EXPECT_STREQ(CloudServiceDisplayName(0), "DropBox");
    EXPECT_STREQ(CloudServiceDisplayName(1), "SoundCloud");
    EXPECT_STREQ(CloudServiceDisplayName(2), "Google Drive");
    EXPECT_STREQ(CloudServiceDisplayName(3), "OneDrive");
    EXPECT_STREQ(CloudServiceDisplayName(4), "");
}

// GoogleTest constructs the fixture, drive included, before it calls SetUp. The service object
// therefore can't rely on the test hosts or stored tokens in its constructor; it has to find them
// when an operation runs. Each test gets a new instance, so files and recorded requests don't
// carry over.
class OneDriveFiles : public OneDriveFixture
{
protected:
    std::string Local(const std::string& name) { return folder.File(name); }
    OneDriveService drive;
    SleeplessContext ctx;
    nettest::TempFolder folder;
};

TEST_F(OneDriveFiles, UploadSendsWholeUnitsThenTheRestWithoutTheToken)
{
    std::string bytes = RandomBytes(1000000, 1);
    WriteFile(Local("song.wav"), bytes);
    // The old text shows that the link is really overwritten by a successful upload.
    char link[260] = "stale";
    ASSERT_EQ(drive.UploadFile(&ctx, "/Music/song.wav", Local("song.wav").c_str(), link, false, nullptr), 0)
        << (ctx.messages.empty() ? "" : ctx.messages[0]);
    ASSERT_EQ(service->chunks.size(), 2u);
    EXPECT_EQ(service->chunks[0].range, "bytes 0-983039/1000000");
    EXPECT_EQ(service->chunks[0].bytes, 983040u);
    EXPECT_EQ(service->chunks[1].range, "bytes 983040-999999/1000000");
    EXPECT_EQ(service->chunks[1].bytes, 16960u);
    // The upload address is used without the bearer token; only the session request below carries
    // it.
    for (const auto& chunk : service->chunks)
        EXPECT_FALSE(chunk.authorized);
    EXPECT_EQ(service->Get("/Music/song.wav").content, bytes);
    EXPECT_STREQ(link, "https://onedrive.test/view/Music/song.wav");
    EXPECT_EQ(ctx.lines.front(), "0song.wav");
    EXPECT_TRUE(ctx.messages.empty());
    EXPECT_TRUE(ctx.sleeps.empty());
    // The transfer reports the part of the file sent into (0.1, 0.7).
    auto reported = [&](double value) {
        return std::any_of(ctx.progress.begin(), ctx.progress.end(),
                           [&](double p) { return std::abs(p - value) < 1e-9; });
    };
    // After the first chunk the value is 0.1 + 0.7 * 0.98304 = 0.788128, and after the last it is
    // 0.8. The comparison uses a tolerance because the sums are floating point.
    EXPECT_TRUE(reported(0.1 + 0.7 * 983040 / 1000000));
    EXPECT_TRUE(reported(0.8));

    // The session: the whole path in the address, "fail" unless overwriting.
    auto sessions = service->RequestsTo("POST", EncodedPath("/Music/song.wav") + "/createUploadSession");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].body, R"({"item":{"@microsoft.graph.conflictBehavior":"fail"}})");
    EXPECT_EQ(sessions[0].headers["authorization"], "Bearer access-0");
    EXPECT_EQ(sessions[0].headers["content-type"], "application/json");

    // Without overwrite an existing item ends the upload; with it the body is empty.
    SleeplessContext again;
    // The conflict is refused when the session is requested, so no chunk is sent. The range check
    // below relies on this: an extra chunk here would shift its starting index.
    EXPECT_EQ(drive.UploadFile(&again, "/Music/song.wav", Local("song.wav").c_str(), nullptr, false, nullptr),
              2);
    EXPECT_EQ(again.messages, std::vector<std::string>{"Couldn't initiate upload."});
    // 10,000,000 bytes need three full chunks of 3,276,800 and a last one of 169,600, which also
    // shows that the ranges continue across more than one full-size chunk.
    std::string other = RandomBytes(10000000, 2);
    WriteFile(Local("long.wav"), other);
    SleeplessContext overwrite;
    ASSERT_EQ(
        drive.UploadFile(&overwrite, "/Music/song.wav", Local("long.wav").c_str(), nullptr, true, nullptr),
        0);
    EXPECT_EQ(service->lastSessionBody, "");
    std::vector<std::string> ranges;
    // Indices 0 and 1 belong to the first upload of this test, as the service keeps the chunks of
    // all uploads in one list.
    for (size_t i = 2; i < service->chunks.size(); ++i)
        ranges.push_back(service->chunks[i].range);
    EXPECT_EQ(ranges,
              (std::vector<std::string>{"bytes 0-3276799/10000000", "bytes 3276800-6553599/10000000",
                                        "bytes 6553600-9830399/10000000", "bytes 9830400-9999999/10000000"}));
    EXPECT_EQ(service->Get("/Music/song.wav").content, other);
}

TEST_F(OneDriveFiles, ServerErrorsAreRetriedTenTimesThenReported)
{
    // 400,000 bytes make two chunks, 327,680 and 72,320. The scripted statuses are used up by the
    // first one, so the second is accepted at once.
    std::string bytes = RandomBytes(400000, 3);
    WriteFile(Local("a.wav"), bytes);
    // Ten 503 answers, then the chunk goes through.
    service->chunkStatuses.assign(10, 503);
    ASSERT_EQ(drive.UploadFile(&ctx, "/a.wav", Local("a.wav").c_str(), nullptr, false, nullptr), 0);
    // Each refusal is followed by a pause of 1000 ms before the same chunk is sent again. The
    // context only records the pauses, so the test doesn't wait.
    EXPECT_EQ(ctx.sleeps, std::vector<uint32_t>(10, 1000));
    EXPECT_EQ(service->Get("/a.wav").content, bytes);
    EXPECT_EQ(service->chunks.size(), 12u); // 10 refused, then both chunks

    // The eleventh 503 of one chunk ends the upload with the service's message.
    const struct
    {
        int status;
        const char* message;
    } cases[] = {
        {503, "OneDrive service is temporarily unavailable. Try again later."},
        {509, "OneDrive service is temporarily unavailable. Try again later."},
        {507, "You are over the maximum storage quota on your OneDrive account."},
        {500, "There was an internal server error while processing your request."},
    };
    for (const auto& c : cases) {
        service->chunks.clear();
        // One first attempt and ten retries use up exactly eleven statuses. Nothing is left in the
        // queue to disturb the next case, and the counts below follow: eleven chunks seen, ten
        // pauses.
        service->chunkStatuses.assign(11, c.status);
        SleeplessContext run;
        EXPECT_EQ(drive.UploadFile(&run, "/b.wav", Local("a.wav").c_str(), nullptr, true, nullptr), 2);
        EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(service->chunks.size(), 11u) << c.status;
        EXPECT_EQ(run.sleeps.size(), 10u);
        // A failed upload leaves no item behind, because the service hasn't received the whole
        // file.
        EXPECT_FALSE(service->Has("/b.wav"));
    }

    // 404 and 410 end at once; another 4xx has the general message.
    const struct
    {
        int status;
        const char* message;
    } fatal[] = {
        {404, "The requested file or folder does not exist."},
        {410, "The requested file or folder does not exist."},
        {416, "Couldn't upload file contents."},
    };
    for (const auto& c : fatal) {
        service->chunks.clear();
        // A single scripted status is enough to tell the cases apart: if the client retried, the
        // second attempt would be accepted and the upload would return 0.
        service->chunkStatuses.assign(1, c.status);
        SleeplessContext run;
        EXPECT_EQ(drive.UploadFile(&run, "/c.wav", Local("a.wav").c_str(), nullptr, true, nullptr), 2);
        EXPECT_EQ(run.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(service->chunks.size(), 1u);
        EXPECT_TRUE(run.sleeps.empty());
    }

    // A cancel during the pause ends with 1 and no message.
    service->chunks.clear();
    service->chunkStatuses.assign(3, 503);
    SleeplessContext cancelled;
    // The flag is set before the upload starts. Three refusals are queued so that the chunk can't
    // succeed before the cancel is noticed.
    cancelled.cancelled = true;
    EXPECT_EQ(drive.UploadFile(&cancelled, "/d.wav", Local("a.wav").c_str(), nullptr, true, nullptr), 1);
    EXPECT_TRUE(cancelled.messages.empty());
}

TEST_F(OneDriveFiles, LocalFileProblemsSendNothing)
{
    WriteFile(Local("empty.wav"), "");
    // An empty file has no byte range to send, so it is reported as a failure and no empty item is
    // created.
    EXPECT_EQ(drive.UploadFile(&ctx, "/e.wav", Local("empty.wav").c_str(), nullptr, false, nullptr), 2);
    EXPECT_TRUE(service->chunks.empty());
    EXPECT_FALSE(service->Has("/e.wav"));

    // A session answer without its address.
    WriteFile(Local("one.wav"), "x");
    // The answer is valid JSON with the expected member, but its value is empty. That has to be
    // caught before a chunk is sent to an empty address.
    service->sessionAnswer = R"({"uploadUrl":""})";
    SleeplessContext noAddress;
    EXPECT_EQ(drive.UploadFile(&noAddress, "/o.wav", Local("one.wav").c_str(), nullptr, false, nullptr), 2);
    EXPECT_EQ(noAddress.messages, std::vector<std::string>{"Couldn't parse upload URL from response."});
    service->sessionAnswer.clear();

    // Counting before and after shows that the local file is opened before the first request, so a
    // missing file doesn't leave an unused upload session on the server.
    size_t requests = service->Requests().size();
    SleeplessContext missing;
    EXPECT_EQ(drive.UploadFile(&missing, "/m.wav", Local("none.wav").c_str(), nullptr, false, nullptr), 2);
    EXPECT_EQ(missing.messages, std::vector<std::string>{"Couldn't open local file."});
    EXPECT_EQ(service->Requests().size(), requests);
}

TEST_F(OneDriveFiles, ChunkBufferRefusedOnALowMemoryMachine)
{
    WriteFile(Local("song.wav"), RandomBytes(1000000, 5));
    // A child whose data limit leaves a few MiB: the 3,276,800-byte buffer is
    // refused with a message before any chunk is sent.
    pid_t child = fork();
    if (child == 0) {
        long pages = 0;
        // The first number in statm is the total size of the process in pages. Multiplied by the
        // page size it gives a base for the limit that follows the size of this test binary, where
        // a fixed number would not.
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        // Reading the limit first keeps the hard limit as it is; only the soft one is changed
        // below.
        getrlimit(RLIMIT_DATA, &limit);
        limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (4u << 20);
        // The child leaves through _exit so that it doesn't run the fixture's teardown or
        // GoogleTest's reporting a second time. The code tells the parent what went wrong: 100 for
        // the limit, 10 or 11 for an unexpected result, 20 for the wrong messages.
        if (setrlimit(RLIMIT_DATA, &limit) != 0)
            _exit(100);
        SleeplessContext run;
        int result = drive.UploadFile(&run, "/song.wav", Local("song.wav").c_str(), nullptr, false, nullptr);
        if (result != 2)
            _exit(10 + result);
        _exit(run.messages == std::vector<std::string>{"Ran out of memory."} ? 0 : 20);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal, such as after an uncaught exception, has no exit code, so this
    // has to hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The session is opened before the buffer is allocated, so exactly one session request is
    // expected even though the upload fails.
    EXPECT_EQ(service->RequestsTo("POST", EncodedPath("/song.wav") + "/createUploadSession").size(), 1u);
    EXPECT_TRUE(service->chunks.empty());
}

TEST_F(OneDriveFiles, ListingFollowsLowerCaseSkipTokensInTheServiceOrder)
{
    service->AddFolder("/Music");
    std::vector<std::string> expected;
    for (int i = 0; i < 7; ++i) {
        // Created out of name order: the listing keeps the service's order.
        std::string name = std::string(1, char('g' - i)) + ".wav";
        // The names run from g.wav down to a.wav while the sizes rise from 0 to 60, so a size
        // attached to the wrong entry shows up.
        service->AddFile("/Music/" + name, std::string(size_t(i) * 10, 'x'));
        expected.push_back(name);
    }
    service->AddFolder("/Music/Sub");
    expected.push_back("Sub");
    // Eight entries in pages of three make pages of 3, 3 and 2, so the listing needs two follow-up
    // requests, with the tokens page-3 and page-6.
    service->pageSize = 3;
    service->lowerCaseSkipToken = true;
    CloudFileEntry* list = CloudFileEntry::Create(); // a stale entry goes first
    ASSERT_EQ(drive.ListFolder(&ctx, "/Music", &list), 0);
    // The stale entry isn't in the result: a listing replaces what the pointer held and doesn't
    // append to it.
    EXPECT_EQ(Names(list), expected);
    // Zero means that each start of the indeterminate progress was matched by an end, also across
    // several pages.
    EXPECT_EQ(ctx.indeterminate, 0);
    // The next pages: the first address with the token's value alone.
    auto gets = service->RequestsTo("GET", EncodedPath("/Music") + "/children");
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(gets[0].target, EncodedPath("/Music") + "/children");
    EXPECT_EQ(gets[1].target, EncodedPath("/Music") + "/children?$skipToken=page-3");
    EXPECT_EQ(gets[2].target, EncodedPath("/Music") + "/children?$skipToken=page-6");
    int n = 0;
    for (CloudFileEntry* e = list; e; e = e->next, ++n) {
        EXPECT_EQ(std::string(e->path), "/Music/" + std::string(e->name));
        // Index 7 is the folder "Sub", created last; it reports size 0.
        EXPECT_EQ(e->isFolder, n == 7 ? 1 : 0);
        EXPECT_EQ(e->size, n == 7 ? 0 : int64_t(n) * 10);
        EXPECT_STREQ(e->id, "");
    }
    FreeCloudFileList(&list);

    // The root has its own address and its entries "/" + name.
    ASSERT_EQ(drive.ListFolder(&ctx, "/", &list), 0);
    EXPECT_EQ(Names(list), std::vector<std::string>{"Music"});
    EXPECT_EQ(list->path, "/Music");
    EXPECT_EQ(service->RequestsTo("GET", "/v1.0/me/drive/root/children").size(), 1u);
    FreeCloudFileList(&list);
}

// An item deep in long folders is listed under its whole path and name: four
// folders of 200 bytes (two-byte characters) and a name of 304.
TEST_F(OneDriveFiles, AnItemOfALongPathIsListedUnderItWhole)
{
    // This local hides the fixture's temporary folder of the same name. It holds a remote path and
    // nothing is written to disk here.
    std::string folder;
    for (int i = 0; i < 4; ++i) {
        std::string component;
        for (int k = 0; k < 100; ++k)
            component += i % 2 ? "\xC3\xA9" : "\xC3\xB6";
        folder += "/" + component;
        service->AddFolder(folder);
    }
    const std::string name = std::string(300, 'n') + ".wav";
    const std::string path = folder + "/" + name;
    // Four folders of a slash and 200 bytes make 804; a slash and the 304-byte name bring it to
    // 1109. The check guards the test's own setup, so that the path stays as long as intended.
    ASSERT_EQ(path.size(), 1109u);
    service->AddFile(path, "take");
    CloudFileEntry* list = nullptr;
    ASSERT_EQ(drive.ListFolder(&ctx, folder.c_str(), &list), 0);
    ASSERT_NE(list, nullptr) << "the item was left out";
    EXPECT_EQ(list->path, path);
    EXPECT_EQ(std::string(list->name), name);
    EXPECT_EQ(list->size, 4);
    EXPECT_EQ(list->next, nullptr);
    FreeCloudFileList(&list);
}

TEST_F(OneDriveFiles, MissingRootListsEmptyAndOtherMissingFoldersFail)
{
    // A root reported as not found counts as an empty drive: success, no entries and no message.
    // The same answer for another folder is an error, as the next call shows.
    service->rootMissing = true;
    CloudFileEntry* list = nullptr;
    EXPECT_EQ(drive.ListFolder(&ctx, "/", &list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(ctx.messages.empty());
    EXPECT_EQ(ctx.indeterminate, 0);

    SleeplessContext other;
    EXPECT_EQ(drive.ListFolder(&other, "/Nowhere", &list), 2);
    EXPECT_EQ(other.messages, std::vector<std::string>{"Couldn't download file list."});
    EXPECT_EQ(other.indeterminate, 0);

    // A root that fails for another reason is a failure too.
    StoreTokens("revoked", 3600, "");
    SleeplessContext refused;
    EXPECT_EQ(drive.ListFolder(&refused, "/", &list), 2);
    EXPECT_EQ(refused.messages, std::vector<std::string>{"Couldn't download file list."});
}

TEST_F(OneDriveFiles, ContentThroughTheRedirectArrivesWholeWithoutTheToken)
{
    std::string bytes = RandomBytes(300000, 4);
    // A zero byte near the start makes sure that the content is handled by length; code treating
    // it as a C string would stop after ten bytes.
    bytes[10] = 0;
    service->AddFolder("/Music");
    service->AddFile("/Music/take 1.wav", bytes);
    service->contentOnSecondHost = true;
    ASSERT_EQ(drive.DownloadFile(&ctx, "/Music/take 1.wav", Local("take.wav").c_str(), 7, nullptr, bytes.size()), 0)
        << (ctx.messages.empty() ? "" : ctx.messages[0]);
    EXPECT_EQ(nettest::ReadWholeFile(Local("take.wav")), bytes);
    EXPECT_EQ(ctx.lines.front(), "0take 1.wav");

    auto asked = service->RequestsTo("GET", EncodedPath("/Music/take 1.wav") + "/content");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].headers["authorization"], "Bearer access-0");
    auto second = service->ContentHostRequests();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].headers.count("authorization"), 0u);
    // Besides the header itself, the whole request head is searched, so the token can't have
    // reached the second host in the address or under another header name either.
    EXPECT_EQ(second[0].head.find("access-0"), std::string::npos);
    EXPECT_GT(second[0].target.size(), 400u); // the signed address arrived whole

    // A missing item: the message, and no file left behind.
    SleeplessContext missing;
    EXPECT_EQ(drive.DownloadFile(&missing, "/Music/none.wav", Local("none.wav").c_str(), 0, nullptr, 0), 2);
    EXPECT_EQ(missing.messages, std::vector<std::string>{"Couldn't download file."});
    // A failed download must not leave an empty or partial file that could be taken for the real
    // one.
    EXPECT_FALSE(nettest::FileExists(Local("none.wav")));
}

TEST_F(OneDriveFiles, ItemsByPath)
{
    service->AddFolder("/Music");
    service->AddFile("/Music/a.wav", "abc");
    // Here 0 means found and 2 not found. Each query also checks the type: a folder doesn't count
    // as an existing file, nor a file as a folder.
    const struct
    {
        const char* path;
        int exists;
        int folder;
    } cases[] = {
        {"/Music/a.wav", 0, 2},
        {"/Music", 2, 0},
        {"/Music/none.wav", 2, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drive.RemoteFileExists(&ctx, c.path), c.exists) << c.path;
        EXPECT_EQ(drive.FindFolder(&ctx, c.path), c.folder) << c.path;
    }
    EXPECT_NE(std::find(ctx.lines.begin(), ctx.lines.end(), "0Testing if file exists"), ctx.lines.end());
    EXPECT_NE(std::find(ctx.lines.begin(), ctx.lines.end(), "0Looking for folder in One Drive"),
              ctx.lines.end());

    char link[260] = "stale";
    ASSERT_EQ(drive.GetShareLink(&ctx, "/Music/a.wav", link), 0);
    EXPECT_STREQ(link, "https://1drv.test/share-1");
    // The link is created by item id and not by path, so the id has to be looked up first. The
    // test service forms its ids from the encoded path.
    auto created = service->RequestsTo("POST", "/v1.0/me/drive/items/id-%2FMusic%2Fa.wav/createLink");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].body, R"({"type":"view","scope":"anonymous"})");
    std::strcpy(link, "stale");
    EXPECT_EQ(drive.GetShareLink(&ctx, "/Music/none.wav", link), 2);
    // A failure clears the buffer, so a caller can't go on to show the link of an earlier item.
    EXPECT_STREQ(link, "");

    EXPECT_EQ(drive.DeleteItem(&ctx, "/Music/a.wav"), 0);
    EXPECT_FALSE(service->Has("/Music/a.wav"));
    // Deleting an item that is already gone is a failure, not a silent success.
    EXPECT_EQ(drive.DeleteItem(&ctx, "/Music/a.wav"), 2);
}

TEST_F(OneDriveFiles, CreateFolderMakesOnlyTheLastLevel)
{
    service->AddFolder("/Music");
    ASSERT_EQ(drive.CreateFolder(&ctx, "/Music/Takes"), 0);
    EXPECT_TRUE(service->Get("/Music/Takes").folder);
    // The new folder is posted to the children of its parent, with just the last part of the path
    // as its name. A folder at the top goes to the root's own address instead, which the "/Top"
    // case covers.
    auto posts = service->RequestsTo("POST", EncodedPath("/Music") + "/children");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"name":"Takes","folder":{}})");
    ASSERT_EQ(drive.CreateFolder(&ctx, "/Top"), 0);
    EXPECT_EQ(service->RequestsTo("POST", "/v1.0/me/drive/root/children").size(), 1u);

    // A missing parent is not made, and an existing folder is not made again.
    for (const char* path : {"/No/Such", "/Music/Takes"}) {
        SleeplessContext run;
        EXPECT_EQ(drive.CreateFolder(&run, path), 2) << path;
        EXPECT_EQ(run.messages, std::vector<std::string>{"Couldn't initiate folder creation."});
    }
    // A failed creation mustn't leave the missing parent behind as a half-finished result.
    EXPECT_FALSE(service->Has("/No"));
}

TEST_F(OneDriveFiles, ShareFolderInvitesWithItsMembersInOrder)
{
    service->AddFolder("/Band");
    // The last argument selects the role: true invites with "read", false with "write". The bodies
    // are compared as exact text, so the order of the members counts as well, and an empty message
    // is still sent as a member.
    ASSERT_EQ(drive.ShareFolder(&ctx, "/Band", "amy@example.com", "Have a listen", true), 0);
    ASSERT_EQ(drive.ShareFolder(&ctx, "/Band", "bob@example.com", "", false), 0);
    auto invites = service->RequestsTo("POST", EncodedPath("/Band") + "/invite");
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_EQ(invites[0].body, R"({"recipients":[{"email":"amy@example.com"}],"message":"Have a listen",)"
                               R"("requireSignIn":true,"sendInvitation":true,"roles":["read"]})");
    EXPECT_EQ(invites[1].body, R"({"recipients":[{"email":"bob@example.com"}],"message":"",)"
                               R"("requireSignIn":true,"sendInvitation":true,"roles":["write"]})");
    EXPECT_EQ(ctx.lines.front(), "0Sharing folder \"Band\" to \"amy@example.com\"");

    SleeplessContext bad;
    // An address that isn't valid is refused locally: the result is a failure with no message, and
    // the final count of two invites confirms that no request was made for it.
    EXPECT_EQ(drive.ShareFolder(&bad, "/Band", "not an address", "", true), 2);
    EXPECT_TRUE(bad.messages.empty());
    SleeplessContext missing;
    EXPECT_EQ(drive.ShareFolder(&missing, "/None", "amy@example.com", "", true), 2);
    EXPECT_EQ(missing.messages, std::vector<std::string>{"Couldn't share the folder."});
    EXPECT_EQ(service->RequestsTo("POST", EncodedPath("/Band") + "/invite").size(), 2u);
}

// These operations fail with 2 straight away, and the empty request list shows that they don't
// contact the service or refresh a token first.
TEST_F(OneDriveFiles, OperationsWithoutTheirOwnKeepTheBaseDefaults)
{
    CloudFileEntry* list = nullptr;
    EXPECT_EQ(drive.ListSharedWithMe(&ctx, &list), 2);
    EXPECT_EQ(drive.CopyItem(&ctx, "/a", "/b"), 2);
    EXPECT_EQ(drive.MoveItem(&ctx, "/a", "/b"), 2);
    EXPECT_EQ(drive.UnshareFolder(&ctx, "/a", "amy@example.com"), 2);
    EXPECT_EQ(drive.ReservedQuery(), 0);
    EXPECT_TRUE(service->Requests().empty());
}

} // namespace
