// libFuzzer target for the playlist reader (.pls, .m3u, .xml, .wpl). The
// first byte picks the kind; the bytes up to the first NUL are the playlist,
// and what follows, NUL-separated, are the answers of the servers the .m3u's
// web lines are fetched from: every connect gets the next answer over a socket
// pair (no network), every host name resolves to 127.0.0.1 without a look-up.
// The target links with --wrap=connect,--wrap=getaddrinfo (fuzz/CMakeLists.txt).

#include "core/files/app_folders.h"
#include "core/threads/task_context.h"
#include "editor/files/open_file.h"
#include "fuzz/fuzz_cache_folder.h"
#include "fuzz/fuzz_support.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gAnswers;
size_t gNextAnswer = 0;

} // namespace

extern "C" int __real_getaddrinfo(const char*, const char*, const addrinfo*, addrinfo**);

extern "C" int __wrap_getaddrinfo(const char*, const char* service, const addrinfo* hints, addrinfo** res)
{
    return __real_getaddrinfo("127.0.0.1", service, hints, res);
}

// The socket becomes one end of a pair holding the next answer, the other end
// shut for writing (the answer ends there) but open, so the request is sent
// into it. Past the last answer, and on the HTTPS port (a handshake with the
// input's bytes could only fail, at the cost of a TLS context per line), the
// connection is refused.
std::vector<int> gServerEnds;

extern "C" int __wrap_connect(int fd, const sockaddr* address, socklen_t)
{
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    if (gNextAnswer >= gAnswers.size() || (in && in->sin_family == AF_INET && ntohs(in->sin_port) == 443)) {
        errno = ECONNREFUSED;
        return -1;
    }
    const std::string& answer = gAnswers[gNextAnswer++];
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        errno = ECONNREFUSED;
        return -1;
    }
    int buffer = 1 << 18;
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    size_t sent = 0;
    while (sent < answer.size()) {
        const ssize_t n = send(pair[1], answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    shutdown(pair[1], SHUT_WR);
    gServerEnds.push_back(pair[1]);
    // Status flags belong to the open file, not the number: the caller's
    // non-blocking mode is set again on the pair's end.
    const int flags = fcntl(fd, F_GETFL);
    if (dup2(pair[0], fd) < 0) {
        close(pair[0]);
        errno = ECONNREFUSED;
        return -1;
    }
    close(pair[0]);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string downloads = [] {
        const std::string caches = fuzz::ScratchPath("playlist_caches");
        mkdir(caches.c_str(), 0700);
        setenv("XDG_CACHE_HOME", caches.c_str(), 1);
        static std::string folder;
        GetCachesFolder(folder);
        atexit([] {
            fuzz::RemoveFolderFiles(folder);
            rmdir(folder.c_str());
            rmdir(fuzz::ScratchPath("playlist_caches"));
        });
        return folder;
    }();
    if (size == 0)
        return 0;
    static const char* const kinds[] = {".pls", ".m3u", ".xml", ".wpl"};
    const char* path = fuzz::ScratchPath(kinds[data[0] & 3] + 1, kinds[data[0] & 3]);
    const std::string rest = fuzz::Text(data + 1, size - 1);
    const size_t end = rest.find('\0');
    if (!fuzz::WriteScratch(path, reinterpret_cast<const uint8_t*>(rest.data()),
                            end == std::string::npos ? rest.size() : end))
        return 0;
    gAnswers.clear();
    gNextAnswer = 0;
    for (size_t at = end; at != std::string::npos && at < rest.size();) {
        const size_t next = rest.find('\0', at + 1);
        gAnswers.push_back(rest.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }

    LNullTaskContext task;
    const std::vector<PlaylistItem> items = ReadPlaylist(path, &task);
    // Every entry comes from a line, an element or a fetched answer.
    FUZZ_CHECK(items.size() <= size);
    for (size_t i = 0; i < items.size(); ++i)
        FUZZ_CHECK(items[i].position == i);
    FUZZ_CHECK(gNextAnswer <= gAnswers.size());
    // Fetched entries are files of the caches folder; none outlives the input.
    fuzz::RemoveFolderFiles(downloads);
    for (int end : gServerEnds)
        close(end);
    gServerEnds.clear();
    return 0;
}
