#pragma once

// Tags of the files whose tag structures the system FFmpeg reads for us
// (WMA's ASF attributes, the APEv2 tag of Musepack, WavPack and Monkey's
// Audio files), and the APEv2 tag written after a Musepack stream.

class TagSet;

// The container's tags under the common keys, and its attached covers;
// false when FFmpeg cannot open the file.
bool ReadContainerTags(TagSet* tags, const char* path);

// Replaces the file's APEv2 tag (appends one when it has none) with the
// set's texts and covers, through a temporary file; false when nothing was written.
bool UpdateApeTags(const TagSet& tags, const char* path);
