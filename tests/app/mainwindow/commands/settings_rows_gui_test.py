#!/usr/bin/python3
"""Every tab of the settings window in the real program, as a person meets
it (the crawler's session: its own X server and accessibility bus, a user
folder past the first-start page, song.wav open), with X test input only.

Klangor > "Settings..." by presses on the menu bar; the tabs are the ones the
window's tab list holds on the accessibility bus, each chosen by a press on
it (the row's arrow first where it has scrolled out of sight). On each page
no two shown sibling widgets' extents intersect, no label's words run past
its own extents and nothing lies outside the window; on General the "Format"
entry ends above "Reset Format". Each tab's words keep 4.5:1 contrast (WCAG 2)
against its face as the screen shows it: plain, hovered by the pointer (whose
look must change), chosen, and chosen and hovered. Run "Plain" at the theme's
font, "Large" at 1.5 times it (gtk-font-name in the fresh folder's GTK
settings).

Usage: settings_rows_gui_test.py KLANGOR Plain|Large
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import menu_crawler_gui_test as crawl  # noqa: E402
import main_window_acts_gui_test as acts  # noqa: E402

within = crawl.within
TITLE = "Klangor Settings"


def meet(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def shown(node):
    return crawl.has(node, crawl.Atspi.StateType.SHOWING) and crawl.extents(node)[2] > 0 \
        and crawl.extents(node)[3] > 0


def label_of(node):
    return "%s \"%s\" at %s" % (crawl.role_of(node).value_nick, crawl.name_of(node) or "", crawl.extents(node))


def backdrop(a, b):
    """Whether a is the tab list the page's controls are laid over, b wholly
    on its face."""
    x, y, w, h = crawl.extents(b)
    ox, oy, ow, oh = crawl.extents(a)
    return crawl.role_of(a) == crawl.Atspi.Role.PAGE_TAB_LIST and x >= ox and y >= oy and \
        x + w <= ox + ow and y + h <= oy + oh


def empty(node, depth=0):
    """A panel or filler with nothing but empty panels in it: a part of a
    control's own make-up (the list's frame under its scroll pane) that shows
    nothing of its own."""
    if depth > 8 or crawl.role_of(node) not in (crawl.Atspi.Role.PANEL, crawl.Atspi.Role.FILLER):
        return False
    return all(empty(c, depth + 1) for c in crawl.children(node) if shown(c))


# A list's rows and cells scroll inside it: the list's own business, not the page's.
LISTS = ("TABLE", "TREE_TABLE", "TREE", "LIST", "LIST_BOX")


def is_list(node):
    return crawl.role_of(node) in [getattr(crawl.Atspi.Role, r) for r in LISTS if hasattr(crawl.Atspi.Role, r)]


def overlay(parent, a, b):
    """GTK draws a scroll pane's bars over the list they scroll."""
    bar = crawl.Atspi.Role.SCROLL_BAR
    return crawl.role_of(parent) == crawl.Atspi.Role.SCROLL_PANE and (crawl.role_of(a) == bar) != (crawl.role_of(b) == bar)


def sibling_faults(node, depth=0):
    """Every pair of shown siblings under node whose extents intersect."""
    if depth > 16 or is_list(node):
        return []
    kids = [(c, crawl.extents(c)) for c in crawl.children(node) if shown(c) and not empty(c)]
    faults = []
    for i, (a, ea) in enumerate(kids):
        for b, eb in kids[i + 1:]:
            if meet(ea, eb) and not backdrop(a, b) and not backdrop(b, a) and not overlay(node, a, b):
                faults.append("%s meets %s" % (label_of(a), label_of(b)))
    for c, _ in kids:
        faults += sibling_faults(c, depth + 1)
    return faults


def general_page(frame):
    """The innermost shown part of the window that holds the "Format" entry's
    label and "Reset Format": the General page."""
    button = next((n for n in acts.all_of(frame, crawl.Atspi.Role.PUSH_BUTTON)
                   if crawl.name_of(n) == "Reset Format" and shown(n)), None)
    if button is None:
        return None, None
    page = button
    while page is not None:
        page = page.get_parent()
        if page is not None and any(crawl.name_of(n) == "Format:" for n in acts.all_of(page, crawl.Atspi.Role.LABEL)):
            return page, button
    return None, button


def open_settings(session, crawler):
    for _ in range(3):
        item = crawler.open_path(["Klangor", "Settings..."])
        if item is not None:
            crawler.x.click(*crawl.centre(item))
            if acts.await_window(session, TITLE, guard=20):
                return True
        crawler.close_menus()
    return False


def tab_list(frame):
    return next((n for n in acts.all_of(frame, crawl.Atspi.Role.PAGE_TAB_LIST) if shown(n)), None)


def tabs_of(frame):
    """The window's tabs as the accessibility bus lists them, by name."""
    bar = tab_list(frame)
    if bar is None:
        return []
    return [t for t in crawl.children(bar) if crawl.role_of(t) == crawl.Atspi.Role.PAGE_TAB and crawl.name_of(t)]


def controls(frame):
    """The shown widgets of the window that are not the tab list or inside it."""
    bar = tab_list(frame)
    out = []

    def walk(node, depth):
        if depth > 16:
            return
        for c in crawl.children(node):
            if not shown(c) or (bar is not None and c == bar):
                continue
            if crawl.role_of(c) not in (crawl.Atspi.Role.FILLER, crawl.Atspi.Role.PANEL) or not crawl.children(c):
                out.append(c)
            if not is_list(c):
                walk(c, depth + 1)
    walk(frame, 0)
    return out


def words_cut(frame):
    """Labels whose words run past their own extents or out of the window."""
    wx, wy, ww, wh = crawl.extents(frame)
    faults = []
    for node in controls(frame):
        x, y, w, h = crawl.extents(node)
        if x < wx or y < wy or x + w > wx + ww or y + h > wy + wh:
            faults.append("%s lies outside the window %s" % (label_of(node), (wx, wy, ww, wh)))
        if crawl.role_of(node) != crawl.Atspi.Role.LABEL:
            continue
        try:
            text = node.get_text_iface()
            count = text.get_character_count() if text else 0
        except Exception:
            count = 0
        if count <= 0:
            continue
        try:
            r = crawl.Atspi.Text.get_range_extents(node, 0, count, crawl.Atspi.CoordType.SCREEN)
        except Exception:
            continue
        if r.width <= 0 or r.height <= 0:
            continue
        if r.x < x - 1 or r.y < y - 1 or r.x + r.width > x + w + 1 or r.y + r.height > y + h + 1:
            faults.append("the words of %s run to %s" % (label_of(node), (r.x, r.y, r.width, r.height)))
    return faults


def page_faults(frame):
    """The faults of the page shown: siblings that meet, words cut."""
    return sibling_faults(frame) + words_cut(frame)


def pixels(box):
    """The screen's pixels in box (x, y, width, height), as rows of RGB."""
    x, y, w, h = box
    pb = crawl.Gdk.pixbuf_get_from_window(crawl.Gdk.get_default_root_window(), x, y, w, h)
    if pb is None:
        return None
    data = crawl.numpy.frombuffer(pb.get_pixels(), dtype=crawl.numpy.uint8)
    stride, n = pb.get_rowstride(), pb.get_n_channels()
    return crawl.numpy.array([data[r * stride:r * stride + w * n].reshape(w, n)[:, :3] for r in range(h)])


def luminance(rgb):
    """WCAG 2 relative luminance of an sRGB colour."""
    def channel(c):
        s = c / 255.0
        return s / 12.92 if s <= 0.03928 else ((s + 0.055) / 1.055) ** 2.4
    return 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2])


def word_contrast(box):
    """The contrast of a tab's words against its face as the screen shows
    them: the face is the commonest colour in the label's box, the words'
    colour the one in it farthest from the face in luminance."""
    p = pixels(box)
    if p is None or p.size == 0:
        return 0.0, None
    colours, counts = crawl.numpy.unique(p.reshape(-1, 3), axis=0, return_counts=True)
    face = colours[counts.argmax()]
    lf = luminance(face)
    best = 1.0
    for c in colours:
        l = luminance(c)
        best = max(best, (max(l, lf) + 0.05) / (min(l, lf) + 0.05))
    return best, tuple(int(v) for v in face)


def tab_box(tab):
    """The tab's label: the tab's extents on the bus, a pixel in from each
    side so the tab's border and the chosen tab's mark stay out."""
    x, y, w, h = crawl.extents(tab)
    return x + 1, y + 1, max(1, w - 2), max(1, h - 2)


def looks_differ(box, before):
    now = pixels(box)
    return now is not None and before is not None and now.shape == before.shape and (now != before).any()


def steady(box):
    """The box's pixels once two looks a moment apart agree."""
    last = [None]

    def same():
        now = pixels(box)
        agree = now is not None and last[0] is not None and now.shape == last[0].shape and (now == last[0]).all()
        last[0] = now
        return agree
    within(5, same, step=0.2)
    return last[0]


class Contrast:
    """Each tab's words against its face in every state, from the screen."""

    def __init__(self, crawler, frame):
        self.crawler, self.frame, self.faults, self.seen = crawler, frame, [], []

    def park(self):
        fx, fy, fw, fh = crawl.extents(self.frame)
        self.crawler.x.move(fx + fw - 4, fy + fh - 4)

    def measure(self, name, state, box):
        steady(box)
        ratio, face = word_contrast(box)
        self.seen.append("%s %s %.1f" % (name, state, ratio))
        if ratio < 4.5:
            self.faults.append("tab \"%s\" %s: words at %.2f:1 against their face %s" % (name, state, ratio, face))

    def unchosen(self, name, tab):
        """Plain with the pointer away, then hovered: the hovered look must come."""
        box = tab_box(tab)
        self.park()
        before = steady(box)
        self.measure(name, "plain", box)
        self.crawler.x.move(*crawl.centre(tab))
        if not within(10, lambda: looks_differ(box, before), step=0.1):
            self.faults.append("tab \"%s\": no hovered look with the pointer over it" % name)
        self.measure(name, "hovered", box)

    def chosen(self, name, tab):
        box = tab_box(tab)
        self.crawler.x.move(*crawl.centre(tab))
        self.measure(name, "chosen and hovered", box)
        self.park()
        self.measure(name, "chosen", box)


def in_sight(frame, tab):
    bar = tab_list(frame)
    bx, by, bw, bh = crawl.extents(bar) if bar is not None else (0, 0, 0, 0)
    x, y, w, h = crawl.extents(tab)
    return shown(tab) and bx <= x and x + w <= bx + bw and by <= y and y + h <= by + bh


def select_tab(session, crawler, frame, tab):
    """Presses the tab by X test input until the bus says it is the chosen
    one. A tab the row has scrolled out of sight is reached as a person does:
    presses on the row's arrow at its right end until it is in sight."""
    def chosen():
        return crawl.has(tab, crawl.Atspi.StateType.SELECTED)
    for _ in range(3):
        for _ in range(len(tabs_of(frame)) + 1):
            if in_sight(frame, tab):
                break
            bx, by, bw, bh = crawl.extents(tab_list(frame))
            row = crawl.centre(next(t for t in tabs_of(frame) if in_sight(frame, t)))[1]
            crawler.x.click(bx + bw - 10, row)
            within(3, lambda: in_sight(frame, tab) or chosen())
        if chosen():
            return True
        if in_sight(frame, tab):
            crawler.x.click(*crawl.centre(tab))
            if within(10, chosen):
                return True
    return False


def settled(frame):
    """The page's controls and their places, once two looks a moment apart agree."""
    last = [None]

    def same():
        now = sorted((crawl.role_of(n).value_nick, crawl.name_of(n), crawl.extents(n)) for n in controls(frame))
        agree = now == last[0] and len(now) > 0
        last[0] = now
        return agree
    within(30, same, step=0.5)
    return last[0] or []


def general_rows_apart(session, crawler, frame):
    """On the General page, the "Format" entry ends above "Reset Format"."""
    found = within(30, lambda: (lambda p: p if p[0] is not None else None)(general_page(frame)))
    if found is None:
        return ["no General page with \"Format:\" and \"Reset Format\""]
    page, button = found
    fields = [n for n in acts.all_of(page, crawl.Atspi.Role.TEXT) if shown(n)
              and crawl.extents(n)[1] < crawl.extents(button)[1] + crawl.extents(button)[3] // 2]
    if not fields:
        return ["no Format entry above \"Reset Format\""]
    # The entry on the "Format:" label's row: the text field nearest above the button.
    at, under = crawl.extents(max(fields, key=lambda n: crawl.extents(n)[1])), crawl.extents(button)
    if at[1] + at[3] > under[1]:
        return ["the Format entry %s reaches into \"Reset Format\" %s" % (at, under)]
    return []


def every_tab_apart(session, crawler):
    assert open_settings(session, crawler), "no \"%s\" window from Klangor > Settings..." % TITLE
    frame = within(30, lambda: acts.frame_named(session, TITLE))
    assert frame is not None, "no \"%s\" on the accessibility bus" % TITLE
    names = within(30, lambda: [crawl.name_of(t) for t in tabs_of(frame)] or None)
    assert names and len(names) >= 2, "no tabs in \"%s\" on the accessibility bus" % TITLE
    report, faults, seen = [], [], set()
    contrast = Contrast(crawler, frame)
    for name in names:
        tab = next((t for t in tabs_of(frame) if crawl.name_of(t) == name), None)
        if tab is not None and in_sight(frame, tab) and not crawl.has(tab, crawl.Atspi.StateType.SELECTED):
            contrast.unchosen(name, tab)
        if tab is None or not select_tab(session, crawler, frame, tab):
            faults.append("tab \"%s\": not chosen by a press on it" % name)
            continue
        contrast.chosen(name, tab)
        # The pointer is parked off the controls, so no tip stands over them.
        here = []

        # A busy machine may still be laying the page out: the faults that stay.
        def apart():
            settled(frame)
            here[:] = page_faults(frame) + (general_rows_apart(session, crawler, frame) if name == "General" else [])
            return not here
        within(30, apart, step=0.5)
        page = frozenset((crawl.role_of(n).value_nick, crawl.name_of(n), crawl.extents(n)) for n in controls(frame))
        # Each tab shows a page of its own, not the one before it left standing.
        if page in seen:
            here.append("the same controls as an earlier tab")
        seen.add(page)
        if here:
            acts.snap(session, "settings_%s" % name.lower().replace(" ", "_"))
        faults += ["tab \"%s\": %s" % (name, f) for f in here]
        report.append("%s %d" % (name, len(page)))
    # The first tab unchosen now, where the row still shows it.
    first = next((t for t in tabs_of(frame) if crawl.name_of(t) == names[0]), None)
    if first is not None and in_sight(frame, first) and not crawl.has(first, crawl.Atspi.StateType.SELECTED):
        contrast.unchosen(names[0], first)
    print("tabs (shown controls): " + ", ".join(report))
    print("contrast: " + ", ".join(contrast.seen))
    if contrast.faults:
        acts.snap(session, "settings_tab_contrast")
    faults += contrast.faults
    assert not faults, "\n".join(faults)
    return 0


def main(argv):
    if len(argv) != 3 or argv[2] not in ("Plain", "Large"):
        print(__doc__)
        return 2
    return crawl.run_in_session(argv, every_tab_apart, select=False,
                                font_scale=1.5 if argv[2] == "Large" else None)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
