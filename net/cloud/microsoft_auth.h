#pragma once

// Microsoft authorization for the OneDrive client and the mail settings:
// OAuth 2.0 with the authorization code from the user's browser (redirect to
// "orvo.klangor://msauth") at the "consumers" tenant. Both users share the
// section "MicrosoftAuth", so authorizing one replaces the other's tokens.
// The access token and the refresh token are stored enciphered.

#include "core/text/string_long.h"

#include <cstdint>
#include <string>

class LTaskContext;

constexpr const char* kMicrosoftAuthSection = "MicrosoftAuth";
constexpr const char* kMicrosoftRedirectKey = "msauth";
constexpr const char* kMicrosoftRedirectUri = "orvo.klangor://msauth";
// Token requests wait this long for the endpoint.
constexpr uint32_t kMicrosoftTokenTimeoutMs = 120000;

// The two Graph scopes of the OneDrive client, joined by a blank.
std::string OneDriveScopes();
// "Servers"/"MicrosoftClientId" or the program's registered application id.
std::string MicrosoftClientId();
// The client_secret of the refresh request: "Servers"/"MicrosoftClientSecret"
// (enciphered) or the placeholder the registration expects.
std::string MicrosoftClientSecret();
// "https://<host>" of the sign-in pages and of Microsoft Graph, each host a
// "Servers" setting with a default.
std::string MicrosoftLoginBase();
std::string MicrosoftGraphBase();

// The stored access token ("" when none).
std::string ReadMicrosoftAccessToken();
// Deletes "AccessToken", "AccessTokenExpires" and "RefreshToken" with their twins.
void ClearMicrosoftAuthorization();

// Opens the sign-in page in the browser, waits for the redirect and trades
// the code for tokens. The request carries a random state, checked on
// return, and a PKCE (S256) challenge. Starts from a cleared section.
int AuthorizeMicrosoftInBrowser(LTaskContext* ctx, const char* scopes);
// With a stored refresh token: deletes the access token and exchanges the
// refresh token for a new one. Without: validates the stored access token.
int RefreshMicrosoftAccessToken(LTaskContext* ctx, const char* scopes);
// 0 when the stored access token has more than 1,199 s left and "/v1.0/me"
// takes it; otherwise it is deleted (2). No message.
int ValidateMicrosoftAccessToken(LTaskContext* ctx);
// "access_token" (required), "expires_in" (integer or floating, not 0) and
// the optional "refresh_token" of a token answer; expiry = now + lifetime.
// 0, 2, or the JSON parser's result. No message.
int ParseMicrosoftTokenResponse(LTaskContext* ctx, LStringLongTemplate<char>* accessToken, int64_t* expiry,
                                LStringLongTemplate<char>* refreshToken, const char* body);
