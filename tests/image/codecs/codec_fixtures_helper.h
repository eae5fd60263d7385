#pragma once

// Pictures for the codec tests and the outside tools that judge the files
// they write (file, identify, dwebp, convert), run by argument vector.

#include "image/processing/image_buffer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// BGRA with a colour ramp; the right half is half transparent when withAlpha.
inline void MakeRampImage(LImageBuffer* image, int width, int height, bool withAlpha = true)
{
    image->Create(LImageFormat::Make(kPixelFormatBGRA32, width, height));
    uint8_t* px = image->GetPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = px + size_t(y) * image->format.rowStride + size_t(x) * 4;
            p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
            p[2] = 200;
            p[3] = withAlpha && x >= width / 2 ? 128 : 255;
        }
}

inline const uint8_t* PixelAt(const LImageBuffer& image, int x, int y)
{
    return image.Pixels() + size_t(y) * image.format.rowStride + size_t(x) * 4;
}

// Standard output of a tool and its exit status (-1 when it could not run).
struct ToolResult
{
    std::string out;
    int status = -1;
};

inline ToolResult RunToolCapture(const std::vector<std::string>& argv)
{
    ToolResult result;
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

inline std::string FileType(const std::string& path)
{
    return RunToolCapture({"file", "-b", path}).out;
}
