/*
 * Gives a cached sound its content class from the peak file and stores it in the side file.
 * Analyze passes through a chain of early exits, and those that leave the status bit unset without
 * marking the sound not analysable let a later wake-up try again. The class chunk is both the
 * result and the sign that the work is already done.
 */
#include "audio/analysis/type_analyzer.h"

#include "audio/analysis/type_classifier.h"
#include "audio/storage/audinfo.h"
#include "audio/storage/cache_ids.h"
#include "core/files/sdf_types.h"
#include "core/files/sdf_update.h"
#include "core/text/paths.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kDefaultRate = 44100;
constexpr uint32_t kDefaultChannels = 1;

} // namespace

LTypeAnalyzer::LTypeAnalyzer(LAnalyzerManager* manager) : LAnalyzerThread(manager, kAnalysisEventAudioReady)
{
}

LTypeAnalyzer::~LTypeAnalyzer()
{
    // Must happen in this destructor: once it has finished, a virtual call from the thread would
    // no longer reach this class's Analyze or IsEnabled.
    StopAndWait();
}

bool LTypeAnalyzer::IsEnabled()
{
    return IsSettingEnabled("EnableTypeAnalyzer");
}

void LTypeAnalyzer::Analyze(uint16_t id)
{
    if (HasStatusBit(id, kAnalysisType))
        return;
    if (!SourceRecordStillMatches(id)) {
        MarkNotAnalysable(id);
        return;
    }
    // A class already in the side file, perhaps the user's own choice, is kept; only the status
    // bit is brought up to date.
    if (AudInfoHasChunk(id, kAudInfoTypeClass)) {
        SetStatusBit(id, kAnalysisType);
        return;
    }
    const std::string info = GetCacheFilePath(id, ".audinfo");
    const std::string grf = GetCacheFilePath(id, ".grf");
    // The peak file may still be on its way: try again at the next wake-up.
    if (!FileExists(info.c_str()) || !FileExists(grf.c_str()))
        return;
    uint32_t rate = kDefaultRate;
    uint32_t channels = kDefaultChannels;
    if (!ReadAudInfoUInt32(id, kAudInfoRate, &rate))
        rate = kDefaultRate;
    if (!ReadAudInfoUInt32(id, kAudInfoChannels, &channels))
        channels = kDefaultChannels;
    // A side file claiming 0 channels leaves the peak records undefined:
    // ReadTypeLevels refuses it and the class is none.
    uint32_t typeClass = kAudioTypeNone;
    std::vector<uint8_t> levels;
    // When the levels cannot be read, the class none is still stored, which ends the attempts for
    // this sound.
    if (ReadTypeLevels(grf.c_str(), channels, &levels))
        typeClass = ClassifyTypeLevels(std::move(levels), rate);
    if (!WriteAudioTypeClassChunk(id, typeClass))
        return; // side file unwritable: try again at the next wake
    // The chunk is already written at this point, so an analyzer woken by the event finds the
    // class when it looks for it.
    SetStatusBit(id, kAnalysisType);
    PostEvent(id, kAnalysisEventTypeKnown);
}

bool WriteAudioTypeClassChunk(uint16_t id, uint32_t typeClass)
{
    const std::string path = GetCacheFilePath(id, ".audinfo");
    if (!path[0])
        return false;
    uint8_t bytes[4];
    // Lowest byte first whatever the host's byte order: class 2 becomes 2, 0, 0, 0.
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(typeClass >> (8 * i));
    return SDFPutChunk(path.c_str(), kAudInfoTypeClass, kSDFUInt32, bytes, sizeof bytes);
}

bool WriteAudioTypeClass(uint16_t id, uint32_t typeClass)
{
    const bool written = WriteAudioTypeClassChunk(id, typeClass);
    WakeAnalyzers(kAnalysisEventTypeKnown);
    return written;
}
