/*
 * Opens the MP3 encoder library at run time and fills a record with its function pointers, one
 * lookup per name. The record counts as usable only once every required name has been bound.
 */
#include "audio/io/save/lame_library.h"

#include <dlfcn.h>

namespace {

// The function type comes from the slot, so a pointer's declared signature must match the
// library's real one; nothing checks it.
template <typename F>
bool Bind(void* handle, const char* name, F*& slot)
{
    slot = reinterpret_cast<F*>(dlsym(handle, name));
    return slot != nullptr;
}

} // namespace

void LoadLameLibrary(LameLibrary* r, const char* library)
{
    *r = LameLibrary();
    // RTLD_LOCAL keeps the library's symbols from resolving names for libraries loaded later.
    r->handle = dlopen(library ? library : kLameSoname, RTLD_LAZY | RTLD_LOCAL);
    void* h = r->handle;
    if (!h)
        return;
// One identifier serves as both symbol name and member name, so the two must be spelt alike. An
// early return leaves the handle and earlier pointers set, so users must test available.
#define KLANGOR_BIND(name)       \
    if (!Bind(h, #name, r->name)) \
        return;
    KLANGOR_BIND(lame_init)
    KLANGOR_BIND(lame_close)
    KLANGOR_BIND(get_lame_short_version)
    KLANGOR_BIND(lame_set_num_channels)
    KLANGOR_BIND(lame_get_num_channels)
    KLANGOR_BIND(lame_set_mode)
    KLANGOR_BIND(lame_get_mode)
    KLANGOR_BIND(lame_set_force_ms)
    KLANGOR_BIND(lame_get_force_ms)
    KLANGOR_BIND(lame_set_error_protection)
    KLANGOR_BIND(lame_get_error_protection)
    KLANGOR_BIND(lame_set_compression_ratio)
    KLANGOR_BIND(lame_get_compression_ratio)
    KLANGOR_BIND(lame_set_brate)
    KLANGOR_BIND(lame_get_brate)
    KLANGOR_BIND(lame_set_quality)
    KLANGOR_BIND(lame_get_quality)
    KLANGOR_BIND(lame_set_VBR)
    KLANGOR_BIND(lame_get_VBR)
    KLANGOR_BIND(lame_set_VBR_min_bitrate_kbps)
    KLANGOR_BIND(lame_get_VBR_min_bitrate_kbps)
    KLANGOR_BIND(lame_set_VBR_max_bitrate_kbps)
    KLANGOR_BIND(lame_get_VBR_max_bitrate_kbps)
    KLANGOR_BIND(lame_set_VBR_q)
    KLANGOR_BIND(lame_get_VBR_q)
    KLANGOR_BIND(lame_set_VBR_mean_bitrate_kbps)
    KLANGOR_BIND(lame_get_VBR_mean_bitrate_kbps)
    KLANGOR_BIND(lame_set_in_samplerate)
    KLANGOR_BIND(lame_get_in_samplerate)
    KLANGOR_BIND(lame_set_out_samplerate)
    KLANGOR_BIND(lame_get_out_samplerate)
    KLANGOR_BIND(lame_init_params)
    KLANGOR_BIND(lame_encode_flush)
    KLANGOR_BIND(lame_encode_buffer_interleaved_ieee_float)
#undef KLANGOR_BIND
    Bind(h, "lame_get_lametag_frame", r->lame_get_lametag_frame);
    // Reached even when the optional function above was not found.
    r->available = true;
}
