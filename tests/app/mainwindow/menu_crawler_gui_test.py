#!/usr/bin/python3
"""Every item of one menu of the main window's menu bar, clicked as a person
would in the real program, must do something.

The program runs as a child on an X server of its own (Xvfb, 1920 x 1080)
with a copy of a user folder past the first-start page, on a sox-made
song.wav (10 s, stereo) selected from 1.0 s to 4.0 s. Stand-ins for xdg-open
and xdg-email come first on PATH and write down their arguments. Items are
read from the accessibility bus (at-spi2 under dbus-run-session: names,
roles, sensitivity, check marks and places on the screen); every press and
key goes in through the X test extension.

Each item, clicked from the known state, gets one outcome within 3 s, or
for as long as the program is still busy with it (at most 30 s):
  disabled     drawn greyed (not sensitive) with the selection, but not
               with nothing selected (Escape in the main window)
  greyed       drawn greyed in both, for the reason GREYED_ROWS gives it;
               "greyed always" without one is a fault
  window       a window of the program mapped (its title kept; Escape closes it)
  applied      an effect row's dialog (Effects, not NOT_EFFECT_ROWS) took
               Return (and a window it opened over itself took Return too)
               and the waveform's pixels changed or the file's tab reads
               "*song.wav"; "no effect" otherwise is a fault
  choice first its dialog's default button is greyed until a person chooses
               something, for the reason CHOICE_FIRST_ROWS gives it
  changed      the main window's pixels changed (document, selection, view,
               time display)
  settings     the settings file changed, for a row of SETTINGS_ROWS (whose
               whole effect the stored value is); another row that only
               stores a value does nothing
  tick         its check mark changed when the menu was opened again
  rows         the menu that held it reads other rows when opened again
               (File > More Recent Files after Clear Recent Files List)
  xdg          xdg-open or xdg-email was called
  exited       the program ended with status 0
  callout      a bubble of the program mapped by a button once the menu closed
  current      a ticked row that stays ticked (its choice is in force), or a
               row of IN_FORCE_ROWS (the start state is what it makes)
Anything else is "does nothing", and the run fails listing those items by
menu path and text. After an item that changed the document or ended the
program, the program starts again from the user folder's copy.

Usage: menu_crawler_gui_test.py KLANGOR MENU [MENU...]
A MENU is a path of titles joined by ">"; a path ending in ">" takes only
that menu's own rows, not its submenus.
It starts its own session bus (dbus-run-session) and X server.
"""

import ctypes
import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

OUTCOME_GUARD = 3.0  # seconds an item has to show what it did
MENU_GUARD = 3.0     # seconds a menu of the menu bar has to map after its press
REACH_GUARD = 6.0  # seconds for a row or submenu of an open menu to show
BUSY_GUARD = 30.0  # seconds an item still at work past OUTCOME_GUARD may take


def within(guard, condition, step=0.05):
    """Polls condition until it answers something true or the guard passed."""
    end = time.monotonic() + guard
    while True:
        got = condition()
        if got:
            return got
        if time.monotonic() > end:
            return None
        time.sleep(step)  # fixed wait: poll step of this wait


def cpu_seconds(process):
    """The processor time the process has used so far, all its threads; None
    once it has gone."""
    try:
        with open("/proc/%d/stat" % process.pid) as fh:
            fields = fh.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def while_busy(process, condition, guard=BUSY_GUARD):
    """Polls condition for as long as the program is still at work on an
    item (a slow build takes longer than the guard to show it): answers what
    condition gave, or None once the program went quiet (under a fifth of a
    core) with nothing to show, or the guard passed."""
    end = time.monotonic() + guard
    last, when = cpu_seconds(process), time.monotonic()
    while time.monotonic() < end:
        got = condition()
        if got or last is None:
            return got
        time.sleep(0.25)  # fixed wait: poll step of this wait for a quiet program
        now, at = cpu_seconds(process), time.monotonic()
        if now is None or now - last < 0.2 * (at - when):
            return condition()
        last, when = now, at
    return None


# ---------------------------------------------------------------- X server

def start_x_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        raise SystemExit("Xvfb gave no display")
    return server, ":" + number.decode().strip()


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class X:
    """The windows of the display and X test input, through libX11 and libXtst."""

    def __init__(self, name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        x11 = self.x11
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                              ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x11.XStringToKeysym.restype = ctypes.c_ulong
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        # A window may go between two questions about it.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x11.XSetErrorHandler(self._ignore)
        self.display = x11.XOpenDisplay(name.encode())
        if not self.display:
            raise SystemExit("cannot open " + name)
        self.root = x11.XDefaultRootWindow(self.display)

    def windows(self):
        """Mapped top-level windows, bottom first: dicts of id, name, place, override."""
        x11 = self.x11
        x11.XSync(self.display, 0)
        root_out, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        out = []
        if not x11.XQueryTree(self.display, self.root, ctypes.byref(root_out), ctypes.byref(parent),
                              ctypes.byref(children), ctypes.byref(count)):
            return out
        for i in range(count.value):
            wid = children[i]
            a = XWindowAttributes()
            if not x11.XGetWindowAttributes(self.display, wid, ctypes.byref(a)) or a.map_state != 2:
                continue
            name = ctypes.c_char_p()
            title = ""
            if x11.XFetchName(self.display, wid, ctypes.byref(name)) and name.value is not None:
                title = name.value.decode("utf-8", "replace")
                x11.XFree(name)
            x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
            x11.XTranslateCoordinates(self.display, wid, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                      ctypes.byref(child))
            out.append({"id": wid, "name": title, "x": x.value, "y": y.value, "width": a.width,
                        "height": a.height, "override": bool(a.override_redirect)})
        if children:
            x11.XFree(children)
        return out

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(x), int(y), 0)
        self.x11.XFlush(self.display)

    def button(self, number, down):
        self.xtst.XTestFakeButtonEvent(self.display, number, 1 if down else 0, 0)
        self.x11.XFlush(self.display)

    def click(self, x, y, number=1):
        self.move(x, y)
        self.button(number, True)
        self.button(number, False)

    def key(self, name, down=None):
        code = self.x11.XKeysymToKeycode(self.display, self.x11.XStringToKeysym(name.encode()))
        for state in ([True, False] if down is None else [down]):
            self.xtst.XTestFakeKeyEvent(self.display, code, 1 if state else 0, 0)
        self.x11.XFlush(self.display)

    def focus(self, wid):
        self.x11.XSetInputFocus(self.display, wid, 2, 0)  # RevertToParent, CurrentTime
        self.x11.XSync(self.display, 0)


# ---------------------------------------------------------------- the program

def shot(w):
    """The pixels of a window's place on the screen and the row stride."""
    x, y = max(0, w["x"]), max(0, w["y"])
    pb = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, min(w["width"], 1920 - x),
                                    min(w["height"], 1080 - y))
    if pb is None:
        return None
    return numpy.frombuffer(pb.get_pixels(), dtype=numpy.uint8).copy(), pb.get_rowstride()


def read_words(x, y, width, height, scratch):
    """The words in a part of the screen as tesseract reads them, enlarged
    three times and made dark on light: (text, x, y, width, height)."""
    pb = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
    if pb is None:
        return []
    big = pb.scale_simple(width * 3, height * 3, GdkPixbuf.InterpType.BILINEAR)
    n, stride = big.get_n_channels(), big.get_rowstride()
    pixels = numpy.frombuffer(big.get_pixels(), dtype=numpy.uint8)
    # The last row may stop short of the stride.
    pixels = numpy.concatenate([pixels, numpy.zeros(max(0, stride * big.get_height() - len(pixels)), numpy.uint8)])
    rows = pixels[:stride * big.get_height()].reshape(big.get_height(), stride)[:, :big.get_width() * n]
    rgb = rows.reshape(big.get_height(), big.get_width(), n)[:, :, :3].astype(numpy.int32)
    grey = ((rgb[:, :, 0] * 30 + rgb[:, :, 1] * 59 + rgb[:, :, 2] * 11) // 100).astype(numpy.uint8)
    if grey.mean() < 128:
        grey = 255 - grey
    image = scratch + "/ocr.pgm"
    with open(image, "wb") as fh:
        fh.write(b"P5 %d %d 255\n" % (grey.shape[1], grey.shape[0]))
        fh.write(grey.tobytes())
    out = subprocess.run(["tesseract", image, "-", "--psm", "11", "tsv"], capture_output=True, text=True,
                         env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout
    words = []
    for line in out.splitlines()[1:]:
        f = line.split("\t")
        if len(f) < 12 or f[0] != "5" or not f[11].strip():
            continue
        words.append((f[11], x + int(f[6]) // 3, y + int(f[7]) // 3, int(f[8]) // 3, int(f[9]) // 3))
    return words


def read_light_line(x, y, width, height, scratch, light=150):
    """One line of light text on a coloured face (a tab's title) as tesseract
    reads it: enlarged three times, the pixels lighter than light in every
    channel drawn black on white."""
    pb = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), x, y, width, height)
    if pb is None:
        return ""
    big = pb.scale_simple(width * 3, height * 3, GdkPixbuf.InterpType.BILINEAR)
    n, stride, rows = big.get_n_channels(), big.get_rowstride(), big.get_height()
    pixels = numpy.frombuffer(big.get_pixels(), dtype=numpy.uint8)
    pixels = numpy.concatenate([pixels, numpy.zeros(max(0, stride * rows - len(pixels)), numpy.uint8)])
    rgb = pixels[:stride * rows].reshape(rows, stride)[:, :big.get_width() * n].reshape(rows, -1, n)[:, :, :3]
    ink = numpy.where(rgb.min(axis=2) > light, 0, 255).astype(numpy.uint8)
    image = scratch + "/line.pgm"
    with open(image, "wb") as fh:
        fh.write(b"P5 %d %d 255\n" % (ink.shape[1], ink.shape[0]))
        fh.write(ink.tobytes())
    return subprocess.run(["tesseract", image, "-", "--psm", "7"], capture_output=True, text=True,
                          env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout.strip()


# The file's tab under the tool bar: its title, left of its close button.
TAB_TOP, TAB_HEIGHT, TAB_WIDTH = 150, 32, 190

COMMAND_BAR_OFF = {"Settings/ShowCommandBar": "0"}


class Session:
    """The program on the song from a copy of the user folder, its main window
    found, the selection made."""

    def __init__(self, work, klangor, x, files=("song.wav",), settings=None, select=True):
        self.work, self.klangor, self.x = work, klangor, x
        self.files = [work + "/" + f for f in files]
        self.process = None
        self.main = None
        self.app = None
        self.right = None  # where the waveform ends on the screen (start finds it)
        # Values the store holds before the first start ("Section/Name": text),
        # and whether the start selects a part of the song. The command bar
        # is off unless asked for (None: the key is left unwritten): the file
        # area then spans the window, as the selection drag and the
        # waveform's time-to-x rule take it.
        self.settings, self.select = dict(COMMAND_BAR_OFF, **(settings or {})), select
        # A multiple of the theme's text size the program is started with (None: the theme's own).
        self.font_scale = None

    def user_env(self, root):
        env = dict(os.environ)
        env["HOME"] = root
        env["XDG_CONFIG_HOME"] = root + "/config"
        env["XDG_DATA_HOME"] = root + "/data"
        env["XDG_CACHE_HOME"] = root + "/cache"
        env["PATH"] = self.work + "/bin:" + env.get("PATH", "/usr/bin:/bin")
        env.pop("NO_AT_BRIDGE", None)
        return env

    def launch(self, root, args):
        return subprocess.Popen([self.klangor] + args, env=self.user_env(root), cwd=self.work,
                                stdout=subprocess.DEVNULL, stderr=open(self.work + "/program.log", "ab"))

    def find_main(self):
        best = None
        for w in self.x.windows():
            if w["name"] == "Klangor" and not w["override"] and \
                    (best is None or w["width"] * w["height"] > best["width"] * best["height"]):
                best = w
        return best

    def others(self):
        return [w for w in self.x.windows() if not w["override"] and self.main and w["id"] != self.main["id"]]

    def prepare_user_folder(self):
        """A first start passes the first-start page and quits; its folder is the copy."""
        root = self.work + "/user.first"
        os.makedirs(root)
        if self.font_scale:
            self.write_font(root)
        if self.settings:
            os.makedirs(root + "/config", exist_ok=True)
            escape = lambda t: t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            with open(root + "/config/com.orvosoftware.klangor.plist", "w") as fh:
                fh.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n')
                for key, value in sorted((k, v) for k, v in self.settings.items() if v is not None):
                    fh.write("\t<key>%s</key>\n\t<string>%s</string>\n" % (escape(key), escape(value)))
                fh.write("</dict>\n</plist>\n")
        process = self.launch(root, self.files)
        self.main = within(30, self.find_main)
        if not self.main:
            raise SystemExit("no main window at the first start")
        self.pass_first_page()
        # The person quits, Ctrl+Q on the main window: a later start with
        # -exit works alone and leaves a running program be.
        self.main = within(10, self.find_main) or self.main
        self.x.focus(self.main["id"])
        self.x.key("Control_L", True)
        self.x.key("q")
        self.x.key("Control_L", False)
        try:
            process.wait(30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            raise SystemExit("the first start did not quit on Ctrl+Q")
        self.pin_variants(root)
        self.copy = self.work + "/user.copy"
        shutil.copytree(root, self.copy, symlinks=True)

    def write_font(self, root):
        """The theme's font scaled, DejaVu Sans, in the GTK settings file the
        program reads (as a person sets a larger text size)."""
        gi.require_version("Gtk", "3.0")
        from gi.repository import Gtk
        name = Gtk.Settings.get_default().props.gtk_font_name or "Sans 10"
        size = float(name.rsplit(" ", 1)[-1]) if name.rsplit(" ", 1)[-1].replace(".", "").isdigit() else 10.0
        os.makedirs(root + "/config/gtk-3.0", exist_ok=True)
        with open(root + "/config/gtk-3.0/settings.ini", "w") as fh:
            fh.write("[Settings]\ngtk-font-name=DejaVu Sans %d\n" % int(size * self.font_scale + 0.5))

    def pin_variants(self, root):
        """The first start draws the menu variants at random; the cases name
        the Fade submenu, so that one is pinned and every run crawls one tree."""
        plists = [f for f in os.listdir(root + "/config") if f.endswith(".plist")]
        if len(plists) != 1:
            raise SystemExit("no single settings file after the first start: %s" % plists)
        path = root + "/config/" + plists[0]
        with open(path, "rb") as fh:
            data = fh.read()
        pinned = data.replace(b"KLANGORFademenuoff", b"KLANGORFademenuon")
        if b"KLANGORFademenuon" not in pinned:
            raise SystemExit("the first start drew no Fade menu variant")
        with open(path, "wb") as fh:
            fh.write(pinned)

    def pass_first_page(self):
        page = within(10, lambda: next((w for w in self.others()
                                        if w["width"] >= self.main["width"] // 2
                                        and w["height"] >= self.main["height"] // 2), None))
        if page:
            self.x.click(page["x"] + page["width"] // 2, page["y"] + page["height"] // 2)
            within(10, lambda: all(w["id"] != page["id"] for w in self.x.windows()))

    def start(self):
        self.stop()
        self.root = self.work + "/user"

        def fresh_copy():
            shutil.rmtree(self.root, ignore_errors=True)
            try:
                shutil.copytree(self.copy, self.root, symlinks=True)
                return True
            except (shutil.Error, OSError):
                return False  # a helper of the program just ended still wrote into it
        if not within(10, fresh_copy):
            raise SystemExit("the user folder could not be copied afresh")
        self.process = self.launch(self.root, self.files)
        self.main = within(30, self.find_main)
        if not self.main:
            raise SystemExit("no main window")
        self.pass_first_page()
        self.app = within(20, self.find_app)
        if not self.app:
            raise SystemExit("the program is not on the accessibility bus")
        self.bar = within(20, self.find_bar)
        if not self.bar:
            raise SystemExit("no menu bar on the accessibility bus")
        self.x.focus(self.main["id"])
        self.right = within(10, self.zoom_column_left) or self.main["x"] + self.main["width"] - 25
        if self.select:
            self.select_song_part()

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None

    def find_app(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def find_bar(self):
        def walk(node, depth):
            if depth > 12:
                return None
            try:
                if node.get_role() == Atspi.Role.MENU_BAR:
                    return node
                for i in range(node.get_child_count()):
                    found = walk(node.get_child_at_index(i), depth + 1)
                    if found:
                        return found
            except Exception:
                return None
            return None
        return walk(self.app, 0)

    def zoom_column_left(self):
        """The left edge of the file window's zoom column (its scroll bar and
        buttons, as wide as the buttons are drawn): the least x of its "+",
        "-" and "=" buttons on the accessibility bus; None until all three show."""
        found = []

        def walk(node, depth):
            if depth > 14:
                return
            for c in children(node):
                if role_of(c) == Atspi.Role.PUSH_BUTTON and name_of(c) in ("+", "-", "=") and \
                        has(c, Atspi.StateType.SHOWING):
                    e = extents(c)
                    if e[2] > 0 and e[0] > self.main["x"] + self.main["width"] // 2:
                        found.append(e[0])
                walk(c, depth + 1)
        walk(self.app, 0)
        return min(found) if len(found) >= 3 else None

    def select_song_part(self):
        """Drags over 1.0 s to 4.0 s in the waveform, which shows the whole
        song across the window (10 s over the width left of its zoom column)."""
        m = self.main
        width = self.right
        at = lambda seconds: 1 + int(seconds / 10.0 * (width - 1))
        y = m["y"] + m["height"] // 2
        before = shot(m)
        self.x.move(at(1.0), y)
        self.x.button(1, True)
        for step in range(1, 11):
            self.x.move(at(1.0 + 0.3 * step), y)
        self.x.button(1, False)
        if not within(5, lambda: not numpy.array_equal(shot(m)[0], before[0])):
            raise SystemExit("the drag selected nothing")


# ---------------------------------------------------------------- accessibility

def name_of(node):
    try:
        return node.get_name() or ""
    except Exception:
        return ""


def states_of(node):
    try:
        return node.get_state_set()
    except Exception:
        return None


def has(node, state):
    s = states_of(node)
    return bool(s and s.contains(state))


def children(node):
    try:
        node.clear_cache()
    except Exception:
        pass
    out = []
    try:
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                out.append(child)
    except Exception:
        pass
    return out


def role_of(node):
    try:
        return node.get_role()
    except Exception:
        return None


def extents(node):
    try:
        r = node.get_extents(Atspi.CoordType.SCREEN)
        return r.x, r.y, r.width, r.height
    except Exception:
        return 0, 0, 0, 0


def centre(node):
    x, y, w, h = extents(node)
    return x + w // 2, y + h // 2


def is_item(node):
    return role_of(node) in (Atspi.Role.MENU_ITEM, Atspi.Role.CHECK_MENU_ITEM, Atspi.Role.RADIO_MENU_ITEM,
                             Atspi.Role.MENU)


# Rows whose text names the step they take ("Undo Delete", "Redo Cut"): a
# row is the same row whatever step it names.
STEPPED_ROWS = ("Undo", "Redo")


def row_key(name):
    first = name.split(" ", 1)[0]
    return first if first in STEPPED_ROWS else name


def is_ticked(node):
    return has(node, Atspi.StateType.CHECKED)


# ---------------------------------------------------------------- the crawl

class Crawler:
    def __init__(self, session):
        self.s = session
        self.x = session.x
        self.results = []  # (path, outcome, detail)
        self.pending_greyed = []  # indexes in results of rows greyed with the selection
        self.rows_before = None  # the rows beside the item last pressed
        self.log = session.work + "/xdg.log"

    # --- menus, opened by presses on the screen

    def child_named(self, node, name):
        for c in children(node):
            if is_item(c) and row_key(name_of(c)) == row_key(name) and has(c, Atspi.StateType.VISIBLE):
                return c
        return None

    def open_path(self, path):
        """Opens the menu bar title and the submenus of path[:-1]; answers the
        last node of path shown on the screen, or None. A busy program may
        miss the first press; a second try comes from closed menus."""
        node = self.open_path_once(path)
        if node is None:
            self.close_menus()
            node = self.open_path_once(path)
        return node

    def open_path_once(self, path):
        self.park()
        node = self.child_named(self.s.bar, path[0])
        if node is None:
            return None
        self.x.click(*centre(node))
        if not within(MENU_GUARD, lambda: self.menu_shown(node)):
            return None
        # The guards wait for a state, so a fast run never spends them; a busy
        # machine's accessibility bus can take seconds to show a row.
        for depth, name in enumerate(path[1:], start=1):
            child = within(REACH_GUARD, lambda: self.child_named(node, name))
            if child is None or not within(REACH_GUARD, lambda: has(child, Atspi.StateType.SHOWING)
                                           and extents(child)[2] > 0):
                return None
            node = child
            if depth < len(path) - 1:
                # A submenu opens when the pointer rests on its row.
                self.x.move(*centre(node))
                if not within(REACH_GUARD, lambda: self.menu_shown(node)):
                    self.x.click(*centre(node))
                    if not within(REACH_GUARD, lambda: self.menu_shown(node)):
                        return None
        return node

    def press(self, node):
        """A click on a row as a person's: the pointer rests on it until the
        menu lights it (a row at a tall menu's edge takes no press before)."""
        x, y = centre(node)
        self.x.move(x, y)
        if is_item(node):
            within(2.0, lambda: has(node, Atspi.StateType.SELECTED))
        self.x.button(1, True)
        self.x.button(1, False)

    def menu_shown(self, menu):
        kids = [c for c in children(menu) if is_item(c) and has(c, Atspi.StateType.VISIBLE)]
        return bool(kids) and any(has(c, Atspi.StateType.SHOWING) and extents(c)[2] > 0 for c in kids)

    def close_menus(self):
        for _ in range(6):
            if not self.popups():
                return True
            self.x.key("Escape")
            within(0.5, lambda: not self.popups())
        return not self.popups()

    def popups(self):
        return [w for w in self.x.windows() if w["override"] and w["width"] > 1 and w["height"] > 1
                and w["x"] + w["width"] > 0 and w["y"] + w["height"] > 0]

    def park(self):
        # The pointer rests where nothing lights up under it.
        self.x.move(1919, 1079)

    def enumerate(self, path, deep=True):
        """The paths of the items of the menu at path, submenus opened (when
        deep)."""
        node = self.open_path(path)
        if node is None:
            self.close_menus()
            return [(path, "unreachable")]
        found = []
        rows = [(name_of(c), role_of(c)) for c in children(node)
                if is_item(c) and has(c, Atspi.StateType.VISIBLE) and name_of(c)]
        self.close_menus()
        for name, role in rows:
            if role == Atspi.Role.MENU:
                if deep:
                    found += self.enumerate(path + [name])
            else:
                found.append((path + [name], None))
        return found

    # --- what the program looks like

    def picture(self):
        return shot(self.s.main)

    def settings_digest(self):
        """The settings files as {path: {key: value}} (plists) or their bytes,
        the usage counters left out."""
        out = {}
        config = self.s.root + "/config"
        for folder, dirs, files in sorted(os.walk(config)):
            dirs.sort()
            for f in sorted(files):
                if f.endswith(".lck"):
                    continue
                p = os.path.join(folder, f)
                try:
                    with open(p, "rb") as fh:
                        data = fh.read()
                except OSError:
                    continue
                out[p] = strip_counters(data) if f.endswith(".plist") else data
        return out

    def settings_changed(self, before):
        """The settings keys that differ from before (a file's name for a
        whole file)."""
        now = self.settings_digest()
        keys = []
        for p in sorted(set(before) | set(now)):
            a, b = before.get(p), now.get(p)
            if isinstance(a, dict) and isinstance(b, dict):
                keys += [k for k in sorted(set(a) | set(b)) if a.get(k) != b.get(k)]
            elif a != b:
                keys.append(os.path.basename(p))
        return keys

    def xdg_calls(self):
        try:
            with open(self.log) as fh:
                return fh.read().splitlines()
        except OSError:
            return []

    def state(self):
        return {"pixels": self.picture(), "settings": self.settings_digest(), "xdg": len(self.xdg_calls()),
                "windows": {w["id"] for w in self.x.windows()}}

    def differs(self, before):
        now = self.picture()
        if now is None or before is None or len(now[0]) != len(before[0]):
            return now is not None
        stride = now[1]
        a = now[0].reshape(-1, stride)
        b = before[0].reshape(-1, stride)
        rows, cols = numpy.nonzero(a != b)
        if len(rows) <= 24:
            return False
        self.where = (int(cols.min()) // 3, int(rows.min()), int(cols.max()) // 3, int(rows.max()))
        return True

    # --- one item

    def settle(self):
        """Waits for the main window to stop changing (at most a few seconds)."""
        last = self.picture()
        end = time.monotonic() + 5
        while time.monotonic() < end:
            time.sleep(0.25)  # fixed wait: poll step of this wait for a still window
            now = self.picture()
            if now is not None and last is not None and numpy.array_equal(now[0], last[0]):
                return now
            last = now
        return last

    def try_item(self, path):
        self.park()
        self.settle()
        before = self.before = self.state()
        self.before_waveform = self.waveform()
        node = self.open_path(path)
        if node is None:
            self.close_menus()
            return "unreachable", ""
        if not has(node, Atspi.StateType.SENSITIVE) or not has(node, Atspi.StateType.ENABLED):
            self.close_menus()
            return "disabled", ""
        ticked = is_ticked(node)
        self.rows_before = self.rows_beside(node)
        windows_before = {w["id"] for w in self.x.windows()}
        self.press(node)
        self.park()

        clicked = time.monotonic()
        last = [None]

        def seen():
            code = self.s.process.poll()
            if code is not None:
                return ("exited", str(code))
            for w in self.x.windows():
                if w["id"] not in windows_before and not w["override"] and w["width"] > 1:
                    return ("window", w)
            if len(self.xdg_calls()) > before["xdg"]:
                return ("xdg", self.xdg_calls()[-1])
            popups = self.popups()
            # A bubble the program maps by a button ("No changes detected to
            # Save") once the menu has gone is the window it is.
            bubble = next((w for w in popups if w["id"] not in windows_before), None)
            if bubble is not None and all(w["id"] not in windows_before for w in popups):
                return ("callout", "at %d,%d" % (bubble["x"], bubble["y"]))
            if popups:
                return None  # the menu is still on its way out
            # The place the menu left is drawn again a moment later; a change
            # counts once the picture holds still, and a window of the item
            # has had a second to come first. A picture that keeps moving
            # (a play line, the time display) counts near the guard's end.
            now, previous = self.picture(), last[0]
            last[0] = now
            still = previous is not None and now is not None and numpy.array_equal(now[0], previous[0])
            after = time.monotonic() - clicked
            if (still and after > 1.5 or after > 2.5) and self.differs(before["pixels"]):
                return ("changed", "at %d,%d..%d,%d%s" % (self.where + ("" if still else " moving",)))
            return None

        got = within(OUTCOME_GUARD, seen, step=0.1) or while_busy(self.s.process, seen)
        if got is None:
            return self.unseen_outcome(path, before, ticked)
        return got

    def rows_beside(self, node):
        """The texts of the visible rows of the menu that holds node."""
        try:
            parent = node.get_parent()
        except Exception:
            return None
        return [name_of(c) for c in children(parent) if is_item(c) and has(c, Atspi.StateType.VISIBLE)] \
            if parent is not None else None

    def menu_rows(self, path):
        """The texts of the visible rows of the menu at path (a menu bar
        title or a submenu's row), opened again; None when it is not reached."""
        node = self.open_path(path)
        rows = [name_of(c) for c in children(node) if is_item(c) and has(c, Atspi.StateType.VISIBLE)] \
            if node is not None else None
        self.close_menus()
        return rows

    def unseen_outcome(self, path, before, ticked):
        """What a row that showed nothing did: its check mark changed, its
        choice is in force, or it stored a value whose whole effect that is
        (SETTINGS_ROWS); a stored value alone is nothing a person sees."""
        self.close_menus()
        changed = self.settings_changed(before["settings"])
        again = self.open_path(path)
        now = is_ticked(again) if again is not None else ticked
        self.close_menus()
        key = row_key(path[-1])
        if again is not None and now != ticked:
            return "tick", ""
        rows = self.menu_rows(path[:-1]) if len(path) > 1 else None
        if rows is not None and self.rows_before is not None and rows != self.rows_before:
            return "rows", "its menu now reads " + ", ".join(r for r in rows if r)[:120]
        if changed and key in SETTINGS_ROWS:
            return "settings", ", ".join(changed[:3]) + ": " + SETTINGS_ROWS[key]
        if ticked and now and again is not None:
            return "current", "its choice is the one in force"
        if key in IN_FORCE_ROWS:
            return "current", IN_FORCE_ROWS[key]
        if changed:
            return "nothing", "it only stored " + ", ".join(changed[:3])
        return "nothing", ""

    # --- greyed rows, effect rows

    def settle_greyed(self):
        """The rows greyed with the selection, looked at again with nothing
        selected: Escape in the main window drops the selection once for all
        of them, and the song's part is selected again after."""
        pending, self.pending_greyed = self.pending_greyed, []
        if not pending:
            return
        if self.s.select:
            self.close_menus()
            self.park()
            before = self.settle()
            self.x.focus(self.s.main["id"])
            self.x.key("Escape")
            if not within(5, lambda: self.differs(before)):
                raise AssertionError("Escape in the main window left the selection")
        for i in pending:
            path = self.results[i][0]
            greyed = True  # a session without a selection has none to take away
            if self.s.select:
                node = self.open_path(path)
                greyed = node is None or not has(node, Atspi.StateType.SENSITIVE) or \
                    not has(node, Atspi.StateType.ENABLED)
                self.close_menus()
            outcome, shown = "disabled", ""
            if greyed:
                reason = greyed_reason(path)
                outcome, shown = ("greyed", reason) if reason else ("greyed always", "with and without a selection")
            self.results[i] = (path, outcome, shown)
            print("%-9s %s %s" % (outcome, " > ".join(path), shown), flush=True)
        if self.s.select:
            self.x.focus(self.s.main["id"])
            self.s.select_song_part()

    def waveform(self):
        """The file's waveform as pixels: the file area under its tab strip,
        above the rulers and the transport row, left of the scroll bar."""
        m = self.s.main
        return shot({"x": m["x"], "y": m["y"] + 200, "width": self.s.right - m["x"], "height": m["height"] - 420})

    def tab_marked(self):
        """The file's tab reads "*song.wav", the modified mark, by tesseract."""
        m = self.s.main
        return read_light_line(max(0, m["x"]), m["y"] + TAB_TOP, TAB_WIDTH, TAB_HEIGHT, self.s.work) \
            .startswith("*song")

    def default_button(self, window):
        """The dialog's default button on the accessibility bus (a native
        dialog's; one drawn by the program itself shows none), or None."""
        def walk(node, depth, wanted):
            if depth > 12:
                return None
            for c in children(node):
                if wanted(c):
                    return c
                got = walk(c, depth + 1, wanted)
                if got is not None:
                    return got
            return None
        # The default mark, or else the button a person takes for it: "OK"
        # (the mark is not always on the bus for a greyed button).
        marks = (lambda c: has(c, Atspi.StateType.IS_DEFAULT),
                 lambda c: role_of(c) == Atspi.Role.PUSH_BUTTON and name_of(c) == "OK")
        # The bus shows a window a moment after X maps it.
        frames = within(REACH_GUARD, lambda: [f for f in children(self.s.app) if name_of(f) == window["name"]
                                              and children(f)])
        for wanted in marks:
            for frame in frames or []:
                got = walk(frame, 0, wanted)
                if got is not None:
                    return got
        return None

    def apply_in_dialog(self, path, window, base):
        """An effect row's dialog: Return presses its default button, and in
        a window that opens over it on that (its settings) Return again; the
        file's tab gets its modified mark or the waveform's pixels change. A
        greyed default button waits for a choice CHOICE_FIRST_ROWS names."""
        button = self.default_button(window)
        if button is not None and not has(button, Atspi.StateType.SENSITIVE):
            reason = CHOICE_FIRST_ROWS.get(row_key(path[-1]))
            if reason:
                return "choice first", reason
            return "no effect", "its default button %r is greyed" % name_of(button)
        pressed = [window["id"]]
        known = {w["id"] for w in self.x.windows()}
        gone = lambda: not any(w["id"] in pressed for w in self.x.windows())

        def over():
            """A window of the program that opened over the dialog and holds
            (a progress window passes by)."""
            new = next((w for w in self.x.windows() if w["id"] not in known and not w["override"]
                        and w["width"] > 1), None)
            if new is None:
                return None
            time.sleep(0.5)  # fixed wait: a window that holds half a second is a dialog's
            return new if not gone() and any(w["id"] == new["id"] for w in self.x.windows()) else None
        for _ in range(3):
            self.x.focus(pressed[-1])
            self.x.key("Return")
            end = lambda: "gone" if gone() else over()
            got = within(OUTCOME_GUARD, end) or while_busy(self.s.process, end)
            if not isinstance(got, dict):
                break
            pressed.append(got["id"])
            known.add(got["id"])
        if not within(OUTCOME_GUARD, gone) and not while_busy(self.s.process, gone):
            self.snap("stays-" + window["name"])
            return "no effect", "the dialog stays after Return"

        def applied():
            # The pixels first: tesseract is the slower look.
            now = self.waveform()
            if now is not None and base is not None and len(now[0]) == len(base[0]) and \
                    numpy.count_nonzero(now[0] != base[0]) > 200:
                return "the waveform changed"
            if self.tab_marked():
                return "the tab reads modified"
            return None
        got = within(OUTCOME_GUARD, applied, step=0.25) or while_busy(self.s.process, applied)
        if not got:
            self.snap("unchanged-" + window["name"])
        return ("applied", got) if got else ("no effect", "no modified mark, the waveform as before")

    def snap(self, name):
        """The screen kept in the run's folder for a fault (KLANGOR_TEST_KEEP
        keeps the folder)."""
        pb = Gdk.pixbuf_get_from_window(Gdk.get_default_root_window(), 0, 0, 1920, 1080)
        if pb is not None:
            pb.savev(self.s.work + "/" + re.sub(r"[^A-Za-z0-9]+", "-", name) + ".png", "png", [], [])

    def restore_after(self, outcome, detail):
        """Back to the known state: a window closed with Escape, or the
        program started again."""
        if outcome == "exited":
            self.s.start()
            return
        if outcome == "window":
            wid = detail["id"]
            self.x.focus(wid)
            for _ in range(3):
                self.x.key("Escape")
                if within(2.0, lambda: all(w["id"] != wid for w in self.x.windows())):
                    break
            if any(w["id"] == wid for w in self.x.windows()) or self.s.others():
                self.s.start()
                return
        self.close_menus()
        if outcome != "window" or self.differs(self.before["pixels"]) or \
                self.settings_changed(self.before["settings"]):
            # What it changed is not the known state any more.
            self.s.start()

    def judge(self, path):
        """Clicks the item from the known state, judges what it did (a greyed
        row once more with nothing selected, see settle_greyed; an effect's
        dialog by Return), notes the outcome and goes back to the known
        state."""
        outcome, detail = self.try_item(path)
        shown = detail["name"] if isinstance(detail, dict) else detail
        key = row_key(path[-1])
        if outcome == "disabled":
            self.pending_greyed.append(len(self.results))
            self.results.append((path, outcome, shown))
            if self.settings_changed(self.before["settings"]):
                self.restore_after(outcome, detail)
            else:
                self.close_menus()
            return
        if outcome == "window" and "Effects" in path[:-1] and key not in NOT_EFFECT_ROWS:
            applied, how = self.apply_in_dialog(path, detail, self.before_waveform)
            self.results.append((path, applied, shown + ": " + how))
            print("%-9s %s %s" % (applied, " > ".join(path), shown + ": " + how), flush=True)
            if applied == "applied":
                self.s.start()  # the file changed
            else:
                self.restore_after(outcome, detail)
            return
        self.results.append((path, outcome, shown))
        print("%-9s %s %s" % (outcome, " > ".join(path), shown), flush=True)
        if outcome not in ("nothing", "unreachable") or self.settings_changed(self.before["settings"]):
            self.restore_after(outcome, detail)
        else:
            self.close_menus()

    def crawl(self, path):
        deep = path[-1] != ""
        items = self.enumerate(path if deep else path[:-1], deep)
        # Exit is crawled last: the program ends with it.
        items.sort(key=lambda p: p[0][-1].startswith("Exit") or p[0][-1].startswith("Quit"))
        for path, broken in items:
            if broken:
                self.results.append((path, broken, ""))
                continue
            self.judge(path)
        self.settle_greyed()
        return self.results


# Rows whose whole effect is the value they store, and why: nothing but a
# later command or a menu reads it (row_key's text).
SETTINGS_ROWS = {}

NO_BOOKMARK = "the song has no bookmark"
NO_REGION = "the song has no region"
NO_CLIP = "the clipboard holds no sound"
NO_SAMPLE = "no noise sample was grabbed"
ELSEWHERE = "the maker's other programs have no form on this system"

# Rows greyed with the song's part selected and with nothing selected, and
# why, by menu path; "PATH > *" stands for every row of that submenu.
GREYED_ROWS = {
    "Klangor > Hide Others": "other programs' windows are the desktop's to hide and show",
    "Klangor > Show All": "other programs' windows are the desktop's to hide and show",
    "File > Launch > *": ELSEWHERE,
    "File > Preview Waveform from Previous Save": "the song was not saved since it was opened",
    "Edit > Paste > Paste": NO_CLIP,
    "Edit > Paste > Paste Cycle": NO_CLIP,
    "Edit > Paste > Paste to New": NO_CLIP,
    "Edit > Paste > Paste Mix > *": NO_CLIP,
    "Edit > Open in Tracklane > *": ELSEWHERE,
    "Edit > Trim > Ignore (Hide) Automatic Trim Regions": "no automatic trim region was found to hide",
    "Edit > Cleanup > Noise Reduction > Spectral Subtraction based on Noise Sample": NO_SAMPLE,
    "Edit > Clip Classification > Music": "Music is the song's own class",
    "Edit > Convert > Convert Channels... > Stereo": "the song is stereo",
    "Edit > Join > Join mono files to make stereo": "it joins two open mono files; the song is one stereo file",
    "Effects > Professional Effects > Audio Unit Plugins...":
        "Audio Units are a plug-in kind this system has no host for",
    "Effects > Mute Channel > Unmute All": "no channel is muted",
    "Effects > Professional Effects > Noise Reduction > Manual Spectral Subtraction > "
    "Apply Spectral Subtraction of Sample": NO_SAMPLE,
    "Control > Stop": "nothing plays or records",
    "Control > Go to next bookmark": NO_BOOKMARK,
    "Control > Go to previous bookmark": NO_BOOKMARK,
    "Tools > Multitrack Editor...": ELSEWHERE,
    "Tools > Change vocals live with Warblo...": ELSEWHERE,
    "Edit > Bookmarks > Open bookmarks list": NO_BOOKMARK,
    "Edit > Bookmarks > Delete all bookmarks": NO_BOOKMARK,
    "Edit > Bookmarks > Split into separate files at bookmarks": NO_BOOKMARK,
    "Edit > Paste Mix arrow": NO_CLIP,
    "Bookmark > Delete All Bookmark(s)": NO_BOOKMARK,
    "Bookmark > Delete Bookmark": NO_BOOKMARK,
    "Bookmark > Go To Bookmark": NO_BOOKMARK,
    "Bookmark > Open Bookmark List": NO_BOOKMARK,
    "Bookmark > Rename Bookmark": NO_BOOKMARK,
    "Region > Assemble Regions...": NO_REGION,
    "Region > Color > *": NO_REGION,
    "Region > Copy Region to New File": NO_REGION,
    "Region > Delete All Regions...": NO_REGION,
    "Region > Delete Region(s)...": NO_REGION,
    "Region > Export All Regions to Folder...": NO_REGION,
    "Region > Export Region(s) to Folder...": NO_REGION,
    "Region > Open Region List": NO_REGION,
    "Region > Play Region": NO_REGION,
    "Region > Rename Region...": NO_REGION,
    "Region > Save Region...": NO_REGION,
    "Region > Set Region Range": NO_REGION,
    "Region > Show Entire Region": NO_REGION,
    "View > Zoom > Zoom Out": "the whole song is in view",
    "View > Zoom > Zoom Full": "the whole song is in view",
    "View > Zoom > Vertical Zoom Default": "the vertical zoom is the default one",
    "View > Wave > Beat Markers > Refresh Beat Markers": "no beat markers are shown to refresh",
    "Window > Maximize": "the main window covers the work area",
    "Window > Move Files to Tabs in Single Window": "the one window's tabs hold every file",
    "Help > Install Related Tools...": "no related tool is offered",
    "Waveform > Paste": NO_CLIP,
    "Waveform > Paste Cycle": NO_CLIP,
    "Waveform > Undo": "nothing was done to undo",
    "Waveform > Redo": "nothing was undone to redo",
}


def greyed_reason(path):
    """The reason GREYED_ROWS gives for the row, or None."""
    names = path[:-1] + [row_key(path[-1])]
    return GREYED_ROWS.get(" > ".join(names)) or GREYED_ROWS.get(" > ".join(names[:-1] + ["*"]))


# Rows of the Effects menu whose window is no effect on the selection (Return
# there leaves the file as it is), and what the window is.
NOT_EFFECT_ROWS = {
    "BG Sound": "a file chooser for the sound to mix in; the mix comes after the choice",
    "Multiple Chained Effects": "the chain window, empty until a person adds an effect to it",
    "Noise Removal Wizard...": "a wizard: Return takes it to its next page",
    "VST Plugins...": "the search for VST plug-ins; this system has none to apply",
    "Grab Noise Sample from Selected Area": "it takes the noise sample the subtraction rows use",
}

# Rows of the Effects menu whose dialog opens with its default button greyed
# until a person chooses something in it, and what that is.
CHOICE_FIRST_ROWS = {
    "Crossfade to Other Clip...": "OK waits for the clip to join: a file's path, a selection or the clipboard",
}

# Outcomes that fail the run.
FAULTS = ("nothing", "unreachable", "greyed always", "no effect")


# Rows whose effect the start state already shows, and why (the crawl starts
# from one state; a row that restores it changes nothing there).
IN_FORCE_ROWS = {
    "Restore Default View": "the start state shows the default view it restores",
    "Save All Files": "no file has changes to save",
    "Tile Horizontal": "one file window, docked: tiled, it fills the file area as it does",
    "Tile Vertical": "one file window, docked: tiled, it fills the file area as it does",
}


# What only counts: uses of a command or feature ("UsageStats", "Usage"), the
# answers given to questions ("UsageStatsChoice") and the last failure noted
# there. A row that wrote nothing else changed no setting.
COUNTERS = re.compile(r"(UsageStats|UsageStatsChoice|Usage)/")


def strip_counters(data):
    """A plist's keys and values without the usage counters; a file that does
    not read as one stands as its bytes."""
    try:
        values = plistlib.loads(data)
    except Exception:
        return {"": data}
    return {k: v for k, v in values.items() if not COUNTERS.match(k)}


# ---------------------------------------------------------------- main

def run_in_session(argv, body, files=("song.wav",), make=None, settings=None, select=True, font_scale=None):
    """Runs body(session, crawler) with the program started on the files, on
    a session bus, accessibility bus and X server of the run's own; answers
    the exit status (an AssertionError from body fails it). make(path) makes
    each file (a sox sweep without it); settings and select go to Session."""
    if os.environ.get("KLANGOR_CRAWL_WORK") is None:
        # A session bus of its own, and a runtime folder of its own for the
        # accessibility bus's socket, so that runs side by side stay apart.
        work = tempfile.mkdtemp(prefix="menu-crawl-")
        os.makedirs(work + "/runtime", mode=0o700)
        env = dict(os.environ, KLANGOR_CRAWL_WORK=work, XDG_RUNTIME_DIR=work + "/runtime")
        code = subprocess.call(["dbus-run-session", "--", sys.executable, os.path.abspath(argv[0])] + argv[1:],
                               env=env)
        if not os.environ.get("KLANGOR_TEST_KEEP"):
            shutil.rmtree(work, ignore_errors=True)
        return code
    work = os.environ["KLANGOR_CRAWL_WORK"]
    server, display = start_x_server()
    os.environ["DISPLAY"] = display
    os.environ.pop("WAYLAND_DISPLAY", None)
    global Atspi, Gdk, GdkPixbuf, numpy, gi
    import gi
    gi.require_version("Atspi", "2.0")
    gi.require_version("Gdk", "3.0")
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import Atspi, Gdk, GdkPixbuf
    import numpy
    Gdk.init([])
    session = None
    try:
        os.makedirs(work + "/bin")
        for tool in ("xdg-open", "xdg-email"):
            with open(work + "/bin/" + tool, "w") as fh:
                fh.write("#!/bin/sh\necho \"%s $*\" >> '%s/xdg.log'\n" % (tool, work))
            os.chmod(work + "/bin/" + tool, 0o755)
        for name in files:
            if make:
                make(work + "/" + name)
                continue
            subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", work + "/" + name, "synth", "10",
                            "sine", "200:4000", "tremolo", "5", "60", "norm", "-6"], check=True)
        x = X(display)
        session = Session(work, os.path.abspath(argv[1]), x, files, settings, select)
        session.font_scale = font_scale
        session.prepare_user_folder()
        session.start()
        return body(session, Crawler(session))
    except AssertionError as fault:
        print("FAILED: %s" % fault)
        return 1
    finally:
        if session:
            session.stop()
        server.terminate()
        server.wait()


def crawl_menus(session, crawler):
    began = time.monotonic()
    for menu in session.menus:
        crawler.crawl(menu.split(">"))
    idle = [r for r in crawler.results if r[1] in FAULTS]
    print("%d items, %d do nothing, %.0f s" % (len(crawler.results), len(idle), time.monotonic() - began))
    for path, outcome, detail in idle:
        print("DOES NOTHING: " + " > ".join(path) + ("" if outcome == "nothing" else " (" + outcome + ")") +
              (": " + detail if detail else ""))
    return 1 if idle or not crawler.results else 0


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    return run_in_session(argv, lambda session, crawler: (setattr(session, "menus", argv[2:]),
                                                          crawl_menus(session, crawler))[1])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
