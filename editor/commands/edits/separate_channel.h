#pragma once

// Editing one channel of a multi-channel document on its own. At the undo
// point the document's sound is saved whole and replaced by the edited
// channel as a mono sound; after the edit that channel is written back into
// the saved sound, which becomes the document's sound again. The editor
// frame keeps the saved sound between the two steps.

#include "audio/storage/cut_list.h"

#include <cstdint>

class KRFileWindow;
class LTaskContext;

// A saved full sound of rate 0 holds nothing: no channel was extracted.
void EmptySavedFullSound(LCutListAudio* saved);
bool HoldsSavedFullSound(const LCutListAudio& saved);

// Replaces sound by one of its channels as a mono sound ("Isolating Channel
// n"). 0 done, 1 cancelled, 2 failed (no such channel, no cache room); the
// sound is unchanged unless done.
int ExtractChannelAudio(LTaskContext* task, LCutListAudio* sound, int32_t channel);

struct ChannelMergeRequest
{
    LCutListAudio* full = nullptr; // becomes the merged sound when done
    const LCutListAudio* edited = nullptr;
    int32_t targetChannel = 0; // the channel of full to replace
    int32_t readChannel = 0;   // the channel of edited to take
};
// Writes the edited channel into the full sound in blocks of 8192 frames,
// with a cancel test before each. The result is as long as the longer of the
// two: a shorter edited channel ends in silence, a longer one is kept whole
// and the other channels end in silence. 0 done, 1 cancelled, 2 failed (a
// channel index out of range, rates that differ, a cache write failure);
// full is unchanged unless done.
int MergeEditedChannel(LTaskContext* task, const ChannelMergeRequest& request);

// The undo point's step: savedFullSound := the document's sound, then the
// document holds the window's edited channel alone. Runs in a progress window
// "Replacing the channel..." over the file window when task is null. True
// when done.
bool ExtractChannelForEditing(LCutListAudio& savedFullSound, KRFileWindow* window, LTaskContext* task);

// The after-edit step: when the channel's length changed, asks "Channel
// Length Changes" (Proceed / Cancel); merges the document's sound into the
// saved one (a progress window when task is null), makes the result the
// document's sound, marks it changed, empties the saved sound and counts
// "SepChannel". False when nothing was saved, the user declined, or the merge
// was cancelled or failed; then the document and the saved sound are as they
// were.
bool MergeSeparateChannelEdit(LCutListAudio& savedFullSound, KRFileWindow* window, LTaskContext* task);
