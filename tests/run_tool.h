#pragma once

// Runs an outside tool (sox, ffmpeg) by argument vector and waits for it;
// true when it exited with 0.

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline bool RunTool(const std::vector<std::string>& argv)
{
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
