#include "core/settings/diagnostic_record.h"

#include "core/settings/settings_fixture_helper.h"
#include "core/settings/settings_store.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

using DiagnosticRecord = SettingsSandbox;

std::string Rdf(const char* name)
{
    char out[kSettingTextSize];
    ReadSettingString(kSettingsCurrentUser, "RDF", name, "<none>", out);
    return out;
}

TEST_F(DiagnosticRecord, ReplacesTheRecordWithTextTimeThreadAndCallers)
{
    const long long before = (long long)time(nullptr);
    RecordDiagnosticMessage("first");
    RecordDiagnosticMessage("PKT_SZ: 10000001");
    EXPECT_EQ(Rdf("ID"), "PKT_SZ: 10000001");
    const long long at = std::stoll(Rdf("Time"));
    EXPECT_GE(at, before);
    EXPECT_LE(at, (long long)time(nullptr));
    EXPECT_EQ(Rdf("Thread"), "Unnamed");
    const std::string stack = Rdf("CallStack");
    EXPECT_FALSE(stack.empty());
    size_t lines = 1;
    for (char c : stack)
        lines += c == '\n';
    EXPECT_LE(lines, 6u);
}

TEST_F(DiagnosticRecord, EmptyTextIsUnknownAndTheShellNamesTheThread)
{
    SetDiagnosticThreadNameLookup([] { return "EXPT"; });
    RecordDiagnosticMessage(nullptr);
    EXPECT_EQ(Rdf("ID"), "Unknown");
    EXPECT_EQ(Rdf("Thread"), "EXPT");
    SetDiagnosticThreadNameLookup([]() -> const char* { return nullptr; });
    RecordDiagnosticMessage("");
    EXPECT_EQ(Rdf("ID"), "Unknown");
    EXPECT_EQ(Rdf("Thread"), "Unnamed");
    SetDiagnosticThreadNameLookup(nullptr);
}

} // namespace
