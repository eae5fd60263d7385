#pragma once

// What the promotion features take from the application shell above them:
// the query pieces of the maker's pages, the install facts, the related
// programs, the launch-at-login entry and the questions only the shell can
// ask. The shell installs them at start-up; a missing one adds nothing,
// answers 0 or false, and opens or asks nothing. The clock and the command
// runner are here too, so tests can set the time and record commands.

#include "core/text/formatter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One entry of the usage-count file, in its byte layout.
struct PromoUsageCount
{
    uint16_t id = 0;
    uint16_t reserved = 0;
    uint32_t count = 0;
};
static_assert(sizeof(PromoUsageCount) == 8);

struct PromoServices
{
    // The standard query of the maker's pages, the usage statistics, the
    // referrer data and "&days=%d&runs=%d".
    void (*appendWebQuery)(LFormatOutput* out) = nullptr;
    void (*appendUsageStatistics)(LFormatOutput* out) = nullptr;
    void (*appendRefData)(LFormatOutput* out) = nullptr;
    void (*appendDaysAndRuns)(LFormatOutput* out, int32_t days) = nullptr;
    // Days since "Settings"/"InstallDateFirst", rounded; false without one.
    bool (*daysSinceInstall)(uint32_t* days) = nullptr;
    // "Software"/"IID", made when missing.
    void (*installId)(char out[260]) = nullptr;
    // The usage-count table the main window's creation loaded.
    std::vector<PromoUsageCount> (*usageCounts)() = nullptr;
    // Related programs of the suite not installed (at most 4), and the offer
    // shown modally over nothing.
    int (*countMissingRelatedPrograms)() = nullptr;
    void (*runRelatedProgramsOffer)() = nullptr;
    // Installs (when missing) and starts a program of the suite under the
    // main window; 0 on success.
    std::function<int(const char* programKey)> runRelatedProgram;
    // The launch-at-login entry.
    bool (*isLoginAgentInstalled)() = nullptr;
    bool (*writeLoginAgent)() = nullptr;
    // Whether the program should start at login: 1 yes, 0 no, -1 no answer
    // (headless, closed).
    int (*askLaunchAtLogin)() = nullptr;
    // The process's own arguments, the first being the program path.
    std::vector<std::string> (*processArguments)() = nullptr;
    // This executable.
    std::string executablePath;
};

void SetPromoServices(const PromoServices& services);
const PromoServices& GetPromoServices();

// The current time; tests set their own clock (null: the system's).
int64_t PromoNow();
void SetPromoClock(int64_t (*clock)());

// Runs a program by argument vector and answers its exit status (-1 when it
// could not run or ended by a signal). Tests record instead (null: real).
int RunPromoCommand(const std::vector<std::string>& argv);
void SetPromoCommandRunner(std::function<int(const std::vector<std::string>&)> runner);

// Settings read as flags: non-empty and not "0".
bool IsPromoSettingSet(const char* section, const char* name);

// The text of a maker page's address (up to 8 KiB, as the shell's links).
class PromoUrl
{
public:
    PromoUrl() : buffer_(kSize, 0), out_{buffer_.data(), 0, kSize - 1} {}
    template <class... A> void Append(const char* format, const A&... args)
    {
        const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
        FormatString(&out_, format, static_cast<const LFormatArg*>(list));
        buffer_[out_.length] = 0;
    }
    void AppendQuery();           // the standard web parameters
    void AppendUsageStatistics(); // recorded use
    void AppendRefData();         // the installer's referrer data
    void AppendDaysAndRuns(int32_t days);
    const char* Text() const { return buffer_.data(); }

private:
    static constexpr uint64_t kSize = 8193;
    std::vector<char> buffer_;
    LFormatOutput out_;
};
