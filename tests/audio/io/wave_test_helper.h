#pragma once

// Fixtures for the file readers: a temporary folder and a RIFF/WAVE builder
// that lays out chunks byte by byte, so malformed files are as easy to make
// as good ones.

#include <cstdint>
#include <string>
#include <vector>

class IoTestFolder
{
public:
    IoTestFolder();
    ~IoTestFolder();
    IoTestFolder(const IoTestFolder&) = delete;
    IoTestFolder& operator=(const IoTestFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

void Put16(std::string& s, uint32_t v);
void Put32(std::string& s, uint32_t v);
std::string Chunk(const char id[4], const std::string& body);
// Chunk header with a size field that need not match the body.
std::string ChunkHeader(const char id[4], uint32_t size);
// An 18-byte WAVEFORMATEX body (extra size 0).
std::string FmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits);
// A 40-byte WAVE_FORMAT_EXTENSIBLE body with the standard GUID of subTag.
std::string ExtensibleFmtBody(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits);
// "RIFF" size "WAVE" followed by the chunks.
std::string Riff(const std::string& chunks);
// A plain file: fmt then data.
std::string SimpleWave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                       const std::string& data);
