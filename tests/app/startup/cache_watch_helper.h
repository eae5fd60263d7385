#pragma once

// The real program run from a fresh settings folder while its sound cache is
// measured on disk, as a person would with find and du: every few
// milliseconds the ".aud" files under the run's folders are summed, and the
// largest sum seen is kept. An unattended run removes its cache folder when
// it ends, so the files are looked at while it goes.

#include "tests/app/startup/save_format_table_helper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace cachewatch {

// The bytes of the ".aud" files under root now; files that go while they
// are counted are left out.
inline int64_t AudBytesUnder(const std::string& root)
{
    namespace fs = std::filesystem;
    std::error_code error;
    int64_t total = 0;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().extension() != ".aud")
            continue;
        std::error_code sizeError;
        const uintmax_t size = fs::file_size(it->path(), sizeError);
        if (!sizeError)
            total += int64_t(size);
    }
    return total;
}

struct WatchedRun
{
    int rc = -1;                 // -1: did not start, or stopped at the limit
    double processorSeconds = 0; // the program's and its helpers'
    int64_t largestAudBytes = 0; // the largest ".aud" total seen
    int looksWithAud = 0;        // how many looks found a ".aud" at all
    std::string errors;          // what the program wrote to its standard error
};

inline double ProcessorSeconds(const struct rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the program with HOME and the XDG homes under root, looking at its
// cache until it ends or limit passes (a guard against a window left
// waiting; it is then killed).
inline WatchedRun RunWatchingCache(const std::string& root, std::vector<std::string> args,
                                   std::chrono::seconds limit = std::chrono::seconds(60))
{
    WatchedRun run;
    savetable::UseNewUserFolders(root);
    std::string binary = KlangorBinary();
    std::vector<char*> argv{binary.data()};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string errorsPath = root + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    struct rusage usage{};
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - start < limit) {
        const int64_t bytes = AudBytesUnder(root);
        if (bytes > 0)
            run.looksWithAud++;
        run.largestAudBytes = std::max(run.largestAudBytes, bytes);
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.processorSeconds = ProcessorSeconds(usage);
            ended = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // fixed wait: poll step of the look at the cache
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::ifstream errors(errorsPath, std::ios::binary);
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return run;
}

} // namespace cachewatch
