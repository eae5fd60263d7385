#pragma once

// The track table of the audio CD in a drive and its names from the
// MusicBrainz web service: first by disc id, then by table of contents.

#include "platform/system/cd_drive.h"

#include <cstdint>
#include <string>
#include <vector>

class LTaskContext;

struct CDTrackInfo
{
    int32_t length = 0; // whole seconds
    char title[260] = {};
    uint32_t number = 0; // 1-based
    uint32_t start = 0;  // logical block address
    uint32_t end = 0;    // last sector
    char artist[260] = {};
    uint8_t audio = 0;
    uint8_t defaultTitle = 1;
};

struct CDDiscInfo
{
    uint8_t drive = 0;
    uint8_t lookup = 1;
    char album[260] = {};
    char artist[260] = {};
    char artistCredit[260] = {};
    char extra1[260] = {};
    char releaseDate[260] = {};
    uint8_t trackCount = 0;
    char extra2[260] = {};
    uint8_t defaultTitles = 1;
    std::vector<CDTrackInfo> tracks;
};

constexpr int kMaxLookupTracks = 253;

// Tracks with the generated titles ("Track %.2d") from a table of contents.
void BuildTrackTable(const platform::DiscToc& toc, CDDiscInfo* info);

// The audio tracks a lookup names (those before the first data track) and the
// lead-out offset it uses: the data track's start + 150 when one follows
// them, else the lead-out + 150. n = 0 when the first track is data.
void LookupTracks(const CDDiscInfo& info, uint32_t leadOutSector, int* n, uint32_t* leadOutOffset);

// The published disc id over first track, last track, lead-out offset and 99
// track offsets (zero past the last), 28 characters.
std::string MusicBrainzDiscId(int first, int last, uint32_t leadOutOffset, const std::vector<uint32_t>& offsets);

// "1+n+L" then "+offset" per track.
std::string MusicBrainzTocText(int n, uint32_t leadOutOffset, const std::vector<uint32_t>& offsets);

// Fill the record from answers of the two lookups; true when titles were set.
bool ApplyDiscIdAnswer(const char* body, const std::string& discId, int n, CDDiscInfo* info);
bool ApplyTocAnswer(const char* body, int n, CDDiscInfo* info);

// The request text of one lookup path.
std::string MusicBrainzRequest(const std::string& path, const std::string& host, const std::string& contact);

// 0 done, 1 cancelled during a lookup, 2 no table of contents (or lookups asked
// for more than 253 tracks). read, when given, gets the table as the drive gave it.
int ReadDiscTrackTable(LTaskContext* task, CDDiscInfo* info, platform::DiscToc* read = nullptr);


// The table of contents in a mounted disc's ".TOC.plist" inside folder: the
// first session's tracks. False when the file is missing, is no readable
// property list or has no sessions; sessions without tracks give an empty
// table (and true).
bool ReadTocPropertyList(const std::string& folder, platform::DiscToc* toc);
