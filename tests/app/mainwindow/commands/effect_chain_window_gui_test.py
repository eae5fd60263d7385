#!/usr/bin/python3
"""The effect chain window in the real program, as a person meets it (the
crawler's session: its own X server and accessibility bus, a user folder
past the first-start page, song.wav open), with X test input only.

Effects > "Multiple Chained Effects" over the open file: the X tree gains
the chain window and nothing else, above the main window, and the main
window's document area outside the chain window keeps its pixels (the file
window stays docked). The chain window, resized by an X request to
600 x 380 and given Amplify: tesseract reads each of the seven button titles
whole, every word inside that button's extents on the accessibility bus.
Given Visual EQ: its "Log" radio lies inside the settings pane's view and
clear of every scroll bar.

Usage: effect_chain_window_gui_test.py KLANGOR
"""

import ctypes
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import menu_crawler_gui_test as crawl  # noqa: E402
import main_window_acts_gui_test as acts  # noqa: E402

within = crawl.within

TITLES = ("Play With Effects...", "Apply Effects...", "Add Effect", "Remove Effect", "Refresh",
          "Save Effect Chain", "Load Effect Chain")


def letters(text):
    return re.sub(r"[^A-Za-z]", "", text)


def read(session, x, y, width, height):
    """The words of a part of the screen (clipped to it), by tesseract."""
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(1920, x + width), min(1080, y + height)
    # Whole groups of four columns: the enlarged copy's rows then carry no padding.
    width = (x1 - x0) // 4 * 4
    return acts.read_words(x0, y0, width, y1 - y0, session.work) if width > 0 and y1 > y0 else []


def inside(inner, outer, slack=0):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return x >= ox - slack and y >= oy - slack and x + w <= ox + ow + slack and y + h <= oy + oh + slack


def meet(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def pixels(box):
    """The pixels of a place on the screen (clipped to it), rows of (r, g, b)."""
    x, y = max(0, box["x"]), max(0, box["y"])
    width, height = min(box["x"] + box["width"], 1920) - x, min(box["y"] + box["height"], 1080) - y
    got = crawl.shot({"x": x, "y": y, "width": width, "height": height})
    if got is None:
        return None
    data, stride = got
    rows = crawl.numpy.zeros((height, stride), dtype=crawl.numpy.uint8)
    rows.reshape(-1)[:data.size] = data
    return rows[:, :width * 3].reshape(height, width, 3)


def settled(session, wid, guard=20):
    """The window once its place and pixels held over two looks running."""
    last = [None, None]

    def look():
        w = next((w for w in session.x.windows() if w["id"] == wid), None)
        if w is None:
            return None
        p = pixels(w)
        same = last[0] == (w["x"], w["y"], w["width"], w["height"]) and p is not None and \
            last[1] is not None and crawl.numpy.array_equal(p, last[1])
        last[0], last[1] = (w["x"], w["y"], w["width"], w["height"]), p
        return w if same else None
    return within(guard, look, step=0.3)


def resize(session, wid, width, height):
    x11 = session.x.x11
    x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
    x11.XResizeWindow(session.x.display, wid, width, height)
    x11.XSync(session.x.display, 0)


def chain_frame(session):
    return acts.frame_named(session, "Effect Chain")


def tree_row(frame, text):
    for role in (crawl.Atspi.Role.TABLE_CELL, crawl.Atspi.Role.TREE_ITEM):
        for node in acts.all_of(frame, role):
            if crawl.name_of(node) == text and crawl.extents(node)[2] > 0:
                return node
    return None


def button(frame, title):
    for node in acts.all_of(frame, crawl.Atspi.Role.PUSH_BUTTON):
        if crawl.name_of(node) == title:
            return node
    return None


def describe(node, depth=0):
    """The accessible tree below node, for a failure's message."""
    out = []
    for c in crawl.children(node):
        out.append("%s%s \"%s\" %s" % ("  " * depth, crawl.role_of(c).value_nick if crawl.role_of(c) else "?",
                                         crawl.name_of(c), crawl.extents(c)))
        if depth < 12:
            out += describe(c, depth + 1)
    return out if depth else "\n" + "\n".join(out)


def selected(node):
    try:
        node.clear_cache()
    except Exception:
        pass
    return crawl.has(node, crawl.Atspi.StateType.SELECTED)


def add_effect(session, name):
    """Picks the effect in the tree and presses "Add Effect"; answers once
    the applied list shows it."""
    frame = within(10, lambda: chain_frame(session))
    assert frame is not None, "the chain window is not on the accessibility bus"
    # The tree is filled again once the first VST scan ends: a press before
    # that is undone, so the press is made until the row stays chosen.

    ups = [12]

    def chosen():
        row = tree_row(frame, name)
        if row is None:
            return False
        if selected(row):
            return True
        # The tree's view: the leftmost scroll pane.
        views = sorted(crawl.extents(n) for n in acts.all_of(frame, crawl.Atspi.Role.SCROLL_PANE)
                       if crawl.extents(n)[2] > 1)
        view = views[0] if views else None
        rx, ry, rw, rh = crawl.extents(row)
        # A row runs on past a narrow column: its words start inside.
        if view is not None and ry >= view[1] and ry + rh <= view[1] + view[3] and view[0] <= rx < view[0] + view[2]:
            session.x.click(rx + min(rw, view[0] + view[2] - rx) // 2, ry + rh // 2)
            return within(2, lambda: selected(row))
        # Out of the tree's view: the wheel over the tree, to the top first,
        # then down a step at a time.
        if view is None:
            return False
        session.x.move(view[0] + view[2] // 2, view[1] + view[3] // 2)
        wheel = 4 if ups[0] > 0 else 5
        ups[0] -= 1
        session.x.click(view[0] + view[2] // 2, view[1] + view[3] // 2, wheel)
        within(1, lambda: crawl.extents(row)[1] >= view[1])
        return False
    # The first opening's VST scan may take its time over many plug-ins.
    assert within(90, chosen, step=0.5), "the tree row \"%s\" was not chosen" % name
    add = within(10, lambda: button(frame, "Add Effect"))
    assert add is not None, "no \"Add Effect\" button"
    before = len([n for n in acts.all_of(frame, crawl.Atspi.Role.TABLE_CELL) if crawl.name_of(n) == name])
    session.x.click(*crawl.centre(add))
    if not within(20, lambda: len([n for n in acts.all_of(frame, crawl.Atspi.Role.TABLE_CELL)
                                   if crawl.name_of(n) == name]) > before):
        session_snap(session, "effect_chain_not_added")
        raise AssertionError("\"%s\" was not added: the window holds %s" % (name, describe(frame)))
    return frame


def titles_whole(session, frame, chain):
    """The faults of the bar: a title tesseract does not read whole inside
    its button."""
    boxes = {}
    for title in TITLES:
        node = button(frame, title)
        if node is None:
            return ["no button \"%s\"" % title]
        boxes[title] = crawl.extents(node)
    faults = []
    for title, box in boxes.items():
        if not inside(box, (chain["x"], chain["y"], chain["width"], chain["height"])):
            faults.append("button \"%s\" at %s lies outside the window %s" % (title, box, chain))
            continue
        # Read with a margin round the button, so a title running past it shows.
        x, y, w, h = box
        words = read(session, x - 40, y - 4, w + 80, h + 8)
        wanted = [letters(t) for t in title.split()]
        got = [(letters(t), (wx, wy, ww, wh)) for t, wx, wy, ww, wh in words if letters(t)]
        texts = [g[0] for g in got]
        # The title's words in order, each inside the button.
        found = None
        for i in range(len(texts) - len(wanted) + 1):
            if texts[i:i + len(wanted)] == wanted:
                found = got[i:i + len(wanted)]
                break
        if found is None:
            faults.append("\"%s\" at %s reads %s" % (title, box, texts))
            continue
        for text, at in found:
            if not inside(at, box, 1):
                faults.append("\"%s\": the word %s at %s runs out of the button %s" % (title, text, at, box))
    return faults


def chain_window_over_a_file(session, crawler):
    x = session.x
    before = [w for w in x.windows() if not w["override"]]
    main = session.main
    # The document area: the main window below its tab row, above its
    # transport row (where the file window lies docked).
    words = read(session, main["x"], main["y"], main["width"], 260)
    tab = next((w for w in words if "song" in w[0]), None)
    assert tab is not None, "no tab \"song.wav\" read: %s" % [w[0] for w in words]
    top = tab[2] + tab[4] + 6
    area = {"x": max(0, main["x"]), "y": top, "width": main["width"], "height": main["y"] + main["height"] - 120 - top}
    crawler.park()
    old = pixels(area)
    session_snap(session, "effect_chain_before")
    acts.click_item(crawler, ["Effects", "Multiple Chained Effects"])
    chain = acts.await_window(session, "Effect Chain", 20)
    assert chain is not None, "no \"Effect Chain\" window"
    crawler.park()
    chain = settled(session, chain["id"])
    assert chain is not None, "the chain window did not settle"
    crawler.close_menus()
    # The first opening scans the VST folders under a progress window of its
    # own, which goes when the scan ends; what stays is the chain window.
    ids = [w["id"] for w in before]
    seen = []

    def gained_only_the_chain():
        now = [w for w in x.windows() if not w["override"]]
        gained = [w for w in now if w["id"] not in ids]
        lost = [w for w in before if w["id"] not in [n["id"] for n in now]]
        seen[:] = [gained, lost, now]
        return [w["id"] for w in gained] == [chain["id"]] and not lost
    within(150, gained_only_the_chain, step=0.5)
    gained, lost, after = seen
    assert [w["id"] for w in gained] == [chain["id"]] and not lost, \
        "the X tree gained %s and lost %s" % ([(w["name"], w["width"], w["height"]) for w in gained],
                                             [(w["name"], w["width"], w["height"]) for w in lost])
    order = [w["id"] for w in after]
    assert order.index(chain["id"]) > order.index(main["id"]), "the chain window is behind the main window"
    # Outside the chain window the document area shows what it showed.
    new = pixels(area)
    numpy = crawl.numpy
    mask = numpy.ones(old.shape[:2], dtype=bool)
    cx0, cy0 = max(0, chain["x"] - area["x"]), max(0, chain["y"] - area["y"])
    mask[cy0:max(0, chain["y"] + chain["height"] - area["y"]), cx0:max(0, chain["x"] + chain["width"] - area["x"])] = False
    changed = (old != new).any(axis=2) & mask
    if changed.sum() > 0:
        ys, xs = numpy.nonzero(changed)
        session_snap(session, "effect_chain_over_file")
        raise AssertionError("%d pixels of the document area outside the chain window changed, within x %d-%d, "
                             "y %d-%d" % (changed.sum(), xs.min() + area["x"], xs.max() + area["x"],
                                          ys.min() + area["y"], ys.max() + area["y"]))

    # Visual EQ: "Log" in view, clear of the scroll bars.
    frame = add_effect(session, "Visual EQ")
    chain = settled(session, chain["id"])
    assert chain is not None, "the chain window did not settle with Visual EQ"
    session_snap(session, "effect_chain_visual_eq")
    log_faults = []

    def log_clear():
        log_faults[:] = log_placement(frame)
        return not log_faults
    within(20, log_clear, step=0.5)
    assert not log_faults, "\n".join(log_faults)

    # With Amplify shown, resized by an X request to 600 x 380: the seven
    # titles whole.
    add_effect(session, "Amplify")
    resize(session, chain["id"], 600, 380)
    assert within(10, lambda: next((w for w in x.windows() if w["id"] == chain["id"]
                                    and (w["width"], w["height"]) == (600, 380)), None)), "no 600 x 380"
    chain = settled(session, chain["id"])
    assert chain is not None and (chain["width"], chain["height"]) == (600, 380), \
        "the chain window did not settle at 600 x 380: %s" % chain
    # A busy machine may still be drawing the bar.
    faults = []

    def whole():
        faults[:] = titles_whole(session, frame, chain)
        return not faults
    within(30, whole, step=0.5)
    session_snap(session, "effect_chain_600x380")
    assert not faults, "\n".join(faults)
    return 0


def log_placement(frame):
    """The faults of Visual EQ's "Log" radio: missing, under a scroll bar, or
    outside the view of the pane that holds it."""
    log = next((n for n in acts.all_of(frame, crawl.Atspi.Role.RADIO_BUTTON) if crawl.name_of(n) == "Log"), None)
    if log is None:
        return ["no radio \"Log\""]
    at = crawl.extents(log)
    faults = []
    for bar in [crawl.extents(n) for n in acts.all_of(frame, crawl.Atspi.Role.SCROLL_BAR)
                if crawl.has(n, crawl.Atspi.StateType.SHOWING) and crawl.extents(n)[2] > 1]:
        if meet(at, bar):
            faults.append("\"Log\" at %s lies under a scroll bar at %s" % (at, bar))
    # The view it shows in: the innermost scrolled part (a scroll pane, or a
    # panel holding scroll bars) that it meets.
    views = []
    for role in (crawl.Atspi.Role.SCROLL_PANE, crawl.Atspi.Role.PANEL):
        for n in acts.all_of(frame, role):
            box = crawl.extents(n)
            if box[2] > 1 and meet(at, box) and any(crawl.role_of(c) == crawl.Atspi.Role.SCROLL_BAR
                                                      for c in crawl.children(n)):
                views.append(box)
    if not views:
        faults.append("\"Log\" at %s lies in no scrolled view" % (at,))
    else:
        view = min(views, key=lambda b: b[2] * b[3])
        if not inside(at, view):
            faults.append("\"Log\" at %s runs out of its view %s" % (at, view))
    return faults


def session_snap(session, name):
    folder = os.environ.get("KLANGOR_TEST_KEEP") or session.work
    pb = crawl.Gdk.pixbuf_get_from_window(crawl.Gdk.get_default_root_window(), 0, 0, 1920, 1080)
    if pb is not None:
        pb.savev(os.path.join(folder, name + ".png"), "png", [], [])


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    return crawl.run_in_session(argv, chain_window_over_a_file, select=False)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
