#pragma once

// Builders for ID3v2 fixtures: frames assembled byte by byte, tags written
// by mutagen, and mutagen's reading of a file as text lines.

#include <cstdint>
#include <string>

namespace id3fixture {

std::string BigEndian(uint32_t value, int bytes);
std::string Syncsafe(uint32_t value);
// A 2.3/2.4 frame with a plain size, or a 2.4 frame with a syncsafe size.
std::string Frame(const std::string& id, const std::string& body, bool syncsafe = false);
std::string Frame22(const std::string& id, const std::string& body);
// "ID3", version, revision 0, flags, syncsafe size, then the frames.
std::string Tag(int major, const std::string& frames, uint8_t flags = 0);

// Runs /usr/bin/python3 with the script (mutagen imported as m) and the
// arguments; returns its standard output, or "ERROR..." on failure.
std::string RunPython(const std::string& script, const std::string& arguments);

} // namespace id3fixture
