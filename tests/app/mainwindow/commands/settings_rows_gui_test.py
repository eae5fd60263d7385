#!/usr/bin/python3
"""The settings window's General page in the real program, as a person meets
it (the crawler's session: its own X server and accessibility bus, a user
folder past the first-start page, song.wav open), with X test input only.

Klangor > "Settings..." by presses on the menu bar: on the General page no
two sibling controls' extents on the accessibility bus intersect, the
"Format" entry and "Reset Format" among them. Run "Plain" at the theme's font,
"Large" at 1.5 times it (gtk-font-name in the fresh folder's GTK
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


def sibling_faults(node, depth=0):
    """Every pair of shown siblings under node whose extents intersect."""
    if depth > 16:
        return []
    kids = [c for c in crawl.children(node) if shown(c)]
    faults = []
    for i, a in enumerate(kids):
        for b in kids[i + 1:]:
            if meet(crawl.extents(a), crawl.extents(b)) and not backdrop(a, b) and not backdrop(b, a):
                faults.append("%s meets %s" % (label_of(a), label_of(b)))
    for c in kids:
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


def general_rows_apart(session, crawler):
    assert open_settings(session, crawler), "no \"%s\" window from Klangor > Settings..." % TITLE
    frame = within(30, lambda: acts.frame_named(session, TITLE))
    assert frame is not None, "no \"%s\" on the accessibility bus" % TITLE
    found = within(30, lambda: (lambda p: p if p[0] is not None else None)(general_page(frame)))
    assert found is not None, "no General page with \"Format:\" and \"Reset Format\""
    page, button = found
    entry = [None]

    def format_entry():
        # The entry on the "Format:" label's row: the text field nearest above the button.
        fields = [n for n in acts.all_of(page, crawl.Atspi.Role.TEXT) if shown(n)
                  and crawl.extents(n)[1] < crawl.extents(button)[1] + crawl.extents(button)[3] // 2]
        entry[0] = max(fields, key=lambda n: crawl.extents(n)[1]) if fields else None
        return entry[0]
    assert within(30, format_entry), "no Format entry above \"Reset Format\""
    faults = []

    # A busy machine may still be laying the page out: the faults that stay.
    def apart():
        faults[:] = sibling_faults(page)
        at, under = crawl.extents(entry[0]), crawl.extents(button)
        if at[1] + at[3] > under[1]:
            faults.insert(0, "the Format entry %s reaches into \"Reset Format\" %s" % (at, under))
        return not faults
    within(30, apart, step=0.5)
    if faults:
        acts.snap(session, "settings_general_rows")
    assert not faults, "\n".join(faults)
    # The page's 27 controls, not an empty part of it.
    count = len([c for c in crawl.children(page) if shown(c)])
    assert count >= 20, "only %d shown controls on the General page" % count
    print("General page: %d controls apart; Format entry %s, \"Reset Format\" %s"
          % (count, crawl.extents(entry[0]), crawl.extents(button)))
    return 0


def main(argv):
    if len(argv) != 3 or argv[2] not in ("Plain", "Large"):
        print(__doc__)
        return 2
    return crawl.run_in_session(argv, general_rows_apart, select=False,
                                font_scale=1.5 if argv[2] == "Large" else None)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
