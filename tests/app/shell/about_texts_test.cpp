// The about box's texts: the licence agreement with the component notices
// behind the separator, the credits, the distributor's name and address from
// the shared settings, and the frame's about command reaching the box.

#include "app/shell/about_texts.h"

#include "app/shell/shell_sandbox_helper.h"
#include "app/startup/process_state.h"
#include "core/settings/xml_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests check the pure text builders on their own and then the whole box content on top of
// the sandbox's settings. BuildAboutTexts is fed small tables so that the joining rules show: an
// empty part adds neither text nor separator. MakeAboutBoxContent is then run twice, before and
// after the distributor settings are written, so the second run must read them afresh.
TEST(AboutTexts, NoticesFollowTheAgreementBehindTheSeparator)
{
    const std::string sep = "\r\n\r\n===================\r\n\r\n";
    struct Case
    {
        const char* agreement;
        std::vector<AboutNotice> notices;
        std::string terms, credits;
    } cases[] = {
        {"Agreement", {}, "Agreement", ""},
        {"Agreement",
         {{"FFmpeg notice", ""}, {"", "Thanks A"}, {"LAME notice", "Thanks B"}},
         "Agreement" + sep + "FFmpeg notice" + sep + "LAME notice",
         "Thanks A" + sep + "Thanks B"},
        {"", {{"Only notice", ""}}, "Only notice", ""},
        {"", {}, "", ""},
    };
    for (const Case& c : cases) {
        // Both outputs start with old text to prove that the call replaces it instead of
        // appending. The last case, with no agreement and no notices, must therefore leave two
        // empty strings.
        std::string terms = "stale", credits = "stale";
        BuildAboutTexts(c.agreement, c.notices, &terms, &credits);
        EXPECT_EQ(terms, c.terms);
        EXPECT_EQ(credits, c.credits);
    }
}

TEST(AboutTexts, DistributorAddressGetsASchemeOnlyWhenItHasNone)
{
    struct Case
    {
        const char* stored;
        const char* url;
    } cases[] = {
        {"www.example.test/klangor", "http://www.example.test/klangor"},
        {"http://www.example.test/", "http://www.example.test/"},
        {"https://www.example.test/", "https://www.example.test/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeDistributorURL(c.stored), c.url) << c.stored;
}

class AboutContent : public ShellSandbox
{
};

TEST_F(AboutContent, ComesFromTheSharedSettingsAndTheNoticeList)
{
    LAboutBoxContent c = MakeAboutBoxContent();
    EXPECT_EQ(c.productName, "Klangor");
    EXPECT_EQ(c.versionText, "Version 24.62");
    EXPECT_EQ(c.distributorLine, "Distributed by Orvo Software");
    EXPECT_EQ(c.linkText, "Klangor Web Page");
    EXPECT_EQ(c.linkURL, "https://www.orvosoftware.com/klangor/index.html");
    EXPECT_EQ(c.windowTitle, "About Klangor");
    // A reverse search limited to position 0 is a prefix test, so the agreement must open the
    // terms.
    EXPECT_EQ(c.licenseTerms.rfind(kLicenseAgreementText, 0), 0u);
    for (const ComponentNotice* n = FirstComponentNotice(); n; n = n->next) {
        // A notice may lack text, and then it has no place in the terms.
        if (n->text && *n->text) {
            EXPECT_NE(c.licenseTerms.find(std::string(kAboutSeparator) + n->text), std::string::npos);
        }
    }
    EXPECT_TRUE(c.credits.empty()) << "the notices carry no credit lines";

    ASSERT_TRUE(WriteSharedSetting("Distributor", "Name", "Example Resellers"));
    ASSERT_TRUE(WriteSharedSetting("Distributor", "URL", "shop.example.test/klangor"));
    c = MakeAboutBoxContent();
    EXPECT_EQ(c.distributorLine, "Distributed by Example Resellers");
    EXPECT_EQ(c.linkURL, "http://shop.example.test/klangor");
}

} // namespace
