#include "promo/promo_services.h"

#include "core/files/process.h"
#include "core/settings/settings_store.h"

#include <spawn.h>
#include <sys/wait.h>

#include <ctime>

extern char** environ;

namespace {

PromoServices gServices;
int64_t (*gClock)() = nullptr;
std::function<int(const std::vector<std::string>&)> gRunner;

int RunForStatus(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

void SetPromoServices(const PromoServices& services)
{
    gServices = services;
}

const PromoServices& GetPromoServices()
{
    return gServices;
}

int64_t PromoNow()
{
    return gClock ? gClock() : int64_t(time(nullptr));
}

void SetPromoClock(int64_t (*clock)())
{
    gClock = clock;
}

int RunPromoCommand(const std::vector<std::string>& argv)
{
    return gRunner ? gRunner(argv) : RunForStatus(argv);
}

void SetPromoCommandRunner(std::function<int(const std::vector<std::string>&)> runner)
{
    gRunner = std::move(runner);
}

bool IsPromoSettingSet(const char* section, const char* name)
{
    char value[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, section, name, "", value);
    return value[0] && !(value[0] == '0' && value[1] == 0);
}

void PromoUrl::AppendQuery()
{
    if (gServices.appendWebQuery)
        gServices.appendWebQuery(&out_);
    buffer_[out_.length] = 0;
}

void PromoUrl::AppendUsageStatistics()
{
    if (gServices.appendUsageStatistics)
        gServices.appendUsageStatistics(&out_);
    buffer_[out_.length] = 0;
}

void PromoUrl::AppendRefData()
{
    if (gServices.appendRefData)
        gServices.appendRefData(&out_);
    buffer_[out_.length] = 0;
}

void PromoUrl::AppendDaysAndRuns(int32_t days)
{
    if (gServices.appendDaysAndRuns)
        gServices.appendDaysAndRuns(&out_, days);
    buffer_[out_.length] = 0;
}
