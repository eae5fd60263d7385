#pragma once

// libogg and libopus are not linked in: they are opened at run time by
// soname and their functions looked up by name into process-wide tables.
// The layouts below are those of the libraries' public, stable interfaces.

#include <cstdint>

struct LOggPage
{
    unsigned char* header;
    long headerLength;
    unsigned char* body;
    long bodyLength;
};

struct LOggPacket
{
    unsigned char* packet;
    long bytes;
    long beginOfStream;
    long endOfStream;
    int64_t granulePosition;
    int64_t packetNumber;
};

// Storage for the libraries' own state records, which we only pass by address.
struct alignas(16) LOggStreamState
{
    unsigned char bytes[1024];
};
struct alignas(16) LOggSyncState
{
    unsigned char bytes[128];
};
struct LOggIovec
{
    void* base;
    long length;
};
struct LOpusEncoder;
struct LOpusMSEncoder;
struct LOpusMSDecoder;

struct LOggFunctions
{
    int (*ogg_stream_init)(LOggStreamState*, int);
    int (*ogg_stream_clear)(LOggStreamState*);
    int (*ogg_stream_packetin)(LOggStreamState*, LOggPacket*);
    int (*ogg_stream_iovecin)(LOggStreamState*, LOggIovec*, int, long, int64_t);
    int (*ogg_stream_pageout)(LOggStreamState*, LOggPage*);
    int (*ogg_stream_pageout_fill)(LOggStreamState*, LOggPage*, int);
    int (*ogg_stream_flush)(LOggStreamState*, LOggPage*);
    int (*ogg_stream_flush_fill)(LOggStreamState*, LOggPage*, int);
    int (*ogg_sync_init)(LOggSyncState*);
    int (*ogg_sync_clear)(LOggSyncState*);
    char* (*ogg_sync_buffer)(LOggSyncState*, long);
    int (*ogg_sync_wrote)(LOggSyncState*, long);
    int (*ogg_sync_pageout)(LOggSyncState*, LOggPage*);
    int (*ogg_stream_pagein)(LOggStreamState*, LOggPage*);
    int64_t (*ogg_page_granulepos)(const LOggPage*);
    int (*ogg_stream_packetout)(LOggStreamState*, LOggPacket*);
    int (*ogg_page_serialno)(const LOggPage*);
    int (*ogg_stream_reset_serialno)(LOggStreamState*, int);
    int (*ogg_page_packets)(const LOggPage*);
};

struct LOpusFunctions
{
    int (*opus_encoder_get_size)(int);
    LOpusEncoder* (*opus_encoder_create)(int32_t, int, int, int*);
    int (*opus_encoder_init)(LOpusEncoder*, int32_t, int, int);
    int32_t (*opus_encode)(LOpusEncoder*, const int16_t*, int, unsigned char*, int32_t);
    int32_t (*opus_encode_float)(LOpusEncoder*, const float*, int, unsigned char*, int32_t);
    void (*opus_encoder_destroy)(LOpusEncoder*);
    int (*opus_encoder_ctl)(LOpusEncoder*, int, ...);
    int32_t (*opus_multistream_encoder_get_size)(int, int);
    int32_t (*opus_multistream_surround_encoder_get_size)(int, int);
    LOpusMSEncoder* (*opus_multistream_encoder_create)(int32_t, int, int, int, const unsigned char*, int,
                                                       int*);
    LOpusMSEncoder* (*opus_multistream_surround_encoder_create)(int32_t, int, int, int*, int*, unsigned char*,
                                                                int, int*);
    int (*opus_multistream_encoder_init)(LOpusMSEncoder*, int32_t, int, int, int, const unsigned char*, int);
    int (*opus_multistream_surround_encoder_init)(LOpusMSEncoder*, int32_t, int, int, int*, int*,
                                                  unsigned char*, int);
    int (*opus_multistream_encode)(LOpusMSEncoder*, const int16_t*, int, unsigned char*, int32_t);
    int (*opus_multistream_encode_float)(LOpusMSEncoder*, const float*, int, unsigned char*, int32_t);
    void (*opus_multistream_encoder_destroy)(LOpusMSEncoder*);
    int (*opus_multistream_encoder_ctl)(LOpusMSEncoder*, int, ...);
    int (*opus_decoder_get_size)(int);
    LOpusMSDecoder* (*opus_multistream_decoder_create)(int32_t, int, int, int, const unsigned char*, int*);
    int (*opus_multistream_decoder_init)(LOpusMSDecoder*, int32_t, int, int, int, const unsigned char*);
    int (*opus_multistream_decode)(LOpusMSDecoder*, const unsigned char*, int32_t, int16_t*, int, int);
    int (*opus_multistream_decode_float)(LOpusMSDecoder*, const unsigned char*, int32_t, float*, int, int);
    int (*opus_multistream_decoder_ctl)(LOpusMSDecoder*, int, ...);
    void (*opus_multistream_decoder_destroy)(LOpusMSDecoder*);
};

extern LOggFunctions gOgg;
extern LOpusFunctions gOpus;

// Sonames of the system's libraries that stand in for the components.
constexpr const char* kOggSoname = "libogg.so.0";
constexpr const char* kOpusSoname = "libopus.so.0";

// True when the Ogg table is complete (at once when it already is).
bool LoadOggLibrary();
// True when every Opus function was found; opens and looks up again each call.
bool LoadOpusLibrary();

// Opens soname and fills count pointers with the names in order; false at the
// first missing one. Exposed for tests with a library of their own.
bool LoadFunctionTable(const char* soname, const char* const* names, void** table, int count);
