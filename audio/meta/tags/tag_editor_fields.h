#pragma once

// What the tag editor's pages read from and write to a tag set, apart from
// their windows: the field keys, the genre and category lists, the rating
// scale, the recording date, the picture list after "Remove", the comment
// list and the lyrics.

#include <cstdint>
#include <string>
#include <vector>

class TagSet;

// A text field of the "Tags" page and the key it shows and sets.
struct TagEditorField
{
    int32_t controlId;
    const char* key;
};
constexpr int kTagEditorFieldCount = 16;
extern const TagEditorField kTagEditorFields[kTagEditorFieldCount];

// The genre names, sorted alphabetically (letter case ignored).
const std::vector<std::string>& SortedGenreNames();
// The 30 category entries: " " first, then "codes name" ("ALL <All>", ...).
constexpr int kTagCategoryCount = 30;
const std::vector<std::string>& TagCategoryEntries();

// "RATING" (0 to 255) as stars 0 to 5; none for an absent, empty or
// non-positive value.
int StarsFromRating(const char* rating);
// The "RATING" text a number of stars writes ("1", "64", "128", "196",
// "255"); null for none (the key is then left as it was).
const char* RatingForStars(int stars);

// The moment the date picker shows for "DATE" and "TIME": now for an empty
// date or a year past 9999; a text that is not three numbers counts as empty.
int64_t TagDateMoment(const char* date, const char* time, int64_t now);

// The picture list after the page's OK: the pictures before shownIndex
// were removed with "Remove", and shownPath (empty: none) is the picture
// the page shows, which takes the first place.
void ApplyShownPicture(TagSet* tags, uint32_t shownIndex, const std::string& shownPath,
                       const std::string& description, uint8_t type);

// One comment (a row of the "Custom" page).
struct TagCommentRow
{
    std::string name;
    std::string text;
};
// Comments 1..n in the set's order.
std::vector<TagCommentRow> ReadCommentRows(const TagSet& tags);
// Comments 1..n become the rows; those past the rows are removed and the
// count is the number of rows.
void WriteCommentRows(TagSet* tags, const std::vector<TagCommentRow>& rows);

// A non-empty text becomes "LYRICS"; an empty one removes it.
void WriteLyrics(TagSet* tags, const std::string& text);
