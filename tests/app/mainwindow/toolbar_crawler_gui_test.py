#!/usr/bin/python3
"""Every button and drop-down row of one tab of the main window's tool bar,
and every row of the waveform's context menu, clicked as a person would in
the real program, must do something.

The session and the judging are the menu crawler's (menu_crawler_gui_test.py):
the program on song.wav from a copy of a user folder, its own X server and
session bus, X test input only, one outcome per item within 3 s. The tool
bar is drawn by the program itself and is not on the accessibility bus, so
it is read from the screen: the tabs' titles and the buttons' labels by
tesseract, a button's menu by the arrow drawn right of its label (the
arrows' own grey), a greyed button by its label's colour against the label
of a button never greyed (Home's Open). A button is pressed on its picture,
its menu on its arrow. The menus the buttons and the right click open are
GTK menus, read from the accessibility bus. Each drop-down press must map
its menu within 1 s; a press on a drop-down's picture that maps its menu is
"menu" (its rows are crawled as its arrow's).

Usage: toolbar_crawler_gui_test.py KLANGOR TARGET [TARGET...]
A TARGET is a tab title ("Home": its buttons and the menus of its
arrows), a tab title and ">" ("Home>": its buttons only), a tab title
and ">>" ("Home>>": its menus' rows only), ">?" (what is read of the tab:
its buttons, arrows and states, printed), a tab title and ">*" ("Home>*":
each arrow pressed once, its menu mapped within 1 s), a tab title and a
button ("Home>Open arrow", "Home>Mix": that menu's rows; a further ">" and
a submenu's title as in the menu crawler), "Waveform" (the context menu of
a right click on the selection, "Waveform>" its own rows), or "@" and the
path of one row ("@Waveform>Effects>Popular Effects>Multiband
Compressor...").
A greyed button's menu is greyed with it. An item that a fresh start no
longer offers (a button or row of a feature variant it did not choose,
while what holds it shows) is "absent", not a fault. Labels compare by
their letters and digits only ("+ New" is "New"); a label a tab shows
twice gets " #2" on its second button.
"""



import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menu_crawler_gui_test as crawl  # noqa: E402
import main_window_acts_gui_test as acts  # noqa: E402

within = crawl.within


def start_clean(session, start=crawl.Session.start):
    """The menu crawler's start, once the last run's user folder is gone
    (a program just ended may still be writing into it)."""
    session.stop()
    root = session.work + "/user"
    within(10, lambda: (shutil.rmtree(root, ignore_errors=True), not os.path.exists(root))[1])
    start(session)


crawl.Session.start = start_clean
MENU_MAP_GUARD = 1.0  # seconds a drop-down's menu has to map
WAVEFORM = "Waveform"
ARROW_GREY = 205  # the drop-down arrows' grey; labels are drawn white, greyed ones grey 160
TAB_ROW = 30  # pixels of the tab row under the menu bar
BUTTON_ROW = 75  # pixels of the button row under the tab row


def key(name):
    """A label as compared: letters and digits only, any case ("+ New" and
    "New" are one), and the letters tesseract takes for one another at this
    size as one ("AI" read "Al")."""
    return re.sub(r"[^a-z0-9]", "", name.lower()).replace("l", "i").replace("0", "o")


def grab(x, y, width, height):
    """A part of the screen as a numpy array (height, width, 3)."""
    x, y = max(0, x), max(0, y)
    width, height = min(width, 1920 - x), min(height, 1080 - y)  # the screen's part of it
    pixels, stride = crawl.shot({"x": x, "y": y, "width": width, "height": height})
    pixels = crawl.numpy.concatenate([pixels, crawl.numpy.zeros(max(0, stride * height - len(pixels)),
                                                                crawl.numpy.uint8)])
    return pixels[:stride * height].reshape(height, stride)[:, :width * 3].reshape(height, width, 3)


def labels_of(words, gap=9):
    """The words of one line grouped into labels: neighbours closer than gap
    pixels are one label. Each: name, x, y, width, height (screen)."""
    words = sorted((w for w in words if key(w[0])), key=lambda w: w[1])
    out = []
    for text, x, y, w, h in words:
        last = out[-1] if out else None
        if last and x - (last["x"] + last["width"]) <= gap and abs(y - last["y"]) <= 6:
            right = max(last["x"] + last["width"], x + w)
            bottom = max(last["y"] + last["height"], y + h)
            last["name"] += " " + text
            last["y"] = min(last["y"], y)
            last["width"], last["height"] = right - last["x"], bottom - last["y"]
        else:
            out.append({"name": text, "x": x, "y": y, "width": w, "height": h})
    return out


def arrows_in(pixels, x0, y0):
    """The drop-down arrows drawn in a part of the screen: small downward
    triangles in the arrows' grey (pixels of it touching one another, wider
    at the top). Screen centres (x, y)."""
    numpy = crawl.numpy
    grey = (pixels == ARROW_GREY).all(axis=2)
    left = {(int(r), int(c)) for r, c in zip(*numpy.nonzero(grey))}
    found = []
    while left:
        stack = [left.pop()]
        part = []
        while stack:
            r, c = stack.pop()
            part.append((r, c))
            for n in ((r + 1, c), (r - 1, c), (r, c + 1), (r, c - 1)):
                if n in left:
                    left.remove(n)
                    stack.append(n)
        rows = [r for r, _ in part]
        cols = [c for _, c in part]
        width, height = max(cols) + 1 - min(cols), max(rows) + 1 - min(rows)
        # Each row one pixel in from both ends of the row above: the arrow's
        # own shape (filled or open), which no picture's grey patch has.
        ends = [(min(c for rr, c in part if rr == r), max(c for rr, c in part if rr == r))
                for r in range(min(rows), max(rows) + 1)]
        stepped = all(b[0] == a[0] + 1 and b[1] == a[1] - 1 for a, b in zip(ends, ends[1:]))
        if 4 <= width <= 12 and 2 <= height <= 8 and stepped:
            found.append((x0 + (min(cols) + max(cols)) // 2, y0 + (min(rows) + max(rows)) // 2))
    return found


def glyph_brightness(label):
    """The brightest glyph pixel of a label (the darkest channel of it)."""
    return int(grab(label["x"], label["y"], max(1, label["width"]), max(1, label["height"])).min(axis=2).max())


class ScreenLayout:
    """The bar as the screen shows it: the tabs' titles, and the current
    tab's buttons by their labels read by tesseract, each with the arrow
    drawn right of it (a drop-down or a split button's menu part) and its
    label's colour (a greyed button's is grey)."""

    def __init__(self, tabs, buttons):
        self.tabs, self.buttons = tabs, buttons

    def tab(self, name):
        return next((t for t in self.tabs if key(t["name"]) == key(name)), None)

    def button(self, name):
        arrow = name.endswith(" arrow")
        wanted = key(name[:-len(" arrow")] if arrow else name)
        for b in self.buttons:
            if key(b["name"]) == wanted and (not arrow or b["arrow"]):
                return b
        return None


def opens_menu(b):
    return b["arrow"] is not None


def press_names(b):
    """The items of a button: its press, and its menu when an arrow is
    drawn beside it (a drop-down's press opens that menu too)."""
    return [b["name"]], [b["name"] + " arrow"] if opens_menu(b) else []


class Box:
    """A drawn button in the shape of an accessible: a place on the
    screen and its state as the screen shows it."""

    def __init__(self, x, y, width, height, enabled):
        self.x, self.y, self.width, self.height = x, y, width, height
        self.enabled = enabled

    def get_extents(self, _coords):
        return self

    def get_state_set(self):
        return self

    def contains(self, state):
        S = crawl.Atspi.StateType
        if state in (S.SENSITIVE, S.ENABLED):
            return self.enabled
        if state == S.CHECKED:
            return False  # a pressed look shows as changed pixels
        return state in (S.SHOWING, S.VISIBLE)


class ToolBarCrawler(crawl.Crawler):
    def __init__(self, session):
        super().__init__(session)
        self.placement = []  # drop-downs whose menu came late
        self.late = {}  # presses in a row whose menu came late, by button
        self.buttons_of = {}  # each tab's buttons, read once (they stay put)
        self.reference = None  # the glyph brightness of a label never greyed
        self.current = None

    # --- the bar

    def origin(self):
        x, y, _, h = crawl.extents(self.s.bar)
        return x, y + h

    def tab_row(self):
        """The tabs' titles under the menu bar, read once (they stay put)."""
        if getattr(self, "tabs", None):
            return self.tabs
        m = self.s.main
        _, oy = self.origin()
        got = within(20, lambda: (lambda t: t if any(key(x["name"]) == "home" for x in t) else None)(
            labels_of(acts.read_words(m["x"], oy, m["width"], TAB_ROW, self.s.work), gap=4)), step=0.5)
        self.tabs = got or []
        return self.tabs

    def read_buttons(self):
        """The current tab's buttons: a label (the words of one line under
        the pictures) and the arrow right of it, if any."""
        m = self.s.main
        _, oy = self.origin()
        top = oy + TAB_ROW
        words = acts.read_words(m["x"], top, m["width"], BUTTON_ROW, self.s.work)
        # The labels' line: where most words stand (pictures read as words
        # lie above it, the document's tab below).
        lines = {}
        for w in words:
            if len(key(w[0])) >= 2:
                lines[w[2]] = lines.get(w[2], 0) + 1
        if not lines:
            return []
        line = max(lines, key=lambda y: sum(n for v, n in lines.items() if abs(v - y) <= 3))
        labels = labels_of([w for w in words if abs(w[2] - line) <= 4])
        # The grab starts at the screen's edge when the window's inside lies
        # left of it (a maximised window's border), and so do its columns.
        left = max(0, m["x"])
        arrows = arrows_in(grab(left, top, m["width"], BUTTON_ROW), left, top)
        seen = {}
        for b in labels:
            n = key(b["name"])
            seen[n] = seen.get(n, 0) + 1
            if seen[n] > 1:
                b["name"] = "%s #%d" % (b["name"], seen[n])
            b["arrow"] = None
        # An arrow belongs to the nearest label whose middle lies left of it.
        for ax, ay in arrows:
            left = [b for b in labels if b["x"] + b["width"] // 2 < ax]
            if left:
                owner = max(left, key=lambda b: b["x"])
                if owner["arrow"] is None and ax - (owner["x"] + owner["width"]) < 40:
                    owner["arrow"] = (ax, ay)
        return labels

    def layout(self):
        """The bar as the screen shows it now; buttons of the tab chosen last."""
        tabs = self.tab_row()
        if not tabs:
            return None
        name = getattr(self, "current", None)
        buttons = self.buttons_of.get(name) if name else None
        if buttons is None:
            buttons = self.read_buttons()
            if name:
                self.buttons_of[name] = buttons
        for b in buttons:
            b["enabled"] = self.enabled(b)
        return ScreenLayout(tabs, buttons)

    def enabled(self, b):
        """Greyed when its label is darker than the label of a button that is
        always there to press (Home's Open)."""
        if self.reference is None:
            return True
        return glyph_brightness(b) >= (self.reference + 160) // 2

    def select_tab(self, name):
        """Makes the tab current (a click on its title) and answers the
        layout that shows it."""
        tabs = self.tab_row()
        tab = next((t for t in tabs if key(t["name"]) == key(name)), None)
        if tab is None:
            return None
        self.x.click(tab["x"] + tab["width"] // 2, tab["y"] + tab["height"] // 2)
        self.park()
        self.settle()
        self.current = tab["name"]
        lay = self.layout()
        if self.reference is None and key(name) == "home":
            opener = lay.button("Open")
            assert opener is not None, "no Open button on Home: %s" % ", ".join(b["name"] for b in lay.buttons)
            self.reference = glyph_brightness(opener)
            lay = self.layout()
        return lay

    def button_box(self, b, arrow):
        if arrow and b["arrow"]:
            ax, ay = b["arrow"]
            return Box(ax - 4, ay - 4, 9, 9, b["enabled"])
        # The picture above the label.
        cx = b["x"] + b["width"] // 2
        return Box(cx - 8, b["y"] - 22, 17, 17, b["enabled"])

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
            width = self.s.right
            px, py = 1 + int(2.5 / 10.0 * (width - 1)), m["y"] + m["height"] // 2
            self.x.click(px, py, 3)
            return within(crawl.MENU_GUARD, self.popup_menu)
        lay = self.select_tab(path[0])
        b = lay.button(path[1]) if lay else None
        if b is None or not opens_menu(b):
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
        if popup and late:
            self.placement.append("%s > %s: menu at %d,%d late, press at %d,%d" % (
                path[0], path[1], popup["x"], popup["y"], px, py))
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
        self.before_waveform = self.waveform()
        node = self.open_path(path)
        if node is None:
            self.close_menus()
            return "unreachable", ""
        if not crawl.has(node, crawl.Atspi.StateType.SENSITIVE) or not crawl.has(node, crawl.Atspi.StateType.ENABLED):
            self.close_menus()
            return "disabled", ""
        ticked = crawl.is_ticked(node)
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
            bubble = next((w for w in self.popups() if w["id"] not in windows_before), None)
            if bubble is not None and self.popup_menu() is None:
                return ("callout", "at %d,%d" % (bubble["x"], bubble["y"]))
            if bubble is not None and len(path) == 2 and path[0] != WAVEFORM:
                # A drop-down's press: its menu (crawled as its arrow's).
                return ("menu", "at %d,%d" % (bubble["x"], bubble["y"]))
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
            return self.unseen_outcome(path, before, ticked)
        return got

    def restore_after(self, outcome, detail):
        if outcome == "menu":
            self.close_menus()  # a drop-down's menu changed nothing
            return
        super().restore_after(outcome, detail)

    def press_arrows(self, tab):
        """Each arrow of the tab pressed: its menu must map within
        MENU_MAP_GUARD (once more when late: the machine may be busy)."""
        lay = self.select_tab(tab)
        if lay is None:
            self.results.append(([tab, "*"], "unreachable", ""))
            return
        for b in lay.buttons:
            if not opens_menu(b) or not b["enabled"]:
                continue
            path = [tab, b["name"] + " arrow"]
            for _ in range(2):
                self.close_menus()
                self.park()
                node = self.press_for_menu(path)
                if node is not None and not self.late.get((tab, path[1])):
                    break
            outcome = "menu" if node is not None else "unreachable"
            self.results.append((path, outcome, ""))
            print("%-9s %s" % (outcome, " > ".join(path)), flush=True)
            self.close_menus()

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
    for tab in crawler.tab_row():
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
        if target.endswith(">?"):
            # What the screen shows of a tab, for whoever writes a target.
            lay = crawler.select_tab(target[:-2])
            for b in lay.buttons if lay else []:
                print("button %-24s arrow %-12s %s" % (b["name"], b["arrow"], "enabled" if b["enabled"] else "greyed"))
            continue
        if target.endswith(">*"):
            crawler.press_arrows(target[:-2])
        elif target.startswith("@"):
            crawler.judge(target[1:].split(">"))
            crawler.settle_greyed()
            crawler.close_menus()
        else:
            crawler.crawl(target.split(">"))
    idle = [r for r in crawler.results if r[1] in crawl.FAULTS]
    print("%d items, %d do nothing, %.0f s" % (len(crawler.results), len(idle), time.monotonic() - began))
    for path, outcome, detail in idle:
        print("DOES NOTHING: " + " > ".join(path) + ("" if outcome == "nothing" else " (" + outcome + ")") +
              (": " + detail if detail else ""))
    for fault in crawler.placement:
        print("MENU MISPLACED: " + fault)
    return 1 if idle or crawler.placement or not crawler.results else 0


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    def body(session, _crawler):
        session.targets = argv[2:]
        crawler = ToolBarCrawler(session)
        settle_variants(session, crawler)
        return crawl_tool_bar(session, crawler)
    return crawl.run_in_session(argv, body)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
