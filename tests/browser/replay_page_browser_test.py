#!/usr/bin/python3
"""The replay page in headless Chromium, driven over the DevTools protocol.

Loads pages of scripted runs (written by write_replay_pages, with the panel
states each step must show), steps them with the keys, the buttons and the
slider, and checks the panel against the record; checks that hostile words stay
text and that the page makes no request and logs no error. Also:
  --screenshot FILE [--screenshot-step K]  a picture of the four-message story at
                                           1280x720, at step 24 unless K is given
  --measure                                figures for a run of 1,000 messages (as it
                                           opens: what has happened drawn, the rest hidden)
Exit 77 (skipped) when Chromium or python3-websocket is missing.
"""

import argparse
import base64
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request
import zlib

SKIP = 77

try:
    import websocket  # Debian's python3-websocket
except ImportError:
    print("SKIP: python3-websocket is not installed (run with /usr/bin/python3)")
    sys.exit(SKIP)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Browser:
    """One headless Chromium with one page, spoken to over its DevTools socket."""

    def __init__(self, executable, profile, window="1280,800"):
        self.process = subprocess.Popen(
            [executable, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
             "--disable-component-update", "--remote-allow-origins=*", "--remote-debugging-port=0",
             "--user-data-dir=" + profile, "--window-size=" + window, "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            check(time.time() < deadline, "Chromium did not open its DevTools port")
            check(self.process.poll() is None, "Chromium exited at start")
            time.sleep(0.05)
        with open(port_file) as f:
            port = f.readline().strip()
        with urllib.request.urlopen("http://127.0.0.1:%s/json" % port) as reply:
            targets = json.load(reply)
        page = next(t for t in targets if t.get("type") == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30)
        self.next_id = 0
        self.events = []
        for domain in ("Page", "Runtime", "Network", "Log"):
            self.call(domain + ".enable")

    def close(self):
        try:
            self.socket.close()
        finally:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()

    def call(self, method, **params):
        self.next_id += 1
        ident = self.next_id
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == ident:
                if "error" in message:
                    raise Failure("%s: %s" % (method, message["error"]))
                return message.get("result", {})
            if "method" in message:
                self.on_event(message)

    def on_event(self, message):
        self.events.append(message)
        if message["method"] == "Page.javascriptDialogOpening":
            # A dialog would block the page; note it (it is a failure) and dismiss it.
            self.socket.send(json.dumps({"id": 0, "method": "Page.handleJavaScriptDialog",
                                         "params": {"accept": False}}))

    def drain(self, seconds):
        """Takes the events that arrive within `seconds`."""
        self.socket.settimeout(seconds)
        end = time.time() + seconds
        try:
            while time.time() < end:
                message = json.loads(self.socket.recv())
                if "method" in message:
                    self.on_event(message)
        except websocket.WebSocketTimeoutException:
            pass
        finally:
            self.socket.settimeout(30)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure("evaluating %s: %s" % (expression[:60], result["exceptionDetails"]))
        return result["result"].get("value")

    def open(self, url):
        self.events = []
        self.call("Page.navigate", url=url)
        deadline = time.time() + 20
        while not self.evaluate("document.readyState === 'complete' && window.qvaroReplay !== undefined"):
            check(time.time() < deadline, "the page did not become ready: " + url)
            time.sleep(0.05)

    KEYS = {
        "ArrowRight": ("ArrowRight", 39, None), "ArrowLeft": ("ArrowLeft", 37, None),
        "PageDown": ("PageDown", 34, None), "PageUp": ("PageUp", 33, None),
        "Home": ("Home", 36, None), "End": ("End", 35, None), "Escape": ("Escape", 27, None),
        " ": ("Space", 32, " "), ".": ("Period", 190, "."), "?": ("Slash", 191, "?"),
        "w": ("KeyW", 87, "w"),
        "o": ("KeyO", 79, "o"),
    }

    def key(self, key):
        code, virtual, text = self.KEYS[key]
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": virtual}
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=virtual)

    def click_at(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def click(self, selector, fraction=0.5):
        box = self.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                            " return [r.left, r.top, r.width, r.height]; })()" % json.dumps(selector))
        self.click_at(box[0] + box[2] * fraction, box[1] + box[3] / 2)

    def problems(self, page_url):
        """Requests other than the page itself, errors, exceptions and dialogs seen so far."""
        found = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Network.requestWillBeSent" and params["request"]["url"] != page_url:
                found.append("request: " + params["request"]["url"][:120])
            elif method == "Runtime.exceptionThrown":
                found.append("exception: %s" % params["exceptionDetails"].get("text"))
            elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                found.append("console error: %s" % params.get("args"))
            elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
                found.append("log error: " + params["entry"].get("text", ""))
            elif method == "Page.javascriptDialogOpening":
                found.append("dialog: " + params.get("message", ""))
        return found


PANEL = """(() => {
  const users = [];
  for (const card of document.querySelectorAll('#qv-panel .card[data-user]')) {
    users.push({
      user: Number(card.dataset.user),
      displayed: card.querySelector('.displayed').textContent,
      buffer: Array.from(card.querySelectorAll('.buffer li[data-seq]'),
                         (li) => [Number(li.dataset.seq), li.querySelector('.word').textContent]),
      waiting: Array.from(card.querySelectorAll('.buffer .waiting'), (w) => w.textContent),
    });
  }
  const cursor = document.getElementById('qv-cursor');
  return {
    users,
    stepText: document.getElementById('qv-step').textContent,
    step: window.qvaroReplay.step(),
    playing: window.qvaroReplay.playing(),
    cursorX: Number(cursor.dataset.x),
    sentence: document.getElementById('narration').textContent,
    times: Array.from(document.querySelectorAll('#qv-panel .card'), (c) => c.querySelector('.when').textContent),
    lines: Array.from(document.querySelectorAll('#qv-panel .card'), (c) => c.querySelector('.when').title),
  };
})()"""


def find_chromium(given=None):
    """The Chromium to drive: the one given, else Debian's on PATH; None when there is none."""
    return given or shutil.which("chromium") or shutil.which("chromium-browser")


def in_browser(executable, body, size=None):
    """Runs body(browser) in a headless Chromium of its own (a fresh profile, a window of `size`): the exit status,
    0 when it passed, 1 with the failure printed, SKIP when there is no Chromium."""
    if not executable:
        print("SKIP: no chromium on PATH (Debian package chromium)")
        return SKIP
    profile = tempfile.mkdtemp(prefix="qvaro-chromium-")
    browser = None
    try:
        browser = Browser(executable, profile, size) if size else Browser(executable, profile)
        body(browser)
        return 0
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    finally:
        if browser:
            browser.close()
        shutil.rmtree(profile, ignore_errors=True)


def displayed_numbers(text):
    """The numbers of a panel's "Displayed" text: "none yet", "1, 2, 3" or "1, 2 … 9, 10 (10)"."""
    if text == "none yet":
        return []
    if "\u2026" in text:
        head, tail = text.split(" \u2026 ")
        count = int(tail[tail.rindex("(") + 1:-1])
        return [int(n) for n in head.split(", ")] + ["..."] + [int(n) for n in tail[:tail.rindex("(")].split(", ")] + [count]
    return [int(n) for n in text.split(", ")]


def abbreviated(numbers):
    if len(numbers) <= 6:
        return numbers
    return numbers[:2] + ["..."] + numbers[-2:] + [len(numbers)]


def board_line(data, line):
    """An event's board line as the data gives it: [pattern's place in "boardLines", values..] or a string."""
    if isinstance(line, str):
        return line
    parts = data["boardLines"][line[0]].split("{}")
    return parts[0] + "".join(str(value) + part for value, part in zip(line[1:], parts[1:]))


def page_data(path):
    with open(path, encoding="utf-8") as f:
        html = f.read()
    start = html.index('<script type="application/json" id="qv-data">') + len('<script type="application/json" id="qv-data">')
    return json.loads(html[start:html.index("</script>", start)])


def expected_cards(data, step):
    """Each card's time and board line after `step` events: those of its task's latest event."""
    times = [""] * (2 + data["users"])
    lines = [""] * (2 + data["users"])
    # As the board writes run time: the fewest decimals, at least one, that write
    # every instant of the run exactly.
    decimals = 1
    while decimals < 9 and any(event[5] % 10 ** (9 - decimals) for event in data["events"]):
        decimals += 1
    for event in data["events"][:step]:  # [task, kind, user, seq, attempt, t, text, ...]
        whole, fraction = divmod(event[5], 1_000_000_000)
        times[event[0]] = "at %d.%s s" % (whole, ("%09d" % fraction)[:decimals])
        lines[event[0]] = board_line(data, event[6])
    return times, lines


def check_panel(browser, expect, data, step, where):
    panel = browser.evaluate(PANEL)
    steps = expect["steps"]
    check(panel["step"] == step, "%s: at step %d, expected %d" % (where, panel["step"], step))
    check(panel["stepText"] == "step %d of %d" % (step, steps), "%s: label %r" % (where, panel["stepText"]))
    want = expect["states"].get(str(step))
    if want is not None:
        check(len(panel["users"]) == len(want), "%s: %d user cards" % (where, len(panel["users"])))
        for shown, wanted in zip(panel["users"], want):
            u = shown["user"]
            check(displayed_numbers(shown["displayed"]) == abbreviated(wanted["displayed"]),
                  "%s step %d user %d: displayed %r, record says %r" % (where, step, u, shown["displayed"], wanted["displayed"]))
            check(shown["buffer"] == [list(b) for b in wanted["buffer"]],
                  "%s step %d user %d: buffer %r, record says %r" % (where, step, u, shown["buffer"], wanted["buffer"]))
            if wanted["buffer"]:
                # The number the user waits for is never one it holds: that one only leaves the buffer.
                next_wanted = (wanted["displayed"][-1] if wanted["displayed"] else 0) + 1
                held = [b[0] for b in wanted["buffer"]]
                said = "%d leaves next" % next_wanted if next_wanted in held else "waiting for %d" % next_wanted
                check(shown["waiting"][:1] == [said], "%s step %d user %d: %r, buffer %r" % (where, step, u, shown["waiting"], held))
    if data is not None:
        times, lines = expected_cards(data, step)
        check(panel["times"] == times, "%s step %d: card times %r, record says %r" % (where, step, panel["times"], times))
        check(panel["lines"] == lines, "%s step %d: card board lines %r" % (where, step, panel["lines"]))
    check(panel["sentence"] != "", "%s step %d: no sentence" % (where, step))
    return panel


def load_expect(folder, name):
    with open(os.path.join(folder, name + ".expect.json"), encoding="utf-8") as f:
        return json.load(f)


def url_of(path):
    return "file://" + os.path.abspath(path)


def lost_copies(browser, folder, name):
    """Steps through a run that loses a copy: the sentence of the loss says what comes
    of it (the user asks again, or it never arrives), and the last one the verdicts."""
    path = os.path.join(folder, name + ".html")
    data = page_data(path)
    kinds = data["kinds"]
    events = data["events"]
    browser.open(url_of(path))
    losses = 0
    for k, event in enumerate(events):
        browser.key("ArrowRight")
        if kinds[event[1]] != "copy lost":
            continue
        losses += 1
        user, seq = event[2], event[3]
        asked = any(kinds[later[1]] == "resend requested" and later[3] == seq and later[0] == user + 1
                    for later in events[k + 1:])
        sentence = browser.evaluate(PANEL)["sentence"]
        want = ("User %d will ask again." % user) if asked else "it will never arrive."
        check(want in sentence, "%s step %d: %r does not say %r" % (name, k + 1, sentence, want))
    check(losses > 0, name + ": no lost copy in the run")
    end = browser.evaluate(PANEL)["sentence"]
    check(end.endswith(verdicts_said(data)), "%s End: %r does not end with the verdicts" % (name, end))


def story(browser, folder, name):
    """Steps a scripted run through, key by key, and checks every control against the record."""
    path = os.path.join(folder, name + ".html")
    url = url_of(path)
    expect = load_expect(folder, name)
    data = page_data(path)
    steps, messages = expect["steps"], expect["messages"]
    browser.open(url)

    start = check_panel(browser, expect, data, 0, name + " start")
    for k in range(1, steps + 1):
        browser.key("ArrowRight")
        check_panel(browser, expect, data, k, name + " Right")
    browser.key("ArrowRight")  # past the end: stays
    check_panel(browser, expect, data, steps, name + " Right past end")
    for key, step in (("ArrowLeft", steps - 1), ("ArrowLeft", steps - 2), ("PageDown", steps - 1),
                      ("PageUp", steps - 2), ("Home", 0), ("ArrowLeft", 0), ("PageDown", 1), ("End", steps)):
        browser.key(key)
        check_panel(browser, expect, data, step, name + " " + key)

    end = browser.evaluate(PANEL)
    for user in end["users"]:
        check(displayed_numbers(user["displayed"]) == list(range(1, messages + 1)) and user["buffer"] == [],
              "%s End: user %d shows %r and %r" % (name, user["user"], user["displayed"], user["buffer"]))
    check(end["cursorX"] > start["cursorX"], name + ": the cursor did not move to the end")
    check(end["sentence"].endswith("End of the run. " + verdicts_said(data)),
          "%s End: the sentence %r does not end with the verdicts" % (name, end["sentence"]))

    # The slider: a click at 60 % of its track goes to the events up to that time.
    browser.key("Home")
    browser.click("#qv-slider", 0.6)
    after = browser.evaluate(PANEL)
    check(0 < after["step"] < steps, "%s slider: step %d" % (name, after["step"]))
    check(after["cursorX"] > start["cursorX"], name + " slider: the cursor did not move")
    check_panel(browser, expect, data, after["step"], name + " slider")

    # The play button at 5x (the stories last a few seconds), then pause with the
    # button; Space and "." as well.
    browser.key("Home")
    browser.evaluate("document.getElementById('qv-speed').value = '5'")
    browser.click("#qv-play")
    browser.drain(0.5)
    playing = browser.evaluate(PANEL)
    check(playing["playing"] and playing["step"] > 0 and playing["cursorX"] > start["cursorX"],
          "%s play: still at step %d" % (name, playing["step"]))
    check(browser.evaluate("document.getElementById('qv-play').getAttribute('aria-pressed')") == "true",
          name + ": the play button is not shown pressed")
    browser.click("#qv-play")
    paused = browser.evaluate(PANEL)
    check(not paused["playing"], name + ": the play button did not pause")
    browser.drain(0.3)
    check(browser.evaluate(PANEL)["step"] == paused["step"], name + ": moved while paused")
    check_panel(browser, expect, data, paused["step"], name + " paused")
    for key in (" ", "."):
        browser.key("Home")
        browser.key(key)
        check(browser.evaluate("window.qvaroReplay.playing()"), "%s: %r did not start playing" % (name, key))
        browser.key(key)
        check(not browser.evaluate("window.qvaroReplay.playing()"), "%s: %r did not pause" % (name, key))

    # The help over the page.
    browser.key("?")
    check(browser.evaluate("!document.getElementById('qv-help').hidden"), name + ": ? shows no help")
    browser.key("ArrowRight")  # keys other than ? and Escape leave the replay alone under the help
    browser.key("Escape")
    check(browser.evaluate("document.getElementById('qv-help').hidden"), name + ": Escape leaves the help open")

    problems = browser.problems(url)
    check(not problems, "%s: %s" % (name, problems))
    print("ok  %s: %d steps, keys, slider, play, help" % (name, steps))


def hostile(browser, folder):
    """Words that look like markup or script stay text and run nothing."""
    path = os.path.join(folder, "hostile.html")
    url = url_of(path)
    expect = load_expect(folder, "hostile")
    data = page_data(path)
    browser.open(url)
    for k in range(expect["steps"] + 1):
        check_panel(browser, expect, data, k, "hostile")
        browser.key("ArrowRight")
    words = browser.evaluate("Array.from(document.querySelectorAll('#qv-messages td.word'), (td) => td.textContent)")
    check(words == expect["visibleWords"], "hostile: the table shows %r" % words)
    check(browser.evaluate("window.qvaroPwned === undefined"), "hostile: an injected script ran")
    check(browser.evaluate("document.querySelectorAll('img, iframe, object, embed').length") == 0,
          "hostile: a word became an element")
    check(browser.evaluate("document.scripts.length") == 2, "hostile: a word became a script element")
    problems = browser.problems(url)
    check(not problems, "hostile: %s" % problems)
    print("ok  hostile: %d words shown as typed, no script, no request" % len(words))


def large_table(browser, folder):
    """A long run's table fills in after the page is shown: End pressed at once
    still ends with every row in order and the latest event's message marked."""
    path = os.path.join(folder, "large.html")
    url = url_of(path)
    data = page_data(path)
    expect = load_expect(folder, "large")
    # End pressed as soon as the replay is there, before the table is whole (a few tries).
    press = ("window.qvaroReplay ? (document.dispatchEvent(new KeyboardEvent('keydown', {key: 'End'})),"
             " document.querySelectorAll('#qv-messages tr').length) : null")
    for _ in range(5):
        browser.call("Page.navigate", url="about:blank")
        browser.drain(0.1)
        browser.events = []
        browser.call("Page.navigate", url=url)
        rows_at_end, deadline = None, time.time() + 20
        while rows_at_end is None:
            check(time.time() < deadline, "large: the page did not become ready")
            rows_at_end = browser.evaluate(press)
        if rows_at_end < len(data["messages"]):
            break
    check(rows_at_end < len(data["messages"]), "large: End never came before the table was whole")
    check_panel(browser, expect, None, expect["steps"], "large End at once")
    deadline = time.time() + 20
    while browser.evaluate("document.querySelectorAll('#qv-messages tr').length") < len(data["messages"]):
        check(time.time() < deadline, "large: the table never got all its rows")
        time.sleep(0.05)
    rows = browser.evaluate("""Array.from(document.querySelectorAll('#qv-messages tr'),
        (tr) => [tr.cells[0].textContent, tr.cells[2].textContent, tr.classList.contains('current')])""")
    check([r[:2] for r in rows] == [[str(k + 1), m["word"]] for k, m in enumerate(data["messages"])],
          "large: the table's rows are not the messages in order")
    latest = data["events"][-1][3]
    marked = [k + 1 for k, r in enumerate(rows) if r[2]]
    check(marked == [latest], "large: marked rows %r, latest event is of message %d" % (marked, latest))
    problems = browser.problems(url)
    check(not problems, "large: %s" % problems)
    print("ok  large: End at %d rows, %d rows filled in after the start, message %d marked" % (
        rows_at_end, len(rows), latest))


# The diagram's box on the screen, and the cursor's x in it, in CSS pixels.
DIAGRAM_BOX = """(async () => {
  for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  const view = document.getElementById('qv-diagram-view').getBoundingClientRect();
  const cursor = document.getElementById('qv-cursor').getBoundingClientRect();
  return { left: view.left + 2, top: view.top + 2, right: view.right - 20, bottom: view.bottom - 20, cursor: cursor.left };
})()"""

# Only the drawing: the cursor line and the ring at the latest event hidden.
HIDE_OVERLAYS = """for (const id of ['qv-cursor', 'qv-mark']) document.getElementById(id).style.opacity = '0';"""


def png_pixels(data):
    """Width, height, bytes a pixel and the rows of an 8-bit, non-interlaced PNG."""
    pos, idat = 8, b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, _, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = {2: 3, 6: 4, 0: 1, 4: 2}[colour]
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, bpp, rows


def same_picture(first, second, tolerance=24):
    """Whether two screenshots show the same: equal bytes, or no pixel apart by more than
    `tolerance` in any channel (the rasteriser's edges may differ by a step or two)."""
    if first == second:
        return True
    a, b = png_pixels(base64.b64decode(first)), png_pixels(base64.b64decode(second))
    if a[:3] != b[:3]:
        return False
    return all(abs(x - y) <= tolerance for ra, rb in zip(a[3], b[3]) for x, y in zip(ra, rb))


def shot(browser, box, left=None, right=None):
    """A screenshot of part of the diagram's box, as base64 PNG."""
    x0 = box["left"] if left is None else max(box["left"], left)
    x1 = box["right"] if right is None else min(box["right"], right)
    check(x1 - x0 >= 10, "no room to look at: %r %r %r" % (box, left, right))
    clip = {"x": x0, "y": box["top"], "width": x1 - x0, "height": box["bottom"] - box["top"], "scale": 1}
    browser.drain(0.05)
    return browser.call("Page.captureScreenshot", format="png", clip=clip)["data"]


def reveal(browser, folder):
    """What the diagram draws is what has happened: nothing at step 0, nothing right of
    the cursor part way, everything at the end; the whole-run toggle (W and its button)
    shows the future and hides it again. Compared as pixels with the bare lanes."""
    name = "story-2413"
    url = url_of(os.path.join(folder, name + ".html"))
    expect = load_expect(folder, name)
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=577, deviceScaleFactor=1, mobile=False)
    browser.open(url)
    browser.evaluate(HIDE_OVERLAYS)
    box = browser.evaluate(DIAGRAM_BOX)
    browser.evaluate("document.getElementById('qv-marks').style.display = 'none';"
                     "document.getElementById('qv-labels').style.display = 'none'")
    bare = shot(browser, box)
    browser.evaluate("document.getElementById('qv-marks').style.display = '';"
                     "document.getElementById('qv-labels').style.display = ''")
    check(same_picture(shot(browser, box), bare), name + ": something is drawn at step 0")

    browser.key("End")
    end = shot(browser, box)
    check(not same_picture(end, bare), name + ": nothing drawn at the end")
    browser.key("w")
    check(browser.evaluate("window.qvaroReplay.whole()"), name + ": W did not show the whole run")
    check(same_picture(shot(browser, box), end), name + ": the whole run at the end differs from the end")
    browser.key("w")

    # Part way: left of the cursor something, right of it (past a mark's half width) nothing.
    for step in (3, 12, 24, expect["steps"] - 4):
        browser.key("Home")
        for _ in range(step):
            browser.key("ArrowRight")
        box = browser.evaluate(DIAGRAM_BOX)
        cut = box["cursor"] + 16
        bare_right = None
        browser.evaluate("document.getElementById('qv-marks').style.display = 'none';"
                         "document.getElementById('qv-labels').style.display = 'none'")
        bare_right, bare_left = shot(browser, box, left=cut), shot(browser, box, right=cut)
        browser.evaluate("document.getElementById('qv-marks').style.display = '';"
                         "document.getElementById('qv-labels').style.display = ''")
        check(same_picture(shot(browser, box, left=cut), bare_right), "%s step %d: drawn right of the cursor" % (name, step))
        check(not same_picture(shot(browser, box, right=cut), bare_left), "%s step %d: nothing drawn left of the cursor" % (name, step))
        browser.click("#qv-whole")
        check(browser.evaluate("document.getElementById('qv-whole').getAttribute('aria-pressed')") == "true",
              name + ": the whole-run button is not shown pressed")
        check(not same_picture(shot(browser, box, left=cut), bare_right), "%s step %d: the whole run shows no future" % (name, step))
        check(browser.evaluate("window.qvaroReplay.step()") == step, name + ": the toggle moved the step")
        browser.click("#qv-whole")
        check(same_picture(shot(browser, box, left=cut), bare_right), "%s step %d: the toggle does not hide the future again" % (name, step))
    browser.call("Emulation.clearDeviceMetricsOverride")

    # The table: a message's type and word only once it is handed over, all of them with the whole run.
    table = """Array.from(document.querySelectorAll('#qv-messages tr'),
        (tr) => getComputedStyle(tr.querySelector('td.word')).visibility === 'visible')"""
    data = page_data(os.path.join(folder, name + ".html"))
    handed = [i for i, e in enumerate(data["events"]) if data["kinds"][e[1]] == "hand-over"]
    for step in (0, handed[1] + 1, expect["steps"]):
        browser.key("Home")
        for _ in range(step):
            browser.key("ArrowRight")
        want = [i < step for i in handed]
        check(browser.evaluate(table) == want, "%s step %d: words shown %r, handed over %r" % (name, step, browser.evaluate(table), want))
    browser.key("Home")
    browser.key("w")
    check(all(browser.evaluate(table)), name + ": the whole run hides words")
    browser.key("w")
    check(browser.problems(url) == [], "%s: %s" % (name, browser.problems(url)))
    print("ok  reveal: nothing at step 0, nothing right of the cursor, all at the end; W and the button; words once handed over")


def step_link(browser, folder):
    """page.html#step=K opens at step K, and the address follows the step."""
    name = "story-2413"
    path = os.path.join(folder, name + ".html")
    expect = load_expect(folder, name)
    data = page_data(path)
    browser.call("Page.navigate", url="about:blank")
    browser.open(url_of(path) + "#step=24")
    check_panel(browser, expect, data, 24, name + " #step=24")
    entries = browser.evaluate("history.length")
    browser.key("ArrowRight")
    deadline = time.time() + 5
    while browser.evaluate("location.hash") != "#step=25":
        check(time.time() < deadline, "%s: the address stays %r after a step" % (name, browser.evaluate("location.hash")))
        time.sleep(0.05)
    browser.key("End")
    deadline = time.time() + 5
    while browser.evaluate("location.hash") != "#step=%d" % expect["steps"]:
        check(time.time() < deadline, "%s: the address does not follow End" % name)
        time.sleep(0.05)
    check(browser.evaluate("history.length") == entries, name + ": steps were added to the history")
    browser.evaluate("location.hash = '#step=7'")
    browser.drain(0.2)
    check_panel(browser, expect, data, 7, name + " address changed to #step=7")
    browser.open(url_of(path) + "#step=99999")
    check_panel(browser, expect, data, expect["steps"], name + " #step past the end")
    problems = browser.problems(url_of(path))
    check(not problems, "%s: %s" % (name, problems))
    print("ok  step link: #step=24 opens there, the address follows the steps and the address")


def verdicts_said(data):
    """The verdicts as the page's last sentence says them, in the summary's words."""
    verdict = data["verdict"]
    keys = ("agreement", "progress", "senderOrder", "causalOrder", "notSent")
    return " ".join(verdict[k] for k in keys if isinstance(verdict.get(k), str))


def unsent_reply(browser, folder):
    """A reply whose user never displayed what it answers is never sent: the last
    step says so, and the closing sentence names it and counts only what was sent."""
    path = os.path.join(folder, "not-sent.html")
    steps = len(page_data(path)["events"])
    browser.open(url_of(path))
    go_to(browser, steps)
    said = browser.evaluate("document.getElementById('narration').textContent")
    for part in ("User 1 never sends message No. 2, its reply: it never displayed message 1.",
                 "User 1 after 0 of 1 message",
                 "Not sent: reply No. 2 (User 1 never displayed message 1)."):
        check(part in said, "not-sent: %r not in %r" % (part, said))
    problems = browser.problems(url_of(path))
    check(not problems, "not-sent: %s" % problems)
    print("ok  not-sent: the reply never sent is named at the end and not counted")


def recovered_story(browser, folder):
    """A lost copy asked for again: the wait is counted from the moment the user saw
    the gap, which is what its resend timeout counts too."""
    name = "lost-recovered"
    path = os.path.join(folder, name + ".html")
    expect = load_expect(folder, name)
    data = page_data(path)
    browser.open(url_of(path))
    sentences = []
    for k in range(expect["steps"] + 1):
        sentences.append(check_panel(browser, expect, data, k, name)["sentence"])
        browser.key("ArrowRight")
    asked = [s for s in sentences if "asks the sequencer" in s]
    check(asked == ["User 2 has waited 14.0 s for copy 2 since it learnt that the last number is 3:"
                    " it asks the sequencer to send it again."], "%s: %r" % (name, asked))
    lost = [s for s in sentences if "lost on the way" in s]
    check(lost == ["Copy 2 for User 2 is lost on the way; User 2 will ask again."], "%s: %r" % (name, lost))
    problems = browser.problems(url_of(path))
    check(not problems, "%s: %s" % (name, problems))
    print("ok  %s: the wait for copy 2 counted from the gap seen, 14.0 s" % name)


# Every card, the sentence, the controls and the diagram's box as rectangles; what
# sticks out of a card; chips that take more than one line.
FIT = """(async () => {
  for (let i = 0; i < 2; i++) await new Promise((resolve) => requestAnimationFrame(resolve));
  const rect = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  const out = [];
  for (const card of document.querySelectorAll('#qv-panel .card')) {
    const c = card.getBoundingClientRect();
    // What a card shows; the words inside a chip are cut by the chip itself.
    for (const e of card.querySelectorAll('header, h3, .when, dt, dd, li, .waiting, .empty')) {
      const r = e.getBoundingClientRect();
      if (r.width === 0 && r.height === 0) continue;
      if (r.left < c.left - 0.5 || r.right > c.right + 0.5 || r.top < c.top - 0.5 || r.bottom > c.bottom + 0.5)
        out.push(card.getAttribute('aria-label') + ': ' + (e.className || e.tagName) + ' ' + JSON.stringify(rect(e)) + ' in ' + JSON.stringify(rect(card)));
    }
    for (const chip of card.querySelectorAll('.buffer li')) {
      const line = parseFloat(getComputedStyle(chip).lineHeight);
      if (chip.getClientRects().length !== 1 || chip.getBoundingClientRect().height > line * 1.5)
        out.push(card.getAttribute('aria-label') + ': chip ' + chip.textContent + ' breaks');
    }
  }
  const svg = document.querySelector('#qv-diagram svg').getBoundingClientRect();
  const view = document.getElementById('qv-diagram-view');
  return {
    width: innerWidth, height: innerHeight,
    pageWidth: document.documentElement.scrollWidth,
    cards: Array.from(document.querySelectorAll('#qv-panel .card'), (c) => [c.getAttribute('aria-label')].concat(rect(c))),
    cardsBox: rect(document.querySelector('.stage > .state')),
    cardsScroll: (() => { const s = document.querySelector('.stage > .state');
      return s.scrollHeight > s.clientHeight + 1 && getComputedStyle(s).overflowY === 'auto'; })(),
    narration: rect(document.getElementById('narration')),
    controls: Array.from(document.querySelectorAll('.controls button, .controls select, .controls input'), (e) => [e.id].concat(rect(e))),
    diagram: rect(view),
    lanesFit: svg.height <= view.clientHeight + 0.5,
    stickingOut: out,
  };
})()"""


# Each lane's name: on top where it stands, in the gutter left of the diagram's box
# (how far left of it, and how far from the window's edge).
LANE_NAMES = """(() => {
  const view = document.getElementById('qv-diagram-view').getBoundingClientRect();
  document.getElementById('qv-lane-names').style.pointerEvents = 'auto';  // to be found by elementFromPoint
  return Array.from(document.querySelectorAll('#qv-lane-names div'), (name) => {
    const r = name.getBoundingClientRect();
    const y = Math.min(Math.max(r.top + r.height / 2, view.top + 1), view.bottom - 20);
    const top = document.elementFromPoint(r.left + 4, y);
    return [name.textContent, view.left - r.right, r.top >= view.top - 1 && r.bottom <= view.bottom + 1 ? name.contains(top) : null, r.left];
  });
})()"""


def lane_names_stay(browser, where):
    """A diagram scrolled sideways keeps every lane's name beside it in a gutter of its own, readable."""
    scrolled = browser.evaluate("document.getElementById('qv-diagram-view').scrollLeft")
    check(scrolled > 100, where + ": the long run's diagram is not scrolled sideways (%r)" % scrolled)
    names = browser.evaluate(LANE_NAMES)
    check([n[0] for n in names] == ["Main", "Sequencer", "User 1", "User 2", "User 3"], where + ": lane names %r" % names)
    for name, gap, on_top, left in names:
        check(0 <= gap <= 12 and left >= 0 and on_top is not False,
              where + ": lane name %r %r px left of the diagram, at %r, on top %r" % (name, gap, left, on_top))


def go_to(browser, step):
    """To a step through the address, as a link would."""
    browser.evaluate("location.hash = '#step=%d'" % step)
    deadline = time.time() + 5
    while browser.evaluate("window.qvaroReplay.step()") != step:
        check(time.time() < deadline, "#step=%d did not go there" % step)
        time.sleep(0.01)


def inside(r, fit):
    return r[0] >= -0.5 and r[1] >= -0.5 and r[2] <= fit["width"] + 0.5 and r[3] <= fit["height"] + 0.5


def projector(executable, folder):
    """Windows of 1280x720 and 1024x768 at 100 %: with 3 users the controls, the diagram,
    the sentence and the cards are on the screen at once, the lanes whole; with 5 and 9
    users the sentence still is, and every card is on the screen or in the cards' box,
    which is and scrolls; nothing sticks out, no chip breaks."""
    pages = ["story-2413", "lost-recovered", "users-5", "users-9", "hostile", "large"]
    for window in ("1280,720", "1024,768"):
        profile = tempfile.mkdtemp(prefix="qvaro-chromium-")
        browser = Browser(executable, profile, window)
        try:
            for name in pages:
                expect = load_expect(folder, name)
                browser.open(url_of(os.path.join(folder, name + ".html")))
                steps = expect["steps"]
                every = range(steps + 1) if steps <= 200 else (0, steps // 3, steps // 2, steps - 1, steps)
                for step in every:
                    go_to(browser, step)
                    fit = browser.evaluate(FIT)
                    where = "%s at %s, step %d (viewport %dx%d)" % (name, window, step, fit["width"], fit["height"])
                    check(fit["pageWidth"] <= fit["width"], where + ": the page scrolls sideways")
                    check(not fit["stickingOut"], where + ": " + "; ".join(fit["stickingOut"][:4]))
                    check(inside(fit["cardsBox"], fit), where + ": the cards' box at %r is off the screen" % fit["cardsBox"])
                    for card in fit["cards"]:
                        # Many users, or buffers of hundreds: the cards scroll in their box
                        # rather than take the lanes' room.
                        scrolls = fit["cardsScroll"] and (expect["users"] > 3 or name == "large")
                        check(inside(card[1:], fit) or scrolls,
                              where + ": card %s at %r is off the screen" % (card[0], card[1:]))
                    check(inside(fit["narration"], fit), where + ": the sentence at %r is off the screen" % fit["narration"])
                    if expect["users"] <= 3:
                        for control in fit["controls"]:
                            check(inside(control[1:], fit), where + ": control %s is off the screen" % control[0])
                        check(inside(fit["diagram"], fit) and fit["diagram"][3] - fit["diagram"][1] >= 150,
                              where + ": the diagram's box %r" % fit["diagram"])
                        if name != "large":
                            check(fit["lanesFit"], where + ": the lanes do not all show")
                check(fit["width"] == int(window.split(",")[0]), "viewport %r" % fit)
                if name == "large":
                    lane_names_stay(browser, where)
            print("ok  window %s (viewport %dx%d): %s fit at every step" % (window, fit["width"], fit["height"], ", ".join(pages)))
        finally:
            browser.close()
            shutil.rmtree(profile, ignore_errors=True)


# Every entry of every buffer: where its number, word and priority stand in it, whether
# its word is cut short, and its tooltip.
BUFFER_ENTRIES = """(() => {
  const rect = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  return Array.from(document.querySelectorAll('#qv-panel .buffer li[data-seq]'), (li) => {
    const part = (name) => li.querySelector('.' + name);
    const shown = (e) => e && getComputedStyle(e).display !== 'none';
    const word = part('word');
    const style = getComputedStyle(li);
    const border = parseFloat(style.borderLeftWidth);
    const box = li.getBoundingClientRect();
    return {
      user: li.closest('.card').dataset.user,
      text: li.textContent,
      title: li.title,
      word: word.textContent,
      card: rect(li.closest('.card')),
      row: rect(li.closest('.buffer')),
      entry: [box.left + border, box.top, box.right - border, box.bottom],
      whole: ['seq', 'priority'].filter((name) => shown(part(name))).map((name) => ({
        name, text: part(name).textContent, rect: rect(part(name)),
        cut: part(name).scrollWidth > part(name).clientWidth })),
      wordShown: shown(word),
      wordCut: shown(word) && word.scrollWidth > word.clientWidth,
      ellipsis: getComputedStyle(word).textOverflow,
      wordWidth: word.clientWidth,
      wordMost: parseFloat(getComputedStyle(word).maxWidth),
      lines: Math.round(box.height / parseFloat(style.lineHeight)),
    };
  });
})()"""


# What a buffer says under its entries ("“Photo” not final yet"), and its card.
BUFFER_NOTES = """Array.from(document.querySelectorAll('#qv-panel .buffer .waiting'), (note) => {
  const rect = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
  return { text: note.textContent, rect: rect(note), card: rect(note.closest('.card')) };
})"""


def within(inner, outer):
    return (inner[0] >= outer[0] - 0.5 and inner[2] <= outer[2] + 0.5 and
            inner[1] >= outer[1] - 0.5 and inner[3] <= outer[3] + 0.5)


def buffer_entries(executable, folder):
    """Under agreement, at 1024x768, a held copy's number and priority are never cut in
    any step: only a word with no room is shortened, with an ellipsis, and the whole
    entry is its tooltip. A word is shortened only where the card or its cap leaves no
    room for it, so that short words stay whole; the note under the entries, however
    long the word it quotes, stays inside its card."""
    profile = tempfile.mkdtemp(prefix="qvaro-chromium-")
    browser = Browser(executable, profile, "1024,768")
    try:
        for name, long_word in (("lesson-agreed", "Schifffahrtsgesellschaftskapitaen"),
                                ("group-chat-agreed", None)):
            path = os.path.join(folder, name + ".html")
            data = page_data(path)
            words = [m["word"] for m in data["messages"]]
            browser.open(url_of(path))
            steps = len(data["events"])
            entries = priorities = shortened = 0
            for step in range(steps + 1):
                where = "%s step %d at 1024x768" % (name, step)
                check(browser.evaluate("window.qvaroReplay.step()") == step, where + ": not at its step")
                for entry in browser.evaluate(BUFFER_ENTRIES):
                    entries += 1
                    about = "%s, user %s, entry %r" % (where, entry["user"], entry["text"])
                    check([w["name"] for w in entry["whole"]] == ["seq", "priority"],
                          about + ": shows %r, not a number and a priority" % entry["whole"])
                    priorities += 1
                    for part in entry["whole"]:
                        check(not part["cut"] and within(part["rect"], entry["entry"]) and
                              within(part["rect"], entry["card"]),
                              about + ": its %s %r is cut (%r in %r, card %r)" % (
                                  part["name"], part["text"], part["rect"], entry["entry"], entry["card"]))
                    check(entry["lines"] == 1, about + ": takes %d lines" % entry["lines"])
                    check(entry["word"] in words, about + ": word %r is no message's" % entry["word"])
                    check(entry["title"] == entry["text"] and entry["word"] in entry["title"],
                          about + ": tooltip %r" % entry["title"])
                    if entry["wordCut"]:
                        shortened += 1
                        check(entry["ellipsis"] == "ellipsis", about + ": cut without an ellipsis")
                        check(entry["entry"][2] >= entry["row"][2] - 1.5 or entry["wordWidth"] >= entry["wordMost"] - 1,
                              about + ": the word is cut although the entry had room (%r in %r)" % (
                                  entry["entry"], entry["row"]))
                    if long_word is not None and entry["word"] == long_word:
                        check(entry["wordCut"], about + ": the long word is not shortened")
                for note in browser.evaluate(BUFFER_NOTES):
                    check(within(note["rect"], note["card"]), "%s: the note %r sticks out of its card (%r in %r)" % (
                        where, note["text"], note["rect"], note["card"]))
                browser.key("ArrowRight")
            check(priorities > 0, name + ": no entry with a priority in any step")
            if long_word is not None:
                check(shortened > 0, name + ": the long word was never held back")
            problems = browser.problems(url_of(path))
            check(not problems, "%s: %s" % (name, problems))
            print("ok  buffer entries of %s at 1024x768: %d entries over %d steps, numbers and priorities whole,"
                  " %d words shortened" % (name, entries, steps + 1, shortened))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


def layout_widths(browser, folder):
    """At 800 px, and at 640 px (1280 px at 200 % zoom), nothing sticks out sideways."""
    url = url_of(os.path.join(folder, "story-2413.html"))
    for width in (800, 640):
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=700, deviceScaleFactor=1, mobile=False)
        browser.open(url)
        overflow = browser.evaluate("""(() => {
          const out = [];
          const width = document.documentElement.clientWidth;
          if (document.documentElement.scrollWidth > width) out.push('page ' + document.documentElement.scrollWidth);
          for (const e of document.querySelectorAll('.controls button, .controls select, .controls input, .card'))
            { const r = e.getBoundingClientRect(); if (r.left < 0 || r.right > width + 0.5) out.push((e.id || e.className) + ' ' + r.right); }
          return out; })()""")
        check(not overflow, "at %d px: %r" % (width, overflow))
    browser.call("Emulation.clearDeviceMetricsOverride")
    names = browser.evaluate("Array.from(document.querySelectorAll('button'), (b) => b.textContent.trim() || b.getAttribute('aria-label'))")
    check(all(names), "a button without a name: %r" % names)
    print("ok  layout at 800 and 640 px; every button named")


def screenshot(browser, folder, target, step):
    url = url_of(os.path.join(folder, "story-2413.html"))
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=720, deviceScaleFactor=1, mobile=False)
    browser.open(url)
    for _ in range(step):
        browser.key("ArrowRight")
    browser.evaluate("document.activeElement && document.activeElement.blur()")
    browser.drain(0.2)
    shot = browser.call("Page.captureScreenshot", format="png")
    with open(target + ".part", "wb") as f:
        f.write(base64.b64decode(shot["data"]))
    os.replace(target + ".part", target)
    print("wrote %s at step %d" % (target, step))


MEASURE = """(async () => {
  const nav = performance.getEntriesByType('navigation')[0];
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const press = (key) => document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
  const timed = (key) => { const t0 = performance.now(); press(key); void document.body.offsetHeight; return performance.now() - t0; };
  const steps = [];
  press('Home');
  await frame();
  for (let i = 0; i < 300; i++) steps.push(timed('ArrowRight'));
  press('End'); await frame();
  for (let i = 0; i < 100; i++) steps.push(timed('ArrowLeft'));
  const toEnd = (press('Home'), timed('End'));
  const toStart = timed('Home');
  steps.sort((a, b) => a - b);
  // A step with what the browser does for it on its next frame (style, layout, paint):
  // the handler's time plus the time from that frame's start to the first task after it.
  const painted = [];
  press('Home');
  await frame();
  for (let i = 0; i < 60; i++) {
    const t0 = performance.now();
    press('ArrowRight');
    const t1 = performance.now();
    await frame();
    const t2 = performance.now();
    await new Promise((resolve) => setTimeout(resolve, 0));
    painted.push(t1 - t0 + performance.now() - t2);
  }
  painted.sort((a, b) => a - b);
  press('Home');
  while (window.qvaroReplay.shownAt() === null) await frame();
  return {
    ready: window.qvaroReplay.readyAt,
    shown: window.qvaroReplay.shownAt(),
    domContentLoaded: nav ? nav.domContentLoadedEventEnd : null,
    load: nav ? nav.loadEventEnd : null,
    stepMedian: steps[steps.length >> 1],
    stepP95: steps[Math.floor(steps.length * 0.95)],
    stepMax: steps[steps.length - 1],
    toEnd, toStart,
    paintedMedian: painted[painted.length >> 1],
    paintedP95: painted[Math.floor(painted.length * 0.95)],
  };
})()"""


LOADS = 5


def measure(browser, folder):
    path = os.path.join(folder, "large.html")
    url = url_of(path)
    expect = load_expect(folder, "large")
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=577, deviceScaleFactor=1, mobile=False)
    figures = []
    for _ in range(LOADS):
        browser.call("Page.navigate", url="about:blank")
        browser.drain(0.2)
        browser.open(url)
        browser.socket.settimeout(180)
        figures.append(browser.evaluate(MEASURE))
        browser.socket.settimeout(30)
    check_panel(browser, expect, None, 0, "large Home")
    browser.key("End")
    check_panel(browser, expect, None, expect["steps"], "large End")
    browser.key("ArrowLeft")
    check_panel(browser, expect, None, expect["steps"] - 1, "large Left")
    problems = browser.problems(url)
    check(not problems, "large: %s" % problems)
    print("large page: %d messages, %d users, %d events, %.2f MB" % (
        expect["messages"], expect["users"], expect["steps"], os.path.getsize(path) / 1e6))
    for f in figures:
        print("  ready %.0f ms after navigation, first frame drawn %.0f ms (DOMContentLoaded %.0f ms, load %.0f ms);"
              " step median %.2f ms, p95 %.2f ms, max %.2f ms; with its frame median %.2f ms, p95 %.2f ms;"
              " Home to End %.1f ms, End to Home %.1f ms" % (
                  f["ready"], f["shown"], f["domContentLoaded"], f["load"], f["stepMedian"], f["stepP95"],
                  f["stepMax"], f["paintedMedian"], f["paintedP95"], f["toEnd"], f["toStart"]))
    for name in ("ready", "shown", "stepMedian", "stepP95", "paintedMedian", "paintedP95"):
        values = sorted(f[name] for f in figures)
        print("  %-10s median %.1f ms, worst %.1f ms over %d loads" % (name, values[len(values) // 2], values[-1], len(values)))


SENTENCES = "Array.from(document.querySelectorAll('#qv-panel .card[data-user] .buffer li'), (li) => li.textContent)"


def every_sentence(browser, url):
    """The sentence and the users' buffers at every step, stepping with the Right key."""
    browser.open(url)
    steps = browser.evaluate("window.qvaroReplay.stepCount")
    said = []
    for _ in range(steps + 1):
        said.append((browser.evaluate(PANEL)["sentence"], browser.evaluate(SENTENCES)))
        browser.key("ArrowRight")
    return said


def orders(browser, folder):
    """Each order's events told in sentences; what holds a message back named by its word."""
    L, R = "\u201c", "\u201d"
    q = lambda word: L + word + R
    expected = {
        "order-none": ["The sequencer is not used (order none): with no order, every copy goes straight from its"
                       " sender to each user, who displays it as it arrives.",
                       "User 1 displays its own message %s as it sends it." % q("Yes"),
                       "User 3 displays %s from User 1 as it arrives: with no order, nothing holds it back. It answers"
                       " %s, which User 3 has not displayed yet." % (q("Yes"), q("Question?"))],
        "order-fifo": ["Main sends %s (text) straight to User 3; no sequencer stands between them, so copies can"
                       " overtake each other." % q("Question?")],
        "order-fifo-held": ["User 1 holds %s back: it has not yet displayed Main\u2019s earlier message %s."
                            % (q("B"), q("A")),
                            "User 1 displays %s from its buffer: every earlier message of Main has been displayed."
                            % q("B")],
        "order-causal": ["User 3 holds %s back: it has not yet displayed %s, which %s answers."
                         % (q("Yes"), q("Question?"), q("Yes"))],
        "order-agreed": ["User 2 receives %s from Main and proposes the priority 1.2: it holds the message back until"
                         " the final priority comes." % q("Question?"),
                         "Main gets User 3\u2019s proposal 1.3 for %s (3 of 3); the largest proposal will be the final"
                         " priority." % q("Question?"),
                         "User 1 has every proposal for its %s: 2.3 is final." % q("Yes")],
    }
    for name, sentences in expected.items():
        url = url_of(os.path.join(folder, name + ".html"))
        said = every_sentence(browser, url)
        for sentence in sentences:
            check(any(s.startswith(sentence) for s, _ in said), "%s: never said %r" % (name, sentence))
        check(not browser.problems(url), "%s: %s" % (name, browser.problems(url)))
        check(browser.evaluate("document.querySelector('h1').textContent").endswith(
            "order " + name.split("-")[1]), name + ": the heading does not name the order")
    # Under agreement the buffer shows each held message's priority, and when it is final.
    said = dict(every_sentence(browser, url_of(os.path.join(folder, "order-agreed.html"))))
    check(said.get("User 1 learns that the final priority of %s is 1.3." % q("Question?")) == [
        "1 Question? 1.3 final", "1 Question? 1.2", "1 Question? 1.3"],
          "agreed: the buffer at the final priority is %r" % said.get(
              "User 1 learns that the final priority of %s is 1.3." % q("Question?")))
    # A hostile answer: shown as typed, in the sentence and the buffer, never run.
    url = url_of(os.path.join(folder, "order-causal-hostile.html"))
    said = every_sentence(browser, url)
    word = "</script><script>window.qvaroPwned=1</script>"
    check(any(s.startswith("User 3 holds %s back" % q(word)) and buffer == ["2 " + word] for s, buffer in said),
          "causal hostile: the held-back answer is not shown as typed")
    check(browser.evaluate("window.qvaroPwned === undefined"), "causal hostile: an injected script ran")
    check(browser.evaluate("document.scripts.length") == 2, "causal hostile: a word became a script element")
    check(not browser.problems(url), "causal hostile: %s" % browser.problems(url))
    print("ok  orders: sentences of none, fifo, causal and agreed; priorities in the buffer; a hostile answer stays text")


def sequencer_numbers(browser, folder):
    """When users send, the table gives each line the sequencer's number, once it is given."""
    path = os.path.join(folder, "group-chat.html")
    url = url_of(path)
    data = page_data(path)
    browser.open(url)
    table = """Array.from(document.querySelectorAll('#qv-messages tr'), (tr) => [tr.cells[0].textContent,
        tr.cells[1].textContent, getComputedStyle(tr.cells[1]).visibility === 'visible'])"""
    check(browser.evaluate("!document.getElementById('qv-seq-head').hidden"), "group chat: no Seq column")
    numbered = [i for i, e in enumerate(data["events"]) if data["kinds"][e[1]] == "sequenced"]
    check(len(numbered) == 4, "group chat: %d messages numbered" % len(numbered))
    # Lunch? is numbered first; the others are not yet, and their numbers do not show.
    for step, shown in ((0, []), (numbered[0] + 1, ["1"]), (numbered[2] + 1, ["1", "2", "3"]),
                        (len(data["events"]), ["1", "2", "3", "4"])):
        go_to(browser, step)
        rows = browser.evaluate(table)
        check([r[:2] for r in rows] == [["1", "1"], ["2", "4"], ["3", "3"], ["4", "2"]],
              "group chat: lines and numbers %r" % rows)
        visible = sorted(r[0] for r in rows if r[2])
        want = sorted(str(line) for line, seq in ((1, "1"), (2, "4"), (3, "3"), (4, "2")) if seq in shown)
        check(visible == want, "group chat step %d: numbers shown on lines %r, want %r" % (step, visible, want))
        main = browser.evaluate("document.querySelector('.card[data-task=\"0\"] .handed').textContent")
        handed = sum(1 for e in data["events"][:step] if e[0] == 0 and data["kinds"][e[1]] == "hand-over")
        check(main == ("%d of 1" % handed if handed else "none yet"),
              "group chat step %d: Main handed over %r of its one message" % (step, main))
    go_to(browser, 0)
    browser.key("w")
    check(all(r[2] for r in browser.evaluate(table)), "group chat: the whole run hides numbers")
    browser.key("w")
    check(not browser.problems(url), "group chat: %s" % browser.problems(url))
    # Main alone sends in scenario order: no column of numbers.
    browser.open(url_of(os.path.join(folder, "story-2413.html")))
    check(browser.evaluate("document.getElementById('qv-seq-head').hidden"), "story-2413: a Seq column")
    check(browser.evaluate("document.querySelector('#qv-messages tr').cells.length") == 4, "story-2413: row cells")
    print("ok  sequencer numbers: each line's number in the table once the sequencer gives it")


def compare(browser, folder):
    """The page of several orders: the switch keeps the run time; cards, sentence and heading follow the order."""
    L, R = "\u201c", "\u201d"
    word = "</script><script>window.qvaroPwned=1</script>"
    q = lambda text: L + text + R
    url = url_of(os.path.join(folder, "compare.html"))
    browser.open(url)
    orders = browser.evaluate("window.qvaroCompare.orders")
    check(orders == ["none", "fifo", "causal", "agreed"], "compare: orders %r" % orders)
    where = """(() => ({order: window.qvaroReplay.order, time: window.qvaroReplay.time(),
      step: window.qvaroReplay.step(), heading: document.querySelector('h1').textContent,
      pressed: Array.from(document.querySelectorAll('.order-button[aria-pressed=true]'), (b) => b.textContent),
      diagrams: document.querySelectorAll('#qvaro-diagram, #qv-marks, #qv-labels, ul.legend').length}))()"""
    # User 3 gets the answer before the question: under none it shows it at once...
    for _ in range(11):
        browser.key("ArrowRight")
    none = browser.evaluate(where)
    panel = browser.evaluate(PANEL)
    check(panel["sentence"].startswith("User 3 displays %s from User 1 as it arrives" % q(word)),
          "compare none: %r" % panel["sentence"])
    check(panel["users"][2]["displayed"] == "2", "compare none: User 3 displayed %r" % panel["users"][2]["displayed"])
    # ...under causal, at the same instant, it holds it back.
    browser.click('.order-button[data-order="causal"]')
    causal = browser.evaluate(where)
    panel = browser.evaluate(PANEL)
    check(causal["order"] == "causal" and causal["time"] == none["time"],
          "compare: causal at %r, none was at %r" % (causal, none))
    check(causal["heading"].endswith("order causal") and causal["pressed"] == ["causal"] and causal["diagrams"] == 4,
          "compare causal: %r" % causal)
    check(panel["sentence"] == "User 3 holds %s back: it has not yet displayed %s, which %s answers."
          % (q(word), q("Question?"), q(word)), "compare causal: %r" % panel["sentence"])
    check(panel["users"][2]["displayed"] == "none yet" and panel["users"][2]["buffer"] == [[2, word]],
          "compare causal: User 3 %r" % panel["users"][2])
    # Between two events, by the slider, then the key O: the instant is kept exactly.
    browser.evaluate("(() => { const s = document.getElementById('qv-slider'); s.value = '2500';"
                     " s.dispatchEvent(new Event('input')); s.dispatchEvent(new Event('change')); })()")
    browser.key("o")
    agreed = browser.evaluate(where)
    check(agreed["order"] == "agreed" and agreed["time"] == 2.5e9 and agreed["pressed"] == ["agreed"],
          "compare: O gave %r" % agreed)
    check(browser.evaluate(PANEL)["sentence"].startswith("User 2 sends its proposal 1.2 for %s to Main." % q("Question?")),
          "compare agreed: %r" % browser.evaluate(PANEL)["sentence"])
    browser.click('.order-button[data-order="none"]')
    back = browser.evaluate(where)
    check(back["order"] == "none" and back["time"] == 2.5e9 and back["step"] == 9, "compare: back to none %r" % back)
    check(browser.evaluate("document.activeElement.dataset.order") == "none", "compare: the focus left the switch")
    check(browser.evaluate("window.qvaroPwned === undefined"), "compare: an injected script ran")
    check(browser.evaluate("document.scripts.length") == 2, "compare: a word became a script element")
    problems = browser.problems(url)
    check(not problems, "compare: %s" % problems)
    # How long a switch takes, up to the next frame drawn (a figure, not a check).
    took = []
    for k in [1, 2, 3, 0] * 5:
        took.append(browser.evaluate(
            "new Promise((done) => { const t0 = performance.now(); window.qvaroCompare.choose(%d);"
            " requestAnimationFrame(() => setTimeout(() => done(performance.now() - t0), 0)); })" % k))
    took.sort()
    print("ok  compare: the instant kept across none, causal, agreed; switch to next frame median %.1f ms, worst %.1f ms"
          % (took[len(took) // 2], took[-1]))


# Where the page of several orders stands: the order, its step and run time, the
# button shown pressed, and the cursor's x on the screen.
COMPARE_WHERE = """(() => ({order: window.qvaroReplay.order, step: window.qvaroReplay.step(),
  time: window.qvaroReplay.time(), hash: location.hash,
  pressed: Array.from(document.querySelectorAll('.order-button[aria-pressed=true]'), (b) => b.dataset.order),
  cursor: document.getElementById('qv-cursor').getBoundingClientRect().left}))()"""


def wait_for(browser, expression, want, what):
    deadline = time.time() + 5
    while True:
        got = browser.evaluate(expression)
        if got == want:
            return
        check(time.time() < deadline, "%s: %r, want %r" % (what, got, want))
        time.sleep(0.02)


def compare_at(browser, order, step, what):
    """The page of several orders at `order`, step `step`, through its address, as a link would."""
    browser.evaluate("location.hash = %s" % json.dumps("#order=%s&step=%d" % (order, step)))
    wait_for(browser, "[window.qvaroReplay.order, window.qvaroReplay.step()]", [order, step], what)
    return browser.evaluate(COMPARE_WHERE)


def reached_of(run):
    """reached[k]: the run time at which step k has been reached (the clock never goes back)."""
    reached = [0]
    for event in run["events"]:
        reached.append(max(reached[-1], event[5]))
    return reached


def events_at(reached, instant):
    """The step before the events at `instant`, and how many there are."""
    first = sum(1 for t in reached[1:] if t < instant)
    return first, sum(1 for t in reached[1:] if t == instant)


def compare_address(browser, folder):
    """The page of several orders: its address names the order and the step; a reload
    opens that order at that step; "#step=N" is the first order's; an unknown order or
    an unreadable step falls back to the first order or to the step alone; a change of
    the address by hand is followed, to another order too."""
    path = os.path.join(folder, "compare-lesson.html")
    url = url_of(path)
    runs = {run["order"]: run for run in page_data(path)["orders"]}
    last = {order: len(run["events"]) for order, run in runs.items()}
    browser.call("Page.navigate", url="about:blank")
    browser.open(url)
    where = browser.evaluate(COMPARE_WHERE)
    check(where["order"] == "none" and where["step"] == 0 and where["hash"] == "",
          "compare address: opened at %r" % where)
    help_text = browser.evaluate("document.getElementById('qv-help-address').textContent")
    check("#order=agreed&step=24" in help_text, "compare address: the help says %r" % help_text)
    entries = browser.evaluate("history.length")
    # The address follows the switch and the steps.
    browser.click('.order-button[data-order="agreed"]')
    for _ in range(8):
        browser.key("ArrowRight")
    wait_for(browser, "location.hash", "#order=agreed&step=8", "compare address after agreed and 8 steps")
    check(browser.evaluate("history.length") == entries, "compare address: the steps were added to the history")
    # A reload opens the same order at the same step.
    browser.evaluate("window.qvaroBeforeReload = true")
    browser.call("Page.reload")
    deadline = time.time() + 20
    while not browser.evaluate("window.qvaroBeforeReload === undefined && document.readyState === 'complete'"
                               " && window.qvaroReplay !== undefined"):
        check(time.time() < deadline, "compare address: the page did not come back after a reload")
        time.sleep(0.05)
    where = browser.evaluate(COMPARE_WHERE)
    check((where["order"], where["step"], where["pressed"], where["hash"]) == ("agreed", 8, ["agreed"], "#order=agreed&step=8"),
          "compare address: a reload on agreed, step 8, opened %r" % where)

    # Addresses as links give them: the order and step opened, and the address then written.
    for address, order, step in (
            ("#order=causal&step=5", "causal", 5),
            ("#step=8&order=fifo", "fifo", 8),
            ("#order=Sequencer&step=3", "sequencer", 3),
            ("#step=8", "none", 8),
            ("#order=bogus&step=8", "none", 8),
            ("#order=agreed", "agreed", 0),
            ("#order=agreed&step=8x", "agreed", 0),
            ("#order=causal&step=99999", "causal", last["causal"]),
            ("#nonsense", "none", 0)):
        browser.call("Page.navigate", url="about:blank")
        browser.open(url + address)
        where = browser.evaluate(COMPARE_WHERE)
        check((where["order"], where["step"], where["pressed"]) == (order, step, [order]),
              "compare address %s: opened %r, want %s at step %d" % (address, where, order, step))
        wait_for(browser, "location.hash", "#order=%s&step=%d" % (order, step), "compare address %s written" % address)

    # Changed by hand: to another order and step, to a step of the same order, to the
    # first order by "#step=N", to another order at the same instant by "#order=" alone.
    compare_at(browser, "fifo", 6, "compare address changed to fifo, 6")
    compare_at(browser, "fifo", 9, "compare address changed to fifo, 9")
    browser.evaluate("location.hash = '#order=agreed&step=20'")
    wait_for(browser, "[window.qvaroReplay.order, window.qvaroReplay.step()]", ["agreed", 20], "#order=agreed&step=20")
    check(browser.evaluate(COMPARE_WHERE)["pressed"] == ["agreed"], "compare address: the switch shows another order pressed")
    browser.evaluate("location.hash = '#step=4'")
    wait_for(browser, "[window.qvaroReplay.order, window.qvaroReplay.step()]", ["none", 4], "#step=4 on agreed")
    before = browser.evaluate(COMPARE_WHERE)
    browser.evaluate("location.hash = '#order=sequencer'")
    wait_for(browser, "window.qvaroReplay.order", "sequencer", "#order=sequencer")
    after = browser.evaluate(COMPARE_WHERE)
    check(after["time"] == before["time"], "compare address: #order=sequencer moved the run time from %r to %r" % (before, after))
    wait_for(browser, "location.hash", "#order=sequencer&step=%d" % after["step"], "compare address after #order=sequencer")
    problems = browser.problems(url)
    check(not problems, "compare address: %s" % problems)
    print("ok  compare address: order and step written, kept by a reload, read from links, followed when changed")


def expected_switch(runs, source, step, target):
    """The rule of a switch: the same instant, also past the end of an order that ends
    sooner; before its events if none of them had been shown, after them if all had,
    else as many of them shown as before, as far as the other order has events then."""
    reached, other = reached_of(runs[source]), reached_of(runs[target])
    instant = reached[step]
    first, count = events_at(reached, instant)
    shown = step - first
    if shown == count or instant > other[-1]:
        return max(k for k, t in enumerate(other) if t <= instant), instant
    first, count = events_at(other, instant)
    return first + min(shown, count), instant


def compare_standing(browser, folder):
    """A switch keeps the instant and the place among that instant's events: at step 0 the
    other order opens at step 0, not after the events at 0 s; in the middle of an
    instant's events with as many of them shown, as far as it has as many."""
    path = os.path.join(folder, "compare-lesson.html")
    url = url_of(path)
    runs = {run["order"]: run for run in page_data(path)["orders"]}
    browser.call("Page.navigate", url="about:blank")
    browser.open(url)
    kinds = set()
    # From an order, at an instant with some of its events shown, to another order.
    for source, seconds, shown, target in (
            ("none", 0.0, 0, "agreed"),
            ("agreed", 0.0, 0, "sequencer"),
            ("sequencer", 0.0, 0, "fifo"),
            ("sequencer", 0.0, 3, "agreed"),
            ("none", 0.5, 1, "agreed"),
            ("agreed", 0.5, 2, "causal"),
            ("agreed", 11.5, 5, "sequencer"),
            ("agreed", 11.5, 3, "none"),
            ("none", 5.0, 3, "agreed"),
            ("agreed", 14.0, 4, "sequencer")):
        reached = reached_of(runs[source])
        first, count = events_at(reached, int(seconds * 1e9))
        check(0 <= shown <= count and (shown > 0 or first == 0),
              "compare standing: no %d of %d events at %.1f s under %s" % (shown, count, seconds, source))
        step = first + shown
        what = "compare standing: %s at %.1f s with %d of its %d events shown (step %d), to %s" % (
            source, seconds, shown, count, step, target)
        compare_at(browser, source, step, what)
        want_step, want_time = expected_switch(runs, source, step, target)
        other_first, other_count = events_at(reached_of(runs[target]), want_time)
        kinds.add("before" if shown == 0 else "after" if shown == count else
                  "clamped" if shown > other_count else "among")
        browser.click('.order-button[data-order="%s"]' % target)
        where = browser.evaluate(COMPARE_WHERE)
        check((where["order"], where["step"], where["time"]) == (target, want_step, want_time),
              "%s: at %r, want step %d at %d ns" % (what, where, want_step, want_time))
        wait_for(browser, "location.hash", "#order=%s&step=%d" % (target, want_step), what + ": the address")
    check(kinds == {"before", "among", "clamped", "after"}, "compare standing: cases %r" % kinds)
    problems = browser.problems(url)
    check(not problems, "compare standing: %s" % problems)
    print("ok  compare standing: a switch keeps the instant, before, among or after its events")


def compare_cursor(browser, folder):
    """Every order's diagram has the same time axis: a switch leaves the cursor where it
    was on the screen, at the start, among an instant's events, after them, between two
    events and past the end of an order that ends sooner. In a window where every
    order's lanes fit at the diagram's width, from any order to any other; in 1280x720,
    where the taller cards under agreement leave its diagram less room, from agreement
    to the others, which keep its smaller scale."""
    path = os.path.join(folder, "compare-lesson.html")
    url = url_of(path)
    switches = (("none", 0, "agreed"), ("agreed", 8, "none"), ("sequencer", 3, "agreed"), ("agreed", 40, "causal"),
                ("none", 14, "sequencer"), ("sequencer", 20, "agreed"), ("agreed", 60, "fifo"))
    for width, height, cases in ((1280, 900, switches), (1280, 720, [c for c in switches if c[0] == "agreed"])):
        browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=False)
        browser.call("Page.navigate", url="about:blank")
        browser.open(url)
        for source, step, target in cases:
            before = compare_at(browser, source, step, "compare cursor: %s at step %d" % (source, step))
            browser.click('.order-button[data-order="%s"]' % target)
            after = browser.evaluate(COMPARE_WHERE)
            check(after["order"] == target and after["time"] == before["time"] and
                  abs(after["cursor"] - before["cursor"]) <= 1,
                  "compare cursor at %dx%d: %s at step %d (x %.1f) to %s: x %.1f" % (
                      width, height, source, step, before["cursor"], target, after["cursor"]))
        if width == 1280 and height == 900:
            # Between two events, by the slider.
            browser.evaluate("(() => { const s = document.getElementById('qv-slider'); s.value = '9750';"
                             " s.dispatchEvent(new Event('input')); s.dispatchEvent(new Event('change')); })()")
            before = browser.evaluate(COMPARE_WHERE)
            browser.key("o")
            after = browser.evaluate(COMPARE_WHERE)
            check(after["time"] == before["time"] == 9.75e9 and abs(after["cursor"] - before["cursor"]) <= 1,
                  "compare cursor: between two events, %r then %r" % (before, after))
    browser.call("Emulation.clearDeviceMetricsOverride")
    problems = browser.problems(url)
    check(not problems, "compare cursor: %s" % problems)
    print("ok  compare cursor: a switch keeps the cursor's x on the screen")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--writer", required=True, help="the write_replay_pages program")
    parser.add_argument("--folder", required=True, help="where the pages are written")
    parser.add_argument("--chromium", default=None)
    parser.add_argument("--screenshot", default=None)
    parser.add_argument("--screenshot-step", type=int, default=24)
    parser.add_argument("--measure", action="store_true")
    args = parser.parse_args()

    executable = find_chromium(args.chromium)
    if executable:
        os.makedirs(args.folder, exist_ok=True)
        subprocess.run([args.writer, args.folder], check=True)

    def pages(browser):
        if args.screenshot:
            screenshot(browser, args.folder, args.screenshot, args.screenshot_step)
        elif args.measure:
            measure(browser, args.folder)
        else:
            story(browser, args.folder, "story-2413")
            story(browser, args.folder, "story-321")
            recovered_story(browser, args.folder)
            unsent_reply(browser, args.folder)
            reveal(browser, args.folder)
            step_link(browser, args.folder)
            hostile(browser, args.folder)
            large_table(browser, args.folder)
            layout_widths(browser, args.folder)
            projector(executable, args.folder)
            buffer_entries(executable, args.folder)
            lost_copies(browser, args.folder, "lost-recovered")
            lost_copies(browser, args.folder, "lost-scripted")
            lost_copies(browser, args.folder, "lost-stuck")
            orders(browser, args.folder)
            sequencer_numbers(browser, args.folder)
            compare(browser, args.folder)
            compare_address(browser, args.folder)
            compare_standing(browser, args.folder)
            # Last: it needs every order's diagram on one time axis.
            compare_cursor(browser, args.folder)

    return in_browser(executable, pages)


if __name__ == "__main__":
    sys.exit(main())
