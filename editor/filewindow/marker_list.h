#pragma once

// The split markers a file window shows over its main view (the active
// list) and the ones it keeps aside (the pending list). Each item is a
// position with its accepted state, the picture it is drawn with and the
// object that draws it; freeing a list frees all three.

#include "image/processing/image_buffer.h"

#include <cstdint>
#include <list>
#include <string>
#include <memory>

class KRWaveformView;
using LSoundTime = int64_t;

// What an item owns besides its picture; deleted with the item.
class KRMarkerItemObject
{
public:
    virtual ~KRMarkerItemObject() = default;
};

struct KRMarkerItem
{
    LSoundTime position = 0;
    bool accepted = false;
    // What the automatic split markers carry.
    bool shown = false;
    bool enabled = true;
    std::string title;
    std::string toolTip;
    int32_t imageId = 0, pressedImageId = 0;
    LImageBuffer picture;
    std::unique_ptr<KRMarkerItemObject> object;
};

// Items are neither copied nor moved: lists hand them over by splicing.
using KRMarkerList = std::list<KRMarkerItem>;

// Frees every item with its picture and object; the list is empty afterwards.
void FreeMarkerList(KRMarkerList* list);

// The strip of the view that shows the item (its picture's width, at least
// 3 pixels, centred on the position's column); nothing when it is off view.
void RedrawMarkerItem(KRWaveformView& view, const KRMarkerItem& item);
