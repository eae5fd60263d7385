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
  RecentFilesTopicOpensTheFile
                           a.wav, b.wav and c.wav opened, the command bar
                           shown: its Recent Files topic reads the three
                           names; the chosen one closed by File > Close
                           File, a press on its name brings its tab back.
  AnalysisLeavesTheFileDocked
                           Tools > Frequency Analysis (FFT), then Temporal
                           Frequency Analysis (TFFT): the X tree gains the
                           analysis window but no top-level of the file, the
                           main window's chosen tab reads song.wav, and the
                           transport row keeps its pixels.
  SuggestionsAskNoRegionsQuestion
                           song.wav with two silent seconds at each end, the
                           Trim suggestions drawn; Delete, Undo, File > Close
                           File: no question about regions (a Save changes
                           one at most, Don't Save); the file closes.
  FileLengthFollowsTheClose
                           a.wav (10 s) and b.wav (14 s) open, b.wav shown:
                           the status bar's File Length reads what soxi
                           says of b.wav; File > Close File: a.wav's tab
                           alone, and its File Length as soxi says.
  ZoomButtonsInsideTheFileWindow
                           the command bar at the left, then On the Right:
                           the vertical zoom buttons (+, -, =), placed by the
                           accessibility bus, lie inside the main window and
                           left of the bar's Recent Files topic.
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
    shot = crawl.shot({"x": 0, "y": 300, "width": session.right, "height": 100})
    pixels, stride = shot
    rows = pixels.reshape(100, stride)[:, :session.right * 3]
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
    width = session.right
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
    """The file tabs of the main window that tesseract reads, (name, x, y,
    width, height), from its tab strip; the chosen tab's white on blue face
    is not among them."""
    return [w for w in read_words(max(0, frame["x"]), frame["y"] + crawl.TAB_TOP, frame["width"], crawl.TAB_HEIGHT,
                                  session.work) if w[0].lower().endswith(".wav")]


def temporal_window_click(session, crawler):
    click_item(crawler, ["Tools", "Temporal Frequency Analysis (TFFT)"])
    analysis = within(10, lambda: next((w for w in session.others()
                                        if w["name"].startswith("Temporal Frequency Analysis")), None))
    assert analysis, "no Temporal Frequency Analysis window"
    # The files stay docked in the main window, their tabs there.
    files = session.main
    raise_and_focus(session, files)
    first = within(5, lambda: next((t for t in tab_words(session, files) if t[0].lower().endswith("a.wav")), None))
    if first is None:
        snap(session, "temporal_tabs")
    assert first is not None, "no a.wav tab in the main window: %r" % tab_words(session, files)
    assert within(5, lambda: chosen_tab(session, first) == "b.wav"), \
        "the analysis opened over b.wav, but the chosen tab is %r" % chosen_tab(session, first)
    crawler.x.click(first[1] + first[3] // 2, first[2] + first[4] // 2)
    assert within(5, lambda: chosen_tab(session, first) == "a.wav"), "a.wav's tab was not chosen"
    # A click into the analysis, above the main window.
    raise_and_focus(session, analysis)
    crawler.x.click(analysis["x"] + 60, analysis["y"] + 120)
    raise_and_focus(session, files)
    assert within(5, lambda: chosen_tab(session, first) == "b.wav"), \
        "after the click into the analysis the chosen tab is %r" % chosen_tab(session, first)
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


def chosen_face(session):
    """The columns (left, right) of the main window's chosen file tab, its
    blue face in the tab strip; None when no tab is drawn chosen."""
    y = session.main["y"] + crawl.TAB_TOP
    shot = crawl.shot({"x": 0, "y": y, "width": 1920, "height": crawl.TAB_HEIGHT})
    if shot is None:
        return None
    pixels, stride = shot
    rows = crawl.numpy.array([pixels[r * stride:r * stride + 1920 * 3] for r in range(crawl.TAB_HEIGHT)])
    rgb = rows.reshape(crawl.TAB_HEIGHT, 1920, 3).astype(int)
    blue = ((rgb[:, :, 2] > 150) & (rgb[:, :, 2] > rgb[:, :, 0] + 60)).mean(axis=0) > 0.5
    columns = crawl.numpy.nonzero(blue)[0]
    return (int(columns.min()), int(columns.max())) if len(columns) >= 40 else None


def chosen_tab(session, first):
    """Which of two tabs is drawn chosen: "a.wav" when the blue face covers
    the first tab's word, "b.wav" when it lies right of it, else None."""
    face = chosen_face(session)
    name, x, y, width, height = first
    if face is None:
        return None
    if face[0] <= x + width // 2 <= face[1]:
        return "a.wav"
    if face[0] > x + width + 30:
        return "b.wav"
    return None


def chosen_tab_name(session):
    """The name on the main window's chosen file tab (its white on blue
    face), read by tesseract; "" when no tab is drawn chosen."""
    face = chosen_face(session)
    if face is None:
        return ""
    y = session.main["y"] + crawl.TAB_TOP
    # Inside the face's edge, on a white margin: tesseract misreads a letter
    # that touches the picture's edge.
    left, right = face[0] + 3, face[1] - 3
    pb = crawl.Gdk.pixbuf_get_from_window(crawl.Gdk.get_default_root_window(), left, y, right - left + 1,
                                          crawl.TAB_HEIGHT)
    if pb is None:
        return ""
    big = pb.scale_simple(pb.get_width() * 3, pb.get_height() * 3, crawl.GdkPixbuf.InterpType.BILINEAR)
    n, stride, height = big.get_n_channels(), big.get_rowstride(), big.get_height()
    data = crawl.numpy.frombuffer(big.get_pixels(), dtype=crawl.numpy.uint8)
    data = crawl.numpy.concatenate([data, crawl.numpy.zeros(max(0, stride * height - len(data)), crawl.numpy.uint8)])
    rgb = data[:stride * height].reshape(height, stride)[:, :big.get_width() * n].reshape(height, -1, n)[:, :, :3]
    ink = crawl.numpy.pad(crawl.numpy.where(rgb.min(axis=2) > 150, 0, 255).astype(crawl.numpy.uint8), 30,
                          constant_values=255)
    image = session.work + "/tab.pgm"
    with open(image, "wb") as fh:
        fh.write(b"P5 %d %d 255\n" % (ink.shape[1], ink.shape[0]))
        fh.write(ink.tobytes())
    return subprocess.run(["tesseract", image, "-", "--psm", "7"], capture_output=True, text=True,
                          env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout.strip().lower()


def squeezed(text):
    """Letters and digits only, each run of one letter as one (tesseract
    doubles a letter of the light tab title now and then)."""
    return re.sub(r"(.)\1+", r"\1", re.sub(r"[^a-z0-9]", "", text.lower()))


def tab_chosen(session, name):
    """Whether the main window's chosen tab reads name."""
    return squeezed(name) in squeezed(chosen_tab_name(session))


def recent_entries(session, side="left"):
    """The words tesseract reads in the command bar's "Recent Files" topic
    (the bar at that side), between its title and the next topic's:
    [(name, x, y, width, height)]."""
    words = [(t.lower(),) + tuple(rest) for t, *rest in read_words(*strip_of(session, side), session.work)]
    title = next((w for w in words if w[0] == "recent"), None)
    if title is None:
        return []
    below = [w[2] for w in words if w[0] in BAR_TOPICS - {"recent", "files"} and w[2] > title[2] + title[4]]
    bottom = min(below) if below else title[2] + 400
    return [w for w in words if title[2] + title[4] < w[2] < bottom]


def recent_files_topic_opens_the_file(session, crawler):
    names = {os.path.basename(f) for f in session.files}
    crawler.park()
    # The first start opened the three files: the topic lists them all.
    listed = within(30, lambda: (lambda e: e if names <= {w[0] for w in e} else None)(recent_entries(session)),
                    step=0.5)
    if not listed:
        snap(session, "recent_files")
    assert listed, "the Recent Files topic reads %r, not %s" % ([w[0] for w in recent_entries(session)],
                                                                 sorted(names))
    chosen = within(10, lambda: next((n for n in names if tab_chosen(session, n)), None), step=0.5)
    assert chosen, "no file's tab is drawn chosen: it reads %r" % chosen_tab_name(session)
    # Closed, the file stays in the topic, and a press on it opens it again.
    click_item(crawler, ["File", "Close File"])
    crawler.park()
    gone = within(15, lambda: chosen_tab_name(session) and not tab_chosen(session, chosen), step=0.5)
    assert gone, "File > Close File left %s's tab chosen" % chosen
    entries = within(10, lambda: (lambda e: e if chosen in {w[0] for w in e} else None)(recent_entries(session)),
                     step=0.5)
    assert entries, "after the close Recent Files reads %r" % [w[0] for w in recent_entries(session)]
    entry = next(w for w in entries if w[0] == chosen)
    crawler.x.click(entry[1] + entry[3] // 2, entry[2] + entry[4] // 2)
    crawler.park()
    brought = within(20, lambda: tab_chosen(session, chosen), step=0.5)
    if not brought:
        snap(session, "recent_files_press")
    assert brought, "after a press on %s in Recent Files the chosen tab reads %r; windows %r" % (
        chosen, chosen_tab_name(session), [w["name"] for w in session.others()])
    print("Recent Files lists %s; a press on %s, closed, opened it again" % (
        " ".join(w[0] for w in listed), chosen))


def transport_strip(session):
    """The transport row's buttons at the bottom left of the main window
    (play to loop), as pixels."""
    m = session.main
    bottom = m["y"] + m["height"]
    return crawl.shot({"x": max(0, m["x"]), "y": bottom - 80, "width": 420, "height": 40})[0]


def still_tree(session):
    """The program's top-level windows once two looks in a row find the same
    ones at the same places: [(id, name, x, y, width, height)], or None."""
    look = lambda: sorted((w["id"], w["name"], w["x"], w["y"], w["width"], w["height"]) for w in session.others())
    first = look()
    return first if within(0.5, lambda: look() == first, step=0.1) and look() == first else None


# The analysis rows, the title their window starts with.
ANALYSIS_ROWS = [(["Tools", "Frequency Analysis (FFT)"], "Frequency Analysis"),
                 (["Tools", "Temporal Frequency Analysis (TFFT)"], "Temporal Frequency Analysis")]


def analysis_leaves_the_file_docked(session, crawler):
    crawler.park()
    still = within(10, lambda: (lambda a, b: [a] if crawl.numpy.array_equal(a, b) else None)(
        transport_strip(session), transport_strip(session)), step=0.25)
    assert still is not None, "the transport row does not hold still"
    transport = still[0]
    name = os.path.basename(session.files[0])
    for path, title in ANALYSIS_ROWS:
        shown = {w["id"] for w in session.others()}
        click_item(crawler, path)
        crawler.park()
        analysis = within(20, lambda: next((w for w in session.others() if w["id"] not in shown
                                            and w["name"].startswith(title)), None))
        assert analysis, "%s: no %s window; windows %r" % (" > ".join(path), title,
                                                          [w["name"] for w in session.others()])
        tree = within(20, lambda: still_tree(session))
        assert tree, "%s: the program's windows keep moving" % " > ".join(path)
        print("%s: windows %r" % (" > ".join(path), [(t[1], t[2], t[3], t[4], t[5]) for t in tree]), flush=True)
        # The file stays in the main window, its tab there and chosen.
        floated = [t for t in tree if t[1] == name]
        assert not floated, "%s: the file window became a window of its own at %r" % (" > ".join(path), floated[0][2:])
        assert within(10, lambda: tab_chosen(session, name), step=0.5), \
            "%s: the main window's chosen tab reads %r" % (" > ".join(path), chosen_tab_name(session))
        # Nothing of the program lies over the transport row.
        uncovered = within(10, lambda: crawl.numpy.array_equal(transport_strip(session), transport), step=0.25)
        if not uncovered:
            snap(session, "transport_covered")
        assert uncovered, "%s: the transport row's pixels changed under %r" % (
            " > ".join(path), [(t[1], t[2], t[3], t[4], t[5]) for t in still_tree(session) or tree])


def make_quiet_ends(path):
    """Ten seconds of the sweep between two seconds of silence at each end:
    the analyzers suggest trimming both."""
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "10", "sine", "200:4000",
                    "tremolo", "5", "60", "norm", "-6", "pad", "2", "2"], check=True)


def plain_words(words):
    return [re.sub(r"[^a-z]", "", t.lower()) for t, *_ in words]


def answer_questions(session, crawler, done, answer, seen, guard=60):
    """Until done(), reads each window of the program but the main window,
    keeps its words in seen (one list a window) and clicks the word answer
    in it (a button's first word), once it holds still."""
    answered = set()

    def step():
        if done():
            return True
        for w in session.others():
            if w["id"] in answered:
                continue
            before = crawl.shot(w)
            if before is None or not within(2, lambda: (lambda now: now is not None and crawl.numpy.array_equal(
                    now[0], before[0]))(crawl.shot(w))):
                continue
            words = read_words(w["x"], w["y"], w["width"], w["height"], session.work)
            button = next((x for x in words if re.sub(r"[^a-z]", "", x[0].lower()) == answer), None)
            if button is None:
                continue
            seen.append(plain_words(words))
            answered.add(w["id"])
            raise_and_focus(session, w)
            crawler.x.click(button[1] + button[3] // 2, button[2] + button[4] // 2)
        return False
    return within(guard, step, step=0.25)


def suggestions_ask_no_regions_question(session, crawler):
    name = os.path.basename(session.files[0])
    # The analyzers' trim suggestions are drawn over the waveform.
    m = session.main
    # (Read at the left, where the file's first seconds are silent: two
    # framings, since tesseract takes the small light label on the dark view
    # in one and not the other.)
    framings = [(200, 640, m["height"] - 420), (265, 600, 400)]
    trim = within(60, lambda: any("trim" in plain_words(read_words(max(0, m["x"]), m["y"] + top, width, height,
                                                                   session.work))
                                  for top, width, height in framings), step=1.0)
    if not trim:
        snap(session, "no_trim_suggestion")
    assert trim, "no Trim suggestion drawn over the waveform"
    # An undo step carries the suggestions over into the document.
    click_item(crawler, ["Edit", "Delete"])
    await_undo_rows(crawler, ("Undo Delete", "Redo"), "Edit > Delete")
    click_item(crawler, ["Edit", "Undo Delete"])
    await_undo_rows(crawler, ("Undo", "Redo Delete"), "Edit > Undo Delete")
    click_item(crawler, ["File", "Close File"])
    seen = []
    # Closed: no question left and no tab drawn chosen, on two looks.
    closed = answer_questions(session, crawler, lambda: not session.others() and not any(
        chosen_tab_name(session) for _ in range(2)), "dont", seen)
    if not closed or len(seen) != 1:
        snap(session, "close_questions")
    print("questions: %r" % [" ".join(q) for q in seen])
    assert not any("regions" in q for q in seen), "a question names regions: %r" % [" ".join(q) for q in seen]
    assert closed, "the file did not close; questions %r, windows %r" % (
        [" ".join(q) for q in seen], [w["name"] for w in session.others()])
    # The sound is as loaded again: at most the question about its changes.
    assert len(seen) <= 1 and all("changes" in q for q in seen), \
        "the close asked %r, not a Save changes question or none" % [" ".join(q) for q in seen]


def make_by_name(path):
    """The sweep, ten seconds long for a.wav and fourteen for b.wav."""
    pad = ["pad", "0", "4"] if os.path.basename(path).startswith("b") else []
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "10", "sine", "200:4000",
                    "tremolo", "5", "60", "norm", "-6"] + pad, check=True)


def soxi_seconds(path):
    return float(subprocess.run(["soxi", "-D", path], capture_output=True, text=True, check=True).stdout)


def file_length(session):
    """The status bar's File Length in seconds, read from the screen: the
    time right of "File" "Length:" on its row; None when none is read."""
    m = session.main
    words = read_words(max(0, m["x"]), m["y"] + m["height"] - 120, m["width"] // 2, 100, session.work)
    for label in words:
        if not label[0].lower().startswith("length"):
            continue
        row = [w for w in words if abs((w[2] + w[4] // 2) - (label[2] + label[4] // 2)) <= label[4]]
        if not any(w[0].lower() == "file" and w[1] < label[1] for w in row):
            continue
        for text, *_ in sorted((w for w in row if w[1] > label[1]), key=lambda w: w[1]):
            t = TIME.search(text)
            if t:
                h, mi, sec, ms = (int(g) for g in t.groups())
                return h * 3600 + mi * 60 + sec + ms / 1000.0
    return None


def file_length_follows_the_close(session, crawler):
    a, b = session.files
    crawler.park()
    for shown, closing in ((b, None), (a, b)):
        if closing:
            click_item(crawler, ["File", "Close File"])
            crawler.park()
        name = os.path.basename(shown)
        assert within(15, lambda: tab_chosen(session, name) and len(tab_words(session, session.main)) == 0, step=0.5) \
            if closing else within(15, lambda: tab_chosen(session, name), step=0.5), \
            "the chosen tab reads %r, not %s" % (chosen_tab_name(session), name)
        wanted = soxi_seconds(shown)
        got = within(10, lambda: (lambda t: t if t is not None and abs(t - wanted) < 0.0015 else None)(
            file_length(session)), step=0.5)
        if got is None:
            snap(session, "file_length")
        assert got is not None, "%s shown%s: the status bar's File Length reads %r, soxi says %.3f" % (
            name, " after %s closed" % os.path.basename(closing) if closing else "", file_length(session), wanted)
        print("%s: File Length %.3f" % (name, got))


def zoom_buttons(session):
    """The file window's vertical zoom buttons ("+", "-", "=") as the
    accessibility bus places them: {name: (x, y, width, height)}, once all
    three are showing."""
    found = {}
    for b in all_of(session.app, crawl.Atspi.Role.PUSH_BUTTON):
        name = crawl.name_of(b)
        if name in ("+", "-", "=") and crawl.has(b, crawl.Atspi.StateType.SHOWING):
            e = crawl.extents(b)
            if e[2] > 0 and e[0] > session.main["x"] + session.main["width"] // 2:
                found[name] = e
    return found if len(found) == 3 else None


def topic_body_left(session):
    """The left edge of the Recent Files topic of the command bar at the
    right: from its entry
    leftwards over the topic's body colour to the first other pixel."""
    entries = recent_entries(session, "right")
    if not entries:
        return None
    name, x, y, width, height = entries[0]
    row = crawl.shot({"x": 0, "y": y + height // 2, "width": 1920, "height": 1})
    if row is None:
        return None
    rgb = row[0][:1920 * 3].reshape(1920, 3).astype(int)
    body = rgb[x - 3]
    left = x - 3
    while left > 0 and abs(rgb[left - 1] - body).max() <= 2:
        left -= 1
    return left


def zoom_buttons_inside_the_file_window(session, crawler):
    m = session.main
    for side in ("left", "right"):
        if side == "right":
            click_item(crawler, ["View", "Command Bar", "On the Right"])
        crawler.park()
        docked = within(30, lambda: len(topics_in(session, side)) >= 2, step=0.5)
        assert docked, "no command bar at the %s: %r" % (side, topics_in(session, side))
        buttons = within(10, lambda: (lambda b: b if b and all(
            (e[0] < m["x"] + m["width"] - 100) == (side == "right") for e in b.values()) else None)(
                zoom_buttons(session)), step=0.25)
        assert buttons, "the zoom buttons are not on the accessibility bus: %r" % zoom_buttons(session)
        print("bar at the %s: zoom buttons %r" % (side, buttons), flush=True)
        # Whole inside the main window, and clear of the bar beside them.
        right = m["x"] + m["width"]
        outside = {n: e for n, e in buttons.items() if e[0] < m["x"] or e[0] + e[2] > right}
        assert not outside, "bar at the %s: zoom buttons past the window's edge at x %d: %r" % (side, right, outside)
        if side == "right":
            edge = within(10, lambda: topic_body_left(session), step=0.5)
            assert edge, "no Recent Files topic read in the bar"
            over = {n: e for n, e in buttons.items() if e[0] + e[2] > edge}
            if over:
                snap(session, "zoom_buttons_over_bar")
            assert not over, "zoom buttons over the command bar, whose topic starts at x %d: %r" % (edge, over)
            print("the bar's topic starts at x %d" % edge)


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
         "RecentFilesTopicOpensTheFile": recent_files_topic_opens_the_file,
         "AnalysisLeavesTheFileDocked": analysis_leaves_the_file_docked,
         "SuggestionsAskNoRegionsQuestion": suggestions_ask_no_regions_question,
         "FileLengthFollowsTheClose": file_length_follows_the_close,
         "ZoomButtonsInsideTheFileWindow": zoom_buttons_inside_the_file_window,
         "CrossfadeReturnApplies": crossfade_return_applies}
SPEECH = ("NavigateSpeechFindsTheWords", "TranscriptEditTranscribes", "TranscriptBannerNamesTheEngine",
          "TranscriptBannerNamesTheEngineLarge")
FILES = dict({"TemporalWindowClick": ("a.wav", "b.wav"), "FileLengthFollowsTheClose": ("a.wav", "b.wav"), "RecentFilesTopicOpensTheFile": ("a.wav", "b.wav", "c.wav")},
             **{case: ("voice.wav",) for case in SPEECH})
# Cases that see the command bar as the program first shows it.
COMMAND_BAR = ("CommandBarShowsAndMoves", "RecentFilesTopicOpensTheFile", "ZoomButtonsInsideTheFileWindow")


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
    if case == "SuggestionsAskNoRegionsQuestion":
        make = make_quiet_ends
    if case == "FileLengthFollowsTheClose":
        make = make_by_name
    if case in COMMAND_BAR:
        settings = {"Settings/ShowCommandBar": None}  # the program's default
    return crawl.run_in_session(argv, lambda session, crawler: CASES[case](session, crawler),
                                files=FILES.get(case, ("song.wav",)), make=make, settings=settings,
                                select=case not in SPEECH + COMMAND_BAR,
                                font_scale=1.5 if case.endswith("Large") else None)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
