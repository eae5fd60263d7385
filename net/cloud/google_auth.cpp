#include "net/cloud/google_auth.h"

#include "core/files/process.h"
#include "core/formats/json_tree.h"
#include "core/net/browser_redirect.h"
#include "core/net/http_request.h"
#include "core/settings/base64.h"
#include "core/settings/enciphered_setting.h"
#include "core/settings/maker_hosts.h"
#include "core/settings/settings_sections.h"
#include "core/settings/settings_store.h"
#include "core/text/formatter.h"
#include "core/text/text_utilities.h"
#include "core/threads/task_context.h"
#include "net/cloud/cloud_service.h"
#include "platform/crypto/sha256.h"

#include <sys/random.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr const char* kScopeNames[] = {"drive.file", "drive.readonly", "drive"};
constexpr const char* kDefaultClientId =
    "315907264830-k2mqz8wx5tdy1pgj7rca0vnsb3ufoe4h.apps.googleusercontent.com";
constexpr uint64_t kGrowableLimit = 512ull * 1024 * 1024;

std::atomic<int64_t (*)()> g_clock{nullptr};

std::vector<std::string> SplitPieces(const char* text, char separator)
{
    std::vector<std::string> pieces;
    const char* p = text;
    for (;;) {
        const char* end = std::strchr(p, separator);
        size_t n = end ? size_t(end - p) : std::strlen(p);
        pieces.emplace_back(p, n < 259 ? n : 259);
        if (!end)
            break;
        p = end + 1;
    }
    return pieces;
}

// The section name without a trailing '/'.
std::string SectionName(const char* section)
{
    std::string name = section;
    if (!name.empty() && name.back() == '/')
        name.pop_back();
    return name;
}

std::string ReadStoredScopes(const char* section)
{
    LStringLongTemplate<char> scopes;
    ReadSettingLongString(kSettingsCurrentUser, SectionName(section).c_str(), "Scopes", "", &scopes);
    return scopes.Text();
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

struct TokenAnswer
{
    LJsonTreeObject root;
    ~TokenAnswer() { root.FreeContents(); }
    std::string Get(const char* name) const
    {
        LStringLongTemplate<char> value;
        JsonPathGetString(&root, name, &value);
        return value.Text();
    }
};

void ParseAnswer(const LStringLongTemplate<char>& body, TokenAnswer* answer)
{
    const char* cursor = body.Text();
    LJsonTreeObject::Parse(&cursor, &answer->root);
}

int64_t DecimalValue(const std::string& text)
{
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() ? 0 : int64_t(v);
}

const LJsonTreeMember* FindTreeMember(const LJsonTreeObject* object, const char* name)
{
    for (const LJsonTreeMember* m = object ? object->members : nullptr; m; m = m->next)
        if (std::strcmp(m->name, name) == 0)
            return m;
    return nullptr;
}

// Walks the path to its last member; null when a step is missing.
const LJsonTreeMember* ResolvePath(const LJsonTreeObject* node, const char* path)
{
    for (;;) {
        size_t n = std::strcspn(path, "[/");
        std::string component(path, n < 259 ? n : 259);
        const char* after = path + n;
        if (*after == '/') {
            const LJsonTreeMember* m = FindTreeMember(node, component.c_str());
            if (!m || !m->object)
                return nullptr;
            node = m->object;
            path = after + 1;
        } else if (*after == '[') {
            char* end = nullptr;
            unsigned long long index = std::strtoull(after + 1, &end, 10);
            if (!end || *end != ']')
                return nullptr;
            const LJsonTreeMember* m = FindTreeMember(node, component.c_str());
            if (!m || !m->array)
                return nullptr;
            node = m->ObjectAt(index);
            if (!node)
                return nullptr;
            path = end + 1;
            if (*path == '/')
                ++path;
        } else {
            return FindTreeMember(node, component.c_str());
        }
    }
}

std::string Host(MakerHost which)
{
    char host[260];
    GetMakerHost(which, host);
    return host;
}

int PostForm(LTaskContext* ctx, const std::string& body, LStringLongTemplate<char>* response)
{
    LStringLongTemplate<char> text;
    text.Assign(body.c_str());
    return HttpRequest(ctx, "POST", GoogleTokenUrl().c_str(), nullptr, nullptr, nullptr, &text, response,
                       "application/x-www-form-urlencoded");
}

} // namespace

// Random bytes as unpadded Base64 with the URL alphabet.
std::string OAuthRandomToken(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    size_t got = 0;
    while (got < bytes) {
        ssize_t n = getrandom(data.data() + got, bytes - got, 0);
        if (n <= 0)
            abort(); // no entropy source: nothing safe to fall back to
        got += size_t(n);
    }
    LStringLongTemplate<char> text;
    Base64Encode(data.data(), data.size(), &text, 0);
    std::string token;
    for (const char* p = text.Text(); *p; ++p) {
        if (*p == '+')
            token += '-';
        else if (*p == '/')
            token += '_';
        else if (*p != '=' && *p != '\r' && *p != '\n')
            token += *p;
    }
    return token;
}

std::string OAuthPkceChallenge(const std::string& verifier)
{
    uint8_t digest[platform::kSha256Size];
    platform::Sha256Bytes(verifier.data(), verifier.size(), digest);
    LStringLongTemplate<char> text;
    Base64Encode(digest, sizeof digest, &text, 0);
    std::string challenge;
    for (const char* p = text.Text(); *p; ++p) {
        if (*p == '+')
            challenge += '-';
        else if (*p == '/')
            challenge += '_';
        else if (*p != '=')
            challenge += *p;
    }
    return challenge;
}

std::string GoogleScopeText(uint32_t scopeIndex)
{
    if (scopeIndex >= 3)
        return "";
    return std::string("https://www.googleapis.com/auth/") + kScopeNames[scopeIndex];
}

std::string GoogleClientId()
{
    char id[260];
    ReadSettingString(kSettingsCurrentUser, "Servers", "GoogleClientId", kDefaultClientId, id);
    for (const char* p = id; *p; ++p)
        if (!std::strchr("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._", *p))
            return kDefaultClientId;
    return id[0] ? id : kDefaultClientId;
}

std::string GoogleAccountsBase()
{
    return "https://" + Host(MakerHost::kGoogleAccounts);
}

std::string GoogleTokenUrl()
{
    return "https://" + Host(MakerHost::kGoogleToken) + "/token";
}

std::string GoogleApiHostPort()
{
    std::string host = Host(MakerHost::kGoogleApi);
    if (host.find(':') == std::string::npos)
        host += ":443";
    return host;
}

int64_t GoogleAuthNow()
{
    auto clock = g_clock.load();
    return clock ? clock() : int64_t(time(nullptr));
}

void SetGoogleAuthClock(int64_t (*clock)())
{
    g_clock = clock;
}

void SetAccessTokenExpiry(const char* section, int64_t time)
{
    char text[32];
    FormatToBuffer(text, sizeof text, "%lld", static_cast<long long>(time));
    WriteSettingString(kSettingsCurrentUser, SectionName(section).c_str(), "AccessTokenExpires", text);
}

int RefreshGoogleAccessToken(LTaskContext* ctx, const char* section, const char* scopes, bool* refused)
{
    if (refused)
        *refused = false;
    std::string name = SectionName(section);
    std::string stored = ReadStoredScopes(section);
    if (stored.empty())
        return kCloudFailed;
    std::string requested = scopes ? scopes : "";
    if (!StartsWith(requested, stored)) {
        std::vector<std::string> have = SplitPieces(stored.c_str(), '+');
        for (const std::string& piece : SplitPieces(requested.c_str(), '+')) {
            bool found = false;
            for (const std::string& h : have)
                found = found || h == piece;
            if (!found)
                return kCloudFailed;
        }
    }
    LStringLongTemplate<char> refreshToken;
    ReadEncipheredLongSetting(name.c_str(), "RefreshToken", &refreshToken);
    if (refreshToken.IsEmpty())
        return kCloudFailed;

    ctx->SetStatusText("Retrieving Access Token...", 0);
    std::string token(refreshToken.Text(), std::min<uint64_t>(refreshToken.Length(), 511));
    // Form values are encoded: a token holding '&' or '+' must reach the server whole.
    std::string body = "refresh_token=";
    CloudUrlEncodeAppend(&body, token.c_str());
    body += "&client_id=";
    CloudUrlEncodeAppend(&body, GoogleClientId().c_str());
    body += "&grant_type=refresh_token";
    LStringLongTemplate<char> response;
    int result = PostForm(ctx, body, &response);
    TokenAnswer answer;
    ParseAnswer(response, &answer);
    if (result != kCloudDone) {
        // An OAuth error answer means the server turned the token down; no
        // answer at all (no network) leaves the cache to try again later.
        if (refused && result == kCloudFailed && !answer.Get("error").empty())
            *refused = true;
        return result == kCloudCancelled ? kCloudCancelled : kCloudFailed;
    }
    if (ctx->IsCancelled())
        return kCloudCancelled;
    std::string accessToken = answer.Get("access_token");
    std::string expiresIn = answer.Get("expires_in");
    std::string granted = answer.Get("scope");
    if (accessToken.empty()) {
        if (refused)
            *refused = true;
        return kCloudFailed;
    }
    if (!requested.empty()) {
        std::vector<std::string> returned = SplitPieces(granted.c_str(), ' ');
        for (const std::string& piece : SplitPieces(requested.c_str(), '+')) {
            bool covered = false;
            for (const std::string& r : returned)
                covered = covered || (!r.empty() && StartsWith(piece, r));
            if (!covered) {
                if (refused)
                    *refused = true;
                return kCloudFailed;
            }
        }
    }
    int64_t lifetime = DecimalValue(expiresIn);
    if (lifetime == 0)
        lifetime = 31557600; // a year when the answer gives none
    WriteEncipheredSetting(name.c_str(), "AccessToken", accessToken.c_str());
    SetAccessTokenExpiry(name.c_str(), GoogleAuthNow() + lifetime);
    return kCloudDone;
}

int AuthorizeGoogleInBrowser(LTaskContext* ctx, const char* section, const char* scopes)
{
    std::string name = SectionName(section);
    BrowserRedirectWaiter waiter;
    std::strcpy(waiter.name, kGoogleRedirectKey);
    RegisterRedirectHandler(waiter.name, &waiter);

    std::string state = OAuthRandomToken(24);
    std::string verifier = OAuthRandomToken(48);
    std::string url = GoogleAccountsBase() + "/o/oauth2/v2/auth?client_id=";
    CloudUrlEncodeAppend(&url, GoogleClientId().c_str());
    url += "&redirect_uri=orvo.klangor:googleauth&response_type=code&include_granted_scopes=true&scope=";
    CloudUrlEncodeAppend(&url, scopes);
    url +=
        "&state=" + state + "&code_challenge=" + OAuthPkceChallenge(verifier) + "&code_challenge_method=S256";
    if (url.size() > 8192)
        url.resize(8192);
    OpenURL(url.c_str());

    int result = WaitForBrowserRedirect(&waiter, ctx);
    UnregisterRedirectHandler(waiter.name);
    if (result != kCloudDone) {
        if (result == kCloudFailed)
            ctx->ShowMessage("Couldn't authorize application.");
        return result;
    }

    std::string received = waiter.url.Text();
    if (received.size() < 11 || received[10] != '?') {
        ctx->ShowMessage("Couldn't parse access token from response.");
        return kCloudFailed;
    }
    std::string query = received.substr(11);
    std::string code = QueryStringValue(query.c_str(), "code");
    if (code.size() > 259)
        code.resize(259);
    // A redirect that does not carry our state did not come from this request.
    if (code.empty() || QueryStringValue(query.c_str(), "state") != state) {
        ctx->ShowMessage("Couldn't parse access token from response.");
        return kCloudFailed;
    }
    if (ctx->IsCancelled())
        return kCloudCancelled;
    ctx->SetStatusText("Requesting access token", 0);

    std::string body = "code=";
    CloudUrlEncodeAppend(&body, code.c_str());
    body += "&client_id=";
    CloudUrlEncodeAppend(&body, GoogleClientId().c_str());
    body += "&redirect_uri=";
    CloudUrlEncodeAppend(&body, kGoogleRedirectUri);
    body += "&grant_type=authorization_code&code_verifier=" + verifier;
    LStringLongTemplate<char> response;
    result = PostForm(ctx, body, &response);
    if (result == kCloudFailed) {
        ctx->ShowMessage("Unable to post authorization request.");
        return kCloudFailed;
    }
    if (result != kCloudDone)
        return result;

    TokenAnswer answer;
    ParseAnswer(response, &answer);
    std::string accessToken = answer.Get("access_token");
    std::string expiresIn = answer.Get("expires_in");
    if (expiresIn.size() > 259)
        expiresIn.resize(259);
    std::string refreshToken = answer.Get("refresh_token");
    if (accessToken.empty() || expiresIn.empty() || refreshToken.empty()) {
        ctx->ShowMessage("Tokens were not valid");
        return kCloudFailed;
    }
    int64_t now = GoogleAuthNow();
    if (ctx->IsCancelled())
        return kCloudCancelled;
    WriteEncipheredSetting(name.c_str(), "AccessToken", accessToken.c_str());
    SetAccessTokenExpiry(name.c_str(), now + DecimalValue(expiresIn));
    WriteEncipheredSetting(name.c_str(), "RefreshToken", refreshToken.c_str());

    std::string stored = ReadStoredScopes(section);
    std::string merged;
    if (stored.empty()) {
        merged = scopes ? scopes : "";
    } else {
        merged = stored;
        std::vector<std::string> have = SplitPieces(stored.c_str(), '+');
        for (const std::string& piece : SplitPieces(scopes ? scopes : "", '+')) {
            bool found = false;
            for (const std::string& h : have)
                found = found || h == piece;
            if (!found)
                merged += "+" + piece;
        }
    }
    CreateSettingParents(kSettingsCurrentUser, (name + "/Scopes").c_str());
    WriteSettingString(kSettingsCurrentUser, name.c_str(), "Scopes", merged.c_str());
    return kCloudDone;
}

bool JsonPathGetString(const LJsonTreeObject* root, const char* path, LStringLongTemplate<char>* out)
{
    const LJsonTreeMember* member = ResolvePath(root, path);
    if (!member)
        return false;
    uint64_t n = member->text.Length();
    uint64_t needed = out->Length() + n + 1;
    if (needed > out->Capacity()) {
        if (out->Capacity() > kGrowableLimit)
            return true;
        uint64_t capacity = out->Capacity() * 4;
        if (capacity == 0)
            capacity = kStringMinReserve;
        while (capacity < needed)
            capacity *= 2;
        if (!out->Reserve(capacity))
            return true;
    }
    out->AppendBytes(member->text.Text(), n);
    return true;
}

bool JsonPathGetText(const LJsonTreeObject* root, const char* path, LFormatOutput* out)
{
    const LJsonTreeMember* member = ResolvePath(root, path);
    if (!member)
        return false;
    uint64_t room = out->capacity > out->length ? out->capacity - out->length : 0;
    uint64_t n = std::min<uint64_t>(member->text.Length(), room);
    std::memcpy(out->data + out->length, member->text.Text(), n);
    out->length += n;
    return true;
}

std::string QueryStringValue(const char* query, const char* name, bool* found)
{
    if (found)
        *found = false;
    const char* p = query ? query : "";
    while (*p) {
        LStringLongTemplate<char> key, value;
        p += AppendUrlDecodedUntilAny(&key, p, "=&");
        if (*p == '=') {
            ++p;
            p += AppendUrlDecodedUntilAny(&value, p, "&");
        }
        // A cut escape stops the decoder before the delimiter: skip to it.
        while (*p && *p != '&')
            ++p;
        if (*p == '&')
            ++p;
        if (std::strcmp(key.Text(), name) == 0) {
            if (found)
                *found = true;
            return value.Text();
        }
    }
    return "";
}
