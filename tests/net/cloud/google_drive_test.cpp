/*
 * Runs a GoogleDriveService against the fixture's fake drive server and checks two things: what
 * the call returns or leaves behind, and the exact requests the server recorded. A test first
 * fills the fake with folders, files and shortcuts, then calls the service by path, so path-to-id
 * lookup is exercised along the way. Calls answer 0 on success and 2 when the path leads to
 * nothing. Query strings and JSON bodies are compared as whole text, so a change in field order,
 * escaping or parameter order in the service shows up here.
 */
#include "net/cloud/google_drive.h"

#include "net/cloud/google_auth.h"
#include "tests/net/cloud/drive_server_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using drivetest::DriveFixture;
using drivetest::QueryValue;
using drivetest::RecordingContext;

// The folder lookup's filter names no parent and no title: one listing of all folders serves the
// whole path walk, which then matches titles and parents locally.
constexpr const char* kFolderQuery = "(mimeType='application/vnd.google-apps.folder' or "
                                     "mimeType='application/vnd.google-apps.shortcut') and trashed=false";

class GoogleDriveFiles : public DriveFixture
{
protected:
    // The path of every request, with its query decoded where asked.
    std::vector<std::string> Targets(const std::string& method)
    {
        std::vector<std::string> out;
        for (auto& r : drive->Requests())
            if (r.method == method)
                out.push_back(r.target);
        return out;
    }
    // Flattens the linked list into comparable strings such as "D/Alpha:0" or "F/b.wav:5": kind,
    // path, size. A null list gives an empty vector. The list is only read, so the caller still
    // has to free it.
    std::vector<std::string> Listing(CloudFileEntry* list)
    {
        std::vector<std::string> out;
        for (auto* e = list; e; e = e->next)
            out.push_back(std::string(e->isFolder ? "D" : "F") + e->path + ":" + std::to_string(e->size));
        return out;
    }
    std::string Api() { return "/drive/v2/files"; }

    GoogleDriveService service;
    RecordingContext ctx;
    // Receives the id of every lookup and keeps its content between calls within a test, so a
    // failed lookup must clear it to pass the checks below.
    char id[260] = {};
};

TEST_F(GoogleDriveFiles, FolderLookupAsksForEveryFolderAndShortcutThroughAllPages)
{
    // The folder "music" and its 250 children make 251 items, so pages of 100 need three requests.
    // The page tokens are offsets: "100" and "200".
    drive->pageSize = 100;
    std::string parent = drive->AddFolder("music");
    std::string wanted;
    for (int i = 0; i < 250; ++i) {
        std::string f = drive->AddFolder("f" + std::to_string(i), parent);
        // f240 lies beyond the first 200 items, so a lookup that stopped before the third page
        // would miss it.
        if (i == 240)
            wanted = f;
    }
    ASSERT_EQ(service.FindFolderId(&ctx, "/music/f240", id, false), 0);
    EXPECT_EQ(id, wanted);
    auto gets = drive->RequestsTo("GET", Api());
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(QueryValue(gets[0].target, "q"), kFolderQuery);
    EXPECT_EQ(QueryValue(gets[0].target, "fields"),
              "nextPageToken,items(id,title,parents,mimeType,shortcutDetails)");
    EXPECT_EQ(QueryValue(gets[1].target, "pageToken"), "100");
    EXPECT_EQ(QueryValue(gets[2].target, "pageToken"), "200");
    EXPECT_EQ(gets[0].headers["authorization"], "Bearer access-0");
    // No creation happened while the folder existed.
    EXPECT_TRUE(drive->RequestsTo("POST", Api()).empty());
}

TEST_F(GoogleDriveFiles, PathWalkReadsSlashesAsUnderscoresAndFollowsShortcuts)
{
    // A slash inside a title can't be told from a separator, so this folder is reached as "x_y".
    // The path "/x/y" is split into two components and finds nothing.
    std::string xy = drive->AddFolder("x/y");
    std::string elsewhere = drive->AddFolder("shared");
    std::string inner = drive->AddFolder("inner", elsewhere);
    // The shortcut sits in "x/y" but points at "shared". "/x_y/link/inner" resolves only if the
    // walk goes on with the target's id, because that is the parent "inner" has.
    drive->AddShortcut("link", xy, elsewhere, "application/vnd.google-apps.folder");
    const struct
    {
        const char* path;
        int result;
        std::string id;
    } cases[] = {
        {"/x_y", 0, xy},          {"x_y", 0, xy},  {"/x_y/link/inner", 0, inner},
        {"/x_y/", 0, xy},         // a trailing '/' ends the walk
        {"/x_y//missing", 0, xy}, // so does an empty component
        {"/", 0, "root"},         {"", 0, "root"}, {"/x/y", 2, ""},
        {"/x_y/nothing", 2, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service.FindFolderId(&ctx, c.path, id, false), c.result) << c.path;
        // The misses expect an empty id. "/x/y" runs straight after a case that left "root" in the
        // buffer, so a stale id would be noticed.
        EXPECT_EQ(id, c.id) << c.path;
    }
    // A shortcut that names no target spoils the whole listing.
    drive->AddShortcut("broken", "root", "", "");
    // The same path was found in the loop above; the one bad entry now makes it fail with 2 and an
    // empty id.
    EXPECT_EQ(service.FindFolderId(&ctx, "/x_y", id, false), 2);
    EXPECT_STREQ(id, "");
}

TEST_F(GoogleDriveFiles, MissingFoldersAreCreatedWhileWalking)
{
    drive->AddFolder("a");
    // "a" exists, so only "b" and "c" are created. The second body must carry the id the server
    // gave "b", which ties each creation to the answer of the one before.
    ASSERT_EQ(service.CreateFolder(&ctx, "/a/b/c"), 0);
    auto posts = drive->RequestsTo("POST", Api());
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].target, Api() + "?supportsAllDrives=true");
    EXPECT_EQ(posts[0].headers["content-type"], "application/json");
    std::string aId = drive->Items()[0].id;
    EXPECT_EQ(posts[0].body, "{\"title\":\"b\",\"parents\":[{\"id\":\"" + aId +
                                 "\"}],\"mimeType\":\"application/vnd.google-apps.folder\"}");
    std::string bId = drive->Items()[1].id;
    EXPECT_EQ(posts[1].body, "{\"title\":\"c\",\"parents\":[{\"id\":\"" + bId +
                                 "\"}],\"mimeType\":\"application/vnd.google-apps.folder\"}");
    // Found now: nothing created again; an empty component ends the walk.
    ASSERT_EQ(service.CreateFolder(&ctx, "/a/b/c"), 0);
    // The walk ends at "a" before reaching "d", so this succeeds without a request to create it
    // and the count stays at two.
    ASSERT_EQ(service.CreateFolder(&ctx, "/a//d"), 0);
    EXPECT_EQ(drive->RequestsTo("POST", Api()).size(), 2u);
    EXPECT_EQ(ctx.lines.front(), "0Creating folder");
}

TEST_F(GoogleDriveFiles, FileLookupEscapesQuotesInTitles)
{
    // The quote in the folder's title never enters a query, since folders are matched locally.
    // Only the file's title does, and needs escaping there.
    std::string folder = drive->AddFolder("it's");
    std::string file = drive->AddFile("Don't stop me.wav", folder, "data");
    drive->AddFolder("Don't stop me.wav", folder); // a folder of the same title is not a file
    char revision[260];
    ASSERT_EQ(service.FindFileId(&ctx, "/it's/Don't stop me.wav", id, revision), 0);
    EXPECT_EQ(id, file);
    EXPECT_EQ(std::string(revision), "rev-" + file);
    auto gets = drive->RequestsTo("GET", Api());
    // The last GET is the title search, made once the folder's id is known. The doubled backslash
    // is C++ notation; the text sent is Don\'t.
    EXPECT_EQ(QueryValue(gets.back().target, "q"),
              "'" + folder +
                  "' in parents and title='Don\\'t stop me.wav' and "
                  "mimeType!='application/vnd.google-apps.folder' and trashed=false");
    EXPECT_EQ(QueryValue(gets.back().target, "fields"), "items(id,headRevisionId)");
    EXPECT_EQ(service.RemoteFileExists(&ctx, "/it's/Don't stop me.wav"), 0);
    // A missing file in an existing folder and a missing folder give the same 2.
    EXPECT_EQ(service.RemoteFileExists(&ctx, "/it's/other.wav"), 2);
    EXPECT_EQ(service.RemoteFileExists(&ctx, "/nowhere/x.wav"), 2);
}

TEST_F(GoogleDriveFiles, ListingsSortFoldersFirstAndFollowEveryPage)
{
    // Seven root items in pages of three make three requests. "Alpha" is created fourth and so
    // arrives on the second page, yet is expected first: sorting has to cover the joined pages,
    // not each page alone.
    drive->pageSize = 3;
    drive->AddFile("b.wav", "root", "12345");
    drive->AddFolder("zeta");
    drive->AddFile("a/b.wav", "root", "1");
    drive->AddFolder("Alpha");
    std::string target = drive->AddFolder("target");
    // A shortcut is listed by what it points at: this one counts as a folder, the one to an audio
    // file as a file of size 0.
    drive->AddShortcut("to folder", "root", target, "application/vnd.google-apps.folder");
    drive->AddShortcut("to file", "root", "idX", "audio/wav");
    CloudFileEntry* list = nullptr;
    ASSERT_EQ(service.ListFolder(&ctx, "/", &list), 0);
    EXPECT_EQ(Listing(list), (std::vector<std::string>{"D/Alpha:0", "D/target:0", "D/to folder:0", "D/zeta:0",
                                                       "F/a_b.wav:1", "F/b.wav:5", "F/to file:0"}));
    auto gets = drive->RequestsTo("GET", Api());
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_EQ(QueryValue(gets[0].target, "q"), "'root' in parents and trashed=false");
    EXPECT_EQ(QueryValue(gets[0].target, "fields"),
              "nextPageToken,items(id,mimeType,title,fileSize,shortcutDetails)");
    EXPECT_EQ(QueryValue(gets[0].target, "supportsAllDrives"), "true");
    // The same pointer takes the next listing, so the first list has to be released before it is
    // overwritten.
    FreeCloudFileList(&list);

    // A sub-folder's paths are the folder path and the name.
    drive->AddFile("in.wav", target, "xy");
    ASSERT_EQ(service.ListFolder(&ctx, "/target", &list), 0);
    EXPECT_EQ(Listing(list), (std::vector<std::string>{"F/target/in.wav:2"}));
    FreeCloudFileList(&list);
}

// A file deep in long folders is listed under its whole path: 1,000 bytes,
// four folders of 200 bytes (two-byte characters) and a title of 195.
TEST_F(GoogleDriveFiles, AFileOfALongPathIsListedUnderItWhole)
{
    std::string folder, parent = "root";
    for (int i = 0; i < 4; ++i) {
        std::string component;
        // Even and odd levels use different characters, so levels 0 and 2 share a title and differ
        // only by parent.
        for (int k = 0; k < 100; ++k)
            component += i % 2 ? "\xC3\xA9" : "\xC3\xB6";
        folder += "/" + component;
        parent = drive->AddFolder(component, parent);
    }
    const std::string title = std::string(191, 't') + ".wav";
    // Each level adds a slash and 200 bytes, 804 for four; a slash and the 195-byte title bring it
    // to 1000. The check keeps the test honest if a part is changed.
    ASSERT_EQ(folder.size() + 1 + title.size(), 1000u);
    drive->AddFile(title, parent, "12345");
    CloudFileEntry* list = nullptr;
    ASSERT_EQ(service.ListFolder(&ctx, folder.c_str(), &list), 0);
    EXPECT_EQ(Listing(list), (std::vector<std::string>{"F" + folder + "/" + title + ":5"}));
    FreeCloudFileList(&list);
}

TEST_F(GoogleDriveFiles, PropertiesAreAttachedAndQueried)
{
    std::string folder = drive->AddFolder("f");
    std::string tagged = drive->AddFile("tagged.wav", folder);
    drive->AddFile("plain.wav", folder);
    // The value holds a quote and a backslash because the two requests escape differently: JSON
    // doubles only the backslash, while the search query puts a backslash before both.
    ASSERT_EQ(service.AddPropertyToFile(&ctx, "/f/tagged.wav", "kind", "it's \\ odd"), 0);
    auto posts = drive->RequestsTo("POST", Api() + "/" + tagged + "/properties");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body, R"({"key":"kind","value":"it's \\ odd","visibility":"PUBLIC"})");
    ASSERT_EQ(service.AddPropertyToFolder(&ctx, "/f", "kind", "folder"), 0);
    EXPECT_EQ(drive->Get(folder).properties.size(), 1u);

    CloudFileEntry* list = nullptr;
    ASSERT_EQ(service.ListFolderWithProperty(&ctx, "/f", &list, "kind", "it's \\ odd"), 0);
    EXPECT_EQ(Listing(list), (std::vector<std::string>{"F/f/tagged.wav:0"}));
    EXPECT_EQ(
        QueryValue(drive->RequestsTo("GET", Api()).back().target, "q"),
        "'" + folder +
            "' in parents and trashed=false and properties has { key='kind' and value='it\\'s \\\\ odd' "
            "and visibility='PUBLIC' }");
    FreeCloudFileList(&list);
}

TEST_F(GoogleDriveFiles, DownloadWritesTheHeadRevisionIntoTheLocalFile)
{
    std::string folder = drive->AddFolder("a");
    // The explicit length of 9 keeps the zero byte and what follows; without it the string would
    // end after "RIFF". The download must therefore treat content as bytes, not as text.
    std::string file = drive->AddFile("t.wav", folder, std::string("RIFF\0data", 9));
    nettest::TempFolder local;
    ASSERT_EQ(service.DownloadFile(&ctx, "/a/t.wav", local.File("t.wav").c_str(), 0, nullptr, 9), 0);
    EXPECT_EQ(nettest::ReadWholeFile(local.File("t.wav")), std::string("RIFF\0data", 9));
    auto get = drive->RequestsTo("GET", Api() + "/" + file).back();
    // The revision comes from the file lookup that precedes the download, so both requests are
    // needed in that order.
    EXPECT_EQ(get.target,
              Api() + "/" + file + "?revisionID=rev-" + file + "&alt=media&supportsAllDrives=true");
    EXPECT_EQ(ctx.lines[0], "0Downloading file from Google Drive");
    EXPECT_EQ(ctx.lines[1], "1Downloading File...");
    // A failed lookup must return before the local file is opened, or an empty file would be left
    // behind.
    EXPECT_EQ(service.DownloadFile(&ctx, "/a/none.wav", local.File("n.wav").c_str(), 0, nullptr, 0), 2);
    EXPECT_FALSE(nettest::FileExists(local.File("n.wav")));
}

TEST_F(GoogleDriveFiles, DownloadRedirectedElsewhereDropsTheAuthorization)
{
    // A second server stands in for separate content storage. Its body "bytes" differs from the
    // "unused" stored in the fake drive, which shows where the downloaded data came from.
    nettest::TestServer storage(
        [](nettest::TestPeer& peer, const nettest::TestRequest&) {
            peer.Write("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nbytes");
        },
        drivetest::FakeDrive::MakeServerContext());
    drive->redirectMediaTo = storage.Url("/content/1", true);
    drive->AddFile("t.wav", "root", "unused");
    nettest::TempFolder local;
    ASSERT_EQ(service.DownloadFile(&ctx, "/t.wav", local.File("t.wav").c_str(), 0, nullptr, 9), 0);
    EXPECT_EQ(nettest::ReadWholeFile(local.File("t.wav")), "bytes");
    auto fetched = storage.Requests();
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].target, "/content/1");
    // The bearer token belongs to the drive server and must not travel along when a redirect leads
    // to another one.
    EXPECT_EQ(fetched[0].headers.count("authorization"), 0u);
}

TEST_F(GoogleDriveFiles, DeleteTrashesAFileOrElseTheFolderOfThatPath)
{
    std::string folder = drive->AddFolder("a");
    std::string file = drive->AddFile("t.wav", folder);
    // The path is tried as a file first and as a folder only when no file matches. Items are
    // flagged as trashed rather than removed, so the fake can still return them, and the parent
    // folder stays untouched.
    ASSERT_EQ(service.DeleteItem(&ctx, "/a/t.wav"), 0);
    EXPECT_TRUE(drive->Get(file).trashed);
    EXPECT_FALSE(drive->Get(folder).trashed);
    ASSERT_EQ(service.DeleteItem(&ctx, "/a"), 0);
    EXPECT_TRUE(drive->Get(folder).trashed);
    auto trash = drive->RequestsTo("POST", Api() + "/" + folder + "/trash");
    ASSERT_EQ(trash.size(), 1u);
    EXPECT_EQ(trash[0].headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(service.DeleteItem(&ctx, "/gone"), 2);
}

TEST_F(GoogleDriveFiles, CopyAndMoveKeepTheirTitleRules)
{
    std::string a = drive->AddFolder("a");
    std::string file = drive->AddFile("t.wav", a, "abc");
    // "/b" doesn't exist yet and is created on the way. Items are kept in creation order: "a" is
    // 0, the file 1, and "b" becomes 2.
    ASSERT_EQ(service.MoveItem(&ctx, "/a/t.wav", "/b/other.wav"), 0);
    std::string b = drive->Items()[2].id; // made by the move
    EXPECT_EQ(drive->Get(b).title, "b");
    EXPECT_EQ(drive->Get(file).parent, b);
    EXPECT_EQ(drive->Get(file).title, "t.wav"); // the destination's name is not used
    auto put = drive->RequestsTo("PUT", Api()).back();
    EXPECT_EQ(put.target,
              Api() + "/" + file + "?addParents=" + b + "&removeParents=" + a + "&supportsAllDrives=true");

    // Unlike a move, a copy takes the destination's name as its title. It also creates "/c", item
    // 3, before the copy itself becomes item 4.
    ASSERT_EQ(service.CopyItem(&ctx, "/b/t.wav", "/c/copy.wav"), 0);
    auto copy = drive->RequestsTo("POST", Api() + "/" + file + "/copy").back();
    std::string c = drive->Items()[3].id;
    EXPECT_EQ(copy.target, Api() + "/" + file + "/copy?supportsAllDrives=true");
    EXPECT_EQ(copy.body, "{\"title\":\"copy.wav\",\"parents\":[{\"id\":\"" + c + "\"}]}");
    EXPECT_EQ(drive->Items()[4].content, "abc");
    EXPECT_EQ(service.MoveItem(&ctx, "/b/none.wav", "/c/x.wav"), 2);
}

} // namespace
