#include "app/shell/web_links.h"

#include "app/shell/network_address.h"
#include "core/files/process.h"
#include "core/settings/feature_flags.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/settings/system_info.h"
#include "core/text/formatter.h"
#include "core/text/paths.h"
#include "core/text/string_long.h"
#include "platform/prefs/preferences.h"
#include "toolkit/window/base/window.h"

#include <strings.h>
#include <sys/time.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kLinkBufferSize = 8193;

std::mutex g_usageMutex;
UsageCountEntry g_usageCounts[kUsageCountEntries] = {};

template <class... A> void Append(LFormatOutput* out, const char* format, const A&... args)
{
    const LFormatArg list[] = {LFormatArg(args)..., LFormatArg()};
    FormatString(out, format, static_cast<const LFormatArg*>(list));
}

bool Open(const char* url)
{
    return OpenURL(url);
}

int UsedUsageEntries()
{
    int n = 0;
    // An entry whose code (its first 32 bits) is zero ends the used part.
    while (n < kUsageCountEntries && g_usageCounts[n].code)
        ++n;
    return n;
}

} // namespace

bool IsWebURL(const char* url)
{
    return url && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0) &&
           !std::strpbrk(url, " \t\r\n");
}

bool OpenWebLink(const char* url)
{
    return url && *url && Open(url);
}

bool OpenServerURL(const char* url)
{
    if (!IsWebURL(url))
        return false;
    return Open(url);
}

void SetUsageCounts(const UsageCountEntry* entries, int count)
{
    std::lock_guard<std::mutex> lock(g_usageMutex);
    std::memset(g_usageCounts, 0, sizeof g_usageCounts);
    if (count > kUsageCountEntries)
        count = kUsageCountEntries;
    for (int i = 0; i < count; ++i)
        g_usageCounts[i] = entries[i];
}

int GetUsageCounts(UsageCountEntry out[kUsageCountEntries])
{
    std::lock_guard<std::mutex> lock(g_usageMutex);
    const int used = UsedUsageEntries();
    for (int i = 0; i < used; ++i)
        out[i] = g_usageCounts[i];
    return used;
}

void FormatUsageCode(char out[260])
{
    out[0] = 0;
    std::lock_guard<std::mutex> lock(g_usageMutex);
    int used = UsedUsageEntries();
    if (!used)
        return;
    EnsureRandomSeeded();
    const UsageCountEntry& entry = g_usageCounts[rand() % used];
    uint32_t count = entry.count > 255 ? 255 : entry.count;
    FormatToBuffer(out, 260, "&usage=%04X%02X", entry.code & 0xFFFF, count);
}

bool PickRandomSettingValue(char name[260], uint32_t* number, const char* section,
                            const char* const* excluded)
{
    name[0] = 0;
    *number = 0;
    std::string prefix = std::string(section) + "/";
    std::vector<std::string> candidates;
    for (const std::string& key : platform::prefs::CopyKeyList(kSettingsDomain)) {
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string rest = key.substr(prefix.size());
        // Level markers of the store are not values.
        if (rest.empty() || rest.find('/') != std::string::npos)
            continue;
        bool skip = false;
        for (const char* const* e = excluded; e && *e; ++e)
            skip = skip || rest == *e;
        if (!skip)
            candidates.push_back(key);
    }
    if (candidates.empty())
        return false;
    EnsureRandomSeeded();
    const std::string& chosen = candidates[static_cast<size_t>(rand()) % candidates.size()];
    CopySettingText(name, chosen.c_str() + prefix.size(), SettingsTextLength(chosen.c_str() + prefix.size()));
    auto value = platform::prefs::CopyValue(kSettingsDomain, chosen);
    *number = value ? static_cast<uint32_t>(std::strtol(value->c_str(), nullptr, 10)) : 0;
    return true;
}

bool GetDaysSinceInstall(uint32_t* days)
{
    int64_t installed = ReadSettingInt64("Settings", "InstallDateFirst", 0);
    if (installed == 0) {
        *days = 0;
        return false;
    }
    double seconds = static_cast<double>(static_cast<int64_t>(time(nullptr)) - installed);
    *days = static_cast<uint32_t>(static_cast<int64_t>(seconds / 86400.0 + 0.5));
    return true;
}

void MakeInstallId(const uint8_t address[6], uint32_t ms, char out[12])
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint64_t value = 0;
    for (int i = 0; i < 6; ++i)
        value |= static_cast<uint64_t>(address[i]) << (56 - 8 * i);
    value |= (ms >> 8) & 0xFFFF;
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    int n = 0;
    for (int i = 0; i < 8; i += 3) {
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16 | static_cast<uint32_t>(bytes[i + 1]) << 8 |
                         (i + 2 < 8 ? bytes[i + 2] : 0);
        int chars = i + 2 < 8 ? 4 : 3;
        for (int k = 0; k < chars; ++k)
            out[n++] = kAlphabet[(group >> (18 - 6 * k)) & 63];
    }
    out[n] = 0;
    for (int i = 0; i < n; ++i) {
        if (out[i] == '+' || out[i] == '/')
            out[i] = '0';
    }
}

void GenerateInstallId()
{
    uint8_t address[6];
    GetPrimaryHardwareAddress(address);
    bool zero = true;
    for (uint8_t b : address)
        zero = zero && b == 0;
    if (zero) {
        EnsureRandomSeeded();
        uint32_t a = static_cast<uint32_t>(rand());
        uint32_t b = static_cast<uint32_t>(rand());
        for (int i = 0; i < 4; ++i)
            address[i] = static_cast<uint8_t>(a >> (8 * i));
        address[4] = static_cast<uint8_t>(b);
        address[5] = static_cast<uint8_t>(b >> 8);
    }
    timeval tv;
    gettimeofday(&tv, nullptr);
    uint32_t ms = static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000);
    char id[12];
    MakeInstallId(address, ms, id);
    WriteSettingString(kSettingsCurrentUser, "Software", "IID", id);
}

void GetInstallId(char out[260])
{
    ReadSettingString(kSettingsCurrentUser, "Software", "IID", "", out);
    if (out[0])
        return;
    GenerateInstallId();
    ReadSettingString(kSettingsCurrentUser, "Software", "IID", "", out);
}

bool IsComponentUsed(const char* component)
{
    char section[520];
    FormatToBuffer(section, sizeof section, "Software\\Orvo Software\\Components\\%s", component);
    char value[260];
    ReadSettingString(kSettingsCurrentUser, section, "USED", "", value);
    return std::strcmp(value, "1") == 0;
}

void AppendLinkQuery(LFormatOutput* out)
{
    Append(out, "?software=%s&appname=%s&version=%s&appbits=64&base=klangor&domain=orvo", "Klangor",
           "Klangor", kProgramVersion);
    char text[260];
    ReadSettingString(kSettingsCurrentUser, "Software", "Ref", "", text);
    if (text[0])
        Append(out, "&ref=%s", text);
    ReadSettingString(kSettingsCurrentUser, "Software", "InstalledBy", "dl", text);
    Append(out, "&instby=%s", text);
    GetInstallId(text);
    Append(out, "&iid=%s", text);
    Append(out, "&help=%d", ReadSettingInt("Software", "HelpOpens", 0));
    // The system the program really runs on, not the one it behaves as.
    char kernel[64];
    GetRunningKernelVersion(kernel);
    Append(out, "&osver=%s", kernel);
    LStringLongTemplate<char> svar;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "SVar", "", &svar);
    if (!svar.IsEmpty())
        Append(out, "&svar=%s", svar.Text());
}

void AppendUsageParameters(LFormatOutput* out)
{
    char code[260];
    FormatUsageCode(code);
    Append(out, "%s", code);
    char name[260];
    uint32_t number = 0;
    static const char* const kExcluded[] = {"LastFailed", "LastFailedReason", nullptr};
    if (PickRandomSettingValue(name, &number, "UsageStats", kExcluded))
        Append(out, "&usagestats=%s%%28%d%%29", name, static_cast<int32_t>(number));
    if (PickRandomSettingValue(name, &number, "UsageStatsChoice", nullptr))
        Append(out, "&usechoice=%s%%28%d%%29", name, static_cast<int32_t>(number));
    int32_t daysUsed = ReadSettingInt("Settings", "DaysUsedProgram", 0);
    if (daysUsed > 0)
        Append(out, "&daysusedprogram=%d", daysUsed);
    LStringLongTemplate<char> keys;
    ReadSettingLongString(kSettingsCurrentUser, "Settings", "UsedKeys", "", &keys);
    if (!keys.IsEmpty())
        Append(out, "&usedkeys=%U", keys.Text());
}

void AppendDaysAndRuns(LFormatOutput* out, int32_t days)
{
    Append(out, "&days=%d&runs=%d", days, ReadSettingInt("Settings", "Runs", 0) + 1);
}

void AppendRefData(LFormatOutput* out)
{
    LStringLongTemplate<char> data;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "RefData", "", &data);
    if (!data.IsEmpty())
        Append(out, "&refdata=%U", data.Text());
}

void AppendInstallerSVar(LFormatOutput* out)
{
    LStringLongTemplate<char> value;
    ReadSettingLongString(kSettingsCurrentUser, "Software", "InstallerSVar", "", &value);
    if (!value.IsEmpty())
        Append(out, "&instsvar=%s", value.Text());
}

void AppendNetworkClass(LFormatOutput* out)
{
    uint32_t address = 0;
    GetPrivateIPv4Address(&address);
    Append(out, "&osclass=%d&ipprivclass=%s", 2, NetworkClassLetter(address));
}

void MakeMakerPageURL(char out[260], const char* page)
{
    char host[260];
    bool second = page[0] == '+';
    GetMakerHost(second ? MakerHost::kSecondWebSite : MakerHost::kWebSite, host);
    FormatToBuffer(out, 260, "https://%s/%s.html", host, second ? page + 1 : page);
}

void OpenHelpTopicPage(const char* topic)
{
    WriteSettingInt("Software", "HelpOpens", ReadSettingInt("Software", "HelpOpens", 0) + 1);
    std::vector<char> url(kLinkBufferSize, 0);
    LFormatOutput out{url.data(), 0, static_cast<uint64_t>(kLinkBufferSize - 1)};
    const std::string folder = GetResourcesFolder();
    std::string page;
    if (!folder.empty())
        page = JoinPath(JoinPath(folder.c_str(), "help", nullptr).c_str(), topic, ".html");
    if (!page.empty() && FileExists(page.c_str())) {
        Append(&out, "file://%s", page.c_str());
    } else {
        char host[260];
        GetMakerHost(MakerHost::kHelpSite, host);
        Append(&out, "http://%s/help/en/%s/mac%s/%s.html", host, "klangor", "", topic);
        AppendLinkQuery(&out);
        AppendUsageParameters(&out);
        uint32_t days = 0;
        GetDaysSinceInstall(&days);
        AppendDaysAndRuns(&out, static_cast<int32_t>(days));
    }
    if (url[0])
        Open(url.data());
}

void InstallHelpTopicOpener()
{
    SetHelpTopicOpener(OpenHelpTopicPage);
}

void OpenNewsletterPage()
{
    // Linux keeps no system-wide mail account, so no address is offered.
    std::vector<char> url(kLinkBufferSize, 0);
    LFormatOutput out{url.data(), 0, static_cast<uint64_t>(kLinkBufferSize - 1)};
    char host[260];
    GetMakerHost(MakerHost::kSecondWebSite, host);
    Append(&out, "https://%s/software/newsletter.html?software=Klangor&appname=%s&version=%s", host,
           "Klangor", kProgramVersion);
    AppendRefData(&out);
    Open(url.data());
}
