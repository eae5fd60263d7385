// The real program's start screen as a new user first sees it (fresh
// settings but for "Show start screen", no file, X test input only): each of
// its five action tiles,
// plain and with the pointer on it, shows a picture. A tile is found by its
// title, read by tesseract; its face is the colour round the title, and the
// tile is the rectangle its edge draws about it. At least a tenth of the
// tile's pixels outside its words must stand more than 40 in a channel from
// the face.

#include <gtest/gtest.h> // before the X headers, whose macros clash with it

#include "tests/app/main_window_on_display_helper.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using onscreen::Shot;
using onscreen::TopWindow;
using onscreen::Word;

struct Box
{
    int x = 0, y = 0, width = 0, height = 0;
    bool Holds(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b, int by)
{
    return std::abs(a[0] - b[0]) <= by && std::abs(a[1] - b[1]) <= by && std::abs(a[2] - b[2]) <= by;
}

// The title's words on one line, first word first: their union, or false.
bool FindTitle(const std::vector<Word>& words, const std::string& title, std::vector<Word>* found)
{
    std::vector<std::string> parts;
    for (size_t at = 0; at <= title.size();) {
        const size_t space = title.find(' ', at);
        parts.push_back(title.substr(at, space == std::string::npos ? std::string::npos : space - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    for (const Word& first : words) {
        if (first.text != parts[0])
            continue;
        std::vector<Word> line{first};
        for (size_t k = 1; k < parts.size(); ++k) {
            const Word* next = nullptr;
            for (const Word& w : words)
                if (w.line == first.line && w.text == parts[k] && w.x > line.back().x)
                    if (!next || w.x < next->x)
                        next = &w;
            if (!next)
                break;
            line.push_back(*next);
        }
        if (line.size() == parts.size()) {
            *found = line;
            return true;
        }
    }
    return false;
}

// The most common colour in a ring a few pixels round the words.
std::array<int, 3> FaceAround(const Shot& shot, const Box& words)
{
    std::map<std::array<int, 3>, int> count;
    for (int d = 3; d <= 6; ++d)
        for (int x = words.x - d; x < words.x + words.width + d; ++x) {
            ++count[shot.At(x, words.y - d)];
            ++count[shot.At(x, words.y + words.height + d)];
        }
    std::array<int, 3> face{};
    int best = 0;
    for (const auto& [colour, n] : count)
        if (n > best) {
            best = n;
            face = colour;
        }
    return face;
}

// The tile about the words: up and down from them to the first pixels that
// are not the face (the tile's edge), then left and right along that top
// edge while it keeps its colour.
Box TileAbout(const Shot& shot, const Box& words, const std::array<int, 3>& face)
{
    auto faceAt = [&](int x, int y) { return Near(shot.At(x, y), face, 6); };
    int top = words.y - 3, bottom = words.y + words.height + 3;
    const int probeX = words.x + words.width / 2;
    while (top > 0 && faceAt(probeX, top - 1))
        --top;
    while (bottom < shot.Height() - 1 && faceAt(probeX, bottom + 1))
        ++bottom;
    const std::array<int, 3> edge = shot.At(probeX, top - 1);
    int left = probeX, right = probeX;
    while (left > 0 && Near(shot.At(left - 1, top - 1), edge, 6))
        --left;
    while (right < shot.Width() - 1 && Near(shot.At(right + 1, top - 1), edge, 6))
        ++right;
    return {left, top, right - left + 1, bottom - top + 1};
}

struct Look
{
    Box tile;
    double share = 0; // of the tile's pixels outside its words, how many stand apart
    std::string note;
};

Look LookAt(const Shot& shot, const std::vector<Word>& words, const std::vector<Word>& title)
{
    Box letters{title.front().x, title.front().y, 0, 0};
    int right = 0, bottom = 0;
    for (const Word& w : title) {
        letters.y = std::min(letters.y, w.y);
        right = std::max(right, w.x + w.width);
        bottom = std::max(bottom, w.y + w.height);
    }
    letters.width = right - letters.x;
    letters.height = bottom - letters.y;
    Look look;
    const std::array<int, 3> face = FaceAround(shot, letters);
    look.tile = TileAbout(shot, letters, face);
    // Every word inside the tile is left out (its description as well).
    std::vector<Box> inked;
    for (const Word& w : words) {
        const Box b{w.x - 2, w.y - 2, w.width + 4, w.height + 4};
        if (look.tile.Holds(w.CentreX(), w.CentreY()))
            inked.push_back(b);
    }
    long counted = 0, apart = 0;
    for (int y = look.tile.y; y < look.tile.y + look.tile.height; ++y)
        for (int x = look.tile.x; x < look.tile.x + look.tile.width; ++x) {
            if (std::any_of(inked.begin(), inked.end(), [&](const Box& b) { return b.Holds(x, y); }))
                continue;
            ++counted;
            apart += !Near(shot.At(x, y), face, 40);
        }
    look.share = counted ? double(apart) / double(counted) : 0;
    look.note = "tile " + std::to_string(look.tile.width) + "x" + std::to_string(look.tile.height) + "+" +
                std::to_string(look.tile.x) + "+" + std::to_string(look.tile.y) + ", face " +
                std::to_string(face[0]) + "," + std::to_string(face[1]) + "," + std::to_string(face[2]);
    return look;
}

TEST(StartScreenTilesGui, EachTilePlainAndHoveredShowsAPicture)
{
    onscreen::MainWindowSession session;
    std::string why;
    if (!onscreen::XDisplay())
        GTEST_SKIP() << "no X display";
    ASSERT_TRUE(session.Prepare(&why)) << why;
    // The one setting a new user changed: "Show start screen" on the
    // Appearance page (off out of the box).
    const std::string config = session.root + "/config";
    mkdir(config.c_str(), 0700);
    ASSERT_TRUE(onscreen::MainWindowSession::WriteText(
        config + "/com.orvosoftware.klangor.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>Settings/ShowStartScreen</key>\n\t<string>1</string>\n</dict>\n</plist>\n"));
    session.program = std::make_unique<onscreen::Program>(std::vector<std::string>{});
    ASSERT_GT(session.program->Pid(), 0);
    ASSERT_TRUE(onscreen::Within(30000, [&] { return session.FindMain(); })) << "no main window";
    // A new user's first start lays the help overlay over the window: one
    // click puts it away.
    TopWindow cover;
    if (onscreen::Within(20000, [&] {
            for (const TopWindow& w : session.Others())
                if (w.width >= session.main.width / 2 && w.height >= session.main.height / 2) {
                    cover = w;
                    return true;
                }
            return false;
        })) {
        ASSERT_TRUE(onscreen::AwaitSettled(cover, 20000));
        session.input.Click(cover.x + cover.width / 2, cover.y + cover.height / 2);
        ASSERT_TRUE(onscreen::MainWindowSession::AwaitGone(cover.id, 10000)) << "the overlay stayed";
    }
    session.FindMain();
    const TopWindow main = session.main;
    const char* const titles[] = {"Open File", "Start Recording", "Remove Vocals", "Convert Files", "Load CD"};
    // Away from every tile.
    session.input.MoveTo(main.x + main.width - 3, main.y + main.height - 3);

    std::vector<Word> words;
    std::map<std::string, std::vector<Word>> found;
    const bool all = onscreen::Within(30000, [&] {
        Shot shot;
        words = onscreen::ReadWords(shot, main.x, main.y, main.width, main.height, session.folder.File(""));
        // A title close beside its tile's picture reads better without it:
        // the column of titles, from where "Open File" starts, read again.
        std::vector<Word> open;
        if (FindTitle(words, "Open File", &open)) {
            const std::vector<Word> column =
                onscreen::ReadWords(shot, open.front().x - 3, main.y, 420, main.height, session.folder.File(""));
            for (Word w : column) {
                w.line += 1000000; // lines of their own
                words.push_back(w);
            }
        }
        found.clear();
        for (const char* t : titles) {
            std::vector<Word> line;
            if (!FindTitle(words, t, &line))
                return false;
            found[t] = line;
        }
        return true;
    });
    session.Snap("start_screen_tiles_plain");
    std::string read;
    for (const Word& w : words)
        read += " " + w.text;
    ASSERT_TRUE(all) << "the start screen's five tiles were not read; read:" << read;

    for (const char* t : titles) {
        SCOPED_TRACE(t);
        Shot plain;
        const Look before = LookAt(plain, words, found[t]);
        EXPECT_GE(before.share, 0.10) << "plain: " << before.share * 100 << " % of the pixels stand apart ("
                                      << before.note << ")";
        // The pointer on the tile, clear of its words: the tile lights up.
        const Box& tile = before.tile;
        session.input.MoveTo(tile.x + tile.width - 3, tile.y + tile.height - 3);
        Look hovered;
        const bool changed = onscreen::Within(10000, [&] {
            Shot shot;
            for (int y = tile.y; y < tile.y + tile.height; y += 2)
                for (int x = tile.x; x < tile.x + tile.width; x += 2)
                    if (shot.At(x, y) != plain.At(x, y)) {
                        hovered = LookAt(shot, words, found[t]);
                        return true;
                    }
            return false;
        });
        session.Snap(std::string("start_screen_tiles_hovered_") + t);
        EXPECT_TRUE(changed) << "the tile did not change under the pointer (" << before.note << ")";
        if (changed)
            EXPECT_GE(hovered.share, 0.10) << "hovered: " << hovered.share * 100
                                           << " % of the pixels stand apart (" << hovered.note << ")";
        session.input.MoveTo(main.x + main.width - 3, main.y + main.height - 3);
        onscreen::Within(5000, [&] {
            Shot shot;
            return shot.At(tile.x + tile.width - 3, tile.y + tile.height - 3) ==
                   plain.At(tile.x + tile.width - 3, tile.y + tile.height - 3);
        });
    }
}

} // namespace
