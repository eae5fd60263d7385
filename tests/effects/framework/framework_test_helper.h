#pragma once

// What the effects framework's tests share: a fresh settings folder per test,
// a pixel surface to paint into and read back, and an owner window that
// records the messages its controls send, and a wait on the run loop.

#include "core/threads/main_thread_handoff.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "toolkit/window/base/command_routing.h"
#include "toolkit/window/base/window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace fwtest {

// XDG_CONFIG_HOME points into a new temporary folder until Leave puts the old
// value back and removes the folder.
class ConfigSandbox
{
public:
    // name goes into the folder's name; false when the folder cannot be made.
    bool Enter(const char* name)
    {
        std::string pattern = std::string("/tmp/klangor-") + name + "-XXXXXX";
        if (!mkdtemp(pattern.data()))
            return false;
        folder_ = pattern;
        const char* old = getenv("XDG_CONFIG_HOME");
        oldConfig_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        return true;
    }
    void Leave()
    {
        if (folder_.empty())
            return;
        if (oldConfig_.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        std::string command = "rm -rf '" + folder_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        folder_.clear();
    }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_, oldConfig_;
};

// A cairo image surface a control paints into.
struct Surface
{
    Surface(int w, int h) : w(w), h(h), pixels(size_t(w) * h * 4, 0)
    {
        canvas = platform::Canvas::ForPixels(pixels.data(), w, h, size_t(w) * 4,
                                             platform::PixelLayout::PremultipliedBGRA());
        // Top-down, as a view's paint pass sets it up.
        canvas->Translate(0, double(h));
        canvas->Scale(1, -1);
    }
    // Row y from the top, as red, green, blue.
    std::array<int, 3> At(int x, int y)
    {
        canvas->Flush();
        const uint8_t* p = pixels.data() + (size_t(y) * w + x) * 4;
        return {p[2], p[1], p[0]};
    }
    // How many pixels have this colour.
    int Count(std::array<int, 3> colour)
    {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += At(x, y) == colour;
        return n;
    }
    int w, h;
    std::vector<uint8_t> pixels;
    std::unique_ptr<platform::Canvas> canvas;
};

// A layout window that records each message as id, p1, p2.
struct Owner : LLayoutWindow, LWindowEventHandler
{
    void OnMessage(int32_t id, int64_t p1, int64_t p2) override { messages.push_back({id, p1, p2}); }
    ~Owner() override
    {
        // A test that registered the window leaves no record naming it after
        // the fixture is gone: later tests in the process walk that list.
        UnregisterWindowEventHandler(this);
        if (IsAlive())
            LWindow::DestroyWindow();
    }
    int Count(int32_t id) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m[0] == id;
        return n;
    }
    std::vector<std::array<int64_t, 3>> messages;
};

// Dispatches handed-off events and steps the loop until done holds, for
// about ten seconds at most.
inline bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 20000 && !done(); ++i) {
        DispatchPendingEvents();
        platform::RunLoop::Step(false);
        if (!done())
            usleep(500);
    }
    return done();
}

} // namespace fwtest
