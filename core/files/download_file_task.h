#pragma once

// Downloads one URL into a file inside a progress window, and the playlist
// loader's use of it for entries that are URLs.

#include <cstdint>
#include <string>

class LTaskContext;
struct PlaylistEntry;

struct DownloadFileRequest
{
    std::string url;
    std::string path;
};

// The task's run shows the URL as status line 0 and stores the download's
// result (0 done, 1 cancelled, 2 failed). The progress window that runs it
// (caption kCaption) belongs to the dialogs.
class LDownloadFileTask
{
public:
    explicit LDownloadFileTask(const DownloadFileRequest* request) : request_(request) {}
    virtual ~LDownloadFileTask() = default;
    // Always true; the outcome is result().
    virtual bool Run(LTaskContext* context);
    int32_t result() const { return result_; }
    static constexpr const char* kCaption = "Downloading File";
    // A file added by its address: a stream past this is cut off, not saved.
    static constexpr uint64_t kMaxBytes = 2ull << 30;

private:
    const DownloadFileRequest* request_;
    int32_t result_ = 2;
};

// Downloads a URL entry into a new file "0XXXXXX<extension>" in the caches
// folder and appends that file to the list; a failed download leaves no
// file. Answers the download's result.
int32_t AppendDownloadedPlaylistEntry(PlaylistEntry** head, const char* url, LTaskContext* context);
