#include "core/files/download_file_task.h"

#include "core/files/app_folders.h"
#include "core/files/playlist_paths.h"
#include "core/net/http_download.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The extension of the URL's last component when it is a plain one (".mp3"),
// so a query or odd bytes never reach the file name.
std::string PlainExtension(const char* url)
{
    std::string text(url, std::strcspn(url, "?#"));
    char ext[260];
    GetFileExtension(ext, text.c_str());
    size_t n = std::strlen(ext);
    if (n < 2 || n > 10)
        return "";
    for (size_t i = 1; i < n; ++i) {
        if (!std::isalnum(static_cast<unsigned char>(ext[i])))
            return "";
    }
    return ext;
}

} // namespace

bool LDownloadFileTask::Run(LTaskContext* context)
{
    context->SetStatusText(request_->url.c_str(), 0);
    result_ = HttpGetDownload(context, request_->url.c_str(), request_->path.c_str(), true, kMaxBytes);
    return true;
}

int32_t AppendDownloadedPlaylistEntry(PlaylistEntry** head, const char* url, LTaskContext* context)
{
    std::string folder;
    GetCachesFolder(folder);
    std::string ext = PlainExtension(url);
    DownloadFileRequest request;
    request.path = folder + "/0XXXXXX" + ext;
    request.url = url;
    int fd = mkstemps(request.path.data(), static_cast<int>(ext.size()));
    if (fd < 0)
        return 2;
    close(fd);
    LDownloadFileTask task(&request);
    task.Run(context);
    if (task.result() != 0) {
        unlink(request.path.c_str());
        return task.result();
    }
    // The fetched file replaced our empty one; it is the user's alone.
    chmod(request.path.c_str(), 0600);
    AppendPlaylistEntry(head, request.path.c_str());
    return 0;
}
