#include "net/cloud/microsoft_auth.h"

#include "core/files/process.h"
#include "core/net/browser_redirect.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "net/cloud/google_auth.h"
#include "net/cloud/onedrive.h"
#include "tests/net/cloud/onedrive_server_helper.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using drivetest::QueryValue;
using onedrivetest::kNow;
using onedrivetest::OneDriveFixture;
using onedrivetest::SleeplessContext;

const std::string kScopes =
    "https://graph.microsoft.com/user.read https://graph.microsoft.com/files.readwrite";
const std::string kEncodedScopes =
    "https%3A%2F%2Fgraph.microsoft.com%2Fuser.read%20https%3A%2F%2Fgraph.microsoft.com%2Ffiles.readwrite";

std::string Plain(const char* name)
{
    char value[260];
    ReadSettingString(kSettingsCurrentUser, kMicrosoftAuthSection, name, "", value);
    return value;
}

std::string Secret(const char* name)
{
    LStringLongTemplate<char> value;
    ReadEncipheredLongSetting(kMicrosoftAuthSection, name, &value);
    return value.Text();
}

class MicrosoftTokens : public OneDriveFixture
{
protected:
    size_t TokenPosts() { return service->RequestsTo("POST", "/consumers/oauth2/v2.0/token").size(); }
    nettest::TestRequest LastTokenPost()
    {
        return service->RequestsTo("POST", "/consumers/oauth2/v2.0/token").back();
    }
    size_t MeRequests() { return service->RequestsTo("GET", "/v1.0/me").size(); }
    OneDriveService drive;
    SleeplessContext ctx;
};

TEST_F(MicrosoftTokens, ScopesAndCredentialsAreSettingsWithTheRegisteredDefaults)
{
    EXPECT_EQ(OneDriveScopes(), kScopes);
    EXPECT_EQ(MicrosoftClientId(), "7c41e0f3-95ab-4e8d-a1c2-60b9f5d8e7a4");
    std::string secret = MicrosoftClientSecret();
    EXPECT_EQ(secret.size(), 10u);
    for (char c : secret)
        EXPECT_TRUE(isalpha(static_cast<unsigned char>(c))) << secret;

    // The refresh request carries them, form-encoded.
    ASSERT_EQ(RefreshMicrosoftAccessToken(&ctx, kScopes.c_str()), 0);
    EXPECT_EQ(LastTokenPost().body, "client_id=7c41e0f3-95ab-4e8d-a1c2-60b9f5d8e7a4&client_secret=" + secret +
                                        "&scope=" + kEncodedScopes +
                                        "&refresh_token=refresh-1&redirect_uri=orvo.klangor%3A%2F%2Fmsauth"
                                        "&grant_type=refresh_token");
    EXPECT_EQ(LastTokenPost().headers["content-type"], "application/x-www-form-urlencoded");

    WriteSettingString(kSettingsCurrentUser, "Servers", "MicrosoftClientId", "1111-2222");
    WriteEncipheredSetting("Servers", "MicrosoftClientSecret", "a&b=c");
    ASSERT_EQ(RefreshMicrosoftAccessToken(&ctx, kScopes.c_str()), 0);
    EXPECT_EQ(QueryValue("?" + LastTokenPost().body, "client_id"), "1111-2222");
    EXPECT_EQ(QueryValue("?" + LastTokenPost().body, "client_secret"), "a&b=c");
    // An id that would change the form falls back to the default.
    WriteSettingString(kSettingsCurrentUser, "Servers", "MicrosoftClientId", "x&grant_type=password");
    EXPECT_EQ(MicrosoftClientId(), "7c41e0f3-95ab-4e8d-a1c2-60b9f5d8e7a4");
}

TEST_F(MicrosoftTokens, TokenAnswersAreParsed)
{
    const struct
    {
        const char* body;
        int result;
        const char* access;
        int64_t expiry;
        const char* refresh;
    } cases[] = {
        {R"({"access_token":"a","expires_in":3599,"refresh_token":"r"})", 0, "a", kNow + 3599, "r"},
        {R"({"access_token":"a","expires_in":3599.0,"refresh_token":"r"})", 0, "a", kNow + 3599, "r"},
        {R"({"access_token":"a","expires_in":3599.7})", 0, "a", kNow + 3599, ""},
        {R"({"access_token":"a","expires_in":60,"refresh_token":5})", 0, "a", kNow + 60, ""},
        {R"({"access_token":"a","expires_in":0,"refresh_token":"r"})", 2, "", 0, ""},
        {R"({"access_token":"a","expires_in":0.0})", 2, "", 0, ""},
        {R"({"access_token":"a","refresh_token":"r"})", 2, "", 0, ""},
        {R"({"access_token":"","expires_in":10})", 2, "", 0, ""},
        {R"({"expires_in":10,"refresh_token":"r"})", 2, "", 0, ""},
        {R"({"error":"invalid_grant"})", 2, "", 0, ""},
    };
    for (const auto& c : cases) {
        LStringLongTemplate<char> access, refresh;
        access.Assign("old");
        refresh.Assign("old");
        int64_t expiry = 7;
        EXPECT_EQ(ParseMicrosoftTokenResponse(&ctx, &access, &expiry, &refresh, c.body), c.result) << c.body;
        if (c.result == 0) {
            EXPECT_STREQ(access.Text(), c.access) << c.body;
            EXPECT_EQ(expiry, c.expiry) << c.body;
            EXPECT_STREQ(refresh.Text(), c.refresh) << c.body;
        }
    }
    EXPECT_TRUE(ctx.messages.empty());
}

TEST_F(MicrosoftTokens, RefreshReplacesTheAccessTokenAndKeepsTheRefreshToken)
{
    service->refreshAnswer = R"({"access_token":"access-2","expires_in":3599.0,"refresh_token":"rotated"})";
    uint32_t status = 9;
    ASSERT_EQ(drive.CheckAuthorization(&ctx, &status, 1), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(TokenPosts(), 1u);
    EXPECT_EQ(Secret("AccessToken"), "access-2");
    EXPECT_EQ(Plain("AccessTokenExpires"), std::to_string(kNow + 3599));
    EXPECT_EQ(Secret("RefreshToken"), "refresh-1");
    EXPECT_EQ(ctx.lines.front(), "0Refreshing access token");

    // A refused refresh token: the access token is gone and authorization is asked for.
    service->refreshToken = "another";
    SleeplessContext refused;
    status = 0;
    EXPECT_EQ(drive.CheckAuthorization(&refused, &status, 0), 2);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(refused.messages, std::vector<std::string>{"Couldn't parse access token from response."});
    EXPECT_EQ(Secret("AccessToken"), "");
    EXPECT_EQ(Plain("AccessTokenExpires"), "");

    // An unreachable endpoint: the token was deleted before the exchange.
    StoreTokens("access-0", 3600, "refresh-1");
    WriteSettingString(kSettingsCurrentUser, "Servers", "MicrosoftLogin", "127.0.0.1:1");
    SleeplessContext offline;
    EXPECT_EQ(drive.CheckAuthorization(&offline, &status, 0), 2);
    EXPECT_EQ(status, 2u);
    EXPECT_EQ(offline.messages, std::vector<std::string>{"Couldn't request access token."});
    EXPECT_EQ(Secret("AccessToken"), "");
    EXPECT_EQ(Secret("RefreshToken"), "refresh-1");
}

TEST_F(MicrosoftTokens, WithoutRefreshTokenTheAccessTokenIsValidated)
{
    const struct
    {
        const char* token;
        int64_t remaining;
        int result;
        bool asked;
        bool kept;
    } cases[] = {
        {"access-1", 1200, 0, true, true},   {"access-1", 1199, 2, false, false},
        {"access-1", -100, 2, false, false}, {"revoked", 3600, 2, true, false},
        {"", 3600, 2, false, false},
    };
    for (const auto& c : cases) {
        StoreTokens(c.token, c.remaining, "");
        size_t before = MeRequests();
        uint32_t status = 9;
        SleeplessContext run;
        EXPECT_EQ(drive.CheckAuthorization(&run, &status, 0), c.result) << c.token << c.remaining;
        EXPECT_EQ(status, c.result == 0 ? 0u : 2u);
        EXPECT_EQ(MeRequests() - before, c.asked ? 1u : 0u) << c.token << c.remaining;
        EXPECT_EQ(Secret("AccessToken"), c.kept ? c.token : "") << c.token << c.remaining;
        // An empty token ends the check before anything is deleted.
        bool expiryKept = c.kept || !*c.token;
        EXPECT_EQ(Plain("AccessTokenExpires"), expiryKept ? std::to_string(kNow + c.remaining) : "");
        EXPECT_TRUE(run.messages.empty());
    }
    EXPECT_EQ(TokenPosts(), 0u);
    auto me = service->RequestsTo("GET", "/v1.0/me");
    EXPECT_EQ(me.front().headers["authorization"], "Bearer access-1");
}

TEST_F(MicrosoftTokens, AccessTokenIsNeverStoredInClear)
{
    ASSERT_EQ(RefreshMicrosoftAccessToken(&ctx, kScopes.c_str()), 0);
    EXPECT_EQ(Secret("AccessToken"), "access-2");
    EXPECT_EQ(Plain("AccessToken"), "");
    // The section's file is the user's alone and holds neither token in clear.
    bool found = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_)) {
        if (!entry.is_regular_file())
            continue;
        std::string text = nettest::ReadWholeFile(entry.path().string());
        if (text.find("MicrosoftAuth") == std::string::npos)
            continue;
        found = true;
        struct stat info;
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
        EXPECT_EQ(text.find("access-2"), std::string::npos);
        EXPECT_EQ(text.find("refresh-1"), std::string::npos);
    }
    EXPECT_TRUE(found);

    drive.ClearAuthorization();
    for (const char* name : {"AccessToken", "AccessTokenExpires", "RefreshToken"}) {
        EXPECT_EQ(Plain(name), "") << name;
        EXPECT_EQ(Secret(name), "") << name;
    }
}

// The browser: fetches the sign-in page and hands the redirect it answers
// with to the URL handler, as the desktop does with our scheme.
std::string g_openedUrl;
bool FollowSignInPage(const char* url)
{
    g_openedUrl = url;
    std::string copy = url;
    drivetest::StartBrowser([copy] {
        std::string redirect = drivetest::FetchRedirect(copy);
        if (!redirect.empty())
            HandleRedirectURL(redirect.c_str());
    });
    return true;
}

std::string g_fixedRedirect;
bool AnswerWithFixedRedirect(const char* url)
{
    g_openedUrl = url;
    drivetest::StartBrowser([] { HandleRedirectURL(g_fixedRedirect.c_str()); });
    return true;
}

class MicrosoftBrowserFlow : public MicrosoftTokens
{
protected:
    void SetUp() override
    {
        MicrosoftTokens::SetUp();
        SetURLOpener(FollowSignInPage);
    }
    void TearDown() override
    {
        drivetest::JoinBrowsers();
        SetURLOpener(nullptr);
        MicrosoftTokens::TearDown();
    }
};

TEST_F(MicrosoftBrowserFlow, CodeBecomesStoredTokensWithOrWithoutSlash)
{
    for (bool slash : {false, true}) {
        service->slashBeforeQuery = slash;
        StoreTokens("stale", 3600, "stale-refresh");
        SleeplessContext run;
        ASSERT_EQ(drive.Authorize(&run, 2), 0) << (run.messages.empty() ? "" : run.messages[0]);
        EXPECT_EQ(Secret("AccessToken"), "access-1");
        EXPECT_EQ(Secret("RefreshToken"), "refresh-1");
        EXPECT_EQ(Plain("AccessTokenExpires"), std::to_string(kNow + 3599));
        EXPECT_EQ(run.lines.front(), "0Waiting for authorization from Microsoft...");
        EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "0Requesting access token"), run.lines.end());
    }
    std::string expected = "https://" + service->hostPort() +
                           "/consumers/oauth2/v2.0/authorize?client_id=7c41e0f3-95ab-4e8d-a1c2-60b9f5d8e7a4"
                           "&response_type=code&redirect_uri=orvo.klangor://msauth&scope=" +
                           kEncodedScopes + "&response_mode=query&state=";
    EXPECT_EQ(g_openedUrl.substr(0, expected.size()), expected);
    EXPECT_EQ(QueryValue(g_openedUrl, "code_challenge_method"), "S256");
    auto exchange = LastTokenPost();
    std::string verifier = QueryValue("?" + exchange.body, "code_verifier");
    EXPECT_EQ(exchange.body, "client_id=7c41e0f3-95ab-4e8d-a1c2-60b9f5d8e7a4&scope=" + kEncodedScopes +
                                 "&code=ms-code-5&redirect_uri=orvo.klangor%3A%2F%2Fmsauth"
                                 "&grant_type=authorization_code&code_verifier=" +
                                 verifier);

    // Without a refresh token in the answer the next check validates instead.
    service->codeAnswer = R"({"access_token":"access-1","expires_in":3599})";
    ASSERT_EQ(drive.Authorize(&ctx, 0), 0);
    EXPECT_EQ(Secret("RefreshToken"), "");
    size_t posts = TokenPosts();
    uint32_t status = 9;
    EXPECT_EQ(drive.CheckAuthorization(&ctx, &status, 0), 0);
    EXPECT_EQ(TokenPosts(), posts);
    EXPECT_EQ(MeRequests(), 1u);
}

TEST_F(MicrosoftBrowserFlow, RedirectsWithoutAValidCodeStoreNothing)
{
    SetURLOpener(AnswerWithFixedRedirect);
    const char* parse = "Couldn't parse authorization request token from response.";
    const struct
    {
        std::string redirect;
        const char* message;
    } cases[] = {
        {"orvo.klangor://msauth?error=access_denied", parse},
        {"orvo.klangor://msauth?code=ms-code-5&state=forged", parse},
        {"orvo.klangor://msauth?code=ms-code-5", parse},
        {"orvo.klangor://msauth", parse},
        {"orvo.klangor://msauth#code=ms-code-5", parse},
    };
    for (const auto& c : cases) {
        g_fixedRedirect = c.redirect;
        StoreTokens("stale", 3600, "stale-refresh");
        SleeplessContext run;
        EXPECT_EQ(drive.Authorize(&run, 0), 2) << c.redirect;
        EXPECT_EQ(run.messages, std::vector<std::string>{c.message}) << c.redirect;
        // The section was cleared before the browser opened.
        EXPECT_EQ(Secret("AccessToken"), "") << c.redirect;
        EXPECT_EQ(Secret("RefreshToken"), "") << c.redirect;
    }
    EXPECT_EQ(TokenPosts(), 0u);

    // An answer without a token.
    SetURLOpener(FollowSignInPage);
    SleeplessContext refused;
    service->codeAnswer = R"({"error":"invalid_grant"})";
    EXPECT_EQ(drive.Authorize(&refused, 0), 2);
    EXPECT_EQ(refused.messages, std::vector<std::string>{"Couldn't parse access token from response."});
    EXPECT_EQ(Secret("AccessToken"), "");
    // Cancelled while waiting for the browser: 1, no message.
    SleeplessContext cancelled;
    cancelled.cancelAfterTests = 1;
    EXPECT_EQ(drive.Authorize(&cancelled, 0), 1);
    EXPECT_TRUE(cancelled.messages.empty());
}

} // namespace
