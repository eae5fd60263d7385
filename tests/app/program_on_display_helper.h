#pragma once

// The real program seen from outside, as a person sees it: its top-level
// windows through X (names, places, stacking), the screen as pixels and the
// words on it read by an OCR program (tesseract), and the program itself
// as a child process. Nothing here calls into the program's objects.

#include "tests/app/klangor_binary_helper.h"
#include "tests/app/media_tools_helper.h"

#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace onscreen {

// Polls the condition every 50 ms until it holds or the guard time passed.
inline bool Within(int guardMs, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The display GDK opened; X calls go through libX11, which GDK loaded.
inline Display* XDisplay()
{
    if (!gdk_display_get_default() && !gtk_init_check(nullptr, nullptr))
        return nullptr;
    GdkDisplay* d = gdk_display_get_default();
    return d && GDK_IS_X11_DISPLAY(d) ? gdk_x11_display_get_xdisplay(d) : nullptr;
}

template <class F> F X11(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

struct TopWindow
{
    unsigned long id = 0;
    std::string name;
    int x = 0, y = 0, width = 0, height = 0; // the inside, on the root
    long pid = 0;
};

// The mapped top-level windows of the display, bottom first (X's stacking).
inline std::vector<TopWindow> TopWindows()
{
    Display* display = XDisplay();
    std::vector<TopWindow> out;
    if (!display)
        return out;
    auto queryTree = X11<int (*)(Display*, ::Window, ::Window*, ::Window*, ::Window**, unsigned*)>("XQueryTree");
    auto attributes = X11<int (*)(Display*, ::Window, XWindowAttributes*)>("XGetWindowAttributes");
    auto fetchName = X11<int (*)(Display*, ::Window, char**)>("XFetchName");
    auto translate =
        X11<int (*)(Display*, ::Window, ::Window, int, int, int*, int*, ::Window*)>("XTranslateCoordinates");
    auto internAtom = X11<Atom (*)(Display*, const char*, int)>("XInternAtom");
    auto property = X11<int (*)(Display*, ::Window, Atom, long, long, int, Atom, Atom*, int*, unsigned long*,
                                unsigned long*, unsigned char**)>("XGetWindowProperty");
    auto xfree = X11<int (*)(void*)>("XFree");
    auto sync = X11<int (*)(Display*, int)>("XSync");
    if (!queryTree || !attributes || !fetchName || !translate || !internAtom || !property || !xfree || !sync)
        return out;
    // A window may go between the questions about it.
    GdkDisplay* gdk = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdk);
    sync(display, 0);
    const ::Window root = DefaultRootWindow(display);
    ::Window rootOut = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!queryTree(display, root, &rootOut, &parent, &children, &count)) {
        gdk_x11_display_error_trap_pop_ignored(gdk);
        return out;
    }
    const Atom pidAtom = internAtom(display, "_NET_WM_PID", 0);
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a{};
        if (!attributes(display, children[i], &a) || a.map_state != IsViewable)
            continue;
        TopWindow w;
        w.id = children[i];
        char* name = nullptr;
        if (fetchName(display, children[i], &name) && name) {
            w.name = name;
            xfree(name);
        }
        ::Window child = 0;
        translate(display, children[i], root, 0, 0, &w.x, &w.y, &child);
        w.width = a.width;
        w.height = a.height;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (property(display, children[i], pidAtom, 0, 1, 0, AnyPropertyType, &type, &format, &items, &after,
                     &data) == Success &&
            data) {
            if (items == 1 && format == 32)
                w.pid = *reinterpret_cast<long*>(data);
            xfree(data);
        }
        out.push_back(w);
    }
    if (children)
        xfree(children);
    sync(display, 0);
    gdk_x11_display_error_trap_pop_ignored(gdk);
    return out;
}

// Gives the keyboard to a window, as a window manager does for the window a
// person picks (without one, X leaves it where the program last put it).
inline void Focus(const TopWindow& window)
{
    Display* display = XDisplay();
    auto setFocus = X11<int (*)(Display*, ::Window, int, ::Time)>("XSetInputFocus");
    auto sync = X11<int (*)(Display*, int)>("XSync");
    if (display && setFocus && sync) {
        gdk_x11_display_error_trap_push(gdk_display_get_default());
        setFocus(display, window.id, RevertToParent, CurrentTime);
        sync(display, 0);
        gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    }
}

// The screen as it is now; empty on failure.
class Shot
{
public:
    Shot()
    {
        if (!XDisplay())
            return;
        GdkWindow* root = gdk_get_default_root_window();
        pixbuf_ =
            gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    }
    ~Shot()
    {
        if (pixbuf_)
            g_object_unref(pixbuf_);
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;

    bool Valid() const { return pixbuf_ != nullptr; }
    int Width() const { return pixbuf_ ? gdk_pixbuf_get_width(pixbuf_) : 0; }
    int Height() const { return pixbuf_ ? gdk_pixbuf_get_height(pixbuf_) : 0; }
    // {r, g, b} of a pixel; black outside.
    std::array<int, 3> At(int x, int y) const
    {
        if (!pixbuf_ || x < 0 || y < 0 || x >= Width() || y >= Height())
            return {0, 0, 0};
        const guchar* p = gdk_pixbuf_get_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) +
                          x * gdk_pixbuf_get_n_channels(pixbuf_);
        return {p[0], p[1], p[2]};
    }
    bool Save(const std::string& path) const
    {
        return pixbuf_ && gdk_pixbuf_save(pixbuf_, path.c_str(), "png", nullptr, nullptr);
    }
    GdkPixbuf* Pixbuf() const { return pixbuf_; }

private:
    GdkPixbuf* pixbuf_ = nullptr;
};

// Where the window is now, looked up by id; a part of the screen (no id)
// as it is. A dialog can map at one place and size and move and shrink after.
inline TopWindow Now(const TopWindow& w)
{
    if (w.id)
        for (const TopWindow& now : TopWindows())
            if (now.id == w.id)
                return now;
    return w;
}

// Until the window is drawn (not one colour) and its place, size and pixels
// hold over two looks running; `w` follows the window.
inline bool AwaitSettled(TopWindow& w, int guardMs = 10000)
{
    std::string last;
    return Within(guardMs, [&] {
        const TopWindow before = w;
        w = Now(w);
        const bool placed =
            w.x == before.x && w.y == before.y && w.width == before.width && w.height == before.height;
        Shot shot;
        std::string pixels;
        for (int y = w.y; y < w.y + w.height; y += 3)
            for (int x = w.x; x < w.x + w.width; x += 3) {
                const auto p = shot.At(x, y);
                pixels.append({char(p[0]), char(p[1]), char(p[2])});
            }
        const bool same =
            placed && pixels == last && pixels.find_first_not_of(pixels.substr(0, 3)) != std::string::npos;
        last = std::move(pixels);
        return same;
    });
}

struct Word
{
    std::string text;
    int x = 0, y = 0, width = 0, height = 0; // on the root
    int line = 0;                            // words of one line share it
    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
};

// The words in a part of the shot as tesseract reads them: the part is
// enlarged three times and made dark on light, which it reads best. One
// thread: on a busy machine its thread team costs ten times the time.
// With inkOnly every pixel then becomes black or white (the darkest two
// fifths black): light words on a grey selected row or beside a tree's
// expanders are read that way.
inline std::vector<Word> ReadWords(const Shot& shot, int x, int y, int width, int height, const std::string& scratch,
                                   bool inkOnly = false)
{
    std::vector<Word> words;
    x = std::max(0, x), y = std::max(0, y);
    width = std::min(width, shot.Width() - x), height = std::min(height, shot.Height() - y);
    if (!shot.Valid() || width <= 0 || height <= 0)
        return words;
    constexpr int kScale = 3;
    GdkPixbuf* part = gdk_pixbuf_new_subpixbuf(shot.Pixbuf(), x, y, width, height);
    GdkPixbuf* big = gdk_pixbuf_scale_simple(part, width * kScale, height * kScale, GDK_INTERP_BILINEAR);
    g_object_unref(part);
    const int n = gdk_pixbuf_get_n_channels(big), stride = gdk_pixbuf_get_rowstride(big);
    guchar* pixels = gdk_pixbuf_get_pixels(big);
    long long sum = 0;
    for (int row = 0; row < height * kScale; ++row)
        for (int col = 0; col < width * kScale; ++col) {
            guchar* p = pixels + row * stride + col * n;
            const int grey = (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100;
            p[0] = p[1] = p[2] = guchar(grey);
            sum += grey;
        }
    if (sum / (long long)(width * kScale * height * kScale) < 128)
        for (int row = 0; row < height * kScale; ++row)
            for (int col = 0; col < width * kScale; ++col) {
                guchar* p = pixels + row * stride + col * n;
                p[0] = p[1] = p[2] = guchar(255 - p[0]);
            }
    if (inkOnly)
        for (int row = 0; row < height * kScale; ++row)
            for (int col = 0; col < width * kScale; ++col) {
                guchar* p = pixels + row * stride + col * n;
                p[0] = p[1] = p[2] = p[0] < 102 ? 0 : 255;
            }
    const std::string image = scratch + "/ocr.png";
    const bool saved = gdk_pixbuf_save(big, image.c_str(), "png", nullptr, nullptr);
    g_object_unref(big);
    std::string tsv;
    if (!saved || !RunMediaTool({"env", "OMP_THREAD_LIMIT=1", "tesseract", image, "-", "--psm", "11", "tsv"}, &tsv))
        return words;
    std::istringstream lines(tsv);
    std::string line;
    std::getline(lines, line); // the heading
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            f.push_back(cell);
        if (f.size() < 12 || f[0] != "5" || f[11].find_first_not_of(' ') == std::string::npos)
            continue;
        Word w;
        w.text = f[11];
        w.x = x + std::stoi(f[6]) / kScale;
        w.y = y + std::stoi(f[7]) / kScale;
        w.width = std::stoi(f[8]) / kScale;
        w.height = std::stoi(f[9]) / kScale;
        w.line = std::stoi(f[2]) * 10000 + std::stoi(f[3]) * 100 + std::stoi(f[4]);
        words.push_back(w);
    }
    return words;
}

// The first word containing text, or null.
inline const Word* FindWord(const std::vector<Word>& words, const std::string& text)
{
    for (const Word& w : words)
        if (w.text.find(text) != std::string::npos)
            return &w;
    return nullptr;
}

// The program started with arguments, stopped when this goes.
class Program
{
public:
    explicit Program(std::vector<std::string> args)
    {
        std::string binary = KlangorBinary();
        std::vector<char*> argv{binary.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // The program goes with the test however the test ends: a test that
        // dies (a sanitizer's halt) must not leave it holding ctest's pipe.
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(127);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
    }
    ~Program()
    {
        if (pid_ <= 0 || Exited())
            return;
        kill(pid_, SIGTERM);
        if (!Within(5000, [&] { return Exited(); })) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t Pid() const { return pid_; }
    bool Exited()
    {
        if (exited_)
            return true;
        int status = 0;
        if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exited_;
    }
    int ExitCode() const { return code_; }

    // Its mapped top-level windows, bottom first.
    std::vector<TopWindow> Windows() const
    {
        std::vector<TopWindow> mine;
        for (const TopWindow& w : TopWindows())
            if (w.pid == pid_ && w.width > 1 && w.height > 1)
                mine.push_back(w);
        return mine;
    }
    bool FindWindow(const std::string& name, TopWindow* out) const
    {
        for (const TopWindow& w : Windows())
            if (w.name == name) {
                *out = w;
                return true;
            }
        return false;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int code_ = -1;
};

} // namespace onscreen
