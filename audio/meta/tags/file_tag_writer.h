#pragma once

// Writing a document's tags into a file just saved, by its extension (letter
// case ignored). The audio data is never changed: WAV and AIFF files are
// patched in place, MP4 files in place or rewritten, FLAC, Ogg Vorbis and Opus files are rewritten through a hidden
// file beside them that replaces the file by one rename. Every writer holds
// an exclusive lock on the file (waited for at most 1000 ms) and leaves the
// file as it was when it cannot finish. True when the tags were written.

#include <cstdint>
#include <string>
#include <vector>

class TagSet;

// The "NAME=value" comments of a Vorbis comment header (FLAC, Ogg Vorbis,
// Opus) for a tag set, in key order: no bookkeeping keys (pictures' files,
// markers), group keys only where they have a Vorbis name (the MP4 totals
// as TRACKTOTAL and DISCTOTAL), DISKNUMBER as DISCNUMBER and PRODUCER as
// PUBLISHER; with withPictures each picture follows as a
// METADATA_BLOCK_PICTURE (FLAC keeps its pictures in blocks of their own).
std::vector<std::string> VorbisCommentsForTags(const TagSet& tags, bool withPictures);

// ".mp1" ".mp2" ".mp3", ".wav", ".ogg", ".flac", ".aif" ".aiff" ".aifc",
// ".m4a" ".m4b" ".mp4" ".m4r", ".opus", ".spx", and a ".rss" feed's MP3; any
// other file is left alone.
bool WriteFileTags(const char* path, const TagSet& tags);

bool UpdateWavTags(const TagSet& tags, const char* path);
bool UpdateFlacTags(const TagSet& tags, const char* path);
bool UpdateOggVorbisTags(const TagSet& tags, const char* path);
bool UpdateOggOpusTags(const TagSet& tags, const char* path);
bool UpdateOggSpeexTags(const TagSet& tags, const char* path);
bool UpdateAiffTags(const TagSet& tags, const char* path);

// A picture's width and height come from decoding it, which the image
// library does; the program installs the loader at start-up. Without one
// (or when decoding fails) both are 0.
using PictureSizeLoader = bool (*)(const char* path, uint32_t* width, uint32_t* height);
void SetPictureSizeLoader(PictureSizeLoader loader);
void LoadPictureSize(const char* path, uint32_t* width, uint32_t* height);

// A marker's frame position from milliseconds at a tag's rate
// (MillisecondsToFrames; 0 when the rate is below 1 or past 32 bits).
uint32_t MarkerFrames(int64_t ms, int64_t rate);
