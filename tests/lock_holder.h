#pragma once

// Another process that takes a flock on a file and holds it, so tests see a
// lock held elsewhere exactly as a second copy of the program would hold it.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class ForeignLockHolder
{
public:
    // holdMs 0 holds until the holder is destroyed; otherwise the child lets
    // go by itself after that long, so a wait that never gives up still ends.
    ForeignLockHolder(const std::string& path, int operation = LOCK_EX, unsigned holdMs = 0)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || flock(fd, operation) != 0)
                _exit(1);
            (void)!write(ready[1], "r", 1);
            if (holdMs == 0)
                for (;;)
                    pause();
            usleep(useconds_t(holdMs) * 1000);
            _exit(0);
        }
        close(ready[1]);
        char c;
        held_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~ForeignLockHolder()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ForeignLockHolder(const ForeignLockHolder&) = delete;
    ForeignLockHolder& operator=(const ForeignLockHolder&) = delete;

    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};
