#pragma once

// A singly linked list of stream references, as the region and tone code
// pass sets of streams around.

#include "audio/stream/sound_source.h"

struct LSoundSourceListNode
{
    LSoundSourceListNode* next = nullptr;
    LSoundSource source;
};

// Unlinks every node, dropping its stream's reference once, and leaves head null.
void ClearSoundSourceList(LSoundSourceListNode*& head);
