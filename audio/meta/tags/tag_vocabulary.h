#pragma once

// The shared tag vocabulary: numeric genres, years folded into "DATE" and the
// rating scale of the MP4 "Xtra" atom.

#include <cstdint>

class TagSet;

constexpr int32_t kGenreCount = 148;

// The genre name of a numeric genre, null from kGenreCount on (and below 0).
const char* GenreName(int32_t index);
// The index of a genre name compared ignoring case, or -1.
int32_t GenreIndex(const char* name);

// Puts the year (the first four characters of year) into "DATE": over the
// year of a valid date already held, else as the year alone.
void SetDateYear(TagSet* tags, const char* year);

// "WM/SharedUserRating" (0-99) to the popularimeter scale of "RATING" and
// back; values outside the table pass unchanged.
int64_t XtraRatingToRating(int64_t xtra);
int64_t RatingToXtraRating(int64_t rating);

// True for the name of a note that describes the sound as it was encoded
// (ReplayGain and the iTun* loudness and gapless notes, ignoring case), which
// a saved, re-encoded sound no longer has.
bool DescribesEncodedSound(const char* name);
