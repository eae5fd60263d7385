/*
 * Maps tag values between the forms different formats use: genre numbers and names, and two rating
 * scales. The lookups scan small fixed tables and change nothing. SetDateYear is the one function
 * here that writes to a tag set, replacing the year while keeping a month and day already there.
 * DescribesEncodedSound only classifies a tag by its name.
 */
#include "audio/meta/tags/tag_vocabulary.h"

#include "audio/meta/tags/tag_set.h"
#include "core/text/date_time.h"

#include <strings.h>

#include <cstdio>

#include <algorithm>

#include <string>

namespace {

// Spelled as in the published list, misspellings included: files and other
// programs match these texts.
const char* const kGenres[kGenreCount] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop",
    "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
    "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative",
    "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial",
    "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta",
    "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave",
    "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka",
    "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing",
    "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock",
    "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock", "Big Band", "Chorus",
    "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera", "Chamber Music", "Sonata",
    "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba",
    "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
    "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House",
    "Hardcore", "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat",
    "Christian Gangsta Rap", "Heavy Metal", "Black Metal", "Crossover", "Contemporary Christian",
    "Christian Rock", "Merengue", "Salsa", "Thrash Metal", "Anime", "JPop", "Synthpop",
};

// One step of the rating scale, as the same rating is written on both sides.
struct RatingPair
{
    int64_t xtra;
    int64_t rating;
};
// No number occurs twice in a column, so a listed rating survives the way there and back: 64
// becomes 25 and 25 becomes 64 again. A new pair must keep both columns free of duplicates,
// because the first match wins.
constexpr RatingPair kRatings[] = {{0, 0}, {1, 1}, {25, 64}, {50, 128}, {75, 196}, {99, 255}};

} // namespace

// The position in the table is the genre's number, counted from 0, so 17 is "Rock". Reordering or
// inserting names would change the meaning of stored numbers.
const char* GenreName(int32_t index)
{
    return index >= 0 && index < kGenreCount ? kGenres[index] : nullptr;
}

// Letter case is ignored, so "rock" gives 17. Null and unknown names give -1, which GenreName
// turns into null.
int32_t GenreIndex(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < kGenreCount; ++i)
        if (strcasecmp(kGenres[i], name) == 0)
            return i;
    return -1;
}

void SetDateYear(TagSet* tags, const char* year)
{
    // Only the first four bytes of the year are used, so "2004-01-01" counts as "2004"; null
    // becomes an empty text.
    const std::string y = std::string(year ? year : "").substr(0, 4);
    const char* date = tags->Get("DATE");
    int64_t t = 0;
    int y0 = 0, m0 = 0, d0 = 0;
    // All three fields must be there: the date parser reads text without digits as a date too.
    if (date && sscanf(date, "%d-%d-%d", &y0, &m0, &d0) == 3 && ParseDateTime(&t, date, "00:00:00") && t > 0) {
        // The first four characters are exchanged and the result is cut to ten, which drops a time
        // after the date: "1999-05-12 10:00" with the year "2004" becomes "2004-05-12".
        std::string value = date;
        value.replace(0, std::min<size_t>(4, value.size()), y);
        tags->Set("DATE", value.substr(0, 10).c_str());
        return;
    }
    // A year alone stays a year: no month or day is made up for it.
    tags->Set("DATE", y.c_str());
}

int64_t XtraRatingToRating(int64_t xtra)
{
    for (const RatingPair& p : kRatings)
        if (p.xtra == xtra)
            return p.rating;
    // A value outside the table passes through unchanged, so 30 stays 30; it is not rounded to a
    // neighbouring step.
    return xtra;
}

int64_t RatingToXtraRating(int64_t rating)
{
    for (const RatingPair& p : kRatings)
        if (p.rating == rating)
            return p.xtra;
    // Unlisted ratings also pass through as they are: 100 stays 100, while 128 becomes 50.
    return rating;
}

bool DescribesEncodedSound(const char* name)
{
    // The 11 is the length of "REPLAYGAIN_", so any name beginning with it matches, such as
    // "replaygain_track_gain". The other three must match in full, letter case ignored, and null
    // gives false.
    return name && (strncasecmp(name, "REPLAYGAIN_", 11) == 0 || strcasecmp(name, "iTunNORM") == 0 ||
                    strcasecmp(name, "iTunSMPB") == 0 || strcasecmp(name, "iTunPGAP") == 0);
}
