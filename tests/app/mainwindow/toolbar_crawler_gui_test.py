#!/usr/bin/python3
"""Every button and drop-down row of one tab of the main window's tool bar,
and every row of the waveform's context menu, clicked as a person would in
the real program, must do something.

The session and the judging are the menu crawler's (menu_crawler_gui_test.py):
the program on song.wav from a copy of a user folder, its own X server and
session bus, X test input only, one outcome per item within 3 s. The tool
bar is drawn by the program itself and is not on the accessibility bus: the
program writes its layout (KLANGOR_TOOLBAR_LAYOUT) at each paint, and the
buttons are pressed where that layout puts them, below the menu bar. The
menus the buttons and the right click open are GTK menus, read from the
accessibility bus. Each drop-down press must map its menu within 1 s with
its corner within 4 px of the press point (or flipped above it).

Usage: toolbar_crawler_gui_test.py KLANGOR TARGET [TARGET...]
A TARGET is a tab title ("Home": its buttons and the menus of its
drop-downs), a tab title and ">" ("Home>": its buttons only), a tab title
and ">>" ("Home>>": its menus' rows only), a tab title and a button
("Home>Open arrow", "Home>Mix", "Home>More": that menu's rows; a further
">" and a submenu's title as in the menu crawler), or "Waveform" (the
context menu of a right click on the selection, "Waveform>" its own rows).
A greyed button's menu is greyed with it. An item that a fresh start no
longer offers (a button or row of a feature variant it did not choose,
while what holds it shows) is "absent", not a fault.
A split button's press is its label; its arrow part is the label and
" arrow"; a drop-down is its label; the overflow button is "More". A label
a tab shows twice gets " #2" on its second button.
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menu_crawler_gui_test as crawl  # noqa: E402

within = crawl.within


def start_clean(session, start=crawl.Session.start):
    """The menu crawler's start, once the last run's user folder is gone
    (a program just ended may still be writing into it)."""
    session.stop()
    root = session.work + "/user"
    within(10, lambda: (shutil.rmtree(root, ignore_errors=True), not os.path.exists(root))[1])
    start(session)


crawl.Session.start = start_clean
LAYOUT = "toolbar.layout"  # in the program's working folder, the run's own
CHECK, SPLIT, DROP_DOWN = 2, 8, 16
MENU_MAP_GUARD = 1.0  # seconds a drop-down's menu has to map
WAVEFORM = "Waveform"


class Layout:
    """The bar as the program last painted it."""

    def __init__(self, text):
        self.tabs, self.buttons, self.current = [], [], -1
        self.row_height = 0
        for line in text.splitlines():
            f = line.split("\t")
            if f[0] == "bar" and len(f) >= 5:
                self.row_height, self.current = int(f[2]), int(f[4])
            elif f[0] == "tab" and len(f) >= 6:
                self.tabs.append({"index": int(f[1]), "left": int(f[2]), "width": int(f[3]),
                                  "hidden": f[4] == "1", "name": f[5]})
            elif f[0] == "button" and len(f) >= 13:
                self.buttons.append({"command": int(f[2]), "menu": int(f[3]), "flags": int(f[4]),
                                     "left": int(f[5]), "top": int(f[6]), "width": int(f[7]),
                                     "height": int(f[8]), "enabled": f[9] == "1", "checked": f[10] == "1",
                                     "overflow": f[11] == "1", "label": f[12]})
        seen = {}
        for b in self.buttons:
            name = "More" if b["overflow"] else b["label"]
            seen[name] = seen.get(name, 0) + 1
            b["name"] = name if seen[name] == 1 else "%s #%d" % (name, seen[name])

    def tab(self, name):
        return next((t for t in self.tabs if t["name"] == name and not t["hidden"]), None)

    def button(self, name):
        for b in self.buttons:
            if b["name"] == name or (b["flags"] & SPLIT and not b["flags"] & DROP_DOWN
                                     and b["name"] + " arrow" == name):
                return b
        return None


def opens_menu(b):
    return bool(b["flags"] & DROP_DOWN or b["overflow"])


def press_names(b):
    """The items of a button: its press (unless the whole button is a menu)
    and its menu (arrow or drop-down)."""
    if b["overflow"]:
        return [], [b["name"]]
    if b["flags"] & DROP_DOWN:
        return [], [b["name"]]
    if b["flags"] & SPLIT:
        return [b["name"]], [b["name"] + " arrow"]
    return [b["name"]], []


class Box:
    """A drawn button in the shape of an accessible: its place on the
    screen and its states as the layout tells them."""

    def __init__(self, x, y, width, height, enabled, checked):
        self.x, self.y, self.width, self.height = x, y, width, height
        self.enabled, self.checked = enabled, checked

    def get_extents(self, _coords):
        return self

    def get_state_set(self):
        return self

    def contains(self, state):
        S = crawl.Atspi.StateType
        if state in (S.SENSITIVE, S.ENABLED):
            return self.enabled
        if state == S.CHECKED:
            return self.checked
        return state in (S.SHOWING, S.VISIBLE)


class ToolBarCrawler(crawl.Crawler):
    def __init__(self, session):
        super().__init__(session)
        self.placement = []  # drop-downs whose menu came late or elsewhere
        self.late = {}  # presses in a row whose menu came late, by button

    # --- the bar

    def origin(self):
        x, y, _, h = crawl.extents(self.s.bar)
        return x, y + h

    def layout(self):
        try:
            with open(self.s.work + "/" + LAYOUT) as fh:
                got = Layout(fh.read())
        except OSError:
            return None
        return got if got.tabs else None

    def select_tab(self, name):
        """Makes the tab current (a click on it) and answers the layout that
        shows it."""
        lay = within(5, self.layout)
        if lay is None:
            return None
        tab = lay.tab(name)
        if tab is None:
            return None
        if lay.current == tab["index"]:
            return lay
        ox, oy = self.origin()
        self.x.click(ox + tab["left"] + tab["width"] // 2, oy + 13)
        self.park()
        got = within(3, lambda: (lambda l: l if l and l.current == tab["index"] else None)(self.layout()))
        if got:
            self.settle()
        return got

    def button_box(self, b, arrow):
        ox, oy = self.origin()
        left, width = b["left"], b["width"]
        if b["flags"] & SPLIT and not b["flags"] & DROP_DOWN:
            # The arrow part starts 15 px right of the middle.
            cut = width // 2 + 15
            left, width = (left + cut, width - cut) if arrow else (left, cut)
        return Box(ox + left, oy + b["top"], width, b["height"], b["enabled"], b["checked"])

    # --- menus

    def popup_menu(self):
        for w in crawl.children(self.s.app):
            if crawl.role_of(w) != crawl.Atspi.Role.WINDOW or not crawl.has(w, crawl.Atspi.StateType.SHOWING):
                continue
            for m in crawl.children(w):
                if crawl.role_of(m) == crawl.Atspi.Role.MENU and self.menu_shown(m):
                    return m
        return None

    def press_for_menu(self, path):
        """Presses what opens the first menu of path; answers the menu node."""
        if path[0] == WAVEFORM:
            m = self.s.main
            width = m["x"] + m["width"] - 25
            px, py = 1 + int(2.5 / 10.0 * (width - 1)), m["y"] + m["height"] // 2
            self.x.click(px, py, 3)
            return within(crawl.MENU_GUARD, self.popup_menu)
        lay = self.select_tab(path[0])
        b = lay.button(path[1]) if lay else None
        if b is None or not opens_menu(b) and not path[1].endswith(" arrow"):
            return None
        box = self.button_box(b, True)
        px, py = box.x + box.width // 2, box.y + box.height // 2
        windows = {w["id"] for w in self.x.windows()}
        pressed = time.monotonic()
        self.x.click(px, py)
        popup = within(crawl.MENU_GUARD, lambda: next((w for w in self.popups() if w["id"] not in windows), None))
        late = popup is not None and time.monotonic() - pressed > MENU_MAP_GUARD
        key = (path[0], path[1])
        # Late twice for the same button: once may be the shared machine.
        self.late[key] = self.late.get(key, 0) + 1 if late else 0
        late = self.late[key] >= 2
        if popup and not b["overflow"]:
            below = abs(popup["y"] - py) <= 4
            above = abs(popup["y"] + popup["height"] - py) <= 4
            if late or not (below or above) or abs(popup["x"] - px) > 4:
                self.placement.append("%s > %s: menu at %d,%d%s, press at %d,%d" % (
                    path[0], path[1], popup["x"], popup["y"], " late" if late else "", px, py))
        if popup is None:
            return None
        return within(1.0, self.popup_menu)

    def open_path_once(self, path):
        self.park()
        if path[0] != WAVEFORM and len(path) == 2:
            lay = self.select_tab(path[0])
            b = lay.button(path[1]) if lay else None
            if b is None:
                print("no button %r on %s: %s" % (path[1], path[0], ", ".join(
                    x["name"] for x in lay.buttons) if lay else "no layout"), flush=True)
                return None
            if not path[1].endswith(" arrow") and not opens_menu(b):
                return self.button_box(b, False)
            if not b["enabled"]:
                # A greyed button's arrow is greyed with it.
                return self.button_box(b, True)
        node = self.press_for_menu(path)
        if node is None:
            return None
        rows = path[1:] if path[0] == WAVEFORM else path[2:]
        def showing(c):
            # A pop-up menu is made anew each time and its rows' ids come
            # back: a state cached from a row of an earlier one is stale.
            try:
                c.clear_cache()
            except Exception:
                pass
            return crawl.has(c, crawl.Atspi.StateType.SHOWING) and crawl.extents(c)[2] > 0

        for depth, name in enumerate(rows, start=1):
            child = within(1.0, lambda: self.child_named(node, name))
            if child is not None and not within(1.0, lambda: showing(child)) and depth > 1:
                # A submenu that opened as the pointer passed may close
                # again: the pointer rests on its row once more.
                self.x.move(*crawl.centre(node))
                within(2.0, lambda: showing(child))
            if child is None or not showing(child):
                return None
            node = child
            if depth < len(rows):
                self.x.move(*crawl.centre(node))
                if not within(2.0, lambda: self.menu_shown(node)):
                    self.x.click(*crawl.centre(node))
                    if not within(2.0, lambda: self.menu_shown(node)):
                        return None
        return node

    # --- items

    def enumerate(self, path, deep=True):
        if path[0] != WAVEFORM and len(path) == 2 and path[1] != "":
            lay = self.select_tab(path[0])
            b = lay.button(path[1]) if lay else None
            if lay is not None and b is None:
                return [(path, "absent")]  # a variant's button this start hides
            if b is not None and not b["enabled"]:
                return [(path, None)]
        if path[0] != WAVEFORM and len(path) <= 2 and (len(path) == 1 or path[1] == ""):
            return self.enumerate_tab(path, deep)
        if path[0] == WAVEFORM or len(path) > 1:
            found = super().enumerate(path, deep)
            if found == [(path, "unreachable")]:
                # Once more from a fresh start: a menu that never maps is a
                # fault, one press lost while the program was busy is not.
                self.s.start()
                found = super().enumerate(path, deep)
            return found
        return self.enumerate_tab(path, deep)

    def enumerate_tab(self, path, deep):
        """A tab's buttons and (when deep) its menus' rows; [tab, ""] is
        the menus' rows only."""
        menus_only = len(path) == 2 and path[1] == ""
        path = path[:1]
        if self.select_tab(path[0]) is None:
            return [(path, "unreachable")]
        # The buttons as the settled window shows them (states come in
        # after the tab's first paint).
        self.park()
        self.settle()
        lay = self.layout()
        found, menus = [], []
        for b in lay.buttons:
            presses, opens = press_names(b)
            if b["enabled"]:
                menus += opens
            else:
                presses += opens  # greyed with its button
            if not menus_only:
                found += [(path + [n], None) for n in presses]
        if deep or menus_only:
            for name in menus:
                found += self.enumerate(path + [name], True)
        return found

    def try_item(self, path):
        # The tab is chosen before the state the item is judged against.
        for attempt in range(2):
            if attempt:
                self.s.start()
            if path[0] != WAVEFORM and self.select_tab(path[0]) is None:
                got = ("unreachable", "")
                continue
            got = self.try_item_once(path)
            if got[0] != "unreachable":
                break
        if got[0] == "unreachable" and self.absent(path):
            return "absent", ""
        return got

    def try_item_once(self, path):
        """The menu crawler's judging of one item, a callout (a bubble the
        program maps by the button or row) counted as the window it is."""
        self.park()
        self.settle()
        before = self.before = self.state()
        node = self.open_path(path)
        if node is None:
            self.close_menus()
            return "unreachable", ""
        if not crawl.has(node, crawl.Atspi.StateType.SENSITIVE) or not crawl.has(node, crawl.Atspi.StateType.ENABLED):
            self.close_menus()
            return "disabled", ""
        ticked = crawl.is_ticked(node)
        windows_before = {w["id"] for w in self.x.windows()}
        self.x.click(*crawl.centre(node))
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
            bubble = next((w for w in self.popups() if w["id"] not in windows_before), None)
            if bubble is not None and self.popup_menu() is None:
                return ("callout", "at %d,%d" % (bubble["x"], bubble["y"]))
            if len(self.xdg_calls()) > before["xdg"]:
                return ("xdg", self.xdg_calls()[-1])
            if self.popups():
                return None  # the menu is still on its way out
            # The place the menu left is drawn again a moment later; a change
            # counts once the picture holds still, and a window of the item
            # has had a second to come first. A picture that keeps moving
            # (a play line, the time display) counts near the guard's end.
            now, previous = self.picture(), last[0]
            last[0] = now
            still = previous is not None and now is not None and crawl.numpy.array_equal(now[0], previous[0])
            after = time.monotonic() - clicked
            if (still and after > 1.5 or after > 2.5) and self.differs(before["pixels"]):
                return ("changed", "at %d,%d..%d,%d%s" % (self.where + ("" if still else " moving",)))
            return None

        got = within(crawl.OUTCOME_GUARD, seen, step=0.1) or crawl.while_busy(self.s.process, seen)
        if got is None:
            self.close_menus()
            changed = self.settings_changed(before["settings"])
            if changed:
                return "settings", ", ".join(changed[:3])
            again = self.open_path(path)
            now = crawl.is_ticked(again) if again is not None else ticked
            self.close_menus()
            if again is not None and now != ticked:
                return "tick", ""
            return "nothing", ""
        kind, detail = got
        if kind == "window":
            return "window", detail
        return kind, detail

    def absent(self, path):
        """Whether what holds the item shows without it: a row or button of
        a feature variant the fresh start did not choose is not offered."""
        if path[0] != WAVEFORM:
            lay = self.select_tab(path[0])
            if lay is not None and lay.button(path[1]) is None:
                return True  # the button, or the drop-down holding the row
            if len(path) == 2:
                return False
        parent = self.open_path(path[:-1])
        gone = parent is not None and self.child_named(parent, path[-1]) is None and \
            any(crawl.is_item(c) for c in crawl.children(parent))
        self.close_menus()
        return gone


# Feature variants a menu draws each time it is built, chosen in the copy so
# that what they hold is offered in every start: Home's "Open" drop-down's
# "Recent Files", the Basic Effects' and the voice menus' "Professional
# Broadcast Profile".
CHOSEN_VARIANTS = ("Gzri", "DN3j", "KLANGORProfbcfxon")
SETTINGS = "/config/com.orvosoftware.klangor.plist"


def choose_variants(root, tokens=CHOSEN_VARIANTS):
    """Puts the tokens first in the user folder's variant list, where they
    win over a draw of the same variant stored after them."""
    path = root + SETTINGS
    with open(path) as fh:
        text = fh.read()
    key = "<key>Software/SVar</key>"
    chosen = "".join(tokens)
    at = text.find(key)
    if at < 0:
        text = text.replace("<dict>", "<dict>\n\t%s\n\t<string>%s</string>" % (key, chosen), 1)
    else:
        start = text.index("<string>", at) + len("<string>")
        text = text[:start] + chosen + text[start:]
    with open(path, "w") as fh:
        fh.write(text)


def settle_variants(session, crawler):
    """Each tab once, then the user folder as they left it becomes the copy
    every start begins from: the feature variants a tab's first showing
    chooses are the same in every start, and so are its buttons and rows."""
    lay = within(5, crawler.layout)
    for tab in lay.tabs if lay else []:
        if not tab["hidden"]:
            crawler.select_tab(tab["name"])
    crawler.select_tab("Home")
    session.stop()
    choose_variants(session.root)
    shutil.rmtree(session.copy, ignore_errors=True)
    shutil.copytree(session.root, session.copy, symlinks=True)
    session.start()


def crawl_tool_bar(session, crawler):
    began = time.monotonic()
    for target in session.targets:
        crawler.crawl(target.split(">"))
    idle = [r for r in crawler.results if r[1] in ("nothing", "unreachable")]
    print("%d items, %d do nothing, %.0f s" % (len(crawler.results), len(idle), time.monotonic() - began))
    for path, outcome, _ in idle:
        print("DOES NOTHING: " + " > ".join(path) + ("" if outcome == "nothing" else " (" + outcome + ")"))
    for fault in crawler.placement:
        print("MENU MISPLACED: " + fault)
    return 1 if idle or crawler.placement or not crawler.results else 0


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    # Relative: the program runs in the run's own folder.
    os.environ["KLANGOR_TOOLBAR_LAYOUT"] = LAYOUT

    def body(session, _crawler):
        session.targets = argv[2:]
        crawler = ToolBarCrawler(session)
        settle_variants(session, crawler)
        return crawl_tool_bar(session, crawler)
    return crawl.run_in_session(argv, body)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
