#!/usr/bin/python3
"""The playground page's speed, measured in headless Chromium with the page's own
performance.now() figures (no timed test: a benchmark to run by hand).

  bench/playground_bench.py --page build/default/web/playground.html [--runs 7]

- ready: from the page's navigation to its first story drawn, for fresh loads;
- edit: a lesson of 30 messages and 9 users edited one keystroke at a time (a letter typed into its last word), each
  edit told and drawn (the page's own "told in ... drawn in ..." figures);
- drag: the same lesson's copies dragged along their lanes by a pointer that moves a frame at a time (an eighth of a
  second of the picture each, three seconds out and one back): each whole second passed is told and its picture drawn
  and laid out while the pointer moves (the page's own figures); and the story drawn whole when the copy is let go;
- key: a lesson of 10 and one of 30 messages (3 users) typed into one key at a time, a typist's pause apart: from
  the keystroke (its input event's time) to the first frame after the story is drawn again, as the page measures it;
- large: a story of 1,000 messages (the group chat of the native benchmarks, with
  replies), told with the table of orders and drawn, warm.

Prints the median and the 95th percentile of each.
"""

import argparse
import json
import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
from replay_page_browser_test import Browser  # noqa: E402


def group_chat(count, replies=True):
    """The native benchmarks' group chat as a lesson: Main and three users in turn, half a second apart."""
    types = ["text", "image", "video"]
    lines = ["seed 7", "users 3"]
    for k in range(count):
        sender = k % 4
        who = "" if sender == 0 else "u%d " % sender
        pause = "0" if k == 0 else "0.5"
        if replies and sender != 0 and k % 8 == 1:
            lines.append("re %d 0.5 %s%s m%d" % (k, who, types[k % 3], k))
        else:
            lines.append("%s %s%s m%d" % (pause, who, types[k % 3], k))
    return "\n".join(lines) + "\n"


def lesson_sized():
    """30 messages from Main and nine users, with fixed and drawn delays and two replies."""
    lines = ["seed 4", "users 9"]
    for k in range(30):
        sender = k % 10
        who = "" if sender == 0 else "u%d " % sender
        lines.append("%s %s%s w%d" % ("0" if k == 0 else "0.5", who, ["text", "image", "video"][k % 3], k))
    lines[10] = "re 3 1 u4 text yes"
    lines[20] = "re 9 1 u2 text no"
    return "\n".join(lines) + "\n"


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def wait(browser, expression, seconds=60):
    deadline = time.time() + seconds
    while not browser.evaluate(expression):
        if time.time() > deadline:
            raise RuntimeError("timed out waiting for " + expression)
        time.sleep(0.01)


def told_after(browser, before):
    wait(browser, "!window.qvaroPlayground.pending() && window.qvaroPlayground.tells() > %d" % before)
    return browser.evaluate("window.qvaroPlayground.lastCost()")


def paste(browser, text):
    before = browser.evaluate("window.qvaroPlayground.tells()")
    browser.evaluate("(() => { const t = document.getElementById('pg-text'); t.value = %s;"
                     " t.dispatchEvent(new Event('input')); })()" % json.dumps(text))
    return told_after(browser, before)


def drag_figures(browser, count):
    """Drags `count` copies, each from its delay to the far end of the range and back part way."""
    releases = []
    for k in range(count):
        found = browser.evaluate("""(() => {
          const rings = Array.from(document.querySelectorAll('.handles .handle.movable'))
            .filter((r) => r.qvaroHandle.kind === 'copy');
          const ring = rings[(%d * 7) %% rings.length];
          const box = ring.getBoundingClientRect();
          const layer = ring.ownerSVGElement;
          const scale = layer.getBoundingClientRect().width / Number(layer.getAttribute('width'));
          const perSecond = JSON.parse(window.qvaroPlayground.handles()).perSecond;
          return [box.left + box.width / 2, box.top + box.height / 2, perSecond * scale, ring.qvaroHandle.extra];
        })()""" % k)
        x, y, second, extra = found
        way = 1 if extra < 2 else -1
        browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
        browser.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
        # As a hand moves: a pointer event a frame (16 ms), eight of them a second of the picture.
        path = [way * s / 8 for s in range(1, 25)] + [way * (3 - s / 8) for s in range(1, 9)]
        for s in path:
            browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=x + s * second, y=y, button="left", buttons=1)
            time.sleep(0.016)
        before = browser.evaluate("window.qvaroPlayground.tells()")
        browser.call("Input.dispatchMouseEvent", type="mouseReleased", x=x + path[-1] * second, y=y, button="left",
                     clickCount=1)
        if browser.evaluate("window.qvaroPlayground.tells()") > before:
            releases.append(browser.evaluate("window.qvaroPlayground.lastCost()"))
    return browser.evaluate("window.qvaroPlayground.dragCosts()"), releases


# In the page: each keystroke's input event's time, and the first animation frame
# after the story it led to was drawn: the time from the key to the redrawn story.
KEY_PROBE = """(() => {
  window.qvaroKeys = [];
  let typed = null;
  let tells = 0;
  document.getElementById('pg-text').addEventListener('input', (event) => {
    typed = event.timeStamp;
    tells = window.qvaroPlayground.tells();
  });
  function frame(now) {
    if (typed !== null && window.qvaroPlayground.tells() !== tells) {
      window.qvaroKeys.push(now - typed);
      typed = null;
    }
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);
})()"""


def key_figures(browser, messages, keys, gap):
    """From a keystroke to the redrawn story, ms, for `keys` keys `gap` s apart."""
    lines = ["# typed here: x", "seed 7", "users 3"] + ["%d text W%d" % (k % 3, k) for k in range(messages)]
    paste(browser, "\n".join(lines) + "\n")
    browser.evaluate("(() => { const t = document.getElementById('pg-text'); t.focus(); t.setSelectionRange(14, 14);"
                     " window.qvaroKeys = []; })()")
    for _ in range(keys):
        browser.call("Input.dispatchKeyEvent", type="keyDown", key="a", code="KeyA", windowsVirtualKeyCode=65, text="a")
        browser.call("Input.dispatchKeyEvent", type="keyUp", key="a", code="KeyA", windowsVirtualKeyCode=65)
        time.sleep(gap)
    time.sleep(0.5)
    return browser.evaluate("window.qvaroKeys")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--edits", type=int, default=100)
    parser.add_argument("--drags", type=int, default=40)
    parser.add_argument("--keys", type=int, default=60)
    args = parser.parse_args()
    executable = shutil.which("chromium") or shutil.which("chromium-browser")
    url = "file://" + os.path.abspath(args.page)
    profile = tempfile.mkdtemp(prefix="qvaro-bench-")
    browser = Browser(executable, profile, "1280,720")
    try:
        ready = []
        for _ in range(args.runs):
            browser.call("Page.navigate", url=url)
            wait(browser, "window.qvaroPlayground !== undefined && window.qvaroPlayground.tells() > 0")
            ready.append(browser.evaluate("window.qvaroPlayground.firstDrawn()"))
        print("ready (first story drawn): median %.0f ms, worst %.0f ms over %d loads"
              % (statistics.median(ready), max(ready), len(ready)))

        paste(browser, lesson_sized())
        browser.evaluate("(() => { const t = document.getElementById('pg-text'); t.focus();"
                         " t.setSelectionRange(t.value.length - 1, t.value.length - 1); })()")
        edits = []
        for k in range(args.edits):
            before = browser.evaluate("window.qvaroPlayground.tells()")
            browser.call("Input.insertText", text="x")
            edits.append(told_after(browser, before))
        print("edit (30 messages, 9 users, told and drawn): median %.1f ms, p95 %.1f ms over %d edits"
              % (statistics.median(edits), percentile(edits, 0.95), len(edits)))

        browser.evaluate(KEY_PROBE)
        for messages in (10, 30):
            keys = key_figures(browser, messages, args.keys, 0.2)
            print("key (%d messages, 3 users) to the redrawn story: median %.1f ms, p95 %.1f ms over %d keys"
                  % (messages, statistics.median(keys), percentile(keys, 0.95), len(keys)))

        paste(browser, lesson_sized())
        drags, releases = drag_figures(browser, args.drags)
        print("drag (30 messages, 9 users): each second passed told and drawn, median %.1f ms, p95 %.1f ms over %d;"
              " let go and drawn whole, median %.1f ms, p95 %.1f ms over %d"
              % (statistics.median(drags), percentile(drags, 0.95), len(drags),
                 statistics.median(releases), percentile(releases, 0.95), len(releases)))

        large = group_chat(1000)
        paste(browser, large)
        costs = []
        for k in range(args.runs):
            # The same story anew: another order and back would change it; a comment does not.
            costs.append(paste(browser, large + "#%d\n" % k))
        rows = browser.evaluate("document.querySelectorAll('#pg-orders tbody tr').length")
        # The table of orders follows the story drawn: the time to both, read from the page.
        tables = []
        for k in range(args.runs):
            tables.append(browser.evaluate("""new Promise((done) => {
              const t = document.getElementById('pg-text');
              t.value = %s + '#t%d\\n';
              // Told at once, as the page's own button tells it (an input would wait for a pause).
              const started = performance.now();
              document.getElementById('pg-tell').click();
              const wait = () => document.getElementById('pg-orders').getAttribute('aria-busy')
                ? setTimeout(wait, 0) : done(performance.now() - started);
              wait();
            })""" % (json.dumps(large), k)))
        print("large (1,000 messages): story told and drawn, median %.0f ms, worst %.0f ms over %d"
              % (statistics.median(costs), max(costs), len(costs)))
        print("large (1,000 messages): story and the table of orders (%d rows), median %.0f ms, worst %.0f ms over %d"
              % (rows, statistics.median(tables), max(tables), len(tables)))
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
