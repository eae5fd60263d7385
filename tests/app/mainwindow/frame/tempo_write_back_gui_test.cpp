// The tempo the beat analysis finds, in a person's session of the real
// program: the status bar shows it, and it goes into the file only where
// that costs nothing. A file the program cannot read whole keeps every byte;
// a clean one gains the tag with its sound untouched, and the cache decoded
// from it still serves the next open.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"
#include "tests/app/media_tools_helper.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

using onscreen::MainWindowSession;
using onscreen::Word;

// The analysis of a loaded machine: the beats of a 20-second track take a while.
constexpr int kTempoGuardMs = 240000;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool SameBytes(const std::string& a, const std::string& b)
{
    return RunMediaTool({"cmp", "-s", a, b});
}

// The status bar's tempo, once it holds a value: "BPM:" then a number on its line.
bool AwaitShownTempo(MainWindowSession& session, double* tempo)
{
    static const std::regex number(R"(^\d+[.,]\d\d$)");
    return onscreen::Within(kTempoGuardMs, [&] {
        const onscreen::TopWindow at = onscreen::Now(session.main);
        const std::vector<Word> words = session.Read(at.x, at.y + at.height - 40, at.width, 40);
        for (size_t i = 0; i + 1 < words.size(); ++i)
            if (words[i].text == "BPM:" && words[i + 1].line == words[i].line &&
                std::regex_match(words[i + 1].text, number)) {
                std::string text = words[i + 1].text;
                std::replace(text.begin(), text.end(), ',', '.');
                *tempo = atof(text.c_str());
                return true;
            }
        return false;
    });
}

// The sound cache files of the working folder, by name, with their inode numbers.
std::map<std::string, ino_t> CacheSoundFiles(const std::string& folder)
{
    std::map<std::string, ino_t> out;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            struct stat st;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".aud") == 0 &&
                stat((folder + "/" + name).c_str(), &st) == 0)
                out[name] = st.st_ino;
        }
        closedir(dir);
    }
    return out;
}

std::string FlacTag(const std::string& path, const std::string& name)
{
    std::string out;
    RunMediaTool({"metaflac", "--show-tag=" + name, path}, &out);
    return out;
}

std::string FlacDecoded(const std::string& path)
{
    std::string out;
    RunMediaTool({"flac", "-d", "-s", "-c", path}, &out);
    return out;
}

// The row of the document tabs, found by the tab of a file that stays open:
// the highest of the words that read its name (the side bar's recent files,
// lower down, list the same names).
bool AwaitTabRow(MainWindowSession& session, const std::string& name, Word* row)
{
    return onscreen::Within(20000, [&] {
        const onscreen::TopWindow at = onscreen::Now(session.main);
        bool found = false;
        for (const Word& w : session.Read(at.x, at.y, at.width, 250))
            if (w.text.find(name) != std::string::npos && (!found || w.y < row->y)) {
                *row = w;
                found = true;
            }
        return found;
    });
}

// The tab named name in that row, as read now.
bool ReadTab(MainWindowSession& session, const Word& row, const std::string& name, Word* tab)
{
    const onscreen::TopWindow at = onscreen::Now(session.main);
    // The picked tab is light words on blue: read as ink, each way.
    onscreen::Shot shot;
    const Word* w = nullptr;
    std::vector<Word> words;
    for (bool ink : {false, true}) {
        words = onscreen::ReadWords(shot, at.x, row.y - 16, at.width, row.height + 32,
                                    session.folder.File(""), ink);
        if ((w = onscreen::FindWord(words, name)))
            break;
    }
    if (w)
        *tab = *w;
    return w != nullptr;
}

TEST(TempoWriteBack, APersonsSessionTagsOnlyTheFileItReadWholeAndReusesItsCache)
{
    MainWindowSession session;
    std::string why;
    if (!session.Prepare(&why))
        GTEST_SKIP() << why;
    for (const char* tool : {"opusenc", "flac", "metaflac", "cmp"})
        if (!RunMediaTool({"sh", "-c", std::string("command -v ") + tool + " >/dev/null"}))
            GTEST_SKIP() << tool << " is not installed";
    const std::string scratch = session.folder.File("");
    const std::string wav = session.folder.File("clicks 120.wav");
    ASSERT_TRUE(MakeClickTrack(scratch, wav, 20));

    // An Opus stream with a damaged stretch: its first half, 2,000 bytes no
    // reader takes for pages, then the rest from the next page on.
    const std::string whole = session.folder.File("whole.opus");
    ASSERT_TRUE(RunMediaTool({"opusenc", "--quiet", wav, whole}));
    const std::string bytes = ReadWhole(whole);
    const size_t cut = bytes.find("OggS", bytes.size() / 2);
    ASSERT_NE(cut, std::string::npos);
    std::string noise(2000, '\0');
    uint32_t seed = 284;
    for (char& c : noise) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    const std::string damaged = session.folder.File("damaged.opus");
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, cut) << noise << bytes.substr(cut);
    const std::string damagedBefore = session.folder.File("damaged before.opus");
    ASSERT_TRUE(RunMediaTool({"cp", damaged, damagedBefore}));

    ASSERT_TRUE(session.StartOn(damaged, &why)) << why;
    Word row;
    ASSERT_TRUE(AwaitTabRow(session, "damaged.opus", &row)) << onscreen::SaveGuardEvidence("no_tab_row");
    double tempo = 0;
    ASSERT_TRUE(AwaitShownTempo(session, &tempo))
        << "no tempo on the status bar; " << onscreen::SaveGuardEvidence("tempo_damaged");
    EXPECT_GT(tempo, 0);
    EXPECT_TRUE(SameBytes(damaged, damagedBefore)) << "the damaged file was rewritten";

    // A clean FLAC, opened by a second start as a file manager would: the
    // tag goes in, the sound stays as it was.
    const std::string flac = session.folder.File("clean.flac");
    ASSERT_TRUE(RunMediaTool({"flac", "-s", "-f", wav, "-o", flac}));
    const std::string flacDecodedBefore = FlacDecoded(flac);
    ASSERT_FALSE(flacDecodedBefore.empty());
    ASSERT_EQ(FlacTag(flac, "BPM"), "");
    Word tab;
    {
        onscreen::Program second({flac});
        ASSERT_TRUE(onscreen::Within(20000, [&] { return ReadTab(session, row, "clean.flac", &tab); }))
            << onscreen::SaveGuardEvidence("no_flac_tab");
        onscreen::Within(10000, [&] { return second.Exited(); });
    }
    // Its tab picked, as a person does, so that its tempo is the one shown.
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, session.main, tab.CentreX(), tab.CentreY()))
        << onscreen::SaveGuardEvidence("flac_tab_not_ready");
    session.input.Click(tab.CentreX(), tab.CentreY());
    ASSERT_TRUE(onscreen::Within(kTempoGuardMs, [&] { return !FlacTag(flac, "BPM").empty(); }))
        << "no BPM tag in the clean file; " << onscreen::SaveGuardEvidence("tempo_clean");
    EXPECT_NE(FlacTag(flac, "BPM").find("BPM="), std::string::npos);
    EXPECT_TRUE(FlacDecoded(flac) == flacDecodedBefore) << "the tag write changed the sound";

    // Closed and opened again: the same cache files serve it, none is made
    // anew. Each is held open so that a file deleted and made again cannot
    // come back under the same inode number.
    const std::string cacheFolder = session.root + "/data/klangor";
    const std::map<std::string, ino_t> before = CacheSoundFiles(cacheFolder);
    ASSERT_FALSE(before.empty()) << "no cache in " << cacheFolder;
    std::vector<int> held;
    for (const auto& [name, inode] : before)
        held.push_back(open((cacheFolder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, session.main, tab.CentreX(), tab.CentreY()))
        << onscreen::SaveGuardEvidence("main_not_ready_for_keys");
    session.input.Tap(XK_w, true);
    // Gone on two readings running: one word misread is no closed tab.
    int unseen = 0;
    ASSERT_TRUE(onscreen::Within(20000, [&] {
        Word still;
        const bool seen = ReadTab(session, row, "clean.flac", &still);
        unseen = seen ? 0 : unseen + 1;
        return unseen >= 2;
    })) << onscreen::SaveGuardEvidence("flac_tab_stayed");
    {
        onscreen::Program again({flac});
        ASSERT_TRUE(onscreen::Within(20000, [&] { return ReadTab(session, row, "clean.flac", &tab); }))
            << onscreen::SaveGuardEvidence("no_flac_tab_again");
        onscreen::Within(10000, [&] { return again.Exited(); });
    }
    ASSERT_TRUE(onscreen::AwaitReadyForInput(session.input, session.main, tab.CentreX(), tab.CentreY()))
        << onscreen::SaveGuardEvidence("flac_tab_not_ready");
    session.input.Click(tab.CentreX(), tab.CentreY());
    EXPECT_TRUE(AwaitShownTempo(session, &tempo));
    EXPECT_EQ(CacheSoundFiles(cacheFolder), before) << "the second open decoded the file again";
    for (int fd : held)
        if (fd >= 0)
            close(fd);
    EXPECT_TRUE(SameBytes(damaged, damagedBefore));
}

} // namespace
