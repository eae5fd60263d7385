/*
 * Assembles ID3v2 tags in memory as strings, and runs Python scripts whose printed output the
 * tests compare. The byte builders nest: a frame takes its size from its body and a tag from its
 * joined frames, so each part must be complete before it is wrapped. The script runner uses none
 * of them and reports failure as text, not by throwing.
 */
#include "tests/audio/meta/tags/id3v2_fixture_helper.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace id3fixture {

std::string BigEndian(uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char(value >> (8 * i) & 0xFF);
    return out;
}

std::string Syncsafe(uint32_t value)
{
    // Seven bits go into each byte, so 200 becomes 00 00 01 48; bits above the 28th are lost.
    return std::string{char(value >> 21 & 0x7F), char(value >> 14 & 0x7F), char(value >> 7 & 0x7F),
                       char(value & 0x7F)};
}

std::string Frame(const std::string& id, const std::string& body, bool syncsafe)
{
    return id + (syncsafe ? Syncsafe(uint32_t(body.size())) : BigEndian(uint32_t(body.size()), 4)) +
           std::string(2, '\0') + body;
}

std::string Frame22(const std::string& id, const std::string& body)
{
    return id + BigEndian(uint32_t(body.size()), 3) + body;
}

std::string Tag(int major, const std::string& frames, uint8_t flags)
{
    return std::string("ID3") + char(major) + '\0' + char(flags) + Syncsafe(uint32_t(frames.size())) + frames;
}

std::string RunPython(const std::string& script, const std::string& arguments)
{
    char path[] = "/tmp/klangor-id3-script-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "ERROR: no script file";
    close(fd);
    {
        // The inner block closes the stream, so the whole script is on disk before Python opens
        // it.
        std::ofstream out(path);
        out << "import sys\nimport mutagen.id3 as m\n" << script;
    }
    const std::string command = "/usr/bin/python3 " + std::string(path) + " " + arguments + " 2>&1";
    std::string output;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
            output.append(buffer, n);
        if (pclose(p) != 0)
            output = "ERROR: " + output;
    } else {
        output = "ERROR: popen";
    }
    unlink(path);
    return output;
}

} // namespace id3fixture
