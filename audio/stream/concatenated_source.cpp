/*
 * Wraps each stream of a list in a sequence item, in list order, and hands them to a sequence
 * source that starts with a bad-format status when the requested format was unusable.
 */
#include "audio/stream/concatenated_source.h"

namespace {

class LConcatenatedSource : public LSequenceSource
{
public:
    LConcatenatedSource(int32_t rate, uint8_t channels, std::vector<LSequenceItem> items, bool valid)
        : LSequenceSource(rate, channels, std::move(items))
    {
        if (!valid)
            SetStatus(kStreamBadFormat);
    }
};

} // namespace

void AppendSoundSourceList(LSoundSourceList* list, const LSoundSource& source)
{
    list->push_back(source);
}

void CreateConcatenatedSource(LSoundSource& out, const LSoundSourceList& list, int rate, int channels)
{
    // Judged on the raw arguments, since the fallback values below would hide a bad one.
    const bool valid = rate > 0 && channels > 0;
    std::vector<LSequenceItem> items;
    for (const LSoundSource& s : list)
        items.push_back(LSequenceItem{s, 0});
    // Channels are clamped before narrowing to a byte, where 256 would become 0.
    out = LSoundSource(new LConcatenatedSource(rate > 0 ? rate : 44100,
                                               uint8_t(channels > 0 ? (channels > 255 ? 255 : channels) : 1),
                                               std::move(items), valid));
}
