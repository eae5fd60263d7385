// libFuzzer target for the Standard MIDI File reader, which the file opener
// hands ".mid" and ".midi" files: every input is written to a file, parsed,
// its events placed on the tempo map, and rendered; no chunk length, delta
// time or meta length in it may make the reader read past the file.

#include "audio/io/midi/midi_file.h"
#include "fuzz/fuzz_sound_source.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = fuzz::ScratchPath("midi_fuzz", ".mid");
    if (!fuzz::WriteScratch(path, data, size))
        return 0;
    MidiSong song;
    if (ReadMidiFile(path, nullptr, &song)) {
        FUZZ_CHECK(song.format <= 1 && song.division > 0);
        for (const MidiEventList& list : song.lists)
            for (const MidiEvent& e : list.events)
                FUZZ_CHECK(MidiTickToFrame(song, e.tick, kMidiRenderRate) >= 0);
    }
    LSoundSource s;
    CreateMidiRenderSource(s, path, nullptr);
    fuzz::ReadAndSeek(s);
    return 0;
}
