#pragma once

// Shell and byte helpers for tag carriers made by outside tools (ffmpeg,
// metaflac, id3v2, AtomicParsley, mutagen) or assembled byte by byte.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace carrier {

// Runs the command through the shell; its standard output, or "ERROR..."
// when it fails.
inline std::string Capture(const std::string& command)
{
    std::string output;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            output.append(buffer, n);
        if (pclose(p) != 0)
            output = "ERROR: " + command + "\n" + output;
    } else {
        output = "ERROR: popen";
    }
    return output;
}

inline bool Shell(const std::string& command)
{
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// A mutagen expression over the file (bound to f); printed.
inline std::string Mutagen(const std::string& setup, const std::string& expression, const std::string& path)
{
    return Trimmed(Capture("/usr/bin/python3 -c 'import sys, mutagen\n" + setup + "\nf=sys.argv[1]\nprint(" +
                           expression + ")' '" + path + "'"));
}

inline std::string LE32(uint32_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

inline std::string LE16(uint16_t v)
{
    return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)};
}

inline std::string BE(uint64_t v, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char(v >> (8 * i) & 0xFF);
    return out;
}

// A RIFF chunk with its pad byte.
inline std::string RiffChunk(const std::string& id, const std::string& body)
{
    std::string out = id + LE32(uint32_t(body.size())) + body;
    if (body.size() & 1)
        out += '\0';
    return out;
}

// An IFF (AIFF) chunk with its pad byte.
inline std::string IffChunk(const std::string& id, const std::string& body)
{
    std::string out = id + BE(body.size(), 4) + body;
    if (body.size() & 1)
        out += '\0';
    return out;
}

// An MP4 atom: size, type, body.
inline std::string Atom(const std::string& type, const std::string& body)
{
    return BE(8 + body.size(), 4) + type + body;
}

} // namespace carrier
