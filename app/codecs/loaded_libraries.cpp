/*
 * Binds libogg and libopus at run time by filling gOgg and gOpus, two structs of function
 * pointers, from lists of symbol names. Each struct is treated as a plain array of void pointers,
 * so entry i of a name list lands in field i of its struct. Codec code calls through these tables
 * and needs a true result from the matching load function first; before any load the pointers are
 * null.
 */
#include "app/codecs/loaded_libraries.h"

#include <dlfcn.h>

LOggFunctions gOgg;
LOpusFunctions gOpus;

namespace {

const char* const kOggNames[] = {
    "ogg_stream_init",      "ogg_stream_clear",      "ogg_stream_packetin",
    "ogg_stream_iovecin",   "ogg_stream_pageout",    "ogg_stream_pageout_fill",
    "ogg_stream_flush",     "ogg_stream_flush_fill", "ogg_sync_init",
    "ogg_sync_clear",       "ogg_sync_buffer",       "ogg_sync_wrote",
    "ogg_sync_pageout",     "ogg_stream_pagein",     "ogg_page_granulepos",
    "ogg_stream_packetout", "ogg_page_serialno",     "ogg_stream_reset_serialno",
    "ogg_page_packets",
};
// Only the number of entries is checked here, not their order: two swapped names would still
// compile and then call the wrong function through the wrong signature.
static_assert(sizeof(kOggNames) / sizeof(kOggNames[0]) * sizeof(void*) == sizeof(LOggFunctions));

const char* const kOpusNames[] = {
    "opus_encoder_get_size",
    "opus_encoder_create",
    "opus_encoder_init",
    "opus_encode",
    "opus_encode_float",
    "opus_encoder_destroy",
    "opus_encoder_ctl",
    "opus_multistream_encoder_get_size",
    "opus_multistream_surround_encoder_get_size",
    "opus_multistream_encoder_create",
    "opus_multistream_surround_encoder_create",
    "opus_multistream_encoder_init",
    "opus_multistream_surround_encoder_init",
    "opus_multistream_encode",
    "opus_multistream_encode_float",
    "opus_multistream_encoder_destroy",
    "opus_multistream_encoder_ctl",
    "opus_decoder_get_size",
    "opus_multistream_decoder_create",
    "opus_multistream_decoder_init",
    "opus_multistream_decode",
    "opus_multistream_decode_float",
    "opus_multistream_decoder_ctl",
    "opus_multistream_decoder_destroy",
};
static_assert(sizeof(kOpusNames) / sizeof(kOpusNames[0]) * sizeof(void*) == sizeof(LOpusFunctions));

} // namespace

bool LoadFunctionTable(const char* soname, const char* const* names, void** table, int count)
{
    // Stays open for the life of the process: the tables point into it.
    void* library = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        return false;
    for (int i = 0; i < count; ++i) {
        table[i] = dlsym(library, names[i]);
        if (!table[i])
            return false;
    }
    return true;
}

bool LoadOggLibrary()
{
    void** table = reinterpret_cast<void**>(&gOgg);
    constexpr int count = sizeof(LOggFunctions) / sizeof(void*);
    // Names are looked up in order and the lookup stops at the first miss, so a filled last entry
    // (index 18 of 19) proves that the earlier ones are filled too.
    if (table[count - 1])
        return true;
    return LoadFunctionTable(kOggSoname, kOggNames, table, count);
}

bool LoadOpusLibrary()
{
    return LoadFunctionTable(kOpusSoname, kOpusNames, reinterpret_cast<void**>(&gOpus),
                             sizeof(LOpusFunctions) / sizeof(void*));
}
