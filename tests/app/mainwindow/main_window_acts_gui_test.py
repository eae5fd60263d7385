#!/usr/bin/python3
"""What a person does in the main window, tried in the real program on an X
server of its own with X test input only (the crawler's session: a copy of a
user folder past the first-start page, song.wav selected 1.0 s to 4.0 s).
Windows, buttons and text fields are found on the accessibility bus; what
only the drawing shows (the time display, the current tab) is read from the
screen, words by tesseract.

Cases (the argument names one):
  SelectTimePreviewPlays   Edit > Select > Select Specified Time..., Preview:
                           the main window's time display moves while it plays.
  F2RenamesTheRegion       Region > Add Region..., the region list, F2, "Intro",
                           Return: the list shows "Intro".
  TemporalWindowClick      a.wav and b.wav open, the temporal analysis shown
                           for b.wav, a.wav's tab chosen: a click into the
                           analysis window makes b.wav's tab current.
  UndoRowsNameTheStep      Edit > Delete: Edit's first row reads "Undo Delete";
                           Ctrl+Z: "Undo" and "Redo Delete"; Edit > Redo
                           Delete: "Undo Delete" and "Redo" again.
  NavigateSpeechFindsTheWords
                           a 12 s espeak-ng voice file, download servers that
                           answer 404: Tools > Navigate Speech shows at least
                           four recognised words (the system engine).
  TranscriptEditTranscribes
                           the same file with the background analyzer off:
                           Tools > Transcript Edit... draws at least four
                           recognised words, two of them the sentence's own.
  TranscriptBannerNamesTheEngine
                           the same, the editor at its default size: the
                           banner reads whole inside its band, left of More
                           Tools, down to "system engine".
  TranscriptBannerNamesTheEngineLarge
                           the same with the theme's text 1.5 times as large.
  CommandBarShowsAndMoves  the command bar's topics read at the left of the
                           file area; View > Command Bar > Show Command Bar
                           takes them away, a second one gives the same strip
                           back; On the Right moves them right, On the Left
                           back left.
  CrossfadeReturnApplies   Effects > Fade > Crossfade Selection... and
                           Crossfade Loop... (its Crossfade Settings window
                           after it), Return in each window: it closes, the
                           tab reads "*song.wav", the waveform changes and
                           Edit's first row names the crossfade.

Usage: main_window_acts_gui_test.py KLANGOR CASE
"""

import ctypes
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import menu_crawler_gui_test as crawl  # noqa: E402

within = crawl.within


read_words = crawl.read_words


def find(node, role, name=None, depth=0):
    """The first accessible below node with the role (and name)."""
    if depth > 14:
        return None
    for c in crawl.children(node):
        if crawl.role_of(c) == role and (name is None or crawl.name_of(c) == name):
            return c
        got = find(c, role, name, depth + 1)
        if got is not None:
            return got
    return None


def all_of(node, role, depth=0):
    out = []
    if depth > 14:
        return out
    for c in crawl.children(node):
        if crawl.role_of(c) == role:
            out.append(c)
        out += all_of(c, role, depth + 1)
    return out


def text_of(node):
    try:
        return node.get_text(0, -1)
    except Exception:
        return None


def frame_named(session, title):
    for c in crawl.children(session.app):
        if crawl.name_of(c) == title:
            return c
    return None


def click_item(crawler, path):
    node = crawler.open_path(path)
    assert node is not None, "no menu item " + " > ".join(path)
    crawler.x.click(*crawl.centre(node))


def await_window(session, title, guard=10):
    return within(guard, lambda: next((w for w in session.others() if w["name"] == title), None))


TIME = re.compile(r"(\d+):(\d\d):(\d\d)[.,:](\d\d\d)")


def time_display(session):
    """The main window's big time display in seconds, read from the screen:
    the clock on the transport row right of the Start/End fields."""
    m = session.main
    words = read_words(m["x"] + 760, m["y"] + m["height"] - 95, 260, 60, session.work)
    for text, *_ in words:
        t = TIME.search(text)
        if t:
            h, mi, s, ms = (int(g) for g in t.groups())
            return h * 3600 + mi * 60 + s + ms / 1000.0
    return None


def band(session):
    """A band of the main waveform above where the dialog sits: its rows
    as a numpy array (height, width, 3)."""
    m = session.main
    shot = crawl.shot({"x": 0, "y": 300, "width": m["x"] + m["width"] - 25, "height": 100})
    pixels, stride = shot
    rows = pixels.reshape(100, stride)[:, :(m["x"] + m["width"] - 25) * 3]
    return rows.reshape(100, -1, 3)


def play_line(session, base):
    """The middle column of what differs from base in the band, or None."""
    numpy = crawl.numpy
    cols = numpy.nonzero((band(session) != base).any(axis=(0, 2)))[0]
    if len(cols) == 0 or cols.max() - cols.min() > 12:
        return None  # nothing, or more than a line
    return int(cols.mean())


def select_time_preview_plays(session, crawler):
    click_item(crawler, ["Edit", "Select", "Select Specified Time..."])
    dialog = await_window(session, "Select Specified Time")
    assert dialog, "no Select Specified Time window"
    frame = within(5, lambda: frame_named(session, "Select Specified Time"))
    preview = within(5, lambda: find(frame, crawl.Atspi.Role.PUSH_BUTTON, "Preview"))
    assert preview is not None, "no Preview button"
    # The cursor row says where Preview plays from; the drag left the cursor
    # at the selection's end, so it is typed in as 1 s.
    fields = within(5, lambda: (lambda f: f if len(f) >= 12 else None)(all_of(frame, crawl.Atspi.Role.TEXT)))
    assert fields, "no time fields"
    # No window manager here: the keyboard goes to the window given it.
    crawler.x.focus(dialog["id"])
    fields.sort(key=lambda f: (crawl.extents(f)[1], crawl.extents(f)[0]))
    for field, value in zip(fields[:4], ("0", "0", "1", "0")):
        crawler.x.click(*crawl.centre(field))
        within(2, lambda: crawl.has(field, crawl.Atspi.StateType.FOCUSED))
        crawler.x.key("End")
        for _ in range(4):
            crawler.x.key("BackSpace")
        crawler.x.key(value)
        assert within(2, lambda: text_of(field) in (value, value.zfill(2), value.zfill(3))), \
            "the field reads %r" % text_of(field)
    # The waveform holds still before the press.
    still = within(5, lambda: (lambda a, b: [a] if crawl.numpy.array_equal(a, b) else None)(band(session),
                                                                                          band(session)))
    assert still is not None, "the waveform does not hold still"
    base = still[0]
    crawler.x.click(*crawl.centre(preview))
    width = session.main["x"] + session.main["width"] - 25
    at = lambda seconds: 1 + int(seconds / 10.0 * (width - 1))
    first = within(5, lambda: play_line(session, base))
    assert first is not None, "no play line in the waveform after Preview"
    assert at(1.0) - 6 <= first <= at(4.0) + 6, "the play line is at x %d, outside 1 s to 4 s" % first
    second = within(5, lambda: (lambda c: c if c is not None and c > first + 2 else None)(play_line(session, base)))
    assert second is not None, "the play line stays at x %d" % first
    print("play line at x %d, then %d" % (first, second))


def type_text(crawler, text):
    """Types letters, capitals with Shift held."""
    for ch in text:
        if ch.isupper():
            crawler.x.key("Shift_L", True)
            crawler.x.key(ch.lower())
            crawler.x.key("Shift_L", False)
        else:
            crawler.x.key(ch)


def region_rows(frame):
    """The region list's first column as the accessibility bus reads it."""
    table = find(frame, crawl.Atspi.Role.TREE_TABLE) or find(frame, crawl.Atspi.Role.TABLE)
    if table is None:
        return None
    try:
        rows, columns = table.get_n_rows(), table.get_n_columns()
    except Exception:
        return None
    out = []
    for r in range(rows):
        cell = table.get_accessible_at(r, 0)
        if cell is None:
            return None
        # The name column holds the row's icon and its text as two parts.
        names = [crawl.name_of(c) for c in crawl.children(cell)] + [crawl.name_of(cell)]
        out.append((next((n for n in names if n), ""), cell))
    return out


def f2_renames_the_region(session, crawler):
    click_item(crawler, ["Region", "Add Region..."])
    prompt = await_window(session, "Enter Region Name")
    assert prompt, "no Enter Region Name window after Add Region..."
    crawler.x.focus(prompt["id"])
    crawler.x.key("Return")
    assert within(5, lambda: all(w["id"] != prompt["id"] for w in session.others())), \
        "the name prompt stays after Return"
    click_item(crawler, ["Region", "Open Region List"])
    listed = await_window(session, "Region List")
    assert listed, "no Region List window"
    frame = within(5, lambda: frame_named(session, "Region List"))
    assert frame is not None, "the Region List is not on the accessibility bus"
    rows = within(5, lambda: (lambda r: r if r else None)(region_rows(frame)))
    assert rows, "the Region List shows no row after Add Region"
    assert len(rows) == 1 and rows[0][0].startswith("song"), "the rows read %r" % [r[0] for r in rows]
    crawler.x.focus(listed["id"])
    crawler.x.click(*crawl.centre(rows[0][1]))
    assert within(2, lambda: crawl.has(rows[0][1], crawl.Atspi.StateType.SELECTED)), "the row is not selected"
    crawler.x.key("F2")
    # F2 asks for the new name in the same prompt as Add Region.
    prompt = await_window(session, "Enter Region Name")
    assert prompt, "F2 on the selected row asked for no name"
    crawler.x.focus(prompt["id"])
    asking = within(5, lambda: frame_named(session, "Enter Region Name"))
    field = within(5, lambda: find(asking, crawl.Atspi.Role.TEXT)) if asking is not None else None
    assert field is not None, "no name field in the prompt"
    crawler.x.click(*crawl.centre(field))
    crawler.x.key("End")
    for _ in range(len(text_of(field) or "") + 2):
        crawler.x.key("BackSpace")
    assert within(2, lambda: text_of(field) == ""), "the field still reads %r" % text_of(field)
    type_text(crawler, "Intro")
    assert within(2, lambda: text_of(field) == "Intro"), "the field reads %r" % text_of(field)
    crawler.x.key("Return")
    renamed = within(5, lambda: (lambda r: r if r and r[0][0] == "Intro" else None)(region_rows(frame)))
    assert renamed, "the list reads %r after F2, Intro, Return" % [r[0] for r in (region_rows(frame) or [])]
    print("the region reads Intro")


def raise_and_focus(session, window):
    """What a window manager does for the window clicked: on top, and the
    keyboard to it (there is none on this display)."""
    x11 = session.x.x11
    x11.XRaiseWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XRaiseWindow(session.x.display, window["id"])
    session.x.focus(window["id"])


def tab_words(session, frame):
    """The file tabs of a tab window that tesseract reads, (name, x, y, width,
    height), from the strip at its top; the chosen tab's white on blue face
    is not among them."""
    return [w for w in read_words(frame["x"], frame["y"], frame["width"], 40, session.work)
            if w[0].endswith(".wav")]


def chosen_tab(frame, first):
    """Which of two tabs is drawn chosen (a blue face): "a.wav" when the blue
    covers the first tab's word, "b.wav" when it lies right of it, else None."""
    name, x, y, width, height = first
    shot = crawl.shot({"x": frame["x"], "y": y, "width": frame["width"], "height": height})
    if shot is None:
        return None
    pixels, stride = shot
    # The last row of a pixbuf is not padded to the stride.
    rows = crawl.numpy.array([pixels[r * stride:r * stride + frame["width"] * 3] for r in range(height)])
    rgb = rows.reshape(height, frame["width"], 3).astype(int)
    blue = ((rgb[:, :, 2] > 150) & (rgb[:, :, 2] > rgb[:, :, 0] + 60)).mean(axis=0) > 0.5
    columns = crawl.numpy.nonzero(blue)[0] + frame["x"]
    if len(columns) < 40:
        return None
    if columns.min() <= x + width // 2 <= columns.max():
        return "a.wav"
    if columns.min() > x + width + 30:
        return "b.wav"
    return None


def temporal_window_click(session, crawler):
    click_item(crawler, ["Tools", "Temporal Frequency Analysis (TFFT)"])
    analysis = within(10, lambda: next((w for w in session.others()
                                        if w["name"].startswith("Temporal Frequency Analysis")), None))
    assert analysis, "no Temporal Frequency Analysis window"
    files = within(10, lambda: next((w for w in session.others() if w["name"] == "b.wav"), None))
    assert files, "no window of the files beside the analysis"
    raise_and_focus(session, files)
    first = within(5, lambda: next((t for t in tab_words(session, files) if t[0].endswith("a.wav")), None))
    assert first is not None, "no a.wav tab in the files' window"
    assert within(5, lambda: chosen_tab(files, first) == "b.wav"), \
        "the analysis opened over b.wav, but the chosen tab is %r" % chosen_tab(files, first)
    crawler.x.click(first[1] + first[3] // 2, first[2] + first[4] // 2)
    assert within(5, lambda: chosen_tab(files, first) == "a.wav"), "a.wav's tab was not chosen"
    # A click into the analysis, above the files' window.
    raise_and_focus(session, analysis)
    crawler.x.click(analysis["x"] + 60, analysis["y"] + 120)
    raise_and_focus(session, files)
    assert within(5, lambda: chosen_tab(files, first) == "b.wav"), \
        "after the click into the analysis the chosen tab is %r" % chosen_tab(files, first)
    print("b.wav's tab is chosen again")


def undo_rows(crawler):
    """The texts of the Edit menu's Undo and Redo rows, the menu opened and
    closed again; None when it did not open."""
    menu = crawler.open_path(["Edit"])
    rows = [crawl.name_of(c) for c in crawl.children(menu) if crawl.is_item(c)] if menu is not None else []
    crawler.close_menus()
    undo = next((r for r in rows if crawl.row_key(r) == "Undo"), None)
    redo = next((r for r in rows if crawl.row_key(r) == "Redo"), None)
    return (undo, redo) if undo is not None and redo is not None else None


def await_undo_rows(crawler, wanted, what):
    got = within(10, lambda: (lambda r: r if r == wanted else None)(undo_rows(crawler)), step=0.25)
    assert got, "after %s the Edit menu's rows read %r, not %r" % (what, undo_rows(crawler), wanted)
    print("after %s: %s, %s" % (what, wanted[0], wanted[1]), flush=True)


def undo_rows_name_the_step(session, crawler):
    await_undo_rows(crawler, ("Undo", "Redo"), "the load")
    click_item(crawler, ["Edit", "Delete"])
    await_undo_rows(crawler, ("Undo Delete", "Redo"), "Edit > Delete")
    session.x.focus(session.main["id"])
    crawler.x.key("Control_L", True)
    crawler.x.key("z")
    crawler.x.key("Control_L", False)
    await_undo_rows(crawler, ("Undo", "Redo Delete"), "Ctrl+Z")
    click_item(crawler, ["Edit", "Redo Delete"])
    await_undo_rows(crawler, ("Undo Delete", "Redo"), "Edit > Redo Delete")


SENTENCE = ("The quick brown fox jumps over the lazy dog. Speech recognition turns spoken words into written "
            "text. This recording was made for a test of the speech commands.")


def make_voice(path):
    """Twelve seconds: half a second of silence, the sentence espeak-ng says,
    silence."""
    said = path + ".said.wav"
    subprocess.run(["espeak-ng", "-w", said, SENTENCE], check=True)
    subprocess.run(["sox", said, path, "pad", "0.5", "12", "trim", "0", "12"], check=True)
    os.unlink(said)


def serve_not_found(work):
    """A TLS server on 127.0.0.1 that answers 404 to everything, trusted by
    the program through SSL_CERT_FILE; answers its host:port."""
    import http.server
    import ssl
    import threading
    cert, key = work + "/server.pem", work + "/server.key"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)

    class NotFound(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            serve_not_found.asked += 1
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def log_message(self, *args):
            pass

    serve_not_found.asked = 0
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), NotFound)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    os.environ["SSL_CERT_FILE"] = cert
    return "127.0.0.1:%d" % server.server_address[1]


def spoken_words(text):
    """The words of a recognised text, the gap fillers left out."""
    return [w for w in re.findall(r"[A-Za-z']+", text or "")]


def navigate_speech_finds_the_words(session, crawler):
    # With a voice file found the item sits in a submenu of its own.
    node = crawler.open_path(["Tools", "Navigate Speech", "Navigate speech on separate window"])
    if node is None:
        crawler.close_menus()
        node = crawler.open_path(["Tools", "Navigate Speech"])
    assert node is not None, "no Navigate Speech item in the Tools menu"
    crawler.x.click(*crawl.centre(node))
    title = "voice.wav - Navigate Speech"
    assert await_window(session, title, 20), "no %s window; windows %r after %r" % (
        title, [w["name"] for w in session.others()], crawl.name_of(node))
    frame = within(10, lambda: frame_named(session, title))
    assert frame is not None, "the Navigate Speech window is not on the accessibility bus"
    # The phrases are the largest text in the window; the keyword field is small.
    view = within(10, lambda: max(all_of(frame, crawl.Atspi.Role.TEXT),
                                  key=lambda n: crawl.extents(n)[2] * crawl.extents(n)[3], default=None))
    assert view is not None, "no phrase text in the Navigate Speech window"
    words = within(90, lambda: (lambda w: w if len(w) >= 4 else None)(spoken_words(text_of(view))))
    assert words, "the phrases read %r after 90 s" % text_of(view)
    assert serve_not_found.asked > 0, "the neural components were never asked for"
    print("Navigate Speech reads: %s" % " ".join(words))


def transcript_edit_transcribes(session, crawler):
    click_item(crawler, ["Tools", "Transcript Edit..."])
    title = "Transcript of voice.wav"
    editor = within(30, lambda: next((w for w in session.others() if w["name"] == title), None))
    assert editor, "no %s window; windows %r" % (title, [w["name"] for w in session.others()])
    raise_and_focus(session, editor)
    distinct = {"quick", "brown", "fox", "jumps", "lazy", "dog", "recognition", "spoken", "written", "recording"}

    # The job's words are drawn between the banner and the buttons.
    def read():
        seen = [re.sub(r"[^a-z']", "", t.lower()) for t, *_ in
                read_words(editor["x"], editor["y"] + 40, editor["width"], editor["height"] - 90, session.work)]
        words = [w for w in seen if w and w != "silence"]
        return words if len(words) >= 4 and len(distinct & set(words)) >= 2 else None
    got = within(90, read, step=1.0)
    assert got, "the Transcript Editor shows no transcript after 90 s"
    assert serve_not_found.asked > 0, "the neural components were never asked for"
    print("Transcript Editor shows: %s" % " ".join(got))


BANNER = ("cut and edit your track from the transcript below transcribed by the system engine").split()


def banner_band(session, editor):
    """The banner's rows: from the window's top down the left margin while
    the colour stays the top row's. Answers (top, height) on the screen."""
    numpy = crawl.numpy
    pb = crawl.Gdk.pixbuf_get_from_window(crawl.Gdk.get_default_root_window(), editor["x"] + 2, editor["y"], 1,
                                          editor["height"] // 2)
    if pb is None:
        return None
    n, stride = pb.get_n_channels(), pb.get_rowstride()
    data = numpy.frombuffer(pb.get_pixels(), dtype=numpy.uint8)
    column = numpy.array([data[r * stride:r * stride + 3] for r in range(pb.get_height())], numpy.int32)
    differs = numpy.nonzero(numpy.abs(column - column[0]).max(axis=1) > 6)[0]
    return editor["y"], int(differs[0]) if len(differs) else pb.get_height()


def transcript_banner_names_the_engine(session, crawler):
    click_item(crawler, ["Tools", "Transcript Edit..."])
    title = "Transcript of voice.wav"
    editor = within(30, lambda: next((w for w in session.others() if w["name"] == title), None))
    assert editor, "no %s window; windows %r" % (title, [w["name"] for w in session.others()])
    raise_and_focus(session, editor)
    print("the editor opens %d x %d" % (editor["width"], editor["height"]))
    seen = {}

    # The banner's ready text, once the job has its words (the progress
    # text names the engine too).
    def read():
        top, band = banner_band(session, editor)
        words = [(re.sub(r"[^a-z]", "", t.lower()), x, y, w, h) for t, x, y, w, h in
                 read_words(editor["x"], top, editor["width"], band, session.work)]
        seen.update(band=band, words=words)
        names = [w[0] for w in words]
        return (top, band, words) if "cut" in names and "generating" not in names else None
    got = within(120, read, step=1.0)
    snap(session, "transcript_banner")
    assert got, "the banner never showed the ready text: band %r, words %r" % (
        seen.get("band"), [w[0] for w in seen.get("words", [])])
    top, band, words = got
    names = [w[0] for w in words]
    missing = [w for w in set(BANNER) if names.count(w) < BANNER.count(w)]
    assert not missing, "the banner lacks %r; it reads %r" % (missing, names)
    text = [w for w in words if w[0] in BANNER]
    # Inside the band, and left of the tools button where there is one.
    outside = [w for w in text if w[2] < top or w[2] + w[4] > top + band]
    assert not outside, "banner words outside its %d-pixel band: %r" % (band, outside)
    more = [w for w in words if w[0] == "more"]
    if more:
        right = max(w[1] + w[3] for w in text)
        assert right < more[0][1], "the banner runs to x %d, past More Tools at %d" % (right, more[0][1])
    print("the banner, %d pixels tall, reads: %s" % (band, " ".join(names)))


# The bar's topic titles; the tool bar's tabs share none of these words.
BAR_TOPICS = {"recent", "files", "mastering", "tutorials", "wizards", "related", "tasks"}


def strip_of(session, side):
    """The strip of the main window beside its file area on one side, from
    under the tool bar to above the transport row: (x, y, width, height)."""
    m = session.main
    width = 420
    x = m["x"] if side == "left" else m["x"] + m["width"] - width
    return x, m["y"] + 160, width, m["height"] - 160 - 110


def topics_in(session, side):
    """The bar topics tesseract reads in that strip."""
    seen = [re.sub(r"[^a-z]", "", t.lower()) for t, *_ in read_words(*strip_of(session, side), session.work)]
    return sorted({w for w in seen if w in BAR_TOPICS})


def strip_pixels(session, side):
    x, y, w, h = strip_of(session, side)
    pixels, stride = crawl.shot({"x": x, "y": y, "width": w, "height": h})
    return pixels.reshape(h, stride)[:, :w * 3]


def snap(session, name):
    """The screen kept in the run's folder (KLANGOR_TEST_KEEP keeps it)."""
    pb = crawl.Gdk.pixbuf_get_from_window(crawl.Gdk.get_default_root_window(), 0, 0, 1920, 1080)
    if pb is not None:
        pb.savev(session.work + "/" + name + ".png", "png", [], [])


def command_bar_shows_and_moves(session, crawler):
    numpy = crawl.numpy
    # Two looks: the bar beside the file area and nothing of it on the other side.
    def docked(side):
        other = "right" if side == "left" else "left"
        here = topics_in(session, side)
        return here if len(here) >= 2 and not topics_in(session, other) else None

    first = within(30, lambda: docked("left"), step=0.5)
    if not first:
        snap(session, "start")
    assert first, "no command bar at the left at the start: left %r, right %r" % (
        topics_in(session, "left"), topics_in(session, "right"))
    crawler.park()
    still = within(10, lambda: (lambda a, b: [a] if numpy.array_equal(a, b) else None)(
        strip_pixels(session, "left"), strip_pixels(session, "left")), step=0.25)
    assert still is not None, "the left strip does not hold still"
    shown = still[0]
    print("at the start the left strip reads %s" % " ".join(first))

    click_item(crawler, ["View", "Command Bar", "Show Command Bar"])
    crawler.park()
    gone = within(30, lambda: not topics_in(session, "left") and not topics_in(session, "right")
                  and not numpy.array_equal(strip_pixels(session, "left"), shown), step=0.5)
    assert gone, "Show Command Bar left the bar: left %r" % topics_in(session, "left")

    click_item(crawler, ["View", "Command Bar", "Show Command Bar"])
    crawler.park()
    back = within(30, lambda: docked("left"), step=0.5)
    assert back, "a second Show Command Bar shows no bar at the left"
    # The same strip as before, but for a few pixels (a hover mark going).
    same = within(10, lambda: (numpy.count_nonzero(strip_pixels(session, "left") != shown) < shown.size // 200)
                  or None, step=0.25)
    assert same, "the second Show Command Bar did not restore the strip"

    click_item(crawler, ["View", "Command Bar", "On the Right"])
    crawler.park()
    right = within(30, lambda: docked("right"), step=0.5)
    assert right, "On the Right: left %r, right %r" % (topics_in(session, "left"), topics_in(session, "right"))
    print("after On the Right the right strip reads %s" % " ".join(right))

    click_item(crawler, ["View", "Command Bar", "On the Left"])
    crawler.park()
    left = within(30, lambda: docked("left"), step=0.5)
    assert left, "On the Left: left %r, right %r" % (topics_in(session, "left"), topics_in(session, "right"))
    print("after On the Left the left strip reads %s" % " ".join(left))


# The crossfade rows, the window titles Return is pressed in (in the order
# they come) and Edit's first row after the edit.
CROSSFADE_ROWS = [
    (["Effects", "Fade", "Crossfade Selection..."], ["Crossfade"], "Undo Crossfade Selection"),
    (["Effects", "Fade", "Crossfade Loop..."], ["Crossfade Loop", "Crossfade"], "Undo Crossfade Loop"),
]


def crossfade_return_applies(session, crawler):
    for n, (path, titles, undo) in enumerate(CROSSFADE_ROWS):
        if n:
            session.start()  # the song as it was
        await_undo_rows(crawler, ("Undo", "Redo"), "the load")
        crawler.park()
        base = crawler.waveform()
        click_item(crawler, path)
        crawler.park()
        shown = []
        for title in titles:
            # The window Return goes to: the newest of that title (the
            # settings window opens over the loop's own).
            window = within(15, lambda: next((w for w in reversed(session.others()) if w["name"] == title
                                              and w["id"] not in shown), None))
            assert window, "%s: no window %r after %s" % (" > ".join(path), title, " and ".join(shown) or "the click")
            shown.append(window["id"])
            raise_and_focus(session, window)
            crawler.x.key("Return")
        gone = within(30, lambda: not any(w["id"] in shown for w in session.others()))
        assert gone, "%s: a window stays after Return: %s" % (
            " > ".join(path), [w["name"] for w in session.others() if w["id"] in shown])
        assert within(15, crawler.tab_marked, step=0.5), "%s: the tab lacks the modified mark" % " > ".join(path)
        now = crawler.waveform()
        assert crawl.numpy.count_nonzero(now[0] != base[0]) > 200, "%s: the waveform is as before" % " > ".join(path)
        await_undo_rows(crawler, (undo, "Redo"), " > ".join(path) + ", Return")


CASES = {"SelectTimePreviewPlays": select_time_preview_plays, "F2RenamesTheRegion": f2_renames_the_region,
         "TemporalWindowClick": temporal_window_click, "UndoRowsNameTheStep": undo_rows_name_the_step,
         "NavigateSpeechFindsTheWords": navigate_speech_finds_the_words,
         "TranscriptEditTranscribes": transcript_edit_transcribes,
         "TranscriptBannerNamesTheEngine": transcript_banner_names_the_engine,
         "TranscriptBannerNamesTheEngineLarge": transcript_banner_names_the_engine,
         "CommandBarShowsAndMoves": command_bar_shows_and_moves,
         "CrossfadeReturnApplies": crossfade_return_applies}
SPEECH = ("NavigateSpeechFindsTheWords", "TranscriptEditTranscribes", "TranscriptBannerNamesTheEngine",
          "TranscriptBannerNamesTheEngineLarge")
FILES = dict({"TemporalWindowClick": ("a.wav", "b.wav")}, **{case: ("voice.wav",) for case in SPEECH})


def main(argv):
    if len(argv) != 3 or argv[2] not in CASES:
        print(__doc__)
        return 2
    case = argv[2]
    settings, make = None, None
    if case in SPEECH and os.environ.get("KLANGOR_CRAWL_WORK"):
        # Every download ends in 404: the neural components cannot be had.
        host = serve_not_found(os.environ["KLANGOR_CRAWL_WORK"])
        settings = {"Servers/DownloadServer": host, "Servers/WebSite": host}
        if case.startswith("Transcript"):
            # The background analyzer off: the editor's job recognises the file itself.
            settings["Analyzers/EnableSpeechAnalyzer"] = "0"
    if case in SPEECH:
        make = make_voice
    if case == "CommandBarShowsAndMoves":
        settings = {"Settings/ShowCommandBar": None}  # the program's default
    return crawl.run_in_session(argv, lambda session, crawler: CASES[case](session, crawler),
                                files=FILES.get(case, ("song.wav",)), make=make, settings=settings,
                                select=case not in SPEECH + ("CommandBarShowsAndMoves",),
                                font_scale=1.5 if case.endswith("Large") else None)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
