#pragma once

// The program's web links and what their queries tell the maker about the
// installation (install id, usage counters and choices, referrer data, the
// feature-flag value, days and runs), the help pages and the usage counters.
// Values go into queries as stored, URL-encoded only where noted.

#include <cstdint>

struct LFormatOutput;

// Opens the help page of a topic: the local page under the resources folder
// ("help/<topic>.html") as a file URL when it exists, else the online help
// page with the link query, usage parameters, days and runs. Counts
// "Software"/"HelpOpens". Installed as the toolkit's help opener by
// InstallHelpTopicOpener.
void OpenHelpTopicPage(const char* topic);
void InstallHelpTopicOpener();

// "https://<web site>/<page>.html"; a page beginning with '+' comes from the
// second web site. Cut to 259 bytes.
void MakeMakerPageURL(char out[260], const char* page);
void OpenNewsletterPage();

// Opens a URL that came from a server (an update's information page, a
// promotion) only when its scheme is http or https; false otherwise.
bool OpenServerURL(const char* url);
bool IsWebURL(const char* url);
// Opens one of the program's own links (through the test recorder when set).
bool OpenWebLink(const char* url);

// Query pieces; each appends to out (the formatter writes no NUL: callers
// keep a zeroed buffer with room for one).
void AppendLinkQuery(LFormatOutput* out);
void AppendUsageParameters(LFormatOutput* out);
void AppendDaysAndRuns(LFormatOutput* out, int32_t days);
void AppendRefData(LFormatOutput* out);
void AppendInstallerSVar(LFormatOutput* out);
void AppendNetworkClass(LFormatOutput* out);
// Writes "&usage=%04X%02X" for one random entry of the usage counts table, or "".
void FormatUsageCode(char out[260]);

bool GetDaysSinceInstall(uint32_t* days);

// The 11-character install id, made once and kept in "Software"/"IID".
void GetInstallId(char out[260]);
void GenerateInstallId();
// The id of a 6-byte hardware address and a millisecond clock: Base64 of
// {address, bits 8-23 of ms} in little-endian order, no padding, '+' and '/'
// as '0'.
void MakeInstallId(const uint8_t address[6], uint32_t ms, char out[12]);

bool IsComponentUsed(const char* component);

// A random value name of section (not in the null-terminated excluded list)
// with its value as a number; false, "" and 0 when there is none.
bool PickRandomSettingValue(char name[260], uint32_t* number, const char* section,
                            const char* const* excluded);

// The usage counts table (up to 256 entries) that start-up loads; the first
// entry whose code is zero ends the used part.
struct UsageCountEntry
{
    uint32_t code;
    uint32_t count;
};
constexpr int kUsageCountEntries = 256;
void SetUsageCounts(const UsageCountEntry* entries, int count);
// Copies the used part of the table (up to 256 entries); answers its length.
int GetUsageCounts(UsageCountEntry out[kUsageCountEntries]);
