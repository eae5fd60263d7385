#pragma once

// What the main window hands the start screen when it opens it: the product
// name and up to three featured items. The start screen's window comes with
// its own code; until then this record is what opens.

#include <cstdint>
#include <list>

struct KRFeaturedItem
{
    int32_t command = 0;
    uint8_t data[16] = {};
    uint64_t value64 = 0;
    uint32_t value32 = 0;
    uint16_t value16 = 0;
    uint8_t value8 = 0;
    // What the main window ranks the items by.
    const char* title = "";
    const char* description = "";
    const char* keywords = ""; // comma-separated
    int8_t score = 0;
};

class KRViewMDIStartScreen
{
public:
    virtual ~KRViewMDIStartScreen() = default;
    char productName[8] = "Klangor";
    std::list<KRFeaturedItem> featured; // at most three
};
