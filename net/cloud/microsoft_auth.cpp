#include "net/cloud/microsoft_auth.h"

#include "core/files/process.h"
#include "core/formats/json_document.h"
#include "core/net/browser_redirect.h"
#include "core/net/http_download.h"
#include "core/net/http_request.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/threads/task_context.h"
#include "net/cloud/cloud_service.h"
#include "net/cloud/google_auth.h"

#include <cmath>
#include <cstring>

namespace {

constexpr const char* kDefaultClientId = "7c41e0f3-95ab-4e8d-a1c2-60b9f5d8e7a4";
// The registration takes any secret word on refresh; the real check is the refresh token.
constexpr const char* kDefaultClientSecret = "KlangorApp";
// Scopes are names, not addresses: they keep the public Graph host whatever
// host the requests go to.
constexpr const char* kScopeHost = "graph.microsoft.com";

std::string Host(MakerHost which)
{
    char host[260];
    GetMakerHost(which, host);
    return host;
}

// Only characters that cannot change the form or the address.
bool IsPlainCredential(const char* text)
{
    if (!*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (!std::strchr("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~", *p))
            return false;
    return true;
}

std::string TokenUrl()
{
    return MicrosoftLoginBase() + "/consumers/oauth2/v2.0/token";
}

void StoreAccessToken(const LStringLongTemplate<char>& token, int64_t expiry)
{
    // Enciphered like every other credential: the plain value is never written.
    WriteEncipheredSetting(kMicrosoftAuthSection, "AccessToken", token.Text());
    char text[32];
    FormatToBuffer(text, sizeof text, "%lld", static_cast<long long>(expiry));
    WriteSettingString(kSettingsCurrentUser, kMicrosoftAuthSection, "AccessTokenExpires", text);
}

void DeleteAccessToken()
{
    DeleteSetting(kMicrosoftAuthSection, "AccessToken");
    DeleteSetting(kMicrosoftAuthSection, "AccessTokenExpires");
}

int PostToken(LTaskContext* ctx, const std::string& body, LStringLongTemplate<char>* response)
{
    return HttpPost(ctx, TokenUrl().c_str(), body.c_str(), response, kMicrosoftTokenTimeoutMs,
                    "application/x-www-form-urlencoded", nullptr);
}

// Form values as the encoding convention has it, scopes cut to 259 bytes.
std::string EncodedScopes(const char* scopes)
{
    char encoded[260];
    CloudUrlEncode(encoded, scopes ? scopes : "");
    return encoded;
}

} // namespace

std::string OneDriveScopes()
{
    return std::string("https://") + kScopeHost + "/user.read https://" + kScopeHost + "/files.readwrite";
}

std::string MicrosoftClientId()
{
    char id[260];
    ReadSettingString(kSettingsCurrentUser, "Servers", "MicrosoftClientId", kDefaultClientId, id);
    return IsPlainCredential(id) ? id : kDefaultClientId;
}

std::string MicrosoftClientSecret()
{
    LStringLongTemplate<char> secret;
    ReadEncipheredLongSetting("Servers", "MicrosoftClientSecret", &secret);
    return secret.IsEmpty() ? kDefaultClientSecret : secret.Text();
}

std::string MicrosoftLoginBase()
{
    return "https://" + Host(MakerHost::kMicrosoftLogin);
}

std::string MicrosoftGraphBase()
{
    return "https://" + Host(MakerHost::kMicrosoftGraph);
}

std::string ReadMicrosoftAccessToken()
{
    LStringLongTemplate<char> token;
    ReadEncipheredLongSetting(kMicrosoftAuthSection, "AccessToken", &token);
    return token.Text();
}

void ClearMicrosoftAuthorization()
{
    DeleteSetting(kMicrosoftAuthSection, "AccessToken");
    DeleteSetting(kMicrosoftAuthSection, "AccessTokenExpires");
    DeleteSetting(kMicrosoftAuthSection, "RefreshToken");
}

int ParseMicrosoftTokenResponse(LTaskContext*, LStringLongTemplate<char>* accessToken, int64_t* expiry,
                                LStringLongTemplate<char>* refreshToken, const char* body)
{
    accessToken->Clear();
    refreshToken->Clear();
    *expiry = 0;
    int64_t now = GoogleAuthNow();
    LJsonMember root;
    LJsonParser parser;
    LNullTaskContext quiet; // the parser's own message is not the user's
    int result = parser.Parse(&quiet, &root, body ? body : "");
    if (result != kCloudDone)
        return result;
    const LJsonMember* access = root.value.FindMember("access_token");
    if (!access || access->value.type != kJsonString || access->value.text.IsEmpty())
        return kCloudFailed;
    const LJsonMember* expires = root.value.FindMember("expires_in");
    if (!expires || expires->value.type != kJsonNumber)
        return kCloudFailed;
    // Whole seconds in 32 bits; a float such as 3599.0 is the same lifetime as 3599.
    double seconds = std::trunc(expires->value.NumberAsDouble());
    if (!(seconds >= double(INT32_MIN) && seconds <= double(INT32_MAX)) || seconds == 0)
        return kCloudFailed;
    accessToken->Assign(access->value.text.Text());
    *expiry = now + int32_t(seconds);
    const LJsonMember* refresh = root.value.FindMember("refresh_token");
    if (refresh && refresh->value.type == kJsonString)
        refreshToken->Assign(refresh->value.text.Text());
    return kCloudDone;
}

int AuthorizeMicrosoftInBrowser(LTaskContext* ctx, const char* scopes)
{
    ClearMicrosoftAuthorization();
    BrowserRedirectWaiter waiter;
    std::strcpy(waiter.name, kMicrosoftRedirectKey);
    RegisterRedirectHandler(waiter.name, &waiter);
    ctx->SetStatusText("Waiting for authorization from Microsoft...", 0);

    std::string state = OAuthRandomToken(24);
    std::string verifier = OAuthRandomToken(48);
    std::string url = MicrosoftLoginBase() +
                      "/consumers/oauth2/v2.0/authorize?client_id=" + MicrosoftClientId() +
                      "&response_type=code&redirect_uri=" + kMicrosoftRedirectUri +
                      "&scope=" + EncodedScopes(scopes) + "&response_mode=query&state=" + state +
                      "&code_challenge=" + OAuthPkceChallenge(verifier) + "&code_challenge_method=S256";
    if (url.size() > 8192)
        url.resize(8192);
    OpenURL(url.c_str());

    int result = WaitForBrowserRedirect(&waiter, ctx);
    if (result != kCloudDone) {
        if (result == kCloudFailed)
            ctx->ShowMessage("Couldn't authorize application.");
        UnregisterRedirectHandler(waiter.name);
        return result;
    }
    UnregisterRedirectHandler(waiter.name);
    if (ctx->IsCancelled())
        return kCloudCancelled;

    // "msauth", an optional '/', then '?' and the query.
    std::string received = waiter.url.Text();
    size_t question = received.size() > 6 && received[6] == '/' ? 7 : 6;
    if (received.size() < 7 || received.compare(0, 6, kMicrosoftRedirectKey) != 0 ||
        received.size() <= question || received[question] != '?') {
        ctx->ShowMessage("Couldn't parse authorization request token from response.");
        return kCloudFailed;
    }
    std::string query = received.substr(question + 1);
    std::string code = QueryStringValue(query.c_str(), "code");
    // A redirect that does not carry our state did not come from this request.
    if (code.empty() || QueryStringValue(query.c_str(), "state") != state) {
        ctx->ShowMessage("Couldn't parse authorization request token from response.");
        return kCloudFailed;
    }

    ctx->SetStatusText("Requesting access token", 0);
    std::string body = "client_id=";
    CloudUrlEncodeAppend(&body, MicrosoftClientId().c_str());
    body += "&scope=" + EncodedScopes(scopes) + "&code=";
    CloudUrlEncodeAppend(&body, code.c_str());
    body += "&redirect_uri=";
    CloudUrlEncodeAppend(&body, kMicrosoftRedirectUri);
    body += "&grant_type=authorization_code&code_verifier=" + verifier;
    LStringLongTemplate<char> response;
    result = PostToken(ctx, body, &response);
    if (result == kCloudFailed) {
        ctx->ShowMessage("Couldn't request access token.");
        return kCloudFailed;
    }
    if (result != kCloudDone)
        return result;

    LStringLongTemplate<char> accessToken, refreshToken;
    int64_t expiry = 0;
    result = ParseMicrosoftTokenResponse(ctx, &accessToken, &expiry, &refreshToken, response.Text());
    if (result == kCloudDone) {
        StoreAccessToken(accessToken, expiry);
        WriteEncipheredSetting(kMicrosoftAuthSection, "RefreshToken", refreshToken.Text());
        return kCloudDone;
    }
    if (result == kCloudFailed)
        ctx->ShowMessage("Couldn't parse access token from response.");
    return result;
}

int RefreshMicrosoftAccessToken(LTaskContext* ctx, const char* scopes)
{
    ctx->SetStatusText("Refreshing access token", 0);
    LStringLongTemplate<char> stored;
    ReadEncipheredLongSetting(kMicrosoftAuthSection, "RefreshToken", &stored);
    if (stored.IsEmpty()) {
        LSubTaskContext sub(ctx, 0, 0.1);
        return ValidateMicrosoftAccessToken(&sub);
    }
    // Gone before the exchange: a failed exchange leaves no token behind.
    DeleteAccessToken();

    std::string body = "client_id=";
    CloudUrlEncodeAppend(&body, MicrosoftClientId().c_str());
    body += "&client_secret=";
    CloudUrlEncodeAppend(&body, MicrosoftClientSecret().c_str());
    body += "&scope=" + EncodedScopes(scopes) + "&refresh_token=";
    CloudUrlEncodeAppend(&body, stored.Text());
    body += "&redirect_uri=";
    CloudUrlEncodeAppend(&body, kMicrosoftRedirectUri);
    body += "&grant_type=refresh_token";
    LStringLongTemplate<char> response;
    int result;
    {
        LSubTaskContext sub(ctx, 0.1, 0.8);
        result = PostToken(&sub, body, &response);
    }
    if (result == kCloudFailed) {
        ctx->ShowMessage("Couldn't request access token.");
        return kCloudFailed;
    }
    if (result != kCloudDone)
        return result;

    LStringLongTemplate<char> accessToken, refreshToken;
    int64_t expiry = 0;
    {
        LSubTaskContext sub(ctx, 0.9, 0.1);
        result = ParseMicrosoftTokenResponse(&sub, &accessToken, &expiry, &refreshToken, response.Text());
    }
    if (result == kCloudDone) {
        StoreAccessToken(accessToken, expiry);
        WriteEncipheredSetting(kMicrosoftAuthSection, "RefreshToken", stored.Text());
        return kCloudDone;
    }
    if (result == kCloudFailed)
        ctx->ShowMessage("Couldn't parse access token from response.");
    return result;
}

int ValidateMicrosoftAccessToken(LTaskContext* ctx)
{
    std::string token = ReadMicrosoftAccessToken();
    int64_t expires = ReadSettingInt64(kMicrosoftAuthSection, "AccessTokenExpires", 0);
    if (token.empty())
        return kCloudFailed;
    if (int32_t(expires - GoogleAuthNow()) <= 1199) {
        DeleteAccessToken();
        return kCloudFailed;
    }
    std::string header = "Authorization: Bearer " + token;
    LStringLongTemplate<char> body;
    int result = HttpGet(ctx, (MicrosoftGraphBase() + "/v1.0/me").c_str(), nullptr, header.c_str(), nullptr,
                         &body, nullptr, false);
    if (result == kCloudFailed)
        DeleteAccessToken();
    return result;
}
