// The Sound Library of the real program, opened as a person opens it (the
// menu bar's File > "Download From Sound Library..." by XTest), its
// catalogues on a stock service on 127.0.0.1 named in the fresh settings and
// trusted through OpenSSL's SSL_CERT_FILE. On the screen: the folder tree
// stands left of the sound list (words read by tesseract); Play and Stop
// show their marks, an orange triangle pointing right and a filled red
// square, side by side under the list; no banner in the ordinary layout, and
// a click on the partner library's folder brings a violet plate on which the
// partner's name is read, left of its Download button.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "core/settings/settings_store.h"
#include "promo/stock/stock_server_helper.h"
#include "tests/app/main_window_on_display_helper.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using onscreen::TopWindow;
using onscreen::Word;

// The pixels of a part of the screen near one colour: their box and, for
// each column of the box, how many there are.
struct ColourBox
{
    int count = 0, left = 0, top = 0, right = -1, bottom = -1;
    std::vector<int> columns;
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

ColourBox FindColour(const onscreen::Shot& shot, const TopWindow& area, std::array<int, 3> colour,
                     int tolerance)
{
    ColourBox box;
    box.left = area.x + area.width, box.top = area.y + area.height;
    std::vector<std::pair<int, int>> hits;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const auto p = shot.At(x, y);
            if (std::abs(p[0] - colour[0]) <= tolerance && std::abs(p[1] - colour[1]) <= tolerance &&
                std::abs(p[2] - colour[2]) <= tolerance) {
                hits.push_back({x, y});
                box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
            }
        }
    box.count = int(hits.size());
    if (box.count > 0) {
        box.columns.assign(size_t(box.Width()), 0);
        for (const auto& [x, y] : hits)
            ++box.columns[size_t(x - box.left)];
    }
    return box;
}

constexpr std::array<int, 3> kOrange{255, 153, 46}, kRed{230, 71, 77}, kViolet{107, 77, 209};
constexpr int kTolerance = 24;

class SoundLibraryOnScreenGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* was = getenv("SSL_CERT_FILE"))
            savedCertFile_ = was;
    }
    void TearDown() override
    {
        savedCertFile_ ? setenv("SSL_CERT_FILE", savedCertFile_->c_str(), 1) : unsetenv("SSL_CERT_FILE");
    }

    // The words of the window, read until all of `texts` are among them.
    bool AwaitWords(onscreen::MainWindowSession& session, const TopWindow& w,
                    const std::vector<std::string>& texts, std::vector<Word>* words, int guardMs = 60000)
    {
        return onscreen::Within(guardMs, [&] {
            const TopWindow at = onscreen::Now(w);
            // As it is, then in black and white: the words beside the tree's
            // expanders and on the selected rows read only that way.
            const onscreen::Shot shot;
            *words = onscreen::ReadWords(shot, at.x, at.y, at.width, at.height, session.folder.File(""));
            const std::vector<Word> inked =
                onscreen::ReadWords(shot, at.x, at.y, at.width, at.height, session.folder.File(""), true);
            words->insert(words->end(), inked.begin(), inked.end());
            return std::all_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return onscreen::FindWord(*words, t) != nullptr;
            });
        });
    }
    static std::string Seen(const std::vector<Word>& words)
    {
        std::string seen;
        for (const Word& w : words)
            seen += w.text + " ";
        return seen;
    }

    std::optional<std::string> savedCertFile_;
};

TEST_F(SoundLibraryOnScreenGui, TheTreeStandsLeftOfTheListAndTheThreePicturesShow)
{
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;

    stocktest::StockServer server;
    server.Put("index.csv", "Music/index.csv\r\nEffects/index.csv\r\n");
    server.Put("Music/index.csv", "Drums/index.csv\nTheme,0:02,0.3,Ann,Orvo\n");
    server.Put("Music/Drums/index.csv", "Kick,0:00,0.0005\nSnare,0:03,0.03,Bo,Orvo\n");
    server.Put("Effects/index.csv", "Rain,0:30,1.5\n");
    server.Put("soundwell/index.csv", "Loop,0:04,0.2,Cy,Soundwell\n");
    // The server's authority, written beside it by the server itself.
    setenv("SSL_CERT_FILE", (server.root.path() + "/ca.pem").c_str(), 1);
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "StockData", "BaseURL", server.BaseUrl().c_str()));
    ASSERT_TRUE(WriteSettingString(kSettingsCurrentUser, "StockDialog", "CurrentFolder", "Music/Drums"));
    // A row selected, so Play and Stop are enabled and show their marks in full.
    ASSERT_TRUE(WriteSettingInt("StockDialog", "CurIndex", 1));
    ASSERT_TRUE(session.Start(&why)) << why;
    const TopWindow& main = session.main;

    // File > "Download From Sound Library...".
    Word file;
    ASSERT_TRUE(session.AwaitWord("File", main.x, main.y, std::min(main.width, 600), 110, &file))
        << "no menu bar";
    TopWindow mainNow = main;
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, mainNow, file.CentreX(), file.CentreY()))
        << onscreen::SaveGuardEvidence("sound_library_main_not_ready");
    std::set<unsigned long> before = onscreen::MainWindowSession::WindowIds();
    session.input.Click(file.CentreX(), file.CentreY());
    TopWindow menu;
    ASSERT_TRUE(onscreen::MainWindowSession::AwaitNewWindow(before, 10000, &menu)) << "File opened no menu";
    ASSERT_TRUE(onscreen::AwaitSettled(menu));
    Word row;
    const bool offered = session.AwaitWord("Library", menu.x, menu.y, menu.width, menu.height, &row);
    session.Snap("sound_library_file_menu");
    ASSERT_TRUE(offered) << "no \"Download From Sound Library...\" row";
    session.input.Click(row.CentreX(), row.CentreY());

    TopWindow library;
    ASSERT_TRUE(
        onscreen::Within(30000, [&] { return session.program->FindWindow("Orvo Sound Library", &library); }))
        << "no \"Orvo Sound Library\" window; " << onscreen::SaveGuardEvidence("sound_library_none");
    ASSERT_TRUE(onscreen::AwaitSettled(library, 30000));

    // The remembered folder's rows under the list's heading, the folders on
    // its path and the partner's folder in the tree.
    const std::vector<std::string> treeWords{"Sounds", "Drums", "Effects", "Soundwell"};
    const std::vector<std::string> listWords{"Name", "Length", "Kick", "Snare"};
    std::vector<std::string> all = treeWords;
    all.insert(all.end(), listWords.begin(), listWords.end());
    std::vector<Word> words;
    const bool read = AwaitWords(session, library, all, &words);
    session.Snap("sound_library_on_screen");
    ASSERT_TRUE(read) << "read: " << Seen(words);
    library = onscreen::Now(library);
    int treeRight = library.x, listLeft = library.x + library.width;
    for (const std::string& t : treeWords)
        treeRight =
            std::max(treeRight, onscreen::FindWord(words, t)->x + onscreen::FindWord(words, t)->width);
    for (const std::string& t : listWords)
        listLeft = std::min(listLeft, onscreen::FindWord(words, t)->x);
    EXPECT_LT(treeRight, listLeft) << "the folder tree does not stand left of the list; read: "
                                   << Seen(words);
    const Word kick = *onscreen::FindWord(words, "Kick");
    const Word partnerFolder = *onscreen::FindWord(words, "Soundwell");

    // Play and Stop under the list, side by side: their marks.
    const onscreen::Shot shot;
    const ColourBox play = FindColour(shot, library, kOrange, kTolerance);
    const ColourBox stop = FindColour(shot, library, kRed, kTolerance);
    const ColourBox noBanner = FindColour(shot, library, kViolet, kTolerance);
    ASSERT_GE(play.count, 20) << "Play shows no orange mark";
    EXPECT_GT(play.Width(), 3);
    EXPECT_GT(play.columns.front(), 2 * play.columns.back()) << "the orange mark does not point right";
    ASSERT_GE(stop.count, 16) << "Stop shows no red mark";
    EXPECT_LE(std::abs(stop.Width() - stop.Height()), 1) << stop.Width() << " x " << stop.Height();
    EXPECT_GE(stop.count * 10, stop.Width() * stop.Height() * 9) << "the red mark is not a filled square";
    EXPECT_LT(play.right, stop.left) << "Play does not stand left of Stop";
    EXPECT_LT(std::abs((play.top + play.bottom) - (stop.top + stop.bottom)), 8)
        << "Play and Stop are not on one row";
    EXPECT_GT(play.top, kick.y + kick.height) << "the preview's buttons are not under the list";
    EXPECT_GT(play.left, treeRight) << "the preview's buttons are not right of the tree";
    EXPECT_LT(noBanner.count, 20) << "a violet plate in the ordinary layout";

    // The partner's folder, clicked: its banner beside its Download button.
    TopWindow libraryNow = library;
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, libraryNow, partnerFolder.CentreX(),
                                             partnerFolder.CentreY()))
        << onscreen::SaveGuardEvidence("sound_library_not_ready");
    session.input.Click(partnerFolder.CentreX(), partnerFolder.CentreY());
    ColourBox banner;
    const bool shown = onscreen::Within(60000, [&] {
        const onscreen::Shot now;
        banner = FindColour(now, onscreen::Now(library), kViolet, kTolerance);
        return banner.count >= 400;
    });
    session.Snap("sound_library_partner_on_screen");
    ASSERT_TRUE(shown) << "no violet banner after the partner's folder was clicked";
    EXPECT_GE(banner.count * 2, banner.Width() * banner.Height()) << "the banner's plate is not drawn";
    EXPECT_GT(banner.Width(), 2 * banner.Height()) << "the banner is no plate across";
    EXPECT_GT(banner.left, treeRight) << "the banner is not in the content";
    Word name;
    const bool named =
        session.AwaitWord("Soundwell", banner.left, banner.top, banner.Width(), banner.Height(), &name);
    EXPECT_TRUE(named) << "the partner's name is not read on the banner; read: "
                       << Seen(session.Read(banner.left, banner.top, banner.Width(), banner.Height()));
    // The partner's row picked, its Download button comes on beside the banner.
    Word loop;
    ASSERT_TRUE(session.AwaitWord("Loop", library.x, library.y, library.width, banner.top - library.y, &loop))
        << "no row \"Loop\" in the partner's folder";
    session.input.Click(loop.CentreX(), loop.CentreY());
    // The whole window read: the button's word alone in a band is not.
    std::vector<Word> partnerWords;
    const bool button = onscreen::Within(30000, [&] {
        if (!AwaitWords(session, library, {"Download"}, &partnerWords, 5000))
            return false;
        return std::any_of(partnerWords.begin(), partnerWords.end(), [&](const Word& w) {
            return w.text.find("Download") != std::string::npos && w.x > banner.right &&
                   w.CentreY() >= banner.top - 10 && w.CentreY() <= banner.bottom + 10;
        });
    });
    session.Snap("sound_library_partner_row");
    EXPECT_TRUE(button) << "no Download button right of the banner, on its row; read: " << Seen(partnerWords);
    EXPECT_GT(banner.top, kick.y + kick.height) << "the banner is not under the list";
}

} // namespace
