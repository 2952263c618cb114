#!/usr/bin/python3
"""The playground as a class sees it on a projector, in headless Chromium.

At the viewports a maximised window leaves at 1280x720 and at 1024x768, with the
lesson folded and unfolded, every step of a lesson with a crash and of one under
agreed fits: every lane in view at least 28 px from the next, with the time axis,
the lane names in their own gutter, the legend's words whole, the sentence and the
cards in view or in a box of their own that scrolls, and no sideways scroll. The
clicker's keys step the replay after every button and menu and after a click on the
picture; the help names every act and is right under every order; the table of
orders carries the program's own key and says what it shows; a keystroke is told
again by the next frame; a reply's pause says what it runs from; an address with a
step before the first opens at the first.

  playground_projector_browser_test.py --page build/default/web/playground.html \\
      --examples examples --qvaro build/default/qvaro [--sweep]

--sweep goes over every step of every example under every order instead (a figure,
not a test step). Exit 77 (skipped) when Chromium or python3-websocket is missing.
"""

import argparse
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from replay_page_browser_test import check, find_chromium, in_browser  # noqa: E402
from playground_browser_test import choose_order, open_page, told, wait_for  # noqa: E402

# The page's viewport in a maximised window on a 1280x720 laptop and a 1024x768 projector.
SIZES = [(1280, 577), (1024, 625)]
ORDERS = ["sequencer", "none", "fifo", "causal", "agreed"]
LEAST_LANE_GAP = 28

# Every step from the start, two frames each (the diagram is fitted to its box as
# the page is laid out), checked as the class sees it; the first problems found.
FIT = r"""(async () => {
  const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
  const problems = [];
  const box = (e) => e.getBoundingClientRect();
  const inWindow = (r) => r.top >= -0.5 && r.left >= -0.5 && r.bottom <= innerHeight + 0.5 && r.right <= innerWidth + 0.5;
  const scrolls = (e) => e.scrollHeight > e.clientHeight + 1 && getComputedStyle(e).overflowY === 'auto';
  function look(step) {
    const say = (what) => problems.push('step ' + step + ': ' + what);
    if (document.documentElement.scrollWidth > innerWidth) say('the page scrolls sideways (' + document.documentElement.scrollWidth + ' px)');
    const view = document.getElementById('qv-diagram-view');
    const v = box(view);
    if (!inWindow(v)) say('the diagram box is not in the window: ' + JSON.stringify(v));
    // The part of the box the picture shows in: without its scroll bars.
    const seen = { top: v.top, bottom: v.top + view.clientHeight, left: v.left, right: v.left + view.clientWidth };
    const lanes = Array.from(document.querySelectorAll('#qvaro-diagram g.lane line'), (l) => box(l));
    const ys = lanes.map((r) => (r.top + r.bottom) / 2);
    ys.forEach((y, k) => {
      if (y < seen.top || y > seen.bottom) say('lane ' + k + ' out of view (' + y.toFixed(0) + ' not in ' + seen.top.toFixed(0) + '..' + seen.bottom.toFixed(0) + ')');
      if (k > 0 && y - ys[k - 1] < %(gap)d - 0.5) say('lanes ' + (k - 1) + ' and ' + k + ' are ' + (y - ys[k - 1]).toFixed(1) + ' px apart');
    });
    const axis = document.querySelector('#qvaro-diagram g.axis');
    if (!axis || box(axis).bottom > seen.bottom + 0.5 || box(axis).top < seen.top) say('the time axis is not in view');
    const gutter = box(document.getElementById('qv-lane-names'));
    const names = Array.from(document.querySelectorAll('#qv-lane-names .lane-names-column div'));
    if (names.length !== ys.length) say(names.length + ' lane names for ' + ys.length + ' lanes');
    names.forEach((name, k) => {
      const r = box(name);
      if (r.right > v.left + 0.5 || r.left < gutter.left - 0.5) say('the name ' + name.textContent + ' is not in its gutter');
      if (!inWindow(r)) say('the name ' + name.textContent + ' is out of the window');
      if (Math.abs((r.top + r.bottom) / 2 - ys[k]) > 3) say('the name ' + name.textContent + ' is not level with its lane (' + ((r.top + r.bottom) / 2).toFixed(0) + ', ' + ys[k].toFixed(0) + ')');
    });
    for (const li of document.querySelectorAll('ul.legend li')) {
      const words = li.querySelector('text');
      const picture = li.querySelector('svg');
      const cut = getComputedStyle(picture).overflow !== 'visible' && box(words).right > box(picture).right + 0.5;
      if (cut || box(words).right > box(li).right + 0.5) say('the legend cuts "' + words.textContent + '"');
    }
    const legend = document.querySelector('ul.legend');
    if (legend && !inWindow(box(legend))) say('the legend is not in the window');
    const sentence = document.getElementById('narration');
    if (!inWindow(box(sentence))) say('the sentence is not in the window');
    if (sentence.scrollHeight > sentence.clientHeight + 1 && !scrolls(sentence)) say('the sentence is cut');
    const state = document.querySelector('.stage > .state');
    const s = box(state);
    if (!inWindow(s) || s.height < 40) say('the cards have no box in the window: ' + JSON.stringify(s));
    for (const card of document.querySelectorAll('#qv-panel .card')) {
      const c = box(card);
      const within = c.top >= s.top - 1.5 && c.bottom <= s.bottom + 1.5;  // a pixel of rounding
      if (!within && !scrolls(state)) say('the card ' + card.querySelector('h3').textContent + ' cannot be reached');
    }
  }
  document.getElementById('qv-first').click();
  const count = window.qvaroReplay.stepCount;
  for (let step = 0; step <= count && problems.length < 6; step++) {
    if (step > 0) document.getElementById('qv-next').click();
    await frame();
    await frame();
    look(step);
  }
  return { count, problems };
})()""".replace("%(gap)d", str(LEAST_LANE_GAP))


def set_viewport(browser, width, height):
    browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=False)
    browser.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())))")


def show_lesson(browser, lesson, order):
    before = browser.evaluate("window.qvaroPlayground.tells()")
    browser.evaluate("(() => { const t = document.getElementById('pg-text'); t.value = %s;"
                     " const s = document.getElementById('pg-order'); s.value = %s;"
                     " s.dispatchEvent(new Event('change')); })()" % (json.dumps(lesson), json.dumps(order)))
    wait_for(browser, "window.qvaroPlayground.tells() > %d" % before, True, "the lesson was not told")


def folded(browser, fold):
    now = browser.evaluate("document.body.classList.contains('lesson-folded')")
    if now != fold:
        browser.evaluate("document.getElementById('pg-fold').click()")
    expanded = browser.evaluate("document.getElementById('pg-fold').getAttribute('aria-expanded')")
    check(expanded == ("false" if fold else "true"), "the fold says aria-expanded=%r" % expanded)


def fits(browser, lessons, sizes, quiet=False):
    """Every step of every lesson at every size, folded and unfolded: the steps looked at."""
    steps = 0
    for name, text, order in lessons:
        show_lesson(browser, text, order)
        for width, height in sizes:
            set_viewport(browser, width, height)
            for fold in (False, True):
                folded(browser, fold)
                browser.evaluate("window.scrollTo(0, 0)")
                seen = browser.evaluate(FIT)
                where = "%s under %s at %dx%d%s" % (name, order or "its own order", width, height,
                                                     ", folded" if fold else "")
                check(not seen["problems"], "fit, %s: %s" % (where, "; ".join(seen["problems"])))
                steps += seen["count"] + 1
        folded(browser, False)
    browser.call("Emulation.clearDeviceMetricsOverride")
    if not quiet:
        print("ok  fit: %d steps at %s, folded and unfolded" % (steps, " and ".join("%dx%d" % s for s in sizes)))
    return steps


# The clicker's keys and what each does from step 2 (of more than 6).
KEYS = {
    "PageDown": ("PageDown", 34, None), "PageUp": ("PageUp", 33, None),
    "ArrowRight": ("ArrowRight", 39, None), "ArrowLeft": ("ArrowLeft", 37, None),
    "End": ("End", 35, None), "Home": ("Home", 36, None), " ": ("Space", 32, " "),
    "Escape": ("Escape", 27, None),
}
STEPS = [("PageDown", 3), ("ArrowRight", 4), ("PageUp", 3), ("ArrowLeft", 2), ("End", "end"), ("Home", 0)]


def press(browser, name):
    code, virtual, typed = KEYS[name]
    down = {"type": "keyDown" if typed else "rawKeyDown", "key": name, "code": code, "windowsVirtualKeyCode": virtual}
    if typed:
        down["text"] = typed
    browser.call("Input.dispatchKeyEvent", **down)
    browser.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=code, windowsVirtualKeyCode=virtual)


def mouse_click(browser, x, y):
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def click_control(browser, selector):
    """Clicks a control as a hand does (the focus goes to it); a menu is chosen from as the keyboard does."""
    browser.evaluate("document.querySelector(%s).scrollIntoView({block: 'nearest'})" % json.dumps(selector))
    tag = browser.evaluate("document.querySelector(%s).tagName" % json.dumps(selector))
    if tag == "SELECT":
        browser.evaluate("(() => { const s = document.querySelector(%s); s.focus();"
                         " s.selectedIndex = (s.selectedIndex + 1) %% s.options.length;"
                         " s.dispatchEvent(new Event('input', {bubbles: true}));"
                         " s.dispatchEvent(new Event('change', {bubbles: true})); })()" % json.dumps(selector))
        return
    r = browser.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                         " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(selector))
    mouse_click(browser, r[0], r[1])


def at_step(browser, step):
    """Goes to a step with the replay's own buttons, without moving the focus."""
    browser.evaluate("(() => { if (window.qvaroReplay.playing()) document.getElementById('qv-play').click();"
                     " document.getElementById('qv-first').click();"
                     " for (let k = 0; k < %d; k++) document.getElementById('qv-next').click(); })()" % step)


CONTROLS = ["#pg-fold", "#pg-fold", "#pg-order", "#pg-example", "#pg-open", "#pg-save", "#pg-recover", "#pg-seed",
            "#pg-undo", "#pg-redo", "#pg-save-svg", "#pg-save-page", "#qv-first", "#qv-previous", "#qv-next",
            "#qv-last", "#qv-play", "#qv-whole", "#qv-speed", "#qv-help-open", "picture"]


def keys_after_controls(browser, lesson):
    """After any button, the fold, a menu or a click on the picture, the clicker's keys step the replay."""
    browser.call("Page.setDownloadBehavior", behavior="deny")
    browser.call("Page.setInterceptFileChooserDialog", enabled=True)
    for control in CONTROLS:
        show_lesson(browser, lesson, "")
        if control == "#pg-redo":
            click_control(browser, "#pg-undo")
        if control == "#qv-help-open":
            click_control(browser, control)
            check(not browser.evaluate("document.getElementById('qv-help').hidden"), "the help did not open")
            press(browser, "Escape")
        elif control == "picture":
            r = browser.evaluate("(() => { const r = document.getElementById('qv-diagram-view').getBoundingClientRect();"
                                 " return [r.left + 6, r.bottom - 24]; })()")
            mouse_click(browser, r[0], r[1])
        else:
            click_control(browser, control)
        browser.drain(0.05)
        count = browser.evaluate("window.qvaroReplay.stepCount")
        check(count > 6, "keys: a story of %d steps" % count)
        active = browser.evaluate("document.activeElement ? document.activeElement.id || document.activeElement.tagName : ''")
        at_step(browser, 2)
        for name, want in STEPS:
            press(browser, name)
            got = browser.evaluate("window.qvaroReplay.step()")
            want = count if want == "end" else want
            check(got == want, "keys after %s (focus on %s): %s went to step %r, want %r" % (control, active, name, got, want))
        press(browser, " ")
        check(browser.evaluate("window.qvaroReplay.playing()"), "keys after %s: space did not play" % control)
        press(browser, " ")
        check(not browser.evaluate("window.qvaroReplay.playing()"), "keys after %s: space did not pause" % control)
        check(browser.evaluate("window.scrollY") == 0, "keys after %s: the page scrolled" % control)
        if control == "#pg-fold":
            expanded = browser.evaluate("document.getElementById('pg-fold').getAttribute('aria-expanded')")
            folded_now = browser.evaluate("document.body.classList.contains('lesson-folded')")
            check(expanded == ("false" if folded_now else "true"), "keys: the fold says aria-expanded=%r" % expanded)
    # In the lesson's text the keys are the text's.
    at_step(browser, 2)
    browser.evaluate("(() => { const t = document.getElementById('pg-text'); t.focus(); t.setSelectionRange(0, 0); })()")
    for name in ("PageDown", "ArrowRight", "End"):
        press(browser, name)
    check(browser.evaluate("window.qvaroReplay.step()") == 2, "keys: keys in the lesson's text stepped the replay")
    browser.evaluate("document.activeElement.blur()")
    browser.call("Page.setInterceptFileChooserDialog", enabled=False)
    print("ok  keys: PageDown, PageUp, arrows, End, Home and space step after each of %d controls and a click "
          "on the picture; in the text they are the text's" % (len(CONTROLS) - 1))


# What the help says of each order, and never of another.
HOW = {
    "sequencer": "strictly by sequence number",
    "none": "as soon as it arrives",
    "fifo": "every sender\u2019s own order",
    "causal": "everything its sender had displayed or sent before it",
    "agreed": "proposes a priority",
}
ACTS = ["Drag an arrival", "Click a copy", "Tab", "Delete", "Ctrl", "undo", "redo", "Order", "Users", "Recovery",
        "New seed", "Open", "Save", "Diagram", "Replay page", "address"]


def help_words(browser, lesson):
    """The help names every act, and what it says of the order is right under each."""
    show_lesson(browser, lesson, "")
    for order in ORDERS:
        choose_order(browser, order)
        wait_for(browser, "window.qvaroPlayground.lastTold().order", order, "help: the order shown")
        browser.evaluate("document.getElementById('qv-help-open').click()")
        said = browser.evaluate("document.querySelector('#qv-help .help-box').innerText")
        for other, words in HOW.items():
            check((words in said) == (other == order), "help under %s: %r %s" % (
                order, words, "missing" if other == order else "said, which is %s's" % other))
        for act in ACTS:
            check(act in said, "help under %s names no %r" % (order, act))
        press(browser, "Escape")
        check(browser.evaluate("document.getElementById('qv-help').hidden"), "help: Escape did not close it")
    choose_order(browser, "")
    print("ok  help: every act named, and the right words under each of the %d orders" % len(ORDERS))


def orders_key(browser, qvaro, folder, lesson_name):
    """The table of orders carries the program's own key and says in words what its rows show."""
    path = os.path.join(folder, lesson_name)
    with open(path) as f:
        show_lesson(browser, f.read(), "")
    wait_for(browser, "document.querySelector('#pg-orders .orders-key') !== null"
             " && !document.getElementById('pg-orders').hasAttribute('aria-busy')", True, "the table of orders")
    printed = subprocess.run([qvaro, "--scenario", path, "--compare", "--yes"], capture_output=True, text=True,
                             check=True).stdout
    key = browser.evaluate("Array.from(document.querySelectorAll('#pg-orders .orders-key div'),"
                           " (d) => d.querySelector('dt').textContent + ': ' + d.querySelector('dd').textContent + '.')")
    check(len(key) >= 5, "key: %r" % key)
    console = " ".join(printed.split())
    check(" ".join(key) in console, "key: the page's %r is not the program's" % key)
    heads = browser.evaluate("Array.from(document.querySelectorAll('#pg-orders thead th'), (th) => th.textContent)")
    check(" ".join(heads) in console, "key: the heads %r are not the program's" % heads)
    rows = browser.evaluate("Array.from(document.querySelectorAll('#pg-orders tbody tr'),"
                            " (tr) => [tr.dataset.order].concat(Array.from(tr.querySelectorAll('td'), (td) => td.textContent)))")
    summary = browser.evaluate("document.querySelector('#pg-orders .summary-of-orders').textContent")

    def under(column, word):
        names = [r[0] for r in rows if r[column] == word]
        if len(names) == len(rows):
            return "under every order"
        if not names:
            return "under no order"
        return "under " + (names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1])

    want = ["agreed on one order of display " + under(1, "held"), "in the order sent " + under(3, "held"),
            "depends on " + under(4, "held")]
    stopped = [r[0] for r in rows if r[2] == "stopped"]
    if stopped:
        want.append("Progress stopped under " + stopped[0])
    for words in want:
        check(words in summary, "summary of %s: %r not in %r" % (lesson_name, words, summary))
    print("ok  table of orders: the program's key and heads, and a summary that says what the rows show")


def answered(browser):
    """A keystroke in a lesson-sized text is told again by the next frame, with no pause waited for."""
    show_lesson(browser, "# typing\nseed 7\nusers 3\n" + "".join("%d text W%d\n" % (k % 3, k) for k in range(10)), "")
    browser.evaluate("new Promise((done) => setTimeout(done, 400))")
    frames = browser.evaluate("""(async () => {
      const frame = () => new Promise((done) => requestAnimationFrame(() => done()));
      const before = window.qvaroPlayground.tells();
      const t = document.getElementById('pg-text');
      t.value = t.value.replace('# typing', '# typing!');
      t.dispatchEvent(new Event('input'));
      for (let k = 1; k <= 10; k++) {
        await frame();
        if (window.qvaroPlayground.tells() > before) return k;
      }
      return null;
    })()""")
    check(frames is not None and frames <= 2, "a keystroke was told again after %r frames" % frames)
    print("ok  a keystroke is told again within %d frame(s)" % frames)


def small_faults(browser, url):
    """A reply's pause says what it runs from; a step before the first opens at the first."""
    show_lesson(browser, "seed 7\n0 text Question? @0,0,4\nre 1 1 u1+0 text Yes @0,0,0\n", "")
    pause = browser.evaluate("document.querySelector('#qv-messages tr:nth-child(2) td:last-child').textContent")
    check(pause == "1 s after User 1 displays message 1", "the reply's pause: %r" % pause)
    choose_order(browser, "causal")
    said = browser.evaluate("window.qvaroPlayground.narration()")
    check("?." not in said, "the note after an order: %r" % said)
    choose_order(browser, "")
    browser.call("Page.navigate", url=url + "#step=-5&lesson=seed+7%0A0+text+A%0A1+text+B%0A")
    wait_for(browser, "document.readyState === 'complete' && window.qvaroPlayground !== undefined"
             " && window.qvaroPlayground.tells() > 0", True, "the page at #step=-5", 10)
    check(browser.evaluate("window.qvaroReplay.step()") == 0, "#step=-5 opened at step %r" %
          browser.evaluate("window.qvaroReplay.step()"))
    print("ok  a reply's pause says after whose display; no \"?.\"; #step=-5 opens at the start")


def sweep(browser, folder):
    """Every step of every example under every order, at both sizes, folded and unfolded."""
    lessons = []
    for name in sorted(os.listdir(folder)):
        if name.endswith(".txt"):
            with open(os.path.join(folder, name)) as f:
                text = f.read()
            lessons.extend((name, text, order) for order in [""] + ORDERS)
    started = time.time()
    steps = 0
    failed = []
    for lesson in lessons:
        try:
            steps += fits(browser, [lesson], SIZES, quiet=True)
        except Exception as failure:  # noqa: BLE001 - a figure: every failure is counted and said
            failed.append(str(failure)[:300])
    print("sweep: %d lessons and orders, %d steps looked at in %.0f s; %d failed" % (
        len(lessons), steps, time.time() - started, len(failed)))
    for line in failed:
        print("  " + line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="playground.html as built")
    parser.add_argument("--examples", required=True, help="the examples the page was built with")
    parser.add_argument("--qvaro", required=True, help="the program, whose --compare key the page shows")
    parser.add_argument("--chromium", default=None)
    parser.add_argument("--sweep", action="store_true", help="every example under every order: a figure")
    args = parser.parse_args()
    url = "file://" + os.path.abspath(args.page)

    def read(name):
        with open(os.path.join(args.examples, name)) as f:
            return f.read()

    def projector(browser):
        open_page(browser, url)
        if args.sweep:
            sweep(browser, args.examples)
            return
        started = time.time()
        fits(browser, [("user-crash.txt", read("user-crash.txt"), ""),
                       ("crash-agreed.txt", read("crash-agreed.txt"), "agreed")], SIZES)
        keys_after_controls(browser, read("user-crash.txt"))
        help_words(browser, read("question-answer.txt"))
        orders_key(browser, args.qvaro, args.examples, "crash-agreed.txt")
        answered(browser)
        small_faults(browser, url)
        browser.drain(0.3)
        problems = browser.problems(url)
        check(not problems, "the page: %s" % problems)
        print("ok  no request and no error (%.0f s)" % (time.time() - started))

    return in_browser(find_chromium(args.chromium), projector, "1280,720")


if __name__ == "__main__":
    sys.exit(main())
