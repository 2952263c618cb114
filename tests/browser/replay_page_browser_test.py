#!/usr/bin/python3
"""The replay page in headless Chromium, driven over the DevTools protocol.

Loads pages of scripted runs (written by write_replay_pages, with the panel
states each step must show), steps them with the keys, the buttons and the
slider, and checks the panel against the record; checks that hostile words stay
text and that the page makes no request and logs no error. Also:
  --screenshot FILE [--screenshot-step K]  a picture of the four-message story
  --measure                                figures for a run of 1,000 messages
Exit 77 (skipped) when Chromium or python3-websocket is missing.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request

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

    def __init__(self, executable, profile):
        self.process = subprocess.Popen(
            [executable, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
             "--disable-component-update", "--remote-allow-origins=*", "--remote-debugging-port=0",
             "--user-data-dir=" + profile, "--window-size=1280,800", "about:blank"],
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
      line: card.querySelector('.line').textContent,
    });
  }
  const cursor = document.getElementById('qv-cursor');
  return {
    users,
    stepText: document.getElementById('qv-step').textContent,
    step: window.qvaroReplay.step(),
    playing: window.qvaroReplay.playing(),
    cursorX: Number(cursor.dataset.x),
    sentence: document.getElementById('qv-sentence').textContent,
    lines: Array.from(document.querySelectorAll('#qv-panel .card'), (c) => c.querySelector('.line').textContent),
  };
})()"""


def displayed_numbers(text):
    """The numbers of a panel's "Displayed" text: "none yet", "1, 2, 3" or "1, 2, 3 … 8, 9, 10 (10)"."""
    if text == "none yet":
        return []
    if "\u2026" in text:
        head, tail = text.split(" \u2026 ")
        count = int(tail[tail.rindex("(") + 1:-1])
        return [int(n) for n in head.split(", ")] + ["..."] + [int(n) for n in tail[:tail.rindex("(")].split(", ")] + [count]
    return [int(n) for n in text.split(", ")]


def abbreviated(numbers):
    if len(numbers) <= 30:
        return numbers
    return numbers[:3] + ["..."] + numbers[-3:] + [len(numbers)]


def page_data(path):
    with open(path, encoding="utf-8") as f:
        html = f.read()
    start = html.index('<script type="application/json" id="qv-data">') + len('<script type="application/json" id="qv-data">')
    return json.loads(html[start:html.index("</script>", start)])


def expected_lines(data, step):
    """Each card's line after `step` events: the text of its task's latest event."""
    lines = [""] * (2 + data["users"])
    for event in data["events"][:step]:  # [task, kind, user, seq, attempt, t, text, ...]
        lines[event[0]] = event[6]
    return lines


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
                next_wanted = (wanted["displayed"][-1] if wanted["displayed"] else 0) + 1
                check(shown["waiting"][:1] == ["waiting for %d" % next_wanted],
                      "%s step %d user %d: %r" % (where, step, u, shown["waiting"]))
    if data is not None:
        check(panel["lines"] == expected_lines(data, step), "%s step %d: card lines %r" % (where, step, panel["lines"]))
    check(panel["sentence"] != "", "%s step %d: no sentence" % (where, step))
    return panel


def load_expect(folder, name):
    with open(os.path.join(folder, name + ".expect.json"), encoding="utf-8") as f:
        return json.load(f)


def url_of(path):
    return "file://" + os.path.abspath(path)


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
    verdict = data["verdict"]
    check(end["sentence"].endswith("End of the run. " + verdict["agreement"] + " " + verdict["progress"]),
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
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=1080, deviceScaleFactor=1, mobile=False)
    browser.open(url)
    for _ in range(step):
        browser.key("ArrowRight")
    browser.evaluate("document.activeElement && document.activeElement.blur()")
    browser.drain(0.2)
    shot = browser.call("Page.captureScreenshot", format="png")
    import base64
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
  };
})()"""


LOADS = 5


def measure(browser, folder):
    path = os.path.join(folder, "large.html")
    url = url_of(path)
    expect = load_expect(folder, "large")
    browser.call("Emulation.setDeviceMetricsOverride", width=1280, height=800, deviceScaleFactor=1, mobile=False)
    figures = []
    for _ in range(LOADS):
        browser.call("Page.navigate", url="about:blank")
        browser.drain(0.2)
        browser.open(url)
        figures.append(browser.evaluate(MEASURE))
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
              " step median %.2f ms, p95 %.2f ms, max %.2f ms; Home to End %.1f ms, End to Home %.1f ms" % (
                  f["ready"], f["shown"], f["domContentLoaded"], f["load"], f["stepMedian"], f["stepP95"],
                  f["stepMax"], f["toEnd"], f["toStart"]))
    for name in ("ready", "shown", "stepMedian", "stepP95"):
        values = sorted(f[name] for f in figures)
        print("  %-10s median %.1f ms, worst %.1f ms over %d loads" % (name, values[len(values) // 2], values[-1], len(values)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--writer", required=True, help="the write_replay_pages program")
    parser.add_argument("--folder", required=True, help="where the pages are written")
    parser.add_argument("--chromium", default=None)
    parser.add_argument("--screenshot", default=None)
    parser.add_argument("--screenshot-step", type=int, default=22)
    parser.add_argument("--measure", action="store_true")
    args = parser.parse_args()

    executable = args.chromium or shutil.which("chromium") or shutil.which("chromium-browser")
    if not executable:
        print("SKIP: no chromium on PATH (Debian package chromium)")
        return SKIP
    os.makedirs(args.folder, exist_ok=True)
    subprocess.run([args.writer, args.folder], check=True)

    profile = tempfile.mkdtemp(prefix="qvaro-chromium-")
    browser = None
    try:
        browser = Browser(executable, profile)
        if args.screenshot:
            screenshot(browser, args.folder, args.screenshot, args.screenshot_step)
        elif args.measure:
            measure(browser, args.folder)
        else:
            story(browser, args.folder, "story-2413")
            story(browser, args.folder, "story-321")
            hostile(browser, args.folder)
            large_table(browser, args.folder)
            layout_widths(browser, args.folder)
        return 0
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    finally:
        if browser:
            browser.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
