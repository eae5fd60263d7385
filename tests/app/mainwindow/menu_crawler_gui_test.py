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
  disabled     drawn greyed (not sensitive)
  window       a window of the program mapped (its title kept; Escape closes it)
  changed      the main window's pixels changed (document, selection, view,
               time display)
  settings     the settings file changed
  tick         its check mark changed when the menu was opened again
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

    def select_song_part(self):
        """Drags over 1.0 s to 4.0 s in the waveform, which shows the whole
        song across the window (10 s over the width left of its scroll bar)."""
        m = self.main
        width = m["x"] + m["width"] - 25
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
        node = self.open_path(path)
        if node is None:
            self.close_menus()
            return "unreachable", ""
        if not has(node, Atspi.StateType.SENSITIVE) or not has(node, Atspi.StateType.ENABLED):
            self.close_menus()
            return "disabled", ""
        ticked = is_ticked(node)
        windows_before = {w["id"] for w in self.x.windows()}
        self.x.click(*centre(node))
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
            self.close_menus()
            changed = self.settings_changed(before["settings"])
            if changed:
                return "settings", ", ".join(changed[:3])
            again = self.open_path(path)
            now = is_ticked(again) if again is not None else ticked
            self.close_menus()
            if again is not None and now != ticked:
                return "tick", ""
            if ticked and now and again is not None:
                return "current", "its choice is the one in force"
            if row_key(path[-1]) in IN_FORCE_ROWS:
                return "current", IN_FORCE_ROWS[row_key(path[-1])]
            return "nothing", ""
        kind, detail = got
        if kind == "window":
            return "window", detail
        return kind, detail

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

    def crawl(self, path):
        deep = path[-1] != ""
        items = self.enumerate(path if deep else path[:-1], deep)
        # Exit is crawled last: the program ends with it.
        items.sort(key=lambda p: p[0][-1].startswith("Exit") or p[0][-1].startswith("Quit"))
        for path, broken in items:
            if broken:
                self.results.append((path, broken, ""))
                continue
            outcome, detail = self.try_item(path)
            shown = detail["name"] if isinstance(detail, dict) else detail
            self.results.append((path, outcome, shown))
            print("%-9s %s %s" % (outcome, " > ".join(path), shown), flush=True)
            if outcome not in ("disabled", "nothing", "unreachable"):
                self.restore_after(outcome, detail)
            else:
                self.close_menus()
        return self.results


# Rows whose effect the start state already shows, and why (the crawl starts
# from one state; a row that restores it changes nothing there).
IN_FORCE_ROWS = {
    "Restore Default View": "the start state shows the default view it restores",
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
    idle = [r for r in crawler.results if r[1] in ("nothing", "unreachable")]
    print("%d items, %d do nothing, %.0f s" % (len(crawler.results), len(idle), time.monotonic() - began))
    for path, outcome, _ in idle:
        print("DOES NOTHING: " + " > ".join(path) + ("" if outcome == "nothing" else " (" + outcome + ")"))
    return 1 if idle or not crawler.results else 0


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    return run_in_session(argv, lambda session, crawler: (setattr(session, "menus", argv[2:]),
                                                          crawl_menus(session, crawler))[1])


if __name__ == "__main__":
    sys.exit(main(sys.argv))
