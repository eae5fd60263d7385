#include "audio/io/ffmpeg/decoder_programs.h"

#include "core/files/shell_command.h"
#include "core/text/paths.h"
#include "core/threads/task_context.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<LDecoderProgramFinder> gFinder{nullptr};

constexpr const char* kComponentsPage = "https://www.klangor.example/components";

struct Row
{
    const char* extension;
    const char* component;
};

// The formats no reader of ours and not FFmpeg read (the codec component
// reads the rest); each program takes its input, then its output.
const Row kRows[] = {
    {".sd2", kComponentSd2Decoder},
    {".spx", kComponentSpeexDecoder},
    {".mpc", kComponentMusepackDecoder},
};

const Row* FindRow(const char* extension)
{
    for (const Row& r : kRows)
        if (extension && strcasecmp(extension, r.extension) == 0)
            return &r;
    return nullptr;
}

// A path is always a path: one that starts with '-' would read as an option
// (or "-" as standard input), so it is given a "./" in front.
std::string AsOperand(const std::string& path)
{
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

void ShowCut(LTaskContext* ctx, const std::string& text)
{
    ctx->ShowMessage(text.substr(0, 519).c_str());
}

void ShowNoPlugin(LTaskContext* ctx, const char* extension)
{
    ShowCut(ctx,
            std::string("Klangor Audio Editor could not locate a plugin for the file with extension \"") +
                extension +
                "\". No plugin appears to be available, therefore this format may be unsupported. Please "
                "visit " +
                kComponentsPage + " to check if there is a plugin for this format.");
}

void ShowInstall(LTaskContext* ctx, const char* extension)
{
    ShowCut(ctx,
            std::string("Klangor Audio Editor could not locate a plugin for the file with extension \"") +
                extension + "\".\r\n\r\nPlease download and install the plugin from " + kComponentsPage +
                ".");
}

// Runs argv to its end inside the context's indeterminate progress. 0 ran,
// 1 cancelled, 2 not started; the exit status goes to status. A cancel ends
// the program: what it writes after that would land in the caches unowned.
int RunDecoder(LTaskContext* ctx, const std::vector<std::string>& args, int32_t* status)
{
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    ctx->BeginIndeterminateProgress();
    int r = RunProgramOrStop(ctx, argv.data(), kWaitForever, status, true);
    ctx->EndIndeterminateProgress();
    return r;
}

} // namespace

void SetDecoderProgramFinder(LDecoderProgramFinder finder)
{
    gFinder.store(finder);
}

bool LookUpDecoderProgram(LTaskContext* ctx, const char* component, std::string& out)
{
    out.clear();
    LDecoderProgramFinder finder = gFinder.load();
    return finder && finder(ctx, component, out);
}

bool GetDecoderProgramComponent(const char* extension, std::string* component)
{
    const Row* row = FindRow(extension);
    if (row && component)
        *component = row->component;
    return row != nullptr;
}

std::vector<std::string> BuildDecoderProgramArguments(const char* extension, const std::string& program,
                                                      const std::string& input, const std::string& output)
{
    if (!FindRow(extension))
        return {};
    return {program, AsOperand(input), AsOperand(output)};
}

int DecodeWithCodecComponent(LTaskContext* ctx, const char* path, const char* output)
{
    char extension[260];
    GetFileExtension(extension, path);
    ctx->SetStatusText((std::string("Decoding ") + extension + " file").c_str(), 0);
    if (ctx->IsCancelled())
        return 1;

    std::string component;
    if (!GetDecoderProgramComponent(extension, &component)) {
        ShowNoPlugin(ctx, extension);
        return 2;
    }
    std::string program;
    if (!LookUpDecoderProgram(ctx, component.c_str(), program)) {
        ShowInstall(ctx, extension);
        return 2;
    }
    std::vector<std::string> argv = BuildDecoderProgramArguments(extension, program, path, output);
    if (ctx->IsCancelled())
        return 1;
    int32_t status = -1;
    int r = RunDecoder(ctx, argv, &status);
    // A program that failed or was stopped may leave a partial file; the
    // open must not take it.
    if (r != 0 || status != 0 || ctx->IsCancelled())
        unlink(output);
    return ctx->IsCancelled() ? 1 : r;
}

int DecodeAmrFile(LTaskContext* ctx, const char* path, const char* output)
{
    ctx->SetStatusText("Decoding AMR file", 0);
    ctx->SetStatusText(FileName(path).c_str(), 1);
    std::string program;
    if (!LookUpDecoderProgram(ctx, kComponentAmrDecoder, program))
        return 2;
    int32_t status = -1;
    int r = RunDecoder(ctx, {program, AsOperand(path), AsOperand(output)}, &status);
    if (r != 0 || status != 0)
        unlink(output);
    // A program that ran and failed has decoded nothing.
    return r != 0 ? r : status != 0 ? 2 : 0;
}
