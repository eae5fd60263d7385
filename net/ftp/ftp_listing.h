#pragma once

// One line of an FTP LIST answer turned into a name and a size. Servers print
// whatever their system prints, so three rule sets are tried in turn: the
// Unix long listing read strictly column by column, a tokenised reading of
// the Unix variants (missing columns, group names of several words, unit
// sizes, dates in many orders and languages), and the DOS layout. Lower-casing
// here changes A-Z only: month words are stored as the code-page bytes
// servers send.

#include <cstdint>

struct LFtpListEntry
{
    char name[260];
    uint64_t size;
    bool isDirectory;
    bool isLink;
};

// True with the entry when a rule set accepts the line (at most 259 bytes,
// without its line end); false leaves the entry cleared.
bool ParseListLine(const char* line, LFtpListEntry* entry);

// The next token of text from *position: bytes below 33 are skipped, the token
// runs to a blank, tab, CR, LF or NUL. Null when *position is at or past
// length; at the end the token's length may be 0.
const char* NextListingToken(const char* text, uint64_t length, uint64_t* tokenLength, uint64_t* position);

// Month 1-12 of the first table row equal to the lower-case word byte for
// byte, 0 when no row is.
int LookupMonthName(const char* word);

// Digits, or digits and points followed by a unit letter (K, M, G, T in either
// case): "1.5K" is 1536, "15.K" 15360, "K" alone 0.
bool ParseListingSize(const char* token, uint64_t length, uint64_t* size);

// The number of rows of the month table.
uint64_t MonthNameTableSize();
