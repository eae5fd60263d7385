/*
 * Pins down the behaviour that the cloud clients share: the base class defaults, the ordered entry
 * lists, path splitting, URL encoding and the choice of an upload type. Most of the tests run a
 * table of cases through one free function and print the case's input when it fails. The list
 * tests build a linked list through the insert functions, walk it by its next pointers and hand it
 * back to the matching free function. Entry serials come from a counter shared by the whole
 * process, so the tests compare serials with each other and never expect a fixed first value.
 */
#include "net/cloud/cloud_service.h"

#include "core/threads/task_context.h"
#include "net/cloud/google_drive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A client that supplies only what every client must: the base's defaults
// answer for the rest.
class MinimalClient : public KRCloudService
{
public:
    // The kind passed to the base is arbitrary here, since the tests with this client don't read
    // it. The overrides answer 2, the same result that the base's own defaults are expected to
    // give.
    MinimalClient() : KRCloudService(kCloudSoundCloud) {}
    int CheckAuthorization(LTaskContext*, uint32_t*, uint32_t) override { return 2; }
    int Authorize(LTaskContext*, uint32_t) override { return 2; }
    void ClearAuthorization() override {}
    int UploadFile(LTaskContext*, const char*, const char*, char*, bool, const char*) override { return 2; }
    int DownloadFile(LTaskContext*, const char*, const char*, uint32_t, const char*, uint64_t) override { return 2; }
    int DeleteItem(LTaskContext*, const char*) override { return 2; }
    int RemoteFileExists(LTaskContext*, const char*) override { return 2; }
    int ListFolder(LTaskContext*, const char*, CloudFileEntry**) override { return 2; }
};

TEST(CloudService, KindsHaveTheirTypeNames)
{
    // Kinds 0 and 5 lie just outside the known range of 1 to 4 and must both fall back to the same
    // name.
    const struct
    {
        uint32_t kind;
        const char* name;
    } cases[] = {{1, "DropBox"},  {2, "SoundCloud"}, {3, "GoogleDrive"},
                 {4, "OneDrive"}, {0, "Undefined"},  {5, "Undefined"}};
    for (const auto& c : cases)
        EXPECT_STREQ(CloudServiceTypeName(c.kind), c.name) << c.kind;
    EXPECT_EQ(GoogleDriveService().kind, uint32_t(kCloudGoogleDrive));
}

TEST(CloudService, OperationsAClientDoesNotSupplyFailAndChangeNothing)
{
    MinimalClient client;
    LNullTaskContext ctx;
    CloudFileEntry entry;
    CloudFileEntry* files = nullptr;
    CloudPermissionEntry* people = nullptr;
    // The buffer starts with text in it to show that a failing GetShareLink still empties it, so a
    // caller can't mistake old contents for a link.
    char link[260] = "stale";
    EXPECT_EQ(client.GetShareLink(&ctx, "/a.wav", link), 2);
    EXPECT_STREQ(link, "");
    // This query answers 0 where the other defaults answer 2, and the Google client gives the same
    // 0.
    EXPECT_EQ(client.ReservedQuery(), 0);
    EXPECT_EQ(GoogleDriveService().ReservedQuery(), 0);
    // The calls in a braced list run from left to right, so the index printed on a failure names
    // the call: 0 is FindFolder, 4 is CopyItem.
    const std::vector<int> results = {
        client.FindFolder(&ctx, "/a"),
        client.ListFolderWithProperty(&ctx, "/", &files, "k", "v"),
        client.ListSharedWithMe(&ctx, &files),
        client.ListSharedWithMeWithProperty(&ctx, &files, "k", "v"),
        client.CopyItem(&ctx, "/a", "/b"),
        client.MoveItem(&ctx, "/a", "/b"),
        client.MoveItemAlt(&ctx, "/a", "/b"),
        client.CreateFolder(&ctx, "/a"),
        client.ShareFolder(&ctx, "/a", "a@b.com", "hi", true),
        client.UnshareFolder(&ctx, "/a", "a@b.com"),
        client.AddSharedItem(&ctx, &entry, "/a"),
        client.GetFolderPermissions(&ctx, "/a", &people),
        client.AddPropertyToItem(&ctx, &entry, "k", "v"),
        client.AddPropertyToFile(&ctx, "/a", "k", "v"),
        client.AddPropertyToFolder(&ctx, "/a", "k", "v"),
        client.CreateShortcutToItem(&ctx, &entry, "/a"),
        client.CreateShortcutToFile(&ctx, "/a", "/b"),
        client.CreateShortcutToFolder(&ctx, "/a", "/b"),
    };
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], 2) << i;
    // The failed listings must leave the callers' list heads null, which also means that there is
    // nothing to free here.
    EXPECT_EQ(files, nullptr);
    EXPECT_EQ(people, nullptr);
}

TEST(CloudService, EntrySerialsComeFromOneCounterAcrossClients)
{
    CloudFileEntry* list = nullptr;
    std::vector<uint32_t> serials;
    for (int i = 0; i < 5; ++i) {
        CloudFileEntry* e = CloudFileEntry::Create();
        e->path = "/f" + std::to_string(i);
        serials.push_back(e->serial);
        InsertCloudFileEntry(&list, e);
    }
    // The first serial only has a lower bound, because tests that ran earlier in the same process
    // may have moved the counter on. After that each step must be exactly 1, which holds as long
    // as nothing else creates entries in between.
    for (size_t i = 0; i < serials.size(); ++i) {
        EXPECT_GE(serials[i], 1u);
        if (i) {
            EXPECT_EQ(serials[i], serials[i - 1] + 1);
        }
    }
    // A plain record is not counted; the next made entry goes on from the last.
    CloudFileEntry plain;
    EXPECT_EQ(plain.serial, 0u);
    CloudFileEntry* next = CloudFileEntry::Create();
    EXPECT_EQ(next->serial, serials.back() + 1);
    // This entry was never put into the list, so it is deleted by itself; the five inserted ones
    // go with FreeCloudFileList, which also resets the head to null.
    delete next;
    FreeCloudFileList(&list);
    EXPECT_EQ(list, nullptr);
}

// The arrivals are out of role order and contain two writers, so the test covers both the sorting
// and the ties: w1 came before w2 and must stay before it.
TEST(CloudService, PermissionsSortByRoleKeepingArrivalOrder)
{
    const struct
    {
        const char* email;
        int32_t role;
    } arrivals[] = {{"w1@x.com", kCloudRoleWriter},
                    {"r@x.com", kCloudRoleReader},
                    {"o@x.com", kCloudRoleOwner},
                    {"w2@x.com", kCloudRoleWriter}};
    CloudPermissionEntry* list = nullptr;
    for (const auto& a : arrivals) {
        auto* e = new CloudPermissionEntry;
        std::strcpy(e->email, a.email);
        e->role = a.role;
        InsertCloudPermissionEntry(&list, e);
    }
    std::vector<std::string> order;
    for (auto* e = list; e; e = e->next)
        order.push_back(e->email);
    EXPECT_EQ(order, (std::vector<std::string>{"o@x.com", "w1@x.com", "w2@x.com", "r@x.com"}));
    FreeCloudPermissionList(&list);
}

TEST(CloudService, ListingsPutFoldersFirstEachGroupByPath)
{
    // The table holds /a.wav twice to test equal paths, and /B next to /a to tell byte order from
    // an order that ignores case.
    const struct
    {
        const char* path;
        bool folder;
    } arrivals[] = {{"/b.wav", false}, {"/z", true}, {"/a.wav", false},
                    {"/B", true},      {"/a", true}, {"/a.wav", false}};
    CloudFileEntry* list = nullptr;
    std::vector<uint32_t> aWavSerials;
    for (const auto& a : arrivals) {
        CloudFileEntry* e = CloudFileEntry::Create();
        e->path = a.path;
        e->isFolder = a.folder;
        // The two equal paths can be told apart only by serial, so their serials are noted in
        // arrival order and compared with the order in the list.
        if (std::strcmp(a.path, "/a.wav") == 0)
            aWavSerials.push_back(e->serial);
        InsertCloudFileEntry(&list, e);
    }
    std::vector<std::string> order;
    std::vector<uint32_t> equalPaths;
    for (auto* e = list; e; e = e->next) {
        order.push_back(std::string(e->isFolder ? "D" : "F") + e->path);
        if (e->path == "/a.wav")
            equalPaths.push_back(e->serial);
    }
    // Byte order: upper case before lower case.
    EXPECT_EQ(order, (std::vector<std::string>{"D/B", "D/a", "D/z", "F/a.wav", "F/a.wav", "F/b.wav"}));
    EXPECT_EQ(equalPaths, aWavSerials); // equal paths stay in arrival order
    FreeCloudFileList(&list);
}

TEST(CloudService, PathsSplitAtEitherSeparator)
{
    // The split is at the last separator of either kind, and the title drops only the last
    // extension, so b.x.wav becomes b.x. A file directly under / keeps / as its folder, while one
    // directly under a backslash gets an empty folder.
    const struct
    {
        const char* path;
        const char* folder;
        const char* name;
        const char* title;
    } cases[] = {
        {"/a/b/c.wav", "/a/b", "c.wav", "c"},
        {"/c.wav", "/", "c.wav", "c"},
        {"c.wav", "", "c.wav", "c"},
        {"a\\b.x.wav", "a", "b.x.wav", "b.x"},
        {"/a\\b/c", "/a\\b", "c", "c"},
        {"\\c.wav", "", "c.wav", "c"},
        {"/", "/", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        CloudPathParts parts = SplitCloudPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(CloudPathTitle(c.path), c.title) << c.path;
    }
    std::string longName(400, 'n');
    // A name of 400 bytes is cut to 259 without an error, so two long names that differ only after
    // that point become equal.
    EXPECT_EQ(SplitCloudPath(("/d/" + longName).c_str()).name.size(), 259u);
}

TEST(CloudService, UrlEncodingKeepsTheUnreservedSetAndStopsAt259Bytes)
{
    // The exclamation mark stays as it is, but the apostrophe and the asterisk are escaped.
    // Escaping works on bytes, not characters: the two UTF-8 bytes of the last case give two
    // escapes.
    const struct
    {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"Hi & welcome", "Hi%20%26%20welcome"},
        {"AZaz09!-._~", "AZaz09!-._~"},
        {"a+b/c:d'e*", "a%2Bb%2Fc%3Ad%27e%2A"},
        {"\xC3\xA9", "%C3%A9"},
    };
    for (const auto& c : cases) {
        char out[260];
        // The buffer form and the growing string form must agree on short input; only the buffer
        // form has a length limit to test below.
        CloudUrlEncode(out, c.text);
        EXPECT_STREQ(out, c.encoded);
        std::string grown;
        CloudUrlEncodeAppend(&grown, c.text);
        EXPECT_EQ(grown, c.encoded);
    }
    // 100 blanks are 300 bytes encoded: 86 whole escapes (258 bytes) and the
    // '%' of the next one.
    char out[260];
    CloudUrlEncode(out, std::string(100, ' ').c_str());
    std::string expected;
    for (int i = 0; i < 86; ++i)
        expected += "%20";
    // 258 + 1 characters and the terminating null fill the 260 bytes exactly. The cut may split an
    // escape, so a truncated result need not decode.
    EXPECT_EQ(std::string(out), expected + "%");
}

TEST(CloudService, UploadContentTypesByExtension)
{
    // Case is ignored, but the spelling must match: JPG and TIFF are known, while jpeg and tif get
    // the general type. In the last case the dot belongs to the folder, so the file has no
    // extension.
    const struct
    {
        const char* file;
        const char* type;
    } cases[] = {
        {"song.JPG", "image/jpeg"},
        {"song.jpeg", "application/octet-stream"},
        {"song.tif", "application/octet-stream"},
        {"a.TIFF", "image/tiff"},
        {"a.zip", "application/zip"},
        {"a.bkz", "application/zip"},
        {"a.bmp", "image/bmp"},
        {"a.Gif", "image/gif"},
        {"a.png", "image/png"},
        {"a.wav", "application/octet-stream"},
        {"dir.png/noext", "application/octet-stream"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GoogleUploadContentType(c.file), c.type) << c.file;
}

} // namespace
