#pragma once

// Writing tags back into a file the program opened (the tempo the beat
// analysis found), not one it saved. The file is the user's own, so the
// write must never cost a byte of sound: it goes only into a file whose
// every byte the check below understands (no stray bytes, no cut end, no
// damaged page or frame), the tag writer works on a copy beside it, and the
// copy replaces the file only when its sound bytes equal the file's. A cache
// decoded from the file keeps following it afterwards.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TagSet;

// The bytes of a file that carry its sound, in order: the format block and
// the sample data of WAV and AIFF, STREAMINFO and the frames of FLAC, the
// packets of an Ogg stream but its comment packet (with the page granule
// positions), the MPEG frames of an MP3. Tags and padding are left out.
struct LSoundPayload
{
    std::vector<std::string> pieces;
};

// False when the file is not wholly understood: an extension without a
// check, stray or damaged bytes, a cut end, a stream the file's own header
// says is longer or shorter. True fills payload.
bool ReadSoundPayload(const uint8_t* bytes, size_t size, const std::string& extension,
                      LSoundPayload* payload);

// Writes tags (WriteEncodedByTag) into the opened file at path through a
// checked copy; true when the file was replaced. False leaves it as it was.
// Each of caches (a document's cache ids) whose record names the file as it
// was gets the record of the rewritten file, so the next open reuses it.
bool WriteTagsIntoOpenedFile(const char* path, TagSet* tags, const std::vector<uint16_t>& caches);
