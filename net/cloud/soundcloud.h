#pragma once

// The SoundCloud client: the user's tracks are its files. Sign-in through the
// browser (implicit grant, redirect to "orvo.klangor://authsoundcloud"), the
// token kept enciphered under "SoundCloud"/"Token". Listing, account,
// download and delete go through the HTTP client; the track upload speaks
// HTTP/1.1 itself, since it streams a multipart body after an
// "Expect: 100-continue" handshake and takes chunked and compressed answers.

#include "net/cloud/cloud_service.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* kSoundCloudSection = "SoundCloud";
constexpr const char* kSoundCloudRedirectKey = "authsoundcloud";
// The boundary every upload starts from.
constexpr const char* kSoundCloudBoundary = "Tq7Rm3";
// File bytes go out in pieces of this size.
constexpr size_t kSoundCloudPieceSize = 32768;
// Answer bodies (a Content-Length or one chunk) longer than this are refused.
constexpr uint64_t kSoundCloudAnswerLimit = 200000000;
// The boundary search reads the file in blocks of this size, each overlapping
// the one before by the longest boundary, so a boundary across a seam is seen.
constexpr size_t kSoundCloudSearchBlock = 1048576;

// "Servers"/"SoundCloudApi" and "Servers"/"SoundCloudWeb": scheme, host and
// optional port ("https://api.soundcloud.com"); a value that is not such an
// address falls back to the default.
std::string SoundCloudApiBase();
std::string SoundCloudWebBase();
// "Servers"/"SoundCloudClientId" (plain) and "Servers"/"SoundCloudClientSecret"
// (enciphered), the registered values by default.
std::string SoundCloudClientId();
std::string SoundCloudClientSecret();

// The wait for each answer of an upload: 10 s per whole MiB of the body + 20 s.
uint32_t SoundCloudAnswerTimeoutMs(uint64_t bodyLength);

// Lengthens boundary (MakeBoundaryUnique) until it occurs nowhere in the
// file's first size bytes, read from fd in blocks of blockSize that overlap by
// kMaxBoundaryLength bytes, progress to the task context. 0, 1 cancelled, 2
// when the file cannot be read in full.
int MakeBoundaryUniqueInFile(LTaskContext* ctx, int fd, uint64_t size, LStringLongTemplate<char>* boundary,
                             size_t blockSize = kSoundCloudSearchBlock);

class SoundCloudService : public KRCloudService
{
public:
    // Loads the stored token.
    SoundCloudService();

    int CheckAuthorization(LTaskContext* ctx, uint32_t* status, uint32_t scope) override;
    int Authorize(LTaskContext* ctx, uint32_t scope) override;
    void ClearAuthorization() override;
    // UploadTrack, public and downloadable, without description.
    int UploadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, char* link,
                   bool overwrite, const char* revision) override;
    // serial: the track id a listing gave.
    int DownloadFile(LTaskContext* ctx, const char* remotePath, const char* localPath, uint32_t serial,
                     const char* revision, uint64_t listedSize) override;
    // Deletes the first listed track whose title is the path's last component.
    int DeleteItem(LTaskContext* ctx, const char* remotePath) override;
    // 0 when a listed track's title equals the path's last component (any case).
    int RemoteFileExists(LTaskContext* ctx, const char* remotePath) override;
    // The user's tracks, in the reverse of the answer's order; size is the
    // duration in milliseconds, serial the track id.
    int ListFolder(LTaskContext* ctx, const char* folderPath, CloudFileEntry** list) override;

    // "/me": authState 0 signed in, 2 sign-in needed; the account's name and
    // id are kept. The answer goes to reply.
    int FetchAccount(LTaskContext* ctx, LStringLongTemplate<char>* reply, uint32_t* authState);
    // A new track from localFile titled by the last component of remotePath.
    // rejected is set to 1 when the last status seen (interim or final) was
    // 400-499 and left alone otherwise.
    int UploadTrack(LTaskContext* ctx, const char* remotePath, const char* localFile, bool isPublic,
                    bool downloadable, const char* description, uint32_t* rejected);
    int DeleteTrack(LTaskContext* ctx, uint32_t trackId);

    char oauthToken[260] = {};
    char accountName[260] = {};
    uint32_t accountId = 0;
    // The decoded body of the last upload's final answer.
    LStringLongTemplate<char> uploadAnswer;

private:
    std::string AuthorizationHeader() const;
};
