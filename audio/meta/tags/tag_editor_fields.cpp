/*
 * Translates between the texts of a tag set and what an editor page shows. The genre and category
 * lists are built on first use and then shared by later callers. Ratings and dates are turned into
 * display values without touching the set. The Apply and Write functions change the set, and they
 * rely on the numbering and counts kept by the picture and comment functions: entries are moved or
 * written, leftovers removed, and the count brought into line.
 */
#include "audio/meta/tags/tag_editor_fields.h"

#include "audio/meta/tags/picture_tags.h"
#include "audio/meta/tags/tag_set.h"
#include "audio/meta/tags/tag_vocabulary.h"
#include "core/text/date_time.h"
#include "core/text/formatter.h"
#include "core/text/number_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

const TagEditorField kTagEditorFields[kTagEditorFieldCount] = {
    {10602, "TITLE"},       {10604, "ARTIST"},     {10606, "ALBUMARTIST"}, {10608, "ALBUM"},
    {10610, "TRACKNUMBER"}, {10612, "DISKNUMBER"}, {10642, "BPM"},         {10640, "PLAYCOUNT"},
    {10618, "COMPOSER"},    {10624, "COMMENT"},    {10652, "ISRC"},        {10644, "PRODUCER"},
    {10646, "COPYRIGHT"},   {10648, "ENCODER"},    {10650, "ENCODEDBY"},   {10622, "URL"},
};

const std::vector<std::string>& SortedGenreNames()
{
    // The list is built once, on the first call, and lives until the program ends, so callers may
    // hold on to the reference.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (int32_t i = 0; i < kGenreCount; ++i)
            if (const char* name = GenreName(i))
                v.emplace_back(name);
        // Names that differ only in letter case are ordered by their bytes, which keeps the order
        // the same whatever the table's order is.
        std::stable_sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
            const int c = strcasecmp(a.c_str(), b.c_str());
            return c != 0 ? c < 0 : a < b;
        });
        return v;
    }();
    return names;
}

const std::vector<std::string>& TagCategoryEntries()
{
    static const std::vector<std::string> entries = [] {
        // The array has one row fewer than kTagCategoryCount because the blank entry is put in
        // front separately: 29 rows and " " make 30. Adding a category means raising the constant
        // too; a constant without its row would leave null texts to be formatted.
        static const char* const kCategories[kTagCategoryCount - 1][2] = {
            {"ALL", "<All>"},
            {"BED, BEDS", "<Beds>"},
            {"BIT, BITS", "<Sound bits>"},
            {"COM, COMM", "<Commercials>"},
            {"CON, CONT", "<Contents>"},
            {"DAY", "<Daily play lists>"},
            {"EB", "<Emergency broadcast>"},
            {"EFX", "<Sound effects>"},
            {"FIL, FILL", "<Fillers>"},
            {"ID", "<Station ID>"},
            {"INT, INTR", "<Intros>"},
            {"JIN, JING", "<Jingles>"},
            {"LIN, LINE", "<Liners>"},
            {"LOG, LOGO", "<Logos>"},
            {"MAG, MAGI", "<Magic Call>"},
            {"MUS, MUSC", "<Music>"},
            {"NET, NETW", "<Network Delay>"},
            {"NEW, NEWS", "<News>"},
            {"PRO, PROM", "<Promos>"},
            {"PSA", "<Public service announcements>"},
            {"SEG", "<Segues>"},
            {"SHW, SHOW", "<Shows>"},
            {"SPO, SPOT", "<Spots>"},
            {"SPR, SPRT", "<Sports>"},
            {"STG, STAG", "<Stagers>"},
            {"STK, STAK", "<Announcer stack>"},
            {"SWP, SWEP", "<Sweeps>"},
            {"TST, TEST", "<Test tones>"},
            {"TMP, TEMP", "<Temporary>"},
        };
        std::vector<std::string> v{" "};
        for (const auto& c : kCategories) {
            char entry[260];
            // Codes and name are joined by one space, as in "BED, BEDS <Beds>".
            FormatToBuffer(entry, sizeof entry, "%s %s", c[0], c[1]);
            v.emplace_back(entry);
        }
        return v;
    }();
    return entries;
}

// Each band includes its lower limit and excludes its upper one: 31 gives one star, 32 gives two
// and 224 gives five. Values above 255 also give five.
int StarsFromRating(const char* rating)
{
    if (!rating || !*rating)
        return 0;
    const int64_t r = ParseInt64(rating);
    if (r <= 0)
        return 0;
    if (r < 32)
        return 1;
    if (r < 96)
        return 2;
    if (r < 160)
        return 3;
    if (r < 224)
        return 4;
    return 5;
}

// Each text falls in the band StarsFromRating maps back to the same number: "64" lies in 32 to 95
// and gives two stars, "196" lies in 160 to 223 and gives four. Change the two functions together,
// or a saved rating may come back with other stars.
const char* RatingForStars(int stars)
{
    static const char* const kRatings[6] = {nullptr, "1", "64", "128", "196", "255"};
    return stars >= 1 && stars <= 5 ? kRatings[stars] : nullptr;
}

namespace {

// True when the text is exactly "a<sep>b<sep>c" numbers as sscanf reads them.
bool ThreeNumbers(const char* text, const char* format)
{
    int a = 0, b = 0, c = 0;
    // sscanf returns how many numbers it converted, so "2020-05" gives 2 and is refused.
    return text && sscanf(text, format, &a, &b, &c) == 3;
}

} // namespace

int64_t TagDateMoment(const char* date, const char* time, int64_t now)
{
    if (!date || !*date)
        return now;
    // The year is the first four characters; a negative one reads as a
    // large unsigned number, past 9999 like a year of five digits.
    char year[5] = {};
    // Four characters are copied into five zeroed bytes, so the text stays terminated for strtol.
    strncpy(year, date, 4);
    const long y = strtol(year, nullptr, 10);
    if (y < 0 || y > 9999)
        return now;
    const char* d = ThreeNumbers(date, "%d-%d-%d") ? date : "";
    const char* t = ThreeNumbers(time, "%d:%d:%d") ? time : "";
    int64_t moment = 0;
    // A failed parse and a moment before 1 both fall back to now, so the result is below 1 only
    // when now is.
    if (!ParseDateTime(&moment, d, t) || moment < 1)
        return now;
    return moment;
}

namespace {

void RemovePictureKeys(TagSet* tags, uint32_t index)
{
    // The longest key has 10 letters and signs, 10 digits and the terminator, 21 bytes in all.
    char key[32];
    FormatToBuffer(key, sizeof key, "image_data%u", index);
    tags->Remove(key);
    FormatToBuffer(key, sizeof key, "image_desc%u", index);
    tags->Remove(key);
    FormatToBuffer(key, sizeof key, "image_type%u", index);
    tags->Remove(key);
}

} // namespace

// Works in two stages: first drop the pictures before shownIndex, or the whole list when the index
// lies past its end, then make shownPath the first picture. An empty shownPath stops after the
// first stage.
void ApplyShownPicture(TagSet* tags, uint32_t shownIndex, const std::string& shownPath,
                       const std::string& description, uint8_t type)
{
    if (!tags)
        return;
    int32_t count = GetImageCount(*tags);
    uint32_t n = count > 0 ? uint32_t(count) : 0;
    // An empty list also takes this branch, because any index is at or past a count of 0.
    if (shownIndex >= n) {
        tags->Remove("IMAGE");
        for (uint32_t k = 0; k < n; ++k)
            RemovePictureKeys(tags, k);
        SetImageCount(tags, 0);
        n = 0;
    } else {
        // The pictures before the shown one were removed: each removal moves
        // the later ones down one place.
        for (uint32_t removed = 0; removed < shownIndex; ++removed) {
            // One pass drops picture 0. With three pictures, 1 is copied to place 0 and 2 to place
            // 1, then the keys of place 2 are removed and the count becomes 2.
            for (uint32_t k = 0; k + 1 < n; ++k) {
                // GetPicture fills local strings, so the values stay usable while ReplacePicture
                // rewrites the set.
                std::string path, desc;
                uint8_t t = 3;
                GetPicture(*tags, k + 1, &path, &desc, &t);
                ReplacePicture(tags, k, path.c_str(), desc.c_str(), t);
            }
            RemovePictureKeys(tags, n - 1);
            --n;
            // The count is lowered within each pass because GetPicture and ReplacePicture check
            // their index against it.
            SetImageCount(tags, int32_t(n));
        }
    }
    if (shownPath.empty())
        return;
    if (n > 0) {
        const char* first = tags->Get("image_data0");
        // When the first place already holds this path, letter case ignored, no further copy is
        // made.
        if (!first || strcasecmp(first, shownPath.c_str()) != 0)
            ReplacePicture(tags, 0, shownPath.c_str(), description.c_str(), type);
    } else {
        AddPicture(tags, shownPath.c_str(), description.c_str(), type);
    }
}

std::vector<TagCommentRow> ReadCommentRows(const TagSet& tags)
{
    std::vector<TagCommentRow> rows;
    const int32_t n = GetCommentCount(tags);
    // A missing part becomes an empty text and the row is still added, so row i stands for comment
    // i + 1.
    for (int32_t i = 1; i <= n; ++i) {
        const char* name = tags.Get(FormatCommentDescKey(size_t(i)).c_str());
        const char* text = tags.Get(FormatCommentTextKey(size_t(i)).c_str());
        rows.push_back({name ? name : "", text ? text : ""});
    }
    return rows;
}

// The parts are set directly, not through AddComment, which would skip a row with an empty text
// and shift the numbers after it.
void WriteCommentRows(TagSet* tags, const std::vector<TagCommentRow>& rows)
{
    if (!tags)
        return;
    // The former count must be read before the new one is stored, since it tells how far old
    // comments reach.
    const int32_t former = GetCommentCount(*tags);
    for (size_t i = 0; i < rows.size(); ++i) {
        tags->Set(FormatCommentDescKey(i + 1).c_str(), rows[i].name.c_str());
        tags->Set(FormatCommentTextKey(i + 1).c_str(), rows[i].text.c_str());
    }
    // With five former comments and three rows, comments 4 and 5 are removed; with as many rows or
    // more, the loop does not run.
    for (size_t n = rows.size() + 1; int64_t(n) <= int64_t(former); ++n) {
        tags->Remove(FormatCommentDescKey(n).c_str());
        tags->Remove(FormatCommentTextKey(n).c_str());
    }
    SetCommentCount(tags, uint32_t(rows.size()));
}

// Removing the key for an empty text keeps "LYRICS" from staying behind with an empty value.
void WriteLyrics(TagSet* tags, const std::string& text)
{
    if (!tags)
        return;
    if (text.empty())
        tags->Remove("LYRICS");
    else
        tags->Set("LYRICS", text.c_str());
}
