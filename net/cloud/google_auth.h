#pragma once

// Google authorization for the Drive client and the Gmail sender: OAuth 2.0
// with the authorization code from the user's browser (redirect to
// "orvo.klangor:googleauth"), a token cache in a settings section with the
// tokens enciphered, and the token refresh. The routines take the section and
// the scopes so each user of them keeps its own cache.

#include "core/text/string_long.h"

#include <cstdint>
#include <string>

class LTaskContext;
struct LFormatOutput;
struct LJsonTreeObject;

constexpr const char* kGoogleDriveAuthSection = "GoogleDriveAuthCache";
constexpr const char* kGoogleRedirectKey = "googleauth";
constexpr const char* kGoogleRedirectUri = "orvo.klangor:googleauth";

// "https://www.googleapis.com/auth/<name>" of a scope index below 3; empty otherwise.
std::string GoogleScopeText(uint32_t scopeIndex);
// "Servers"/"GoogleClientId" or the program's registered installed-application id.
std::string GoogleClientId();
// "https://<host>" of the authorization page, the token endpoint and the
// Drive interface; each host a "Servers" setting with a default.
std::string GoogleAccountsBase();
std::string GoogleTokenUrl();
std::string GoogleApiHostPort(); // host with ":443" unless the setting names a port

// Seconds since 1970; tests move the clock.
int64_t GoogleAuthNow();
void SetGoogleAuthClock(int64_t (*clock)());

void SetAccessTokenExpiry(const char* section, int64_t time);

// 0 a fresh access token stored, 1 cancelled, 2 failed (no message). Nothing
// is stored unless the whole answer is accepted. refused (may be null) tells
// whether the token endpoint itself turned the refresh token down, as
// opposed to not being reachable.
int RefreshGoogleAccessToken(LTaskContext* ctx, const char* section, const char* scopes,
                             bool* refused = nullptr);

// Opens the authorization page in the browser, waits for the redirect, trades
// the code for tokens and stores them with the granted scopes. The request
// carries a random state, checked on return, and a PKCE (S256) challenge.
int AuthorizeGoogleInBrowser(LTaskContext* ctx, const char* section, const char* scopes);

// Look-ups of one member by path ("a/b", "items[2]/id") in a tree of the
// text-keeping JSON reader. True when the member exists; its text is
// appended to out. The growable output grows fourfold (then doubling until the
// text fits) and, at a capacity above 512 MiB or a refused growth, keeps its
// old text while the look-up still answers true. The bounded output takes
// what fits between its length and capacity and is not terminated.
bool JsonPathGetString(const LJsonTreeObject* root, const char* path, LStringLongTemplate<char>* out);
bool JsonPathGetText(const LJsonTreeObject* root, const char* path, LFormatOutput* out);

// Random bytes as unpadded Base64 with the URL alphabet: the state and the
// PKCE verifier of a browser sign-in.
std::string OAuthRandomToken(size_t bytes);
// The S256 challenge of a PKCE verifier.
std::string OAuthPkceChallenge(const std::string& verifier);

// Query "a=1&b=2" split into decoded pairs; the value of name or "" (found
// tells whether the name occurred).
std::string QueryStringValue(const char* query, const char* name, bool* found = nullptr);
