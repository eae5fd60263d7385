#pragma once

// The MP3 encoder library, loaded at run time by its soname and bound by
// function name. Every user keeps its own record; the handle stays open.

#include <cstddef>
#include <cstdint>

struct lame_global_struct;
using lame_t = lame_global_struct*;

struct LameLibrary
{
    bool available = false; // opened and every required function found
    lame_t (*lame_init)() = nullptr;
    int (*lame_close)(lame_t) = nullptr;
    const char* (*get_lame_short_version)() = nullptr;
    int (*lame_set_num_channels)(lame_t, int) = nullptr;
    int (*lame_get_num_channels)(const lame_t) = nullptr;
    int (*lame_set_mode)(lame_t, int) = nullptr;
    int (*lame_get_mode)(const lame_t) = nullptr;
    int (*lame_set_force_ms)(lame_t, int) = nullptr;
    int (*lame_get_force_ms)(const lame_t) = nullptr;
    int (*lame_set_error_protection)(lame_t, int) = nullptr;
    int (*lame_get_error_protection)(const lame_t) = nullptr;
    int (*lame_set_compression_ratio)(lame_t, float) = nullptr;
    float (*lame_get_compression_ratio)(const lame_t) = nullptr;
    int (*lame_set_brate)(lame_t, int) = nullptr;
    int (*lame_get_brate)(const lame_t) = nullptr;
    int (*lame_set_quality)(lame_t, int) = nullptr;
    int (*lame_get_quality)(const lame_t) = nullptr;
    int (*lame_set_VBR)(lame_t, int) = nullptr;
    int (*lame_get_VBR)(const lame_t) = nullptr;
    int (*lame_set_VBR_min_bitrate_kbps)(lame_t, int) = nullptr;
    int (*lame_get_VBR_min_bitrate_kbps)(const lame_t) = nullptr;
    int (*lame_set_VBR_max_bitrate_kbps)(lame_t, int) = nullptr;
    int (*lame_get_VBR_max_bitrate_kbps)(const lame_t) = nullptr;
    int (*lame_set_VBR_q)(lame_t, int) = nullptr;
    int (*lame_get_VBR_q)(const lame_t) = nullptr;
    int (*lame_set_VBR_mean_bitrate_kbps)(lame_t, int) = nullptr;
    int (*lame_get_VBR_mean_bitrate_kbps)(const lame_t) = nullptr;
    int (*lame_set_in_samplerate)(lame_t, int) = nullptr;
    int (*lame_get_in_samplerate)(const lame_t) = nullptr;
    int (*lame_set_out_samplerate)(lame_t, int) = nullptr;
    int (*lame_get_out_samplerate)(const lame_t) = nullptr;
    int (*lame_init_params)(lame_t) = nullptr;
    int (*lame_encode_flush)(lame_t, unsigned char*, int) = nullptr;
    int (*lame_encode_buffer_interleaved_ieee_float)(lame_t, const float*, int, unsigned char*, int) = nullptr;
    // Not required: the encoder-information frame written over the
    // placeholder the encoder leaves at the start. Null when absent.
    size_t (*lame_get_lametag_frame)(const lame_t, unsigned char*, size_t) = nullptr;
    void* handle = nullptr;
};

constexpr const char* kLameSoname = "libmp3lame.so.0";
constexpr int kLameRequiredFunctions = 34;

// Fills the record from library (the system's encoder when null). At the
// first required name that is missing it stops, available false.
void LoadLameLibrary(LameLibrary* record, const char* library = nullptr);
