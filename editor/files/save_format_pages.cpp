/*
 * Picks the settings page for a save format by comparing the context's extension with fixed keys,
 * and returns null when nothing matches. The pages get their records in two ways. Some point at a
 * record in the context, which stays the caller's; for others a loader reads the record here and
 * the page object carries it inside itself. The AMR and MPC pages are made without any record.
 */
#include "editor/files/save_format_pages.h"

#include "editor/files/lossy_save_pages.h"
#include "editor/files/save_pages/aac_save_settings_page.h"
#include "editor/files/save_pages/aiff_save_settings_page.h"
#include "editor/files/save_pages/alac_save_settings_page.h"
#include "editor/files/save_pages/amr_save_settings_page.h"
#include "editor/files/save_pages/au_save_settings_page.h"
#include "editor/files/save_pages/dct_save_settings_page.h"
#include "editor/files/save_pages/flac_save_settings_page.h"
#include "editor/files/save_pages/m4a_save_settings_page.h"
#include "editor/files/save_pages/opus_save_settings_page.h"
#include "editor/files/save_pages/quick_time_save_settings_page.h"
#include "editor/files/save_pages/speex_save_settings_page.h"
#include "editor/files/save_pages/wave_save_settings_page.h"

#include <strings.h>

#include <initializer_list>
#include <memory>

namespace {

// A page holding the record the maker loaded for it.
template <class Page, class Record> class PageWithRecord : public Page
{
public:
    // The base is constructed before held, so Page's constructor receives the address of a record
    // that does not exist yet: it may keep the pointer but must not read through it.
    explicit PageWithRecord(const Record& loaded) : Page(&held), held(loaded) {}
    Record held;
};

// Builds the object in place on the heap. A copied or moved page would still point at the held
// record of the one it came from.
template <class Page, class Record> std::unique_ptr<LSaveFormatPanel> HoldingPage(const Record& loaded)
{
    return std::make_unique<PageWithRecord<Page, Record>>(loaded);
}

// Compares whole strings without regard to case: ".AIF" matches ".aif", but ".aif" does not match
// ".aiff", so each spelling needs its own key.
bool Is(const char* extension, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (strcasecmp(extension, key) == 0)
            return true;
    return false;
}

} // namespace

std::unique_ptr<LSaveFormatPanel> MakeSaveFormatPanel(const SaveFormatPanelContext& context)
{
    // strcasecmp must not be given null; an empty string matches no key and ends at the final
    // return.
    const char* e = context.extension ? context.extension : "";
    if (Is(e, {".aiff", ".aif", ".aifc"}))
        return HoldingPage<AiffSaveSettingsPage>(LoadAiffSaveSettings(context.rate, context.channels));
    if (Is(e, {".au"}))
        return HoldingPage<AuSaveSettingsPage>(LoadAuSaveSettings());
    if (Is(e, {".mov"}))
        return HoldingPage<QuickTimeSaveSettingsPage>(LoadQuickTimeSaveSettings("MovEncoder"));
    if (Is(e, {".m4a", ".m4r", ".m4b"}))
        return HoldingPage<M4aSaveSettingsPage>(LoadQuickTimeSaveSettings("M4AEncoder"));
    if (Is(e, {".aac", ".adts"}))
        return HoldingPage<AacSaveSettingsPage>(LoadAacSaveSettings());
    if (Is(e, {".caf"}))
        return HoldingPage<AlacSaveSettingsPage>(LoadAlacSaveSettings());
    // When the context has no record for the format, the test fails, no later key matches either,
    // and the result is null instead of a page without a record.
    if (Is(e, {".spx"}) && context.speex)
        return std::make_unique<SpeexSaveSettingsPage>(context.speex);
    if (Is(e, {".dct"}))
        return HoldingPage<DctSaveSettingsPage>(LoadDctSaveSettings(context.rate, context.channels));
    if (Is(e, {".amr"}))
        return std::make_unique<AmrSaveSettingsPage>();
    if (strcasecmp(e, ".wav") == 0 && context.waveFormat)
        return std::make_unique<WaveSaveSettingsPage>(context.waveFormat, context.waveAuto);
    if (strcasecmp(e, ".flac") == 0 && context.flac)
        return std::make_unique<FlacSaveSettingsPage>(context.flac);
    if (strcasecmp(e, ".opus") == 0 && context.opus)
        return std::make_unique<OpusSaveSettingsPage>(context.opus);
    if (strcasecmp(e, ".ogg") == 0 && context.ogg)
        return std::make_unique<OggEncoderPage>(context.ogg);
    if (Is(e, {".mpc"}))
        return std::make_unique<MPCEncoderPage>();
    if (Is(e, {".wma"}))
        return HoldingPage<WMAEncoderPage>(LoadWMAEncoderSettings());
    return nullptr;
}
