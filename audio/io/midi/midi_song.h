#pragma once

// The song model of a MIDI file as the instrument host hands it over, and
// its standard MIDI file: format 1, a conductor track with the notice, the
// song name, tempo changes and time signatures, then one track per song
// track, without running status.

#include <cstdint>
#include <string>
#include <vector>

struct MidiSong;

struct MidiSongEvent
{
    uint32_t tick;
    uint8_t skip; // not written
    uint8_t status;
    uint8_t data1;
    uint8_t data2;
};

struct MidiSongTrack
{
    std::string name;
    std::vector<MidiSongEvent> events;
};

struct MidiSongTempo
{
    uint32_t tick;
    uint32_t microsPerQuarter;
};

struct MidiTimeSignature
{
    uint32_t tick;
    uint8_t numerator;
    uint8_t denominatorPower;
    uint8_t clocksPerClick;
    uint8_t thirtySecondsPerQuarter;
};

struct MidiSongModel
{
    std::vector<MidiSongTrack> tracks;
    std::vector<MidiSongTempo> tempos;         // by tick
    std::vector<MidiTimeSignature> signatures; // by tick
    uint16_t ticksPerQuarter = 96;
    std::string notice;
    std::string name;
    uint32_t lengthMs = 0;
};

// A text meta event (delta 0, FF, type, the length as a variable-length
// quantity, the bytes) appended to out; at most limit bytes of the text.
// Nothing for an empty text. The bytes appended.
size_t AppendTextMetaEvent(std::vector<uint8_t>& out, uint8_t type, const std::string& text,
                           size_t limit = std::string::npos);

// The whole file. Meta texts are written whole with their length as a
// variable-length quantity; events other than channel messages (0x80 to
// 0xEF) are left out, since their bytes would not parse back.
std::vector<uint8_t> WriteStandardMidiFile(const MidiSongModel& song);

// Writes the file to a new "0XXXXXX" file in the program's temporary folder
// (close-on-exec, locked while written). The path, or empty on failure.
std::string WriteTemporaryMidiFile(const MidiSongModel& song);

// The song model of a parsed file: one track per event list, its tempo map,
// no signatures or texts; its length reaches the last track end plus
// releaseMs.
void MidiSongFromParsed(const MidiSong& parsed, uint32_t releaseMs, MidiSongModel* out);
