#pragma once

// Runs a piece of the program in a forked child under a broken HOME (unset,
// relative, empty) and hands back what it answered, so the test's own
// environment stays as it was. The home every answer must use then is the
// password database's.

#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

struct BrokenHomeCase
{
    const char* what;
    const char* home; // nullptr: unset
};

inline const BrokenHomeCase kBrokenHomeCases[] = {
    {"HOME unset", nullptr},
    {"HOME relative", "relative/home"},
    {"HOME empty", ""},
};

inline std::string PasswordDatabaseHome()
{
    const passwd* entry = getpwuid(getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "";
}

// answer() runs in the child with HOME set as the case says (XDG_DATA_HOME
// and XDG_CONFIG_HOME unset); its text comes back, "<child failed>" when the
// child did not end normally.
inline std::string AnswerUnderHome(const BrokenHomeCase& c, const std::function<std::string()>& answer)
{
    int channel[2];
    if (pipe(channel) != 0)
        return "<child failed>";
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        const std::string text = answer();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(channel[1], text.data() + done, text.size() - done);
            if (n <= 0)
                _exit(2);
            done += size_t(n);
        }
        _exit(0);
    }
    close(channel[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(channel[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "<child failed>";
    return text;
}
