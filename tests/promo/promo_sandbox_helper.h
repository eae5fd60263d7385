#pragma once

// The promotion features over private folders: XDG and HOME point at a fresh
// temporary folder, the URL opener and the command runner record, the clock
// is the test's, the shell's query pieces are small stand-ins that say what
// they add, and a user systemd is reported present.

#include "core/settings/settings_store.h"
#include "promo/promo_services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class PromoSandbox : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static std::vector<std::string>& OpenedUrls();
    static std::vector<std::vector<std::string>>& Commands();
    // The clock every promotion step reads.
    static int64_t now;
    // What the stand-in services answer.
    static uint32_t daysSinceInstall;
    static bool hasInstallDate;
    static std::vector<PromoUsageCount> usageCounts;
    static int missingRelatedPrograms;
    static int relatedOffers;
    static int loginAnswer;
    static int loginQuestions;
    static bool loginAgentInstalled;
    static int loginAgentWrites;
    static std::vector<std::string> arguments;
    static int commandStatus; // what every recorded command answers
    static bool userSystemd;

    std::string Setting(const char* section, const char* name);
    void Set(const char* section, const char* name, const char* value);
    std::string folder_;
};
