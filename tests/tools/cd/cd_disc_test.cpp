// The track table of a disc, the disc id, the two MusicBrainz answers and the
// lookups against a TLS stand-in on 127.0.0.1 over a disc image.

#include "tools/cd/cd_disc.h"

#include "core/net/net_test_helper.h"
#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"
#include "platform/net/tls_client.h"
#include "tests/platform/system/cd_image_helper.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each track's length is the distance to the next start, so the starts must ascend and the
// lead-out must lie behind the last one; the subtraction is unsigned and would wrap otherwise. The
// lookup tests start from this table because it already holds the generated titles that an answer
// may replace.
CDDiscInfo DiscOf(const std::vector<std::pair<uint32_t, bool>>& tracks, uint32_t leadOut)
{
    platform::DiscToc toc;
    for (size_t i = 0; i < tracks.size(); ++i) {
        platform::DiscTocEntry e;
        e.start = tracks[i].first;
        e.audio = tracks[i].second;
        // The last track has no successor and ends at the lead-out: starts 0, 149 and 15000 with
        // lead-out 15224 give the lengths 149, 14851 and 224.
        e.length = (i + 1 < tracks.size() ? tracks[i + 1].first : leadOut) - e.start;
        toc.tracks.push_back(e);
    }
    toc.leadOut = leadOut;
    CDDiscInfo info;
    BuildTrackTable(toc, &info);
    return info;
}

TEST(CdDisc, TheTrackTableHoldsGeneratedTitlesAndWholeSeconds)
{
    // The lengths sit just beside whole multiples of 75 sectors a second, so rounding shows: 149
    // sectors give 1 second, 14851 give 198 and 224 give 2. The fraction is dropped, even at 224,
    // one sector short of 3 seconds.
    CDDiscInfo info = DiscOf({{0, true}, {149, true}, {15000, false}}, 15224);
    ASSERT_EQ(info.trackCount, 3);
    ASSERT_EQ(info.tracks.size(), 3u);
    // The end is the last sector of the track, not the one after it: track 1 covers 0 to 148 and
    // track 2 starts at 149.
    struct Row
    {
        const char* title;
        uint32_t number, start, end;
        int32_t seconds;
        uint8_t audio;
    } rows[] = {{"Track 01", 1, 0, 148, 1, 1}, {"Track 02", 2, 149, 14999, 198, 1}, {"Track 03", 3, 15000, 15223, 2, 0}};
    for (size_t i = 0; i < 3; ++i) {
        const CDTrackInfo& t = info.tracks[i];
        EXPECT_STREQ(t.title, rows[i].title);
        EXPECT_EQ(t.number, rows[i].number);
        EXPECT_EQ(t.start, rows[i].start);
        EXPECT_EQ(t.end, rows[i].end);
        EXPECT_EQ(t.length, rows[i].seconds) << i;
        EXPECT_EQ(t.audio, rows[i].audio);
        EXPECT_EQ(t.defaultTitle, 1);
        EXPECT_STREQ(t.artist, "");
    }
}

TEST(CdDisc, DiscIdsFollowThePublishedAlgorithm)
{
    // The example of the service's documentation.
    EXPECT_EQ(MusicBrainzDiscId(1, 6, 95462, {150, 15363, 32314, 46592, 63414, 80489}),
              "49HHV7Eb8UKF3aQiNmu1GR8vKTY-");

    // Twelve audio tracks: last track 12, the lead-out, 12 offsets, 87 zeros.
    const uint32_t starts[] = {0,     15000,  31234,  47890,  60000,  75555,
                               90000, 104321, 120000, 135790, 150000, 166666};
    // The table counts sectors from 0, while the disc id wants offsets that include the 150
    // sectors before the program area. LookupTracks adds them to the lead-out (180000 becomes
    // 180150), but the caller has to add them to each start.
    std::vector<std::pair<uint32_t, bool>> tracks;
    for (uint32_t s : starts)
        tracks.push_back({s, true});
    CDDiscInfo twelve = DiscOf(tracks, 180000);
    int n = 0;
    uint32_t leadOut = 0;
    LookupTracks(twelve, 180000, &n, &leadOut);
    EXPECT_EQ(n, 12);
    EXPECT_EQ(leadOut, 180150u);
    std::vector<uint32_t> offsets;
    for (uint32_t s : starts)
        offsets.push_back(s + 150);
    EXPECT_EQ(MusicBrainzDiscId(1, n, leadOut, offsets), "Yo4BAxriZ_RyQn35XwkAJLVTGiI-");
}

// The count stops at the first data track, and that track's start then serves as the lead-out.
// Without a data track the lead-out of the disc is used. Both get 150 added.
TEST(CdDisc, LookupsNameTheAudioTracksBeforeTheFirstDataTrack)
{
    struct Case
    {
        // With a data track at 3000 the figures are 2 tracks and 3000 + 150 = 3150. With data in
        // front, no track is left and the lead-out is 0 + 150.
        const char* name;
        std::vector<std::pair<uint32_t, bool>> tracks;
        int n;
        uint32_t leadOut;
    } cases[] = {
        {"all audio", {{0, true}, {1000, true}}, 2, 5150},
        {"enhanced CD: no gap taken off", {{0, true}, {1000, true}, {3000, false}}, 2, 3150},
        {"data first", {{0, false}, {1000, true}}, 0, 150},
        {"audio after data is not named", {{0, true}, {1000, false}, {2000, true}}, 1, 1150},
    };
    for (const Case& c : cases) {
        CDDiscInfo info = DiscOf(c.tracks, 5000);
        // Starting at -1 shows that a count of 0 was really written by the call.
        int n = -1;
        uint32_t leadOut = 0;
        LookupTracks(info, 5000, &n, &leadOut);
        EXPECT_EQ(n, c.n) << c.name;
        EXPECT_EQ(leadOut, c.leadOut) << c.name;
    }
    // The order is first track, last track, lead-out, then one offset for each track.
    EXPECT_EQ(MusicBrainzTocText(2, 3150, {150, 1150}), "1+2+3150+150+1150");
    // The text is compared whole because the request line, the header order, the two spaces after
    // "User-Agent:" and the closing blank line are all part of what is sent.
    EXPECT_EQ(MusicBrainzRequest("/ws/2/discid/x?fmt=json&inc=recordings+artist-credits", "mb.example",
                                 "someone@example.com"),
              "GET /ws/2/discid/x?fmt=json&inc=recordings+artist-credits HTTP/1.0\r\nHost: mb.example\r\n"
              "User-Agent:  Klangor/24.62 ( someone@example.com )\r\n\r\n");
}

// Two names with a join phrase tell the two artist fields apart: the plain artist takes the first
// name, "Ann", and the credit joins both to "Ann & Bo".
const char* kCredit = R"("artist-credit":[{"name":"Ann","joinphrase":" & "},{"name":"Bo","joinphrase":""}])";

// Puts one release object together from finished media text. With credit off, the artist-credit
// member is left out altogether, which makes a disc-id answer fail. Titles go in unescaped, so
// they must not hold quotes or backslashes.
std::string Release(const std::string& media, bool credit = true, const std::string& title = "Album")
{
    return R"({"title":")" + title + R"(","date":"1999-05-01",)" + (credit ? std::string(kCredit) + "," : "") +
           R"("media":[)" + media + "]}";
}

// The discs text is either empty, for a medium without that member, or a whole member with its
// trailing comma, since the tracks member follows directly.
std::string Medium(const std::string& discs, const std::vector<std::string>& titles)
{
    std::string tracks;
    for (const std::string& t : titles)
        tracks += std::string(tracks.empty() ? "" : ",") + R"({"title":")" + t + R"("})";
    return "{" + discs + R"("tracks":[)" + tracks + "]}";
}

std::vector<std::string> Titles(const CDDiscInfo& info)
{
    std::vector<std::string> titles;
    for (const CDTrackInfo& t : info.tracks)
        titles.push_back(t.title);
    return titles;
}

// The disc has two audio tracks and a data track, and the lookup is told to name 2, so "Track 03"
// has to survive each answer. The failing cases show how far the search goes and what a failed
// answer leaves behind.
TEST(CdDisc, DiscIdAnswersMatchTheFirstReleasesMedia)
{
    const std::string id = "49HHV7Eb8UKF3aQiNmu1GR8vKTY-";
    const std::string other = R"("discs":[{"id":"zzz"}],)";
    // The same id in lower case: the comparison must ignore case.
    const std::string mine = R"("discs":[{"id":"49hhv7eb8ukf3aqinmu1gr8vkty-"}],)";
    // Builds six media of which one matches, at index 4 or 5. The fifth is still found and the
    // sixth is not, so the search covers five media.
    auto sixMedia = [&](bool matchInFifth) {
        std::string media;
        for (int i = 0; i < 6; ++i)
            media += std::string(i ? "," : "") + Medium((i == (matchInFifth ? 4 : 5)) ? mine : other, {"X", "Y"});
        return media;
    };
    std::string tenDiscs = R"("discs":[)";
    for (int i = 0; i < 10; ++i)
        tenDiscs += R"({"id":"zzz"},)";
    // Ten foreign ids come first and the right one is the eleventh. The case expects no match,
    // which puts the limit at ten discs a medium.
    std::string elevenDiscs = tenDiscs + R"({"id":")" + id + R"("}],)";
    tenDiscs.back() = ']';
    tenDiscs += ",";
    struct Case
    {
        const char* name;
        std::string body;
        bool ok;
        std::vector<std::string> titles;
    } cases[] = {
        {"second medium, id in another case",
         R"({"releases":[)" + Release(Medium(other, {"A", "B"}) + "," + Medium(mine, {"One", "Two", "Three"})) + "]}",
         true, {"One", "Two", "Track 03"}},
        {"a medium without discs matches", R"({"releases":[)" + Release(Medium("", {"P", "Q"})) + "]}", true,
         {"P", "Q", "Track 03"}},
        {"no artist credit", R"({"releases":[)" + Release(Medium(mine, {"A", "B"}), false) + "]}", false,
         {"Track 01", "Track 02", "Track 03"}},
        {"match in the fifth medium", R"({"releases":[)" + Release(sixMedia(true)) + "]}", true, {"X", "Y", "Track 03"}},
        {"match only in the sixth medium", R"({"releases":[)" + Release(sixMedia(false)) + "]}", false,
         {"Track 01", "Track 02", "Track 03"}},
        {"match only in the eleventh disc",
         R"({"releases":[)" + Release(Medium(elevenDiscs, {"A", "B"})) + "]}", false,
         {"Track 01", "Track 02", "Track 03"}},
        {"too few tracks keeps the ones set", R"({"releases":[)" + Release(Medium(mine, {"Only"})) + "]}", false,
         {"Only", "Track 02", "Track 03"}},
        {"no releases", R"({"releases":[]})", false, {"Track 01", "Track 02", "Track 03"}},
        {"not JSON", "<html>502 Bad Gateway</html>", false, {"Track 01", "Track 02", "Track 03"}},
        {"empty", "", false, {"Track 01", "Track 02", "Track 03"}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh table, because even a failed answer can leave titles in it: with
        // one track where two are needed, "Only" stays in track 1 although the result is false.
        CDDiscInfo info = DiscOf({{0, true}, {1000, true}, {2000, false}}, 3000);
        EXPECT_EQ(ApplyDiscIdAnswer(c.body.c_str(), id, 2, &info), c.ok) << c.name;
        EXPECT_EQ(Titles(info), c.titles) << c.name;
        // The flag follows the result and not the titles: after the "Only" case it still says that
        // the titles are generated ones.
        EXPECT_EQ(info.defaultTitles, c.ok ? 0 : 1) << c.name;
        if (c.ok) {
            EXPECT_STREQ(info.album, "Album") << c.name;
            EXPECT_STREQ(info.artist, "Ann") << c.name;
            EXPECT_STREQ(info.artistCredit, "Ann & Bo") << c.name;
            EXPECT_STREQ(info.releaseDate, "1999-05-01") << c.name;
        }
    }
}

// Unlike the disc-id answer, this search goes on to later releases, and a medium without a discs
// member does not match, while one with an empty discs array does.
TEST(CdDisc, TocAnswersMatchByOffsets)
{
    // Audio tracks start at 0 and 1000: offsets 150 and 1150.
    const std::string exact = R"("discs":[{"offsets":[150,1150]}],)";
    // The fractions are cut off, giving 150 and 1150, and the third offset lies beyond the two
    // tracks compared. Rounding would turn 150.9 into 151 and lose the match.
    const std::string fractional = R"("discs":[{"offsets":[150.9,1150.2,9999]}],)";
    // One sector off in the second track is enough to refuse the medium.
    const std::string wrong = R"("discs":[{"offsets":[150,1151]}],)";
    // A disc without offsets does more than fail to match: the exact medium behind it in the same
    // release is no longer reached.
    const std::string noOffsets = R"("discs":[{"id":"x"}],)";
    struct Case
    {
        const char* name;
        std::string body;
        bool ok;
        std::vector<std::string> titles;
        const char* album;
    } cases[] = {
        {"second release", R"({"releases":[)" + Release(Medium(wrong, {"A", "B"}), true, "First") + "," +
                               Release(Medium(exact, {"One", "Two"}), true, "Second") + "]}",
         true, {"One", "Two", "Track 03"}, "Second"},
        {"offsets truncated, extra ones ignored", R"({"releases":[)" + Release(Medium(fractional, {"F", "G"})) + "]}",
         true, {"F", "G", "Track 03"}, "Album"},
        {"empty discs match", R"({"releases":[)" + Release(Medium(R"("discs":[],)", {"E", "H"})) + "]}", true,
         {"E", "H", "Track 03"}, "Album"},
        {"no discs member does not match", R"({"releases":[)" + Release(Medium("", {"A", "B"})) + "]}", false,
         {"Track 01", "Track 02", "Track 03"}, "Album"},
        {"a first disc without offsets ends the search",
         R"({"releases":[)" + Release(Medium(noOffsets, {"A", "B"}) + "," + Medium(exact, {"C", "D"})) + "]}", false,
         {"Track 01", "Track 02", "Track 03"}, "Album"},
        {"none matches: album of the last release",
         R"({"releases":[)" + Release(Medium(wrong, {"A", "B"}), true, "First") + "," +
             Release(Medium(wrong, {"A", "B"}), true, "Last") + "]}",
         false, {"Track 01", "Track 02", "Track 03"}, "Last"},
    };
    for (const Case& c : cases) {
        CDDiscInfo info = DiscOf({{0, true}, {1000, true}, {2000, false}}, 3000);
        EXPECT_EQ(ApplyTocAnswer(c.body.c_str(), 2, &info), c.ok) << c.name;
        EXPECT_EQ(Titles(info), c.titles) << c.name;
        // The album is checked after failures too, since it is filled in before the media are
        // compared. With two releases that do not match, the name of the last one stays.
        EXPECT_STREQ(info.album, c.album) << c.name;
        EXPECT_EQ(info.defaultTitles, c.ok ? 0 : 1) << c.name;
    }

    // A title set by a failed disc-id lookup gets the second one appended.
    CDDiscInfo info = DiscOf({{0, true}, {1000, true}}, 3000);
    const std::string id = "abc";
    EXPECT_FALSE(ApplyDiscIdAnswer((R"({"releases":[)" +
                                    Release(Medium(R"("discs":[{"id":"abc"}],)", {"Half"})) + "]}")
                                       .c_str(),
                                   id, 2, &info));
    // Track 2 still had its generated title, so "Second" replaces it, while "Whole" is added to
    // the "Half" already there.
    EXPECT_TRUE(ApplyTocAnswer((R"({"releases":[)" + Release(Medium(exact, {"Whole", "Second"})) + "]}").c_str(),
                               2, &info));
    EXPECT_EQ(Titles(info), (std::vector<std::string>{"HalfWhole", "Second"}));
}

// The service's stand-in over TLS on 127.0.0.1, answering by path.
class CdLookupTest : public SettingsSandbox
{
protected:
    CdLookupTest() : authority_("Klangor Test Authority") {}

    void SetUp() override
    {
        // The base comes first: the settings that Serve writes later belong to its sandbox.
        SettingsSandbox::SetUp();
        // The client has to trust the test authority before the first lookup, or the handshake
        // with the local server would fail.
        platform::SetTlsExtraTrustFile(authority_.WritePem(folder_.path(), "ca.pem").c_str());
        // Audio, audio, data, audio: the lookups name tracks 1 and 2, L = 188 + 150.
        ASSERT_TRUE(cdimage::Make(images_.Path(), "disc", {{75}, {113, true, 1000}, {60, false}, {40}}, &disc_));
        const std::vector<std::string> drives = {disc_.cue};
        platform::SetDiscDriveList([drives] { return drives; });
    }
    void TearDown() override
    {
        // The drive list and the trust file are set for the whole process, so they are cleared
        // here to keep them from reaching the next test.
        platform::SetDiscDriveList(nullptr);
        platform::SetTlsExtraTrustFile(nullptr);
        SettingsSandbox::TearDown();
    }

    // Starts the server and points the settings at it. The key is the full request target with its
    // query, so a wrong disc id or table of contents gets the 404 answer and shows up as missing
    // titles. Call it once SetUp has run.
    void Serve(std::map<std::string, std::string> answers)
    {
        // The answers are captured by value because the server uses them after this call has
        // returned.
        server_ = std::make_unique<nettest::TestServer>(
            [answers](nettest::TestPeer& peer, const nettest::TestRequest& request) {
                auto it = answers.find(request.target);
                peer.Write(it == answers.end() ? std::string("HTTP/1.0 404 Not Found\r\n\r\n{\"error\":1}\n")
                                               : "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" +
                                                     it->second);
            },
            authority_.MakeServerContext("IP:127.0.0.1"));
        WriteSettingString(kSettingsCurrentUser, "Servers", "MusicBrainz", server_->HostPort().c_str());
        WriteSettingString(kSettingsCurrentUser, "Servers", "MusicBrainzContact", "tests@example.com");
    }

    nettest::TempFolder folder_;
    cdimage::Folder images_;
    nettest::TestAuthority authority_;
    cdimage::Image disc_;
    // Declared last and therefore destroyed first, before the authority that made its TLS context.
    std::unique_ptr<nettest::TestServer> server_;
};

// The id belongs to two tracks at offsets 150 and 225 with lead-out 338; other sector counts in
// SetUp would need another id here.
const char* kDiscIdPath = "/ws/2/discid/t1i9nHj.Vpo20UhI2o3ooDFi.uQ-?fmt=json&inc=recordings+artist-credits";
// After the two track numbers comes the lead-out, 75 + 113 + 150 = 338, then the offsets 0 + 150
// and 75 + 150.
const char* kTocPath = "/ws/2/discid/-?toc=1+2+338+150+225&fmt=json&inc=recordings+artist-credits";

TEST_F(CdLookupTest, ADiscIdAnswerWithoutArtistCreditLeadsToTheTocRequest)
{
    // The medium has no discs and would match, so the missing credit alone makes this answer fail.
    // "Wrong" must leave no trace, or the second answer would be appended to it.
    Serve({{kDiscIdPath, R"({"releases":[)" + Release(Medium("", {"Wrong", "Wrong"}), false) + "]}\n"},
           {kTocPath, R"({"releases":[)" + Release(Medium(R"("discs":[{"offsets":[150,225]}],)", {"Sun", "Moon"})) +
                          "]}"}});
    CDDiscInfo info;
    nettest::TestTaskContext task;
    EXPECT_EQ(ReadDiscTrackTable(&task, &info), 0);
    // Track 4 is audio but keeps its generated title, since the data track before it ends the
    // naming.
    EXPECT_EQ(Titles(info), (std::vector<std::string>{"Sun", "Moon", "Track 03", "Track 04"}));
    EXPECT_EQ(info.defaultTitles, 0);
    EXPECT_STREQ(info.artistCredit, "Ann & Bo");
    EXPECT_EQ(info.tracks[2].audio, 0);

    std::vector<nettest::TestRequest> requests = server_->Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string host = server_->HostPort();
    // The first request is compared to the last byte, contact address from the settings included;
    // for the second the target is enough.
    EXPECT_EQ(requests[0].head, std::string("GET ") + kDiscIdPath + " HTTP/1.0\r\nHost: " + host +
                                    "\r\nUser-Agent:  Klangor/24.62 ( tests@example.com )\r\n\r\n");
    EXPECT_EQ(requests[1].target, kTocPath);
}

TEST_F(CdLookupTest, AMatchingDiscIdNeedsNoSecondRequestAndLookupsCanBeOff)
{
    Serve({{kDiscIdPath, R"({"releases":[)" + Release(Medium(R"("discs":[{"id":"t1i9nHj.Vpo20UhI2o3ooDFi.uQ-"}],)",
                                                              {"Sun", "Moon"})) +
                             "]}\n"}});
    CDDiscInfo info;
    nettest::TestTaskContext task;
    EXPECT_EQ(ReadDiscTrackTable(&task, &info), 0);
    EXPECT_EQ(Titles(info), (std::vector<std::string>{"Sun", "Moon", "Track 03", "Track 04"}));
    EXPECT_EQ(server_->Requests().size(), 1u);

    CDDiscInfo offline;
    // With lookups off the table is still read in full. The server's request count, still 1 below,
    // shows that nothing was sent.
    offline.lookup = 0;
    EXPECT_EQ(ReadDiscTrackTable(&task, &offline), 0);
    EXPECT_EQ(offline.trackCount, 4);
    EXPECT_EQ(offline.defaultTitles, 1);
    EXPECT_EQ(server_->Requests().size(), 1u);

    // No answer at all (nothing listens): generated titles, result 0.
    server_.reset();
    CDDiscInfo unanswered;
    EXPECT_EQ(ReadDiscTrackTable(&task, &unanswered), 0);
    EXPECT_EQ(Titles(unanswered), (std::vector<std::string>{"Track 01", "Track 02", "Track 03", "Track 04"}));

    // No disc: result 2, no tracks.
    CDDiscInfo none;
    // The list holds one drive, so index 3 names none.
    none.drive = 3;
    EXPECT_EQ(ReadDiscTrackTable(&task, &none), 2);
    EXPECT_EQ(none.trackCount, 0);
}

} // namespace

namespace {

// The sessions text must be a complete array element, as it becomes the value of the Sessions key.
std::string Plist(const std::string& sessions)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "  <key>Format 0x02 TOC Data</key><data>AAAA</data>\n"
           "  <key>Sessions</key>\n" +
           sessions + "\n</dict>\n</plist>\n";
}

// The block is counted with the 150 sectors before the program area, so block 150 is expected back
// as start 0. The data flag is the reverse of the audio flag in the result.
std::string Track(int point, int block, bool data)
{
    return "<dict><key>Data</key>" + std::string(data ? "<true/>" : "<false/>") +
           "<key>Point</key><integer>" + std::to_string(point) + "</integer><key>Start Block</key><integer>" +
           std::to_string(block) + "</integer></dict>\n";
}

// Only the first session counts: in the first case track 3 and the lead-out 90000 are left out.
// The lengths come from the blocks, 20150 - 150 = 20000 and 30150 - 20150 = 10000.
TEST(CdDisc, TocPropertyListsGiveTheFirstSession)
{
    cdimage::Folder folder;
    struct Case
    {
        const char* name;
        std::string file; // empty: none written
        bool ok;
        std::vector<std::vector<uint32_t>> tracks; // start, length, audio
        uint32_t leadOut;
    } cases[] = {
        {"two sessions, data in the first",
         Plist("<array><dict><key>Leadout Block</key><integer>30150</integer><key>Track Array</key><array>" +
               Track(1, 150, false) + Track(2, 20150, true) +
               "</array></dict><dict><key>Leadout Block</key><integer>90000</integer><key>Track Array</key>"
               "<array>" + Track(3, 40000, false) + "</array></dict></array>"),
         true, {{0, 20000, 1}, {20000, 10000, 0}}, 30000},
        {"a session without tracks", Plist("<array><dict><key>Leadout Block</key><integer>300</integer></dict></array>"),
         true, {}, 0},
        {"no sessions", Plist("<array></array>"), false, {}, 0},
        {"not a property list", "Start Block 150", false, {}, 0},
        {"a start before the program area",
         Plist("<array><dict><key>Leadout Block</key><integer>900</integer><key>Track Array</key><array>" +
               Track(1, 100, false) + "</array></dict></array>"),
         false, {}, 0},
        {"no file", "", false, {}, 0},
    };
    for (const Case& c : cases) {
        // The folder is shared by the cases, so the file of the one before has to go; otherwise
        // "no file" would read an old list.
        std::remove(folder.File(".TOC.plist").c_str());
        if (!c.file.empty())
            folder.Write(".TOC.plist", c.file);
        platform::DiscToc toc;
        EXPECT_EQ(ReadTocPropertyList(folder.Path(), &toc), c.ok) << c.name;
        // This has to stop the test on a mismatch, because the loop below indexes both lists.
        ASSERT_EQ(toc.tracks.size(), c.tracks.size()) << c.name;
        for (size_t i = 0; i < c.tracks.size(); ++i) {
            EXPECT_EQ(toc.tracks[i].start, c.tracks[i][0]) << c.name;
            EXPECT_EQ(toc.tracks[i].length, c.tracks[i][1]) << c.name;
            EXPECT_EQ(toc.tracks[i].audio, c.tracks[i][2]) << c.name;
        }
        if (c.ok) {
            EXPECT_EQ(toc.leadOut, c.leadOut) << c.name;
        }
    }
}

} // namespace
