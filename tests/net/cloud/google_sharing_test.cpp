#include "net/cloud/google_drive.h"

#include "tests/net/cloud/drive_server_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using drivetest::DriveFixture;
using drivetest::RecordingContext;

class GoogleDriveSharing : public DriveFixture
{
protected:
    std::string Api() { return "/drive/v2/files"; }
    GoogleDriveService service;
    RecordingContext ctx;
};

TEST_F(GoogleDriveSharing, ShareLinkOfAFolderPathMakesTheFolderReadableByAnyone)
{
    std::string folder = drive->AddFolder("a");
    std::string file = drive->AddFile("t.wav", folder);
    char link[260] = "stale";
    ASSERT_EQ(service.GetShareLink(&ctx, "/a", link), 0);
    EXPECT_EQ(std::string(link), "https://drive.test/open/" + folder);
    auto post = drive->RequestsTo("POST", Api() + "/" + folder + "/permissions");
    ASSERT_EQ(post.size(), 1u);
    EXPECT_EQ(post[0].target, Api() + "/" + folder + "/permissions?supportsAllDrives=true");
    EXPECT_EQ(post[0].body, R"({"role":"reader","type":"anyone","value":""})");
    EXPECT_EQ(post[0].headers["content-type"], "application/json");

    ASSERT_EQ(service.GetShareLink(&ctx, "/a/t.wav", link), 0);
    EXPECT_EQ(std::string(link), "https://drive.test/open/" + file);
    EXPECT_EQ(drive->Get(file).permissions.size(), 1u);
    EXPECT_EQ(service.GetShareLink(&ctx, "/b", link), 2);
    EXPECT_STREQ(link, "");
}

TEST_F(GoogleDriveSharing, InvitationsCarryTheMessageOnlyWhenGiven)
{
    std::string folder = drive->AddFolder("Band.Songs");
    const struct
    {
        const char* message;
        bool readOnly;
        std::string target;
        std::string body;
    } cases[] = {
        {"Hi & welcome", false,
         "/permissions?emailMessage=Hi%20%26%20welcome&sendNotificationEmail=true&supportsAllDrives=true",
         R"({"role":"writer","type":"user","value":"ann@example.com"})"},
        {"", true, "/permissions?supportsAllDrives=true",
         R"({"role":"reader","type":"user","value":"ann@example.com"})"},
        {nullptr, false, "/permissions?supportsAllDrives=true",
         R"({"role":"writer","type":"user","value":"ann@example.com"})"},
    };
    for (const auto& c : cases) {
        RecordingContext run;
        ASSERT_EQ(service.ShareFolder(&run, "/Band.Songs", "ann@example.com", c.message, c.readOnly), 0);
        auto post = drive->RequestsTo("POST", Api() + "/" + folder + "/permissions").back();
        EXPECT_EQ(post.target, Api() + "/" + folder + c.target);
        EXPECT_EQ(post.body, c.body);
        EXPECT_EQ(run.lines.front(), "0Sharing folder \"Band\" to \"ann@example.com\"");
    }
    size_t before = drive->Requests().size();
    EXPECT_EQ(service.ShareFolder(&ctx, "/Band.Songs", "not an address", "hi", true), 2);
    EXPECT_EQ(drive->Requests().size(), before); // refused before any request
}

TEST_F(GoogleDriveSharing, UnshareLooksUpThePermissionIdAndDeletesIt)
{
    std::string folder = drive->AddFolder("a");
    ASSERT_EQ(service.ShareFolder(&ctx, "/a", "a+b@example.com", nullptr, true), 0);
    // No permission for this address: 2 at the id request, nothing deleted.
    RecordingContext unknown;
    EXPECT_EQ(service.UnshareFolder(&unknown, "/a", "carl@example.com"), 2);
    EXPECT_EQ(unknown.lines.front(), "0Unsharing folder a from carl@example.com");
    EXPECT_TRUE(drive->RequestsTo("DELETE", "/").empty());

    ASSERT_EQ(service.UnshareFolder(&ctx, "/a", "a+b@example.com"), 0);
    auto lookup = drive->RequestsTo("GET", "/drive/v2/permissionIds/").back();
    EXPECT_EQ(lookup.target, "/drive/v2/permissionIds/a%2Bb%40example.com");
    auto deletes = drive->RequestsTo("DELETE", "/");
    ASSERT_EQ(deletes.size(), 1u);
    EXPECT_EQ(deletes[0].target,
              Api() + "/" + folder + "/permissions/perm-a%2Bb%40example.com?supportsAllDrives=true");
    EXPECT_TRUE(drive->Get(folder).permissions.empty());
}

TEST_F(GoogleDriveSharing, PermissionRolesMapToCodesInRoleOrder)
{
    std::string folder = drive->AddFolder("a");
    const std::vector<std::pair<std::string, std::string>> roles = {
        {"o@x.com", "owner"},     {"r@x.com", "reader"},
        {"w@x.com", "writer"},    {"org@x.com", "organizer"},
        {"c@x.com", "commenter"}, {"fo@x.com", "fileOrganizer"},
        {"R2@x.com", "READER"},   {"", ""},
    };
    for (auto& [email, role] : roles)
        drive->AddPermission(folder, email, role);
    CloudPermissionEntry* list = nullptr;
    ASSERT_EQ(service.GetFolderPermissions(&ctx, "/a", &list), 0);
    std::vector<std::string> got;
    for (auto* e = list; e; e = e->next)
        got.push_back(std::string(e->email) + "=" + std::to_string(e->role));
    FreeCloudPermissionList(&list);
    EXPECT_EQ(got, (std::vector<std::string>{"o@x.com=0", "c@x.com=0", "=0", "w@x.com=1", "org@x.com=1",
                                             "fo@x.com=1", "r@x.com=2", "R2@x.com=2"}));
    auto get = drive->RequestsTo("GET", Api() + "/" + folder + "/permissions").back();
    EXPECT_EQ(get.target, Api() + "/" + folder + "/permissions?supportsAllDrives=true");
    EXPECT_EQ(service.GetFolderPermissions(&ctx, "/none", &list), 2);
    EXPECT_EQ(list, nullptr);
}

TEST_F(GoogleDriveSharing, ShortcutsAreMadeInTheDestinationFolder)
{
    std::string a = drive->AddFolder("a");
    std::string b = drive->AddFolder("b");
    std::string song = drive->AddFile("song.wav", a);
    ASSERT_EQ(service.CreateShortcutToFile(&ctx, "/a/song.wav", "/b"), 0);
    auto post = drive->RequestsTo("POST", Api()).back();
    EXPECT_EQ(post.target, Api());
    EXPECT_EQ(post.body, "{\"title\":\"song\",\"mimeType\":\"application/vnd.google-apps.shortcut\","
                         "\"shortcutDetails\":{\"targetId\":\"" +
                             song + "\"},\"parents\":[{\"id\":\"" + b + "\"}]}");
    drivetest::Item made = drive->Items().back();
    EXPECT_EQ(made.parent, b);
    EXPECT_EQ(made.targetId, song);

    // A shared item placed at a path lands in that path's folder.
    CloudFileEntry entry;
    entry.name = "theirs.wav";
    std::strcpy(entry.id, "foreign-id");
    ASSERT_EQ(service.AddSharedItem(&ctx, &entry, "/b/theirs.wav"), 0);
    EXPECT_EQ(drive->Items().back().parent, b);
    EXPECT_EQ(drive->Items().back().title, "theirs.wav");
    ASSERT_EQ(service.CreateShortcutToFolder(&ctx, "/a", "/b"), 0);
    EXPECT_EQ(drive->Items().back().targetId, a);
    EXPECT_EQ(service.CreateShortcutToFile(&ctx, "/a/none.wav", "/b"), 2);
}

} // namespace
