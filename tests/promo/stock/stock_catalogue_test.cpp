// The stock catalogue below its window: lines, sizes and URL encoding; loads
// against a real HTTPS server on 127.0.0.1 (what is fetched, what the cache
// holds, refresh and failures); sound and preview downloads; descrambling;
// names that would leave the cache.

#include "promo/stock/stock_catalogue.h"

#include "promo/stock/stock_server_helper.h"

#include "core/settings/settings_store.h"
#include "core/settings/xml_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using stocktest::FilesBelow;
using stocktest::ReadFile;
using stocktest::Scramble;
using stocktest::StockSandbox;
using stocktest::StockServer;
using stocktest::WriteFile;

TEST(StockText, UrlEncodingKeepsTheSafeSetAndCutsAt259)
{
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"https://h:1/a/B-c.d_e~f!g\\h", "https://h:1/a/B-c.d_e~f!g\\h"},
        {"https://h/Big Drum #1.ns", "https://h/Big%20Drum%20%231.ns"},
        {"https://h/a?b=c&d%", "https://h/a%3Fb%3Dc%26d%25"},
        {"https://h/\xC3\xBC", "https://h/%C3%BC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StockUrlEncode(c.in), c.out) << c.in;
    const std::string spaces = StockUrlEncode("https://h/" + std::string(200, ' '));
    EXPECT_EQ(spaces.size(), 259u);
    EXPECT_EQ(spaces.substr(0, 13), "https://h/%20");
}

TEST(StockText, SizesInKilobytesAndMegabytes)
{
    const struct
    {
        double mb;
        const char* text;
    } cases[] = {
        {0.0005, "0.5 KB"}, {0.5, "512 KB"}, {1.5, "1.5 MB"}, {1.0, "1.0 MB"}, {0.0, "0.0 KB"}, {0.25, "256 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatStockSize(c.mb), c.text) << c.mb;
}

TEST(StockText, LinesBecomeFoldersSoundsOrAreSkipped)
{
    const struct
    {
        const char* line;
        StockLineKind kind;
        const char* name; // folder name or sound name
        const char* length;
        const char* size;
        const char* composer;
        const char* publisher;
    } cases[] = {
        {"Music/index.csv", StockLineKind::kFolder, "Music", "", "", "", ""},
        {"Music\\Loops\\index.csv", StockLineKind::kSkipped, "", "", "", "", ""},    // "\\" is no separator here
        {"Nature/indexes", StockLineKind::kFolder, "Nature", "", "", "", ""},
        // A sound whose title begins with "index" is taken for a folder line.
        {"A/indexical sound,0:01,0.1", StockLineKind::kFolder, "A", "", "", "", ""},
        {"Rain,0:12,1.5", StockLineKind::kSound, "Rain", "0:12", "1.5 MB", "", ""},
        {"Rain,0:12,0.5,Ann,Orvo,extra,more", StockLineKind::kSound, "Rain", "0:12", "512 KB", "Ann", "Orvo"},
        {"Wind,0:03,0.0005,Bo", StockLineKind::kSound, "Wind", "0:03", "0.5 KB", "Bo", ""},
        {"Thunder", StockLineKind::kSound, "Thunder", "", "0.0 KB", "", ""},
        {"", StockLineKind::kSkipped, "", "", "", "", ""},
        {"index.csv", StockLineKind::kSkipped, "", "", "", "", ""},           // no folder name: the root again
        {"/index.csv", StockLineKind::kSkipped, "", "", "", "", ""},          // "/" alone
        {"/etc/index.csv", StockLineKind::kSkipped, "", "", "", "", ""},      // absolute
        {"../../x/index.csv", StockLineKind::kSkipped, "", "", "", "", ""},   // climbs out
        {"a/../../index.csv", StockLineKind::kSkipped, "", "", "", "", ""},
        {"../../x,0:01,1", StockLineKind::kSkipped, "", "", "", "", ""},      // a sound that climbs out
        {"a/b,0:01,1", StockLineKind::kSkipped, "", "", "", "", ""},          // a sound in another folder
        {"..,0:01,1", StockLineKind::kSkipped, "", "", "", "", ""},
        {"bad\x01name,0:01,1", StockLineKind::kSkipped, "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string folder;
        StockSoundLine sound;
        ASSERT_EQ(ParseStockLine(c.line, &folder, &sound), c.kind);
        if (c.kind == StockLineKind::kFolder) {
            EXPECT_EQ(folder, c.name);
        } else if (c.kind == StockLineKind::kSound) {
            EXPECT_EQ(sound.name, c.name);
            EXPECT_EQ(sound.length, c.length);
            EXPECT_EQ(sound.sizeText, c.size);
            EXPECT_EQ(sound.composer, c.composer);
            EXPECT_EQ(sound.publisher, c.publisher);
        }
    }
}

// What a load hands the window.
struct RecordingSink : StockLoadSink
{
    struct Folder
    {
        uint64_t parent;
        std::string name;
    };
    struct Row
    {
        uint64_t parent;
        std::string folder, name, status, size;
    };
    uint64_t AddFolderItem(uint64_t parent, const std::string& name) override
    {
        folders.push_back({parent, name});
        return folders.size(); // item handles 1, 2, ...
    }
    void AddSoundRow(uint64_t parent, const std::string& folder, const StockSoundLine& s, const char* status) override
    {
        rows.push_back({parent, folder, s.name, status, s.sizeText});
    }
    void SetBusy(bool on) override { busy += on ? 1 : 0; }
    void ShowConnectionFailure() override { ++failures; }
    std::vector<Folder> folders;
    std::vector<Row> rows;
    int busy = 0;
    int failures = 0;
};

class StockLoad : public testing::Test
{
protected:
    void SetUp() override
    {
        server_.Put("index.csv", "Music/index.csv\r\nEffects/index.csv\n");
        server_.Put("Music/index.csv", "Drums/index.csv\n\rPiano/index.csv\r\nTheme,1:00,2.5,Ann,Orvo\n");
        server_.Put("Music/Drums/index.csv", "Kick,0:01,0.0005\r\nSnare,0:02,0.5,Bo,Orvo\n");
        server_.Put("Effects/index.csv", "Rain,0:30,1.5\n");
        service_.baseUrl = server_.BaseUrl();
        service_.cache = sandbox_.folder() + "/cache/Stock/Audio";
    }

    uint32_t Load(const std::string& folder, const std::string& target, bool refresh, RecordingSink* sink,
                  uint64_t* found = nullptr)
    {
        StockLoadRequest request;
        request.folder = folder;
        request.target = target;
        request.hasTarget = !target.empty();
        request.sink = sink;
        request.refresh = refresh;
        nettest::TestTaskContext task;
        const uint32_t result = LoadStockFolder(&task, service_, request);
        if (found)
            *found = request.found;
        return result;
    }

    StockSandbox sandbox_;
    StockServer server_;
    StockService service_;
};

TEST_F(StockLoad, AFirstOpenFetchesOnlyTheCataloguesOnTheRememberedPath)
{
    RecordingSink sink;
    uint64_t found = 0;
    ASSERT_EQ(Load("", "Music/Drums", false, &sink, &found), 0u);
    EXPECT_EQ(FilesBelow(service_.cache),
              (std::vector<std::string>{"Music/Drums/index.csv", "Music/index.csv", "index.csv"}));
    EXPECT_EQ(server_.Targets(), (std::vector<std::string>{"/stock/index.csv", "/stock/Music/index.csv",
                                                            "/stock/Music/Drums/index.csv"}));
    // Root: Music (1), then Music's Drums (2) and Piano (3), then Effects (4).
    ASSERT_EQ(sink.folders.size(), 4u);
    EXPECT_EQ(sink.folders[0].name, "Music");
    EXPECT_EQ(sink.folders[1].name, "Drums");
    EXPECT_EQ(sink.folders[1].parent, 1u);
    EXPECT_EQ(sink.folders[2].name, "Piano");
    EXPECT_EQ(sink.folders[3].name, "Effects");
    EXPECT_EQ(sink.folders[3].parent, 0u);
    EXPECT_EQ(found, 2u);
    ASSERT_EQ(sink.rows.size(), 3u);
    EXPECT_EQ(sink.rows[0].name, "Kick");
    EXPECT_EQ(sink.rows[0].folder, "Music/Drums");
    EXPECT_EQ(sink.rows[0].parent, 2u);
    EXPECT_EQ(sink.rows[0].size, "0.5 KB");
    EXPECT_EQ(sink.rows[2].name, "Theme");
    EXPECT_EQ(sink.rows[2].folder, "Music");
    EXPECT_EQ(sink.busy, 2);

    // A second open reads the cache only; an existing ".ns" shows "Downloaded".
    WriteFile(service_.cache + "/Music/Drums/Snare.ns", Scramble("x"));
    RecordingSink again;
    ASSERT_EQ(Load("", "Music/Drums", false, &again, &found), 0u);
    EXPECT_EQ(server_.Targets().size(), 3u);
    ASSERT_EQ(again.rows.size(), 3u);
    EXPECT_EQ(again.rows[0].status, "");
    EXPECT_EQ(again.rows[1].status, "Downloaded");
}

TEST_F(StockLoad, FailuresOfTheRootAndOfASubFolder)
{
    // No root catalogue to be had: the connection message and 2.
    server_.Remove("index.csv");
    RecordingSink sink;
    EXPECT_EQ(Load("", "", false, &sink), 2u);
    EXPECT_EQ(sink.failures, 1);
    EXPECT_EQ(FilesBelow(service_.cache), std::vector<std::string>{});

    // A sub-folder that is not there: silent, the download's result.
    server_.Put("index.csv", "Music/index.csv\nGone/index.csv\n");
    RecordingSink sub;
    EXPECT_EQ(Load("Gone", "Gone", false, &sub), 2u);
    EXPECT_EQ(sub.failures, 0);
    EXPECT_EQ(FilesBelow(service_.cache), std::vector<std::string>{"index.csv"});
}

TEST_F(StockLoad, ARefreshThatCannotReachTheServerKeepsTheOldCatalogues)
{
    RecordingSink first;
    ASSERT_EQ(Load("", "Music", false, &first), 0u);
    const std::string rootBefore = ReadFile(service_.cache + "/index.csv");

    // A refresh that works takes the server's new text.
    server_.Put("Music/index.csv", "Theme,1:00,2.5\nOutro,0:10,0.1\n");
    RecordingSink refreshed;
    ASSERT_EQ(Load("Music", "Music", true, &refreshed), 0u);
    EXPECT_EQ(refreshed.rows.size(), 2u);
    EXPECT_EQ(ReadFile(service_.cache + "/Music/index.csv"), "Theme,1:00,2.5\nOutro,0:10,0.1\n");

    // The sub-folder fails: its old catalogue comes back, no message.
    server_.Remove("Music/index.csv");
    RecordingSink subFail;
    EXPECT_EQ(Load("Music", "Music", true, &subFail), 2u);
    EXPECT_EQ(subFail.failures, 0);
    EXPECT_EQ(ReadFile(service_.cache + "/Music/index.csv"), "Theme,1:00,2.5\nOutro,0:10,0.1\n");

    // The root fails: the message, 2, and the old root catalogue back.
    server_.Remove("index.csv");
    RecordingSink rootFail;
    EXPECT_EQ(Load("", "", true, &rootFail), 2u);
    EXPECT_EQ(rootFail.failures, 1);
    EXPECT_EQ(ReadFile(service_.cache + "/index.csv"), rootBefore);
}

TEST_F(StockLoad, OfflineCachedFoldersStillOpen)
{
    RecordingSink first;
    ASSERT_EQ(Load("", "Music/Drums", false, &first), 0u);
    // Another service on a port nobody answers.
    service_.baseUrl = "https://127.0.0.1:1/stock";
    RecordingSink offline;
    uint64_t found = 0;
    EXPECT_EQ(Load("", "Music/Drums", false, &offline, &found), 0u);
    EXPECT_EQ(offline.rows.size(), 3u);
    EXPECT_EQ(found, 2u);
    EXPECT_EQ(offline.failures, 0);
    // A folder never opened cannot be had.
    RecordingSink effects;
    EXPECT_EQ(Load("Effects", "Effects", false, &effects), 2u);
}

TEST_F(StockLoad, ACancelledLoadStopsBeforeTheNextLine)
{
    StockLoadRequest request;
    RecordingSink sink;
    request.sink = &sink;
    nettest::TestTaskContext task;
    task.cancel = true;
    // Cancelled while the root catalogue downloads: no connection message.
    EXPECT_EQ(LoadStockFolder(&task, service_, request), 1u);
    EXPECT_EQ(sink.failures, 0);
    EXPECT_TRUE(sink.folders.empty());
    // Cancelled while the cached catalogue is read.
    RecordingSink first;
    ASSERT_EQ(Load("", "", false, &first), 0u);
    ASSERT_EQ(first.folders.size(), 2u);
    nettest::TestTaskContext reading;
    reading.cancelAfterTests = 2; // the first line is read, the second not
    RecordingSink cut;
    request.sink = &cut;
    EXPECT_EQ(LoadStockFolder(&reading, service_, request), 1u);
    EXPECT_EQ(cut.folders.size(), 1u);
}

TEST_F(StockLoad, NamesThatClimbOutOfTheCacheWriteNothingOutsideIt)
{
    server_.Put("index.csv", "../../x/index.csv\n/tmp/index.csv\nok/index.csv\n../../x,0:01,1\n");
    RecordingSink sink;
    uint64_t found = 0;
    EXPECT_EQ(Load("", "../../x", false, &sink, &found), 0u);
    EXPECT_EQ(found, 0u);
    ASSERT_EQ(sink.folders.size(), 1u);
    EXPECT_EQ(sink.folders[0].name, "ok");
    EXPECT_TRUE(sink.rows.empty());
    // Only the root catalogue was asked for and written.
    EXPECT_EQ(server_.Targets(), std::vector<std::string>{"/stock/index.csv"});
    EXPECT_EQ(FilesBelow(sandbox_.folder() + "/cache"), std::vector<std::string>{"Stock/Audio/index.csv"});
    // A request naming such a folder directly is refused.
    RecordingSink direct;
    EXPECT_EQ(Load("../../x", "", false, &direct), 2u);
    struct stat st;
    EXPECT_NE(stat((sandbox_.folder() + "/x").c_str(), &st), 0);

    // The download steps refuse such names too.
    std::string status, wav;
    auto never = [](void*, const std::string&, const std::string&) -> int {
        ADD_FAILURE() << "no download for an unsafe name";
        return 2;
    };
    EXPECT_EQ(FetchStockSound(service_, "", "../../x", never, nullptr, &status, &wav), 2);
    EXPECT_EQ(FetchStockSound(service_, "../..", "x", never, nullptr, &status, &wav), 2);
    EXPECT_EQ(FetchStockPreviewFile(service_, "/etc", "x", never, nullptr, &wav), 2);
}

int RunDownload(void* context, const std::string& remote, const std::string& local)
{
    auto* calls = static_cast<std::vector<std::string>*>(context);
    calls->push_back(local);
    nettest::TestTaskContext task;
    return DownloadStockFile(&task, remote, local, kStockSoundLimit);
}

TEST_F(StockLoad, ASoundIsDownloadedOnceDescrambledAndEqualsTheServersWav)
{
    std::string wav = "RIFF";
    for (int i = 0; i < 3000; ++i)
        wav.push_back(char((i * 37 + 11) & 0xFF));
    server_.Put("Music/Drums/Big Kick.ns", Scramble(wav));
    std::vector<std::string> calls;
    std::string status, path;
    ASSERT_EQ(FetchStockSound(service_, "Music/Drums", "Big Kick", RunDownload, &calls, &status, &path), 0);
    EXPECT_EQ(status, "Downloaded");
    EXPECT_EQ(path, service_.cache + "/Music/Drums/Big Kick.wav");
    EXPECT_EQ(ReadFile(path), wav);
    EXPECT_EQ(server_.Targets(), std::vector<std::string>{"/stock/Music/Drums/Big%20Kick.ns"});

    // An existing ".wav" is used as it is.
    ASSERT_EQ(FetchStockSound(service_, "Music/Drums", "Big Kick", RunDownload, &calls, &status, &path), 0);
    EXPECT_EQ(status, "");
    EXPECT_EQ(calls.size(), 1u);
    // Without it, an existing ".ns" is only descrambled again.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(FetchStockSound(service_, "Music/Drums", "Big Kick", RunDownload, &calls, &status, &path), 0);
    EXPECT_EQ(status, "Re-Downloaded");
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(ReadFile(path), wav);
}

TEST_F(StockLoad, AMissingSoundLeavesNeitherNsNorWav)
{
    std::vector<std::string> calls;
    std::string status, path;
    EXPECT_EQ(FetchStockSound(service_, "Music", "Nowhere", RunDownload, &calls, &status, &path), 2);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(FilesBelow(service_.cache), std::vector<std::string>{});
    EXPECT_TRUE(path.empty());
    // The preview the same way; a preview on the server arrives as the MP3.
    EXPECT_EQ(FetchStockPreviewFile(service_, "Music", "Nowhere", RunDownload, &calls, &path), 2);
    EXPECT_EQ(FilesBelow(service_.cache), std::vector<std::string>{});
    server_.Put("Music/preview_Theme.ns", Scramble("ID3 preview bytes"));
    ASSERT_EQ(FetchStockPreviewFile(service_, "Music", "Theme", RunDownload, &calls, &path), 0);
    EXPECT_EQ(path, service_.cache + "/Music/preview_Theme.mp3");
    EXPECT_EQ(ReadFile(path), "ID3 preview bytes");
    // Once there it is not fetched again.
    const size_t before = calls.size();
    ASSERT_EQ(FetchStockPreviewFile(service_, "Music", "Theme", RunDownload, &calls, &path), 0);
    EXPECT_EQ(calls.size(), before);
}

TEST(StockDescramble, PayloadsAcrossBlocksAndInputsThatAreMissingOrShort)
{
    nettest::TempFolder folder;
    const std::string out = folder.File("out.wav");
    const struct
    {
        size_t size;
    } sizes[] = {{0}, {1}, {999}, {1000}, {1001}, {2500}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.size);
        std::string payload;
        for (size_t i = 0; i < s.size; ++i)
            payload.push_back(char((i * 7 + s.size) & 0xFF));
        WriteFile(folder.File("in.ns"), Scramble(payload, "HEADER-ANYTHING"));
        ASSERT_TRUE(DescrambleStockFile(out.c_str(), folder.File("in.ns").c_str()));
        EXPECT_EQ(ReadFile(out), payload);
    }
    // A missing or short input leaves a good output alone.
    WriteFile(out, "good");
    WriteFile(folder.File("short.ns"), std::string(14, 'x'));
    EXPECT_FALSE(DescrambleStockFile(out.c_str(), folder.File("short.ns").c_str()));
    EXPECT_FALSE(DescrambleStockFile(out.c_str(), folder.File("missing.ns").c_str()));
    EXPECT_EQ(ReadFile(out), "good");
    // Nothing else was left in the folder (no temporary files).
    EXPECT_EQ(FilesBelow(folder.path()), (std::vector<std::string>{"in.ns", "out.wav", "short.ns"}));
}

TEST(StockSettings, CacheLocationAndServiceSettings)
{
    StockSandbox sandbox;
    // Nothing stored: the support folder's default.
    EXPECT_EQ(GetStockCacheFolder(), sandbox.DefaultCache());
    StockService service = ReadStockService();
    EXPECT_EQ(service.baseUrl, kStockDefaultBaseUrl);
    EXPECT_EQ(service.cache, sandbox.DefaultCache());
    EXPECT_EQ(service.partnerFolder, kStockDefaultPartnerFolder);

    // The shared XML file's location wins; a relative one does not count.
    const std::string xml = GetSettingsXmlPath();
    ASSERT_FALSE(xml.empty());
    ASSERT_TRUE(WriteXmlSetting(xml.c_str(), "StockData", "CacheLocation", (sandbox.folder() + "/elsewhere").c_str()));
    EXPECT_EQ(GetStockCacheFolder(), sandbox.folder() + "/elsewhere");
    ASSERT_TRUE(WriteXmlSetting(xml.c_str(), "StockData", "CacheLocation", "relative/path"));
    EXPECT_EQ(GetStockCacheFolder(), sandbox.DefaultCache());

    // The settings of the service; unusable values give the defaults.
    const struct
    {
        const char* base;
        const char* partner;
        const char* wantBase;
        const char* wantPartner;
    } cases[] = {
        {"http://127.0.0.1:8080/s/", "mine", "http://127.0.0.1:8080/s", "mine"},
        {"ftp://host/x", "../up", kStockDefaultBaseUrl, kStockDefaultPartnerFolder},
        {"https://h/a b", "a/b", kStockDefaultBaseUrl, kStockDefaultPartnerFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        WriteSettingString(kSettingsCurrentUser, "StockData", "BaseURL", c.base);
        WriteSettingString(kSettingsCurrentUser, "StockData", "PartnerFolder", c.partner);
        service = ReadStockService();
        EXPECT_EQ(service.baseUrl, c.wantBase);
        EXPECT_EQ(service.partnerFolder, c.wantPartner);
    }
}

} // namespace
