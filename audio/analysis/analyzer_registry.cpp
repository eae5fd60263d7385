/*
 * Keeps one factory per row of kAnalyzerTable and uses them to fill an LAnalyzerManager and start
 * its threads. The built-in factories are filled in on the first use of the array, and a
 * registered one replaces its row's entry. StartAnalyzers writes the enable settings, then builds,
 * adds and starts the analyzers in start order; a later registration does not change those already
 * built. The registry lock guards the factories and the once-only flag, while the cached speech
 * feature is a separate atomic.
 */
#include "audio/analysis/analyzer_registry.h"

#include "audio/analysis/beat_analyzer.h"
#include "audio/analysis/channel_analyzers.h"
#include "audio/analysis/dereverb_analyzer.h"
#include "audio/analysis/key_analyzer.h"
#include "audio/analysis/level_analyzers.h"
#include "audio/analysis/silence_analyzers.h"
#include "audio/analysis/speech_analyzer.h"
#include "audio/analysis/speech_engines.h"
#include "audio/analysis/type_analyzer.h"
#include "core/settings/settings_store.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Gives each class a plain function that fits LAnalyzerFactory. make_unique itself returns a
// pointer to the derived type, so its address could not be stored there.
template <class T> std::unique_ptr<LAnalyzerThread> Make(LAnalyzerManager* manager)
{
    return std::make_unique<T>(manager);
}

// A function-local static is built on first use, so a registration made from another file's static
// initialiser finds the lock ready.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

// Indexed like kAnalyzerTable. The analyzers already built are known from the
// start; the rest arrive through RegisterAnalyzerFactory.
LAnalyzerFactory* Factories()
{
    // Call with RegistryLock held: filled is a plain bool, and nothing else guards the two
    // statics.
    static LAnalyzerFactory factories[kAnalyzerCount] = {};
    static bool filled = false;
    if (!filled) {
        filled = true;
        for (int i = 0; i < kAnalyzerCount; ++i) {
            // Matching by name keeps the factories right when rows of the table are moved. A row
            // without a match stays null and is skipped when analyzers are built.
            const char* name = kAnalyzerTable[i].className;
            if (strcmp(name, "LTypeAnalyzer") == 0)
                factories[i] = Make<LTypeAnalyzer>;
            else if (strcmp(name, "LGainLevelAnalyzer") == 0)
                factories[i] = Make<LGainLevelAnalyzer>;
            else if (strcmp(name, "LClippingAnalyzer") == 0)
                factories[i] = Make<LClippingAnalyzer>;
            else if (strcmp(name, "LKeyAnalyzer") == 0)
                factories[i] = Make<LKeyAnalyzer>;
            else if (strcmp(name, "LSpeechAnalyzer") == 0)
                factories[i] = Make<LSpeechAnalyzer>;
            else if (strcmp(name, "LInvertedLRChannelAnalyzer") == 0)
                factories[i] = Make<LInvertedLRChannelAnalyzer>;
            else if (strcmp(name, "LDCOffsetAnalyzer") == 0)
                factories[i] = Make<LDCOffsetAnalyzer>;
            else if (strcmp(name, "LDereverbAnalyzer") == 0)
                factories[i] = Make<LDereverbAnalyzer>;
            else if (strcmp(name, "LBeatAnalyzer") == 0)
                factories[i] = Make<LBeatAnalyzer>;
            else if (strcmp(name, "LTrimAnalyzer") == 0)
                factories[i] = Make<LTrimAnalyzer>;
            else if (strcmp(name, "LMiddleSilenceAnalyzer") == 0)
                factories[i] = Make<LMiddleSilenceAnalyzer>;
        }
    }
    return factories;
}

// Gives -1 for a null or unknown name; the comparison is exact, case included.
int RowOf(const char* className)
{
    for (int i = 0; i < kAnalyzerCount; ++i) {
        if (className && strcmp(kAnalyzerTable[i].className, className) == 0)
            return i;
    }
    return -1;
}

bool gStarted = false; // guarded by RegistryLock

} // namespace

bool RegisterAnalyzerFactory(const char* className, LAnalyzerFactory factory)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    const int row = RowOf(className);
    if (row < 0)
        return false;
    // Factories() fills the built-in entries before this assignment, so they cannot overwrite it
    // later. A null factory switches the row off.
    Factories()[row] = factory;
    return true;
}

LAnalyzerFactory GetAnalyzerFactory(const char* className)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    const int row = RowOf(className);
    return row < 0 ? nullptr : Factories()[row];
}

int CreateRegisteredAnalyzers(LAnalyzerManager* manager)
{
    // Copied under the lock and run outside it, so a factory called from here may use the registry
    // itself; std::mutex is not recursive.
    LAnalyzerFactory factories[kAnalyzerCount];
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        memcpy(factories, Factories(), sizeof factories);
    }
    int built = 0;
    for (LAnalyzerFactory factory : factories) {
        if (!factory)
            continue;
        // A factory may answer null, and such a row is not counted. The analyzers are added here
        // but not started.
        if (std::unique_ptr<LAnalyzerThread> analyzer = factory(manager)) {
            manager->Add(std::move(analyzer));
            ++built;
        }
    }
    return built;
}

void ResetAnalyzerFlags()
{
    // SuspendAnalyzers stores "0" in these same settings, so writing "1" at each start also undoes
    // a suspension that was never lifted.
    static const char* const kOn[] = {"EnableTypeAnalyzer",
                                      "EnableTrimAnalyzer",
                                      "EnableMiddleSilenceAnalyzer",
                                      "EnableBeatAnalyzer",
                                      "EnableInvertedLRChannelAnalyzer",
                                      "EnableDereverbAnalyzer",
                                      "EnableGainLevelAnalyzer",
                                      "EnableDCOffsetAnalyzer",
                                      "EnableKeyAnalyzer"};
    // The speech analyzer's flag is the user's (the Options box) or the first
    // voice file's: a start leaves it as it is.
    for (const char* key : kOn)
        WriteSettingString(kSettingsCurrentUser, kAnalyzerSettingsSection, key, "1");
}

// Each entry is a row index, looked up by name once on the first call. The present table gives 0,
// 1, 2, 3, 5, 6, 7, 8, 9, 10, 4. A name missing from the table would give -1, which StartAnalyzers
// skips.
const int* AnalyzerStartOrder()
{
    // Beat first, middle silence last: the table keeps the side files' order,
    // which is not the order the threads start in.
    static const int kOrder[kAnalyzerCount] = {
        RowOf("LBeatAnalyzer"),     RowOf("LSpeechAnalyzer"),  RowOf("LTypeAnalyzer"),
        RowOf("LTrimAnalyzer"),     RowOf("LGainLevelAnalyzer"), RowOf("LClippingAnalyzer"),
        RowOf("LInvertedLRChannelAnalyzer"), RowOf("LDereverbAnalyzer"), RowOf("LDCOffsetAnalyzer"),
        RowOf("LKeyAnalyzer"),      RowOf("LMiddleSilenceAnalyzer")};
    return kOrder;
}

int StartAnalyzers()
{
    return StartAnalyzers(&TheAnalyzerManager());
}

int StartAnalyzers(LAnalyzerManager* target)
{
    // Done before any thread starts, so that the analyzers find the new flags on their first wake.
    ResetAnalyzerFlags();
    LAnalyzerManager& manager = *target;
    // Held to the end, through the factories too, so a factory run from here must not call
    // RegisterAnalyzerFactory or GetAnalyzerFactory.
    std::lock_guard<std::mutex> guard(RegistryLock());
    if (target == &TheAnalyzerManager()) {
        // A main window made after the last one stopped them starts them again.
        if (gStarted) {
            // The manager still owns the analyzers and only starts them again, so the 0 returned
            // here means none were built, not a failure.
            manager.StartAll();
            return 0;
        }
        gStarted = true;
    }
    int built = 0;
    for (int k = 0; k < kAnalyzerCount; ++k) {
        const int i = AnalyzerStartOrder()[k];
        if (i < 0 || !Factories()[i])
            continue;
        if (std::unique_ptr<LAnalyzerThread> analyzer = Factories()[i](&manager)) {
            // Added first and started through the returned pointer: the manager owns the analyzer
            // before its thread runs, and StopAll later joins in this same order.
            manager.Add(std::move(analyzer))->Start(kThreadPriorityBackground);
            ++built;
        }
    }
    return built;
}

namespace {
std::atomic<int> gSpeechFeature{-1}; // -1 not asked yet
} // namespace

bool IsSpeechAnalyzerFeatureOn()
{
    int known = gSpeechFeature.load(std::memory_order_acquire);
    if (known < 0) {
        char value[kSettingTextSize];
        ReadSettingString(kSettingsCurrentUser, kAnalyzerSettingsSection, "VoiceTypeFound", "", value);
        // An empty value, "0" and "01" read as off, "1" and "yes" as on. Threads that arrive
        // together may each read the setting, as no lock is taken.
        known = value[0] && value[0] != '0' ? 1 : 0;
        gSpeechFeature.store(known, std::memory_order_release);
    }
    return known == 1;
}

void ResetSpeechAnalyzerFeature()
{
    gSpeechFeature.store(-1, std::memory_order_release);
}
