#include "net/cloud/google_drive.h"

#include "tests/net/cloud/drive_server_helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using drivetest::DriveFixture;
using drivetest::RecordingContext;

const std::string kBoundary = "ORVOGoogleDriveBoundaryABCDEF123456";

class GoogleUpload : public DriveFixture
{
protected:
    std::string MakeFile(const std::string& name, size_t size)
    {
        std::string path = local.File(name);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 251) & 255);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string Content(const std::string& path) { return nettest::ReadWholeFile(path); }

    nettest::TempFolder local;
    GoogleDriveService service;
    RecordingContext ctx;
};

TEST_F(GoogleUpload, NewPathMakesItsFoldersThenOneMultipartPost)
{
    std::string path = MakeFile("c.wav", 100000);
    char link[260] = {};
    ASSERT_EQ(service.UploadFile(&ctx, "/a/b/c.wav", path.c_str(), link, false, nullptr), 0);

    auto folders = drive->RequestsTo("POST", "/drive/v2/files?");
    ASSERT_EQ(folders.size(), 2u);
    auto uploads = drive->RequestsTo("POST", "/upload/");
    ASSERT_EQ(uploads.size(), 1u);
    const auto& up = uploads[0];
    EXPECT_EQ(up.target, "/upload/drive/v2/files?uploadType=multipart&supportsAllDrives=true");
    EXPECT_EQ(up.version, "HTTP/1.1");
    EXPECT_EQ(up.headers.at("host"), "127.0.0.1");
    EXPECT_EQ(up.headers.at("authorization"), "Bearer access-0");
    EXPECT_EQ(up.headers.at("content-type"), "multipart/related; boundary=\"" + kBoundary + "\"");
    EXPECT_EQ(std::stoull(up.headers.at("content-length")), drive->uploadBodyBytes);

    std::vector<drivetest::Item> items = drive->Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "a");
    EXPECT_EQ(items[1].title, "b");
    EXPECT_EQ(items[1].parent, items[0].id);
    std::string head = "--" + kBoundary + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n" +
                       "{\"title\":\"c.wav\",\"parents\":[{\"id\":\"" + items[1].id + "\"}]}" + "\r\n\r\n--" +
                       kBoundary + "\r\nContent-Type: application/octet-stream\r\n\r\n";
    std::string closing = "\r\n--" + kBoundary + "--";
    EXPECT_EQ(up.body, head + Content(path) + closing);
    EXPECT_EQ(items[2].parent, items[1].id);
    EXPECT_EQ(items[2].content, Content(path));
    EXPECT_EQ(std::string(link), "https://drive.test/file/" + items[2].id);
}

TEST_F(GoogleUpload, OverwriteReplacesTheFoundFileInPlace)
{
    std::string folder = drive->AddFolder("a");
    std::string old = drive->AddFile("t.wav", folder, "old");
    std::string path = MakeFile("t.wav", 5000);
    ASSERT_EQ(service.UploadFile(&ctx, "/a/t.wav", path.c_str(), nullptr, true, nullptr), 0);
    auto puts = drive->RequestsTo("PUT", "/upload/");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].target,
              "/upload/drive/v2/files/" + old + "?uploadType=multipart&supportsAllDrives=true");
    EXPECT_EQ(drive->Items().size(), 2u);
    EXPECT_EQ(drive->Get(old).content, Content(path));

    // Without overwrite a second file of the same title is added.
    ASSERT_EQ(service.UploadFile(&ctx, "/a/t.wav", path.c_str(), nullptr, false, nullptr), 0);
    EXPECT_EQ(drive->Items().size(), 3u);
    // Overwriting a path with no file there creates it.
    ASSERT_EQ(service.UploadFile(&ctx, "/a/new.wav", path.c_str(), nullptr, true, nullptr), 0);
    EXPECT_EQ(drive->RequestsTo("POST", "/upload/").size(), 2u);
}

TEST_F(GoogleUpload, FilePartCarriesTheTypeOfItsExtension)
{
    const struct
    {
        const char* name;
        const char* type;
    } cases[] = {{"song.JPG", "image/jpeg"},
                 {"song.jpeg", "application/octet-stream"},
                 {"song.tif", "application/octet-stream"},
                 {"song.png", "image/png"}};
    for (const auto& c : cases) {
        std::string path = MakeFile(c.name, 10);
        ASSERT_EQ(service.UploadFile(&ctx, (std::string("/") + c.name).c_str(), path.c_str(), nullptr, false,
                                     nullptr),
                  0);
        // A copy: the request list is returned by value.
        const std::string body = drive->RequestsTo("POST", "/upload/").back().body;
        EXPECT_NE(body.find(std::string("\r\nContent-Type: ") + c.type + "\r\n\r\n" + Content(path)),
                  std::string::npos)
            << c.name;
    }
}

TEST_F(GoogleUpload, ProgressTextCountsKilobytesAboveSixtyFourOfThem)
{
    const struct
    {
        size_t size;
        std::string last;
        bool counted;
    } cases[] = {
        {65536, "1Uploading file...", false},
        {65537, "1Uploading file... [64 of 64 KB]", true},
        {200000, "1Uploading file... [195 of 195 KB]", true},
    };
    for (const auto& c : cases) {
        std::string path = MakeFile("p.wav", c.size);
        RecordingContext run;
        ASSERT_EQ(service.UploadFile(&run, "/p.wav", path.c_str(), nullptr, false, nullptr), 0) << c.size;
        std::vector<std::string> uploading;
        for (auto& line : run.lines)
            if (line.find("Uploading file...") != std::string::npos)
                uploading.push_back(line);
        ASSERT_FALSE(uploading.empty());
        EXPECT_EQ(uploading.back(), c.last);
        EXPECT_EQ(uploading.size(), (c.size + 32767) / 32768) << c.size; // one per block
        bool anyCounted = std::any_of(uploading.begin(), uploading.end(),
                                      [](const std::string& s) { return s.find('[') != std::string::npos; });
        EXPECT_EQ(anyCounted, c.counted);
        EXPECT_EQ(run.lines.front(), "0Uploading file to Google Drive");
        EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "1Sending Request..."), run.lines.end());
        // The blocks fill their range up to its end.
        EXPECT_TRUE(std::any_of(run.progress.begin(), run.progress.end(),
                                [](double f) { return std::abs(f - 0.9) < 1e-9; }));
    }
}

TEST_F(GoogleUpload, AnswerDecidesTheResult)
{
    std::string path = MakeFile("x.wav", 100);
    char link[260];
    // A finished upload whose answer has no link is a failure.
    drive->uploadAnswerOverride = R"({"id":"z"})";
    EXPECT_EQ(service.UploadFile(&ctx, "/x.wav", path.c_str(), link, false, nullptr), 2);
    // A long answer is read whole: the link after 16 KiB still counts.
    drive->uploadAnswerOverride =
        "{\"description\":\"" + std::string(40000, 'd') + "\",\"alternateLink\":\"https://drive.test/late\"}";
    ASSERT_EQ(service.UploadFile(&ctx, "/x.wav", path.c_str(), link, false, nullptr), 0);
    EXPECT_STREQ(link, "https://drive.test/late");
    // An answer without a length ends with the connection.
    drive->uploadAnswerOverride.clear();
    drive->uploadAnswerUnframed = true;
    ASSERT_EQ(service.UploadFile(&ctx, "/x.wav", path.c_str(), link, false, nullptr), 0);
    EXPECT_STREQ(link, "https://drive.test/u");
    // Missing local files fail before anything is sent.
    size_t before = drive->Requests().size();
    EXPECT_EQ(service.UploadFile(&ctx, "/x.wav", local.File("none.wav").c_str(), link, false, nullptr), 2);
    EXPECT_EQ(drive->Requests().size(), before);
}

TEST_F(GoogleUpload, CancellingBetweenBlocksEndsWithOne)
{
    std::string path = MakeFile("big.wav", 32768 * 40);
    RecordingContext run;
    run.cancelAtProgress = 0.3; // inside the blocks
    EXPECT_EQ(service.UploadFile(&run, "/big.wav", path.c_str(), nullptr, false, nullptr), 1);
    EXPECT_TRUE(run.messages.empty());
    // Nothing was stored for the cut upload.
    for (auto& item : drive->Items())
        EXPECT_NE(item.title, "big.wav");
}

} // namespace
