/*
 * Empties the list from the front, moving head on before each delete.
 */
#include "audio/stream/sound_source_list.h"

void ClearSoundSourceList(LSoundSourceListNode*& head)
{
    while (LSoundSourceListNode* node = head) {
        head = node->next;
        node->source.Release();
        delete node;
    }
}
