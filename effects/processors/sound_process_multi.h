#pragma once

// A chain of effect objects: read from the chunks of chain files, presets and
// projects, written back the same way, and applied in order as one stream.

#include "audio/stream/sound_source.h"

#include <cstddef>

class LSDFChunkIterator;
class LSDFReader;
class LSDFWriter;
class LSoundProcess;

class KRSoundProcessMulti
{
public:
    KRSoundProcessMulti() = default;
    KRSoundProcessMulti(const KRSoundProcessMulti&) = delete;
    KRSoundProcessMulti& operator=(const KRSoundProcessMulti&) = delete;
    // Deletes every object of the list.
    ~KRSoundProcessMulti();

    // Reads the effect entries of one chunk level, starting at the iterator's
    // current chunk, and appends their objects to the list (never clearing
    // it). A type chunk 8192 names the next container 4096; a container with
    // no type, or with 16384, ends the level. Equalizer entries are read and
    // dropped. The iterator is left where reading stopped.
    void ReadProcesses(LSDFReader& reader, LSDFChunkIterator& it);
    // One type chunk and one container per object, in list order, at the
    // writer's current level.
    void WriteProcesses(LSDFWriter& writer) const;
    // out = the input through every usable, not bypassed object in order; the
    // very input when there is none.
    void CreateStream(LSoundSource& out, const LSoundSource& input) const;

    // Takes ownership; the object goes to the end of the list.
    void Append(LSoundProcess* process);
    // Takes the object out of the list without deleting it; false when it is
    // not in the list. The caller owns it then.
    bool Unlink(LSoundProcess* process);
    // Takes ownership; the object goes before the one at index, or to the
    // end when index is past it.
    void InsertAt(LSoundProcess* process, size_t index);
    void Clear();
    LSoundProcess* First() const { return first_; }
    size_t Count() const;

private:
    LSoundProcess* first_ = nullptr;
};
