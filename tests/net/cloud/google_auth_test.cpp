/*
 * Checks how Google Drive tokens are kept in settings, refreshed, and obtained through a browser,
 * plus the JSON path lookup. Token tests start from the state the fixture leaves, or reseed it
 * with StoreTokens, then call the service or the free functions and compare return codes, stored
 * settings and the requests its server recorded. The clock is pinned so that expiry times can be
 * compared exactly. Browser tests also replace the URL opener, so a redirect reaches
 * HandleRedirectURL without a real browser.
 */
#include "net/cloud/google_auth.h"

#include "core/files/process.h"
#include "core/formats/json_tree.h"
#include "core/net/browser_redirect.h"
#include "core/net/http_request.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "net/cloud/google_drive.h"
#include "tests/net/cloud/drive_server_helper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using drivetest::DriveFixture;
using drivetest::QueryValue;
using drivetest::RecordingContext;

// Expiry is stored as an absolute time, so a lifetime of 3599 seconds must read back as exactly
// 1800003599.
constexpr int64_t kNow = 1800000000;
int64_t FixedClock()
{
    return kNow;
}

// A missing entry reads as the empty default, so the tests can't tell a removed setting from one
// stored empty.
std::string Stored(const char* name)
{
    char value[260];
    ReadSettingString(kSettingsCurrentUser, kGoogleDriveAuthSection, name, "", value);
    return value;
}

// Tokens go through the enciphered reader, unlike the scope list and the expiry, which Stored
// reads as plain settings.
std::string StoredSecret(const char* name)
{
    LStringLongTemplate<char> value;
    ReadEncipheredLongSetting(kGoogleDriveAuthSection, name, &value);
    return value.Text();
}

// Tests that never call StoreTokens depend on the tokens and the drive.file scope already present
// after SetUp. Those that need an empty start call ClearAuthorization first.
class GoogleTokens : public DriveFixture
{
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        SetGoogleAuthClock(FixedClock);
    }
    // Counts refreshes and code exchanges alike, since both post to the same endpoint.
    size_t TokenRequests() { return drive->RequestsTo("POST", "/token").size(); }
    GoogleDriveService service;
    RecordingContext ctx;
};

TEST_F(GoogleTokens, AccessTokenIsUsedWhileMoreThan1199SecondsRemain)
{
    // The first two rows pin the boundary: 1200 seconds left keeps the token, 1199 replaces it. A
    // negative value is a token that has already expired.
    const struct
    {
        int64_t remaining;
        bool refreshed;
    } cases[] = {{1200, false}, {1199, true}, {-5, true}, {86400, false}};
    for (const auto& c : cases) {
        StoreTokens(GoogleScopeText(0), c.remaining);
        // The recorded requests pile up over the loop, so each case looks at the difference rather
        // than the total.
        size_t before = TokenRequests();
        ASSERT_EQ(service.EnsureAccessToken(&ctx), 0) << c.remaining;
        EXPECT_EQ(TokenRequests() - before, c.refreshed ? 1u : 0u) << c.remaining;
        EXPECT_EQ(StoredSecret("AccessToken"), c.refreshed ? "access-2" : "access-0") << c.remaining;
        // With 1200 seconds left the stored 1800001200 stays; after a refresh it becomes
        // 1800003599, counted from now and not from the old expiry.
        EXPECT_EQ(Stored("AccessTokenExpires"),
                  std::to_string(c.refreshed ? kNow + 3599 : kNow + c.remaining));
    }
    // The refresh body carries the stored refresh token and the client id.
    auto posts = drive->RequestsTo("POST", "/token");
    ASSERT_FALSE(posts.empty());
    // QueryValue expects a URL query, so a question mark is put before the form body. The last
    // post comes from the case with -5, because the 86400 case sends nothing.
    EXPECT_EQ(QueryValue("?" + posts.back().body, "refresh_token"), "refresh-1");
    EXPECT_EQ(QueryValue("?" + posts.back().body, "grant_type"), "refresh_token");
    EXPECT_EQ(QueryValue("?" + posts.back().body, "client_id"), GoogleClientId());
    EXPECT_EQ(posts.back().headers["content-type"], "application/x-www-form-urlencoded");
}

// The setting is looked up at the time of use: a value written here is already in the next refresh
// request, and the fallback applies on the next call.
TEST_F(GoogleTokens, ClientIdIsASettingWithTheRegisteredDefault)
{
    EXPECT_EQ(GoogleClientId(), "315907264830-k2mqz8wx5tdy1pgj7rca0vnsb3ufoe4h.apps.googleusercontent.com");
    WriteSettingString(kSettingsCurrentUser, "Servers", "GoogleClientId", "42-test.apps.example");
    ASSERT_EQ(RefreshGoogleAccessToken(&ctx, kGoogleDriveAuthSection, GoogleScopeText(0).c_str()), 0);
    EXPECT_EQ(QueryValue("?" + drive->RequestsTo("POST", "/token").back().body, "client_id"),
              "42-test.apps.example");
    // A value that would change the form falls back to the default.
    WriteSettingString(kSettingsCurrentUser, "Servers", "GoogleClientId", "x&grant_type=password");
    EXPECT_EQ(GoogleClientId(), "315907264830-k2mqz8wx5tdy1pgj7rca0vnsb3ufoe4h.apps.googleusercontent.com");
}

TEST_F(GoogleTokens, AnswerWithoutLifetimeHoldsForAYear)
{
    drive->tokenAnswer =
        R"({"access_token":"access-3","scope":"https://www.googleapis.com/auth/drive.file"})";
    ASSERT_EQ(RefreshGoogleAccessToken(&ctx, kGoogleDriveAuthSection, GoogleScopeText(0).c_str()), 0);
    // 31557600 seconds is 365.25 days of 86400 seconds.
    EXPECT_EQ(Stored("AccessTokenExpires"), std::to_string(kNow + 31557600));
    EXPECT_EQ(StoredSecret("AccessToken"), "access-3");
}

// Both checks return 2, so the request count and the stored values are what tell a refusal before
// the request from one after it.
TEST_F(GoogleTokens, ScopesAreTestedBeforeAndAfterTheRefresh)
{
    // Stored drive.file, asked drive.readonly: refused before any request.
    EXPECT_EQ(RefreshGoogleAccessToken(&ctx, kGoogleDriveAuthSection, GoogleScopeText(1).c_str()), 2);
    EXPECT_EQ(TokenRequests(), 0u);
    // A request made only of stored pieces passes.
    StoreTokens(GoogleScopeText(0) + "+" + GoogleScopeText(1), 10);
    EXPECT_EQ(RefreshGoogleAccessToken(&ctx, kGoogleDriveAuthSection, GoogleScopeText(0).c_str()), 0);
    // An answer that grants less than asked stores nothing.
    StoreTokens(GoogleScopeText(0) + "+" + GoogleScopeText(1), 10);
    drive->tokenAnswer =
        R"({"access_token":"access-4","expires_in":100,"scope":"https://www.googleapis.com/auth/drive.file"})";
    std::string asked = GoogleScopeText(0) + "+" + GoogleScopeText(1);
    EXPECT_EQ(RefreshGoogleAccessToken(&ctx, kGoogleDriveAuthSection, asked.c_str()), 2);
    EXPECT_EQ(StoredSecret("AccessToken"), "access-0");
    // An expiry of now plus 10, not plus the answer's 100, shows that the refused answer was not
    // even partly written.
    EXPECT_EQ(Stored("AccessTokenExpires"), std::to_string(kNow + 10));
    EXPECT_TRUE(ctx.messages.empty()); // the refresh shows no message
}

TEST_F(GoogleTokens, CheckAlwaysRefreshesAndAsksForAuthorizationWhenRefused)
{
    // Starting from 9, a value no outcome here uses, proves that the call writes the status
    // itself.
    uint32_t status = 9;
    EXPECT_EQ(service.CheckAuthorization(&ctx, &status, 0), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(TokenRequests(), 1u); // the hour-long token alone is not enough
    status = 9;
    EXPECT_EQ(service.CheckAuthorization(&ctx, &status, 3), 2);
    EXPECT_EQ(status, 2u);
    // Changing what the server accepts makes the stored refresh token stale without touching the
    // settings.
    drive->refreshToken = "revoked";
    EXPECT_EQ(service.CheckAuthorization(&ctx, &status, 0), 2);
    EXPECT_EQ(status, 2u);
}

// Both failures return 2 to the caller; only the stored tokens show which of them happened. The
// 100 seconds left are below the 1200 limit, which forces the refresh attempt.
TEST_F(GoogleTokens, CacheIsDroppedOnlyWhenTheServerRefusesTheRefreshToken)
{
    // Unreachable token endpoint: the cache stays for a later try.
    StoreTokens(GoogleScopeText(0), 100);
    WriteSettingString(kSettingsCurrentUser, "Servers", "GoogleToken", "127.0.0.1:1");
    EXPECT_EQ(service.EnsureAccessToken(&ctx), 2);
    EXPECT_EQ(StoredSecret("RefreshToken"), "refresh-1");
    // The endpoint answers that the refresh token is no longer valid.
    WriteSettingString(kSettingsCurrentUser, "Servers", "GoogleToken", drive->hostPort().c_str());
    drive->refreshToken = "another";
    EXPECT_EQ(service.EnsureAccessToken(&ctx), 2);
    EXPECT_EQ(StoredSecret("RefreshToken"), "");
    EXPECT_EQ(Stored("Scopes"), "");
    uint32_t status = 0;
    EXPECT_EQ(service.CheckAuthorization(&ctx, &status, 0), 2);
    EXPECT_EQ(status, 2u);
}

// Covers all four entries, the two plain ones and the two enciphered ones.
TEST_F(GoogleTokens, ClearAuthorizationRemovesTheSection)
{
    service.ClearAuthorization();
    for (const char* name : {"Scopes", "AccessTokenExpires"})
        EXPECT_EQ(Stored(name), "") << name;
    EXPECT_EQ(StoredSecret("AccessToken"), "");
    EXPECT_EQ(StoredSecret("RefreshToken"), "");
}

// The browser: fetches the authorization page and hands the redirect it
// answers with to the URL handler, as the desktop does with our scheme.
std::string g_openedUrl;
bool FollowAuthorizationPage(const char* url)
{
    g_openedUrl = url;
    std::string copy = url;
    // The lambda captures a copy of the address, so it doesn't depend on the caller's pointer
    // staying valid after this function returns. If no redirect comes back, the handler is not
    // called.
    drivetest::StartBrowser([copy] {
        std::string redirect = drivetest::FetchRedirect(copy);
        if (!redirect.empty())
            HandleRedirectURL(redirect.c_str());
    });
    return true;
}

// A browser whose user ends up at a redirect of its own making.
std::string g_fixedRedirect;
bool AnswerWithFixedRedirect(const char* url)
{
    g_openedUrl = url;
    // The redirect is read when the lambda runs, so a test must set it before it starts the
    // authorization.
    drivetest::StartBrowser([] { HandleRedirectURL(g_fixedRedirect.c_str()); });
    return true;
}

class GoogleBrowserFlow : public GoogleTokens
{
protected:
    void SetUp() override
    {
        GoogleTokens::SetUp();
        SetURLOpener(FollowAuthorizationPage);
    }
    // Browsers are joined first, because one still running could use the server or the redirect
    // handler while the fixture is being taken down.
    void TearDown() override
    {
        drivetest::JoinBrowsers();
        SetURLOpener(nullptr);
        GoogleTokens::TearDown();
    }
};

TEST_F(GoogleBrowserFlow, AuthorizationCodeBecomesStoredTokensAndMergedScopes)
{
    // Stored drive.file; the open command asks for drive.readonly.
    ASSERT_EQ(service.Authorize(&ctx, 1), 0) << (ctx.messages.empty() ? "" : ctx.messages[0]);
    EXPECT_EQ(TokenRequests(), 1u); // only the code exchange: the refresh failed before asking
    // The new scope is joined to the stored ones with a plus sign, stored scopes first.
    EXPECT_EQ(Stored("Scopes"), GoogleScopeText(0) + "+" + GoogleScopeText(1));
    EXPECT_EQ(StoredSecret("AccessToken"), "access-1");
    EXPECT_EQ(StoredSecret("RefreshToken"), "refresh-1");
    EXPECT_EQ(Stored("AccessTokenExpires"), std::to_string(kNow + 3599));

    std::string expected =
        "https://" + drive->hostPort() + "/o/oauth2/v2/auth?client_id=" + GoogleClientId() +
        "&redirect_uri=orvo.klangor:googleauth&response_type=code&include_granted_scopes=true"
        "&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.readonly&state=";
    // Only the part up to the state is compared, as its value isn't known to the test beforehand.
    EXPECT_EQ(g_openedUrl.substr(0, expected.size()), expected);
    EXPECT_EQ(QueryValue(g_openedUrl, "code_challenge_method"), "S256");
    EXPECT_FALSE(QueryValue(g_openedUrl, "state").empty());

    auto exchange = drive->RequestsTo("POST", "/token").back();
    std::string verifier = QueryValue("?" + exchange.body, "code_verifier");
    // Comparing the whole body fixes the order of the fields and rules out extra ones. The colon
    // of the redirect address is escaped here, while the page address above carries it as it is.
    EXPECT_EQ(exchange.body, "code=auth-code-7&client_id=" + GoogleClientId() +
                                 "&redirect_uri=orvo.klangor%3Agoogleauth&grant_type=authorization_code"
                                 "&code_verifier=" +
                                 verifier);
    // Only the first progress line has a fixed position; the other two may appear anywhere in the
    // list.
    EXPECT_EQ(ctx.lines.front(), "0Checking authorization status");
    EXPECT_NE(std::find(ctx.lines.begin(), ctx.lines.end(), "1Waiting for redirect from web browser"),
              ctx.lines.end());
    EXPECT_NE(std::find(ctx.lines.begin(), ctx.lines.end(), "1Requesting access token"), ctx.lines.end());

    // Asking again for the same scope repeats it in the stored list; a
    // scope already stored is not added twice.
    ASSERT_EQ(AuthorizeGoogleInBrowser(&ctx, kGoogleDriveAuthSection,
                                       (GoogleScopeText(1) + "+" + GoogleScopeText(2)).c_str()),
              0);
    // Stored scopes 0 and 1 merged with the asked 1 and 2 give 0, 1, 2.
    EXPECT_EQ(Stored("Scopes"), GoogleScopeText(0) + "+" + GoogleScopeText(1) + "+" + GoogleScopeText(2));
}

// The rows are a denial, a state that doesn't match, a missing state and a redirect with no
// parameters. All end in the same message.
TEST_F(GoogleBrowserFlow, RedirectsWithoutAValidCodeStoreNothing)
{
    SetURLOpener(AnswerWithFixedRedirect);
    service.ClearAuthorization();
    const struct
    {
        std::string redirect;
        const char* message;
    } cases[] = {
        {"orvo.klangor:googleauth?error=access_denied", "Couldn't parse access token from response."},
        {"orvo.klangor:googleauth?code=auth-code-7&state=forged",
         "Couldn't parse access token from response."},
        {"orvo.klangor:googleauth?code=auth-code-7", "Couldn't parse access token from response."},
        {"orvo.klangor://googleauth/", "Couldn't parse access token from response."},
    };
    for (const auto& c : cases) {
        g_fixedRedirect = c.redirect;
        // A fresh context for each case keeps the count of messages at one.
        RecordingContext run;
        EXPECT_EQ(AuthorizeGoogleInBrowser(&run, kGoogleDriveAuthSection, GoogleScopeText(0).c_str()), 2)
            << c.redirect;
        ASSERT_EQ(run.messages.size(), 1u) << c.redirect;
        EXPECT_EQ(run.messages[0], c.message);
        EXPECT_EQ(StoredSecret("AccessToken"), "") << c.redirect;
        EXPECT_EQ(Stored("Scopes"), "") << c.redirect;
    }
    // The redirect is rejected before the code exchange, so even the rows carrying a code send
    // nothing.
    EXPECT_EQ(TokenRequests(), 0u);
}

TEST_F(GoogleBrowserFlow, AnswerWithoutRefreshTokenIsRefused)
{
    service.ClearAuthorization();
    // The access token alone would be usable, but without a refresh token the whole answer is
    // dropped.
    drive->codeAnswer = R"({"access_token":"access-1","expires_in":3599})";
    EXPECT_EQ(AuthorizeGoogleInBrowser(&ctx, kGoogleDriveAuthSection, GoogleScopeText(0).c_str()), 2);
    ASSERT_EQ(ctx.messages.size(), 1u);
    EXPECT_EQ(ctx.messages[0], "Tokens were not valid");
    EXPECT_EQ(StoredSecret("AccessToken"), "");
    // A refused code exchange is a failed post.
    drive->redirectCode = "stale-code";
    RecordingContext again;
    EXPECT_EQ(AuthorizeGoogleInBrowser(&again, kGoogleDriveAuthSection, GoogleScopeText(0).c_str()), 2);
    // The answer set above is still in place, so the different message shows that the exchange
    // itself failed this time.
    EXPECT_EQ(again.messages, std::vector<std::string>{"Unable to post authorization request."});
    EXPECT_EQ(StoredSecret("AccessToken"), "");
}

// In a path, a slash steps into a member and a bracketed number picks an array element, counted
// from zero. Stepping into a string, as in token/x, counts as not found.
TEST(GoogleJsonPath, MembersByPathAndIndex)
{
    const char* text = R"({"a":{"b":"deep"},"items":[{"id":"x"},{"id":"y","sub":{"n":"7"}}],"token":"t"})";
    LJsonTreeObject root;
    const char* cursor = text;
    LJsonTreeObject::Parse(&cursor, &root);
    const struct
    {
        const char* path;
        bool found;
        const char* value;
    } cases[] = {
        {"token", true, "t"},       {"a/b", true, "deep"},         {"items[0]/id", true, "x"},
        {"items[1]/id", true, "y"}, {"items[1]/sub/n", true, "7"}, {"items[2]/id", false, ""},
        {"a/c", false, ""},         {"missing", false, ""},        {"token/x", false, ""},
    };
    for (const auto& c : cases) {
        LStringLongTemplate<char> out;
        // The leading sign shows that a found value is appended, and that a miss leaves the output
        // as it was.
        out.Assign("=");
        EXPECT_EQ(JsonPathGetString(&root, c.path, &out), c.found) << c.path;
        EXPECT_EQ(std::string(out.Text()), std::string("=") + c.value) << c.path;
    }
    // The growable output grows fourfold; the bounded one takes what fits
    // and writes no terminator.
    std::string big(400, 'v');
    std::string doc = "{\"big\":\"" + big + "\"}";
    LJsonTreeObject bigRoot;
    cursor = doc.c_str();
    LJsonTreeObject::Parse(&cursor, &bigRoot);
    LStringLongTemplate<char> grown;
    grown.Assign("ab");
    grown.Reserve(300);
    ASSERT_TRUE(JsonPathGetString(&bigRoot, "big", &grown));
    // Two characters plus 400 don't fit in the reserved 300, so the capacity becomes 4 * 300 =
    // 1200.
    EXPECT_EQ(grown.Capacity(), 1200u);
    EXPECT_EQ(std::string(grown.Text()), "ab" + big);

    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    // Writing starts at offset 2 and must stop at 8, so the first four-letter value fills offsets
    // 2 to 5.
    LFormatOutput bounded{buffer, 2, 8};
    EXPECT_TRUE(JsonPathGetText(&root, "a/b", &bounded));
    EXPECT_EQ(bounded.length, 6u);
    EXPECT_EQ(std::string(buffer, 8), "##deep##");
    EXPECT_TRUE(JsonPathGetText(&root, "token", &bounded));
    EXPECT_TRUE(JsonPathGetText(&root, "a/b", &bounded));
    // The single letter takes offset 6, which leaves room for just the first letter of the next
    // value. The call still returns true, so a cut value can't be told from a whole one by the
    // result.
    EXPECT_EQ(bounded.length, 8u);
    // The ninth character is still the filler, so nothing was written past the limit.
    EXPECT_EQ(std::string(buffer, 9), "##deeptd#");
    EXPECT_FALSE(JsonPathGetText(&root, "nothing", &bounded));
    root.FreeContents();
    bigRoot.FreeContents();
}

} // namespace
