#pragma once

// Effect chain files (".ecf"): an SDF container of type 11 whose root holds,
// per effect in chain order, the type chunk 8192 and the settings container
// 4096. One reader and one writer serve the chain window and the voice
// presets. Saving goes through a hidden file beside the target that is
// renamed over it only when every write succeeded, so a failed save leaves
// the old file as it was.

#include <functional>

class KRSoundProcessMulti;
namespace platform {
class View;
}

enum class LChainFileRead
{
    kCannotOpen, // missing, unreadable, or locked for writing by someone else
    kNotAChain,  // not an SDF file of type 11
    kNoEntries,  // an empty root, or one that does not start with an effect
    kFlagsOff,   // header flags other than 1: nothing is read
    kRead,       // the file's effects were appended (perhaps none)
    kDamaged,    // the file ends early or is damaged: what came before was appended
};

// Opens path read-only under a shared lock that never waits and appends the
// file's effects after those already in the chain.
LChainFileRead ReadEffectChainFile(const char* path, KRSoundProcessMulti& chain);
// Writes the chain to path (type 11, flags 1); false when any write failed,
// and the file at path is then unchanged.
bool WriteEffectChainFile(const char* path, const KRSoundProcessMulti& chain);

// The chain window's commands. Save asks for a path and writes the chain;
// load asks for a file and appends its effects, then calls rebuild (the list
// rebuild and the window's notification) unless the file was not a chain.
bool SaveEffectChain(platform::View* owner, const KRSoundProcessMulti& chain);
void LoadEffectChain(platform::View* owner, KRSoundProcessMulti& chain, const std::function<void()>& rebuild);
// The same for a file already chosen: "Can not open file to load the
// effects." when it cannot be opened.
void LoadEffectChainFile(platform::View* owner, const char* path, KRSoundProcessMulti& chain,
                         const std::function<void()>& rebuild);
