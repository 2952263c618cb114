#!/usr/bin/python3
"""The playground page in headless Chromium, driven over the DevTools protocol.

Opens playground.html from the disk and checks that the core tells the lesson it
holds, that typing tells the lesson again (and that keys typed into the lesson do
not step the replay), that a fault shows the program's own line and leaves the last
story on screen, that words that look like markup stay text, that the seed and the
order can be changed, the table of orders, the shipped examples, that the address
keeps the lesson over a reload, and that the page makes no request and logs no error.

  playground_browser_test.py --page build/default/web/playground.html --examples examples

Exit 77 (skipped) when Chromium or python3-websocket is missing.
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from replay_page_browser_test import check, find_chromium, in_browser, page_data  # noqa: E402

import subprocess  # noqa: E402

ORDERS = ["sequencer", "none", "fifo", "causal", "agreed"]


def wait_for(browser, expression, want, what, seconds=5):
    deadline = time.time() + seconds
    while True:
        got = browser.evaluate(expression)
        if got == want:
            return got
        check(time.time() < deadline, "%s: %r, want %r" % (what, got, want))
        time.sleep(0.02)


def told(browser):
    return browser.evaluate("window.qvaroPlayground.lastTold()")


def tells(browser):
    return browser.evaluate("window.qvaroPlayground.tells()")


def choose_order(browser, order):
    browser.evaluate("(() => { const s = document.getElementById('pg-order'); s.value = %s;"
                     " s.dispatchEvent(new Event('change')); })()" % json.dumps(order))


def replace_text(browser, text):
    """Selects the whole lesson and types `text` over it, as a paste would."""
    before = tells(browser)
    browser.evaluate("(() => { const t = document.getElementById('pg-text'); t.focus(); t.select(); })()")
    browser.call("Input.insertText", text=text)
    deadline = time.time() + 5
    while browser.evaluate("window.qvaroPlayground.pending()") or tells(browser) == before:
        check(time.time() < deadline, "the lesson was not told again after an edit")
        time.sleep(0.02)


def open_page(browser, url):
    browser.events = []
    browser.call("Page.navigate", url=url)
    wait_for(browser, "document.readyState === 'complete' && window.qvaroPlayground !== undefined"
             " && window.qvaroPlayground.tells() > 0", True, "the page did not tell its lesson", 10)


def first_story(browser):
    """The lesson the page opens with is told: picture, cards and the end of the run."""
    story = told(browser)
    check(story == {"order": "sequencer", "seed": "7", "users": 3, "messages": 3},
          "first story: %r" % story)
    shown = browser.evaluate("""(() => ({
      diagrams: document.querySelectorAll('#qvaro-diagram').length,
      legends: document.querySelectorAll('ul.legend').length,
      cards: document.querySelectorAll('#qv-panel .card').length,
      atEnd: window.qvaroReplay.step() === window.qvaroReplay.stepCount && window.qvaroReplay.stepCount > 0,
      sentence: document.getElementById('narration').textContent,
      fault: document.getElementById('pg-fault').hidden,
    }))()""")
    check(shown["diagrams"] == 1 and shown["legends"] == 1, "first story: pictures %r" % shown)
    check(shown["cards"] == 5, "first story: %d cards, want Main, the sequencer and 3 users" % shown["cards"])
    check(shown["atEnd"] and shown["sentence"], "first story: not shown at its end: %r" % shown)
    check(shown["fault"], "first story: a fault is shown")
    print("ok  first story: told from the file, shown at its end")


def typing(browser):
    """An edit tells the lesson again; keys typed into the lesson are the lesson's."""
    lesson = "seed 5\nusers 5\n0 text A\n1 u2 image B\n0 video C\n2 u5 text D\n"
    replace_text(browser, lesson)
    story = told(browser)
    check(story == {"order": "sequencer", "seed": "5", "users": 5, "messages": 4}, "typing: %r" % story)
    check(browser.evaluate("document.querySelectorAll('#qv-panel .card').length") == 7, "typing: cards")
    browser.evaluate("document.getElementById('qv-first').click()")
    wait_for(browser, "window.qvaroReplay.step()", 0, "typing: Start")
    # The replay's keys, typed into the lesson, go into the text and leave the replay be.
    browser.evaluate("(() => { const t = document.getElementById('pg-text');"
                     " t.focus(); t.setSelectionRange(t.value.length, t.value.length); })()")
    for key in ("w", " ", ".", "ArrowRight", "End", "?"):
        browser.key(key)
    state = browser.evaluate("[window.qvaroReplay.step(), window.qvaroReplay.whole(), window.qvaroReplay.playing(),"
                             " document.getElementById('qv-help').hidden, document.getElementById('pg-text').value]")
    check(state[:4] == [0, False, False, True], "typing: keys in the lesson moved the replay: %r" % state[:4])
    check(state[4].endswith("w .?"), "typing: the text is %r" % state[4][-10:])
    # Outside the lesson the keys are the replay's again.
    browser.evaluate("document.activeElement.blur()")
    browser.key("ArrowRight")
    wait_for(browser, "window.qvaroReplay.step()", 1, "typing: Right outside the lesson")
    print("ok  typing: told again after an edit; keys in the lesson stay in it")


FAULTS = [
    # (what, lesson, how the fault starts)
    ("a type misspelt", "seed 1\n0 text A\n1 txt B\n", "3:3: expected"),
    ("a pause that is no number", "seed 1\n0 text A\nsoon text B\n", "3:1: expected"),
    ("a setup line after a message", "seed 1\n0 text A\nusers 4\n", "3:1: expected"),
    ("a delay out of range after a word in two-byte letters", "seed 1\n0 text \u00c9t\u00e9 @1,9\n", "2:"),
]


def place_of(lesson, fault):
    """Where LINE:COLUMN (a column counts bytes) stands in the text, in characters."""
    line, column = (int(part) for part in fault.split(":")[:2])
    lines = lesson.split("\n")
    before = lines[line - 1].encode("utf-8")[:column - 1].decode("utf-8")
    return sum(len(lines[k]) + 1 for k in range(line - 1)) + len(before)


def faults(browser):
    """A fault shows the program's own line and keeps the last good story on screen."""
    replace_text(browser, "seed 2\n0 text Kept\n1 text Also\n")
    good = told(browser)
    check(good["messages"] == 2 and good["seed"] == "2", "faults: the good story %r" % good)
    for what, lesson, start in FAULTS:
        replace_text(browser, lesson)
        fault = browser.evaluate("window.qvaroPlayground.fault()")
        check(fault.startswith(start), "faults, %s: %r" % (what, fault))
        shown = browser.evaluate("[document.getElementById('pg-fault').hidden,"
                                 " document.getElementById('pg-fault').textContent,"
                                 " document.getElementById('pg-text').getAttribute('aria-invalid'),"
                                 " document.querySelectorAll('#qvaro-diagram').length]")
        check(not shown[0] and shown[1].startswith(fault), "faults, %s: the line shown is %r" % (what, shown[1]))
        check(shown[2] == "true", "faults, %s: the text is not marked" % what)
        check(told(browser) == good and shown[3] == 1, "faults, %s: the last story is gone" % what)
        browser.evaluate("document.getElementById('pg-fault').click()")
        at = browser.evaluate("document.getElementById('pg-text').selectionStart")
        want = place_of(lesson, fault)
        check(at == want, "faults, %s: the click went to %r, want %r (%s)" % (what, at, want, fault))
    replace_text(browser, "seed 2\n0 text Kept\n1 text Again\n")
    check(browser.evaluate("document.getElementById('pg-fault').hidden"), "faults: the mended text keeps its fault")
    print("ok  faults: %d lines shown where they are, the last story kept" % len(FAULTS))


HOSTILE = [
    "<img/src=x/onerror=window.qvaroPwned=1>",
    "</script><script>window.qvaroPwned=1</script>",
    "<svg/onload=window.qvaroPwned=1>",
    "&amp;&lt;\"'",
    "]]><!--",
]


def hostile(browser):
    """Words that look like markup or script stay text everywhere and run nothing."""
    lesson = "seed 3\n" + "".join("0 text %s\n" % word for word in HOSTILE)
    replace_text(browser, lesson)
    check(told(browser)["messages"] == len(HOSTILE), "hostile: %r" % told(browser))
    browser.evaluate("document.getElementById('qv-last').click()")
    words = browser.evaluate("Array.from(document.querySelectorAll('#qv-messages td.word'), (td) => td.textContent)")
    check(words == HOSTILE, "hostile: the table shows %r" % words)
    check(browser.evaluate("window.qvaroPwned === undefined"), "hostile: an injected script ran")
    check(browser.evaluate("document.querySelectorAll('img, iframe, object, embed').length") == 0,
          "hostile: a word became an element")
    check(browser.evaluate("document.querySelectorAll('svg').length") ==
          browser.evaluate("document.querySelectorAll('#qv-diagram svg, ul.legend svg').length"),
          "hostile: a word became a picture")
    # The record's data (empty), the examples and the one script.
    check(browser.evaluate("document.scripts.length") == 3, "hostile: a word became a script element")
    print("ok  hostile: %d words shown as typed, no element made of them" % len(words))


def seed_and_order(browser):
    """"New seed" puts another seed line into the text; the order chosen is the story's."""
    replace_text(browser, "# no seed yet\n\n0 text A\n0 u1 text B\n")
    check(told(browser)["seed"] == "0", "seed: a text without a seed line is told with %r" % told(browser))
    browser.evaluate("document.getElementById('pg-seed').click()")
    text = browser.evaluate("document.getElementById('pg-text').value")
    lines = text.split("\n")
    check(lines[:2] == ["# no seed yet", ""] and lines[2].startswith("seed "), "seed: the text is %r" % text)
    seed = lines[2].split()[1]
    check(seed.isdigit() and 1 <= int(seed) <= 99999 and told(browser)["seed"] == seed,
          "seed: told with %r, the line says %r" % (told(browser)["seed"], seed))
    browser.evaluate("document.getElementById('pg-seed').click()")
    again = browser.evaluate("document.getElementById('pg-text').value").split("\n")
    check(len(again) == len(lines) and again[2].startswith("seed ") and told(browser)["seed"] == again[2].split()[1],
          "seed: a second new seed gave %r" % again[:4])
    for order in ("causal", "none", "agreed", "fifo", "sequencer"):
        choose_order(browser, order)
        got = [told(browser)["order"], browser.evaluate("window.qvaroReplay.order")]
        check(got == [order, order], "order: chose %s, told %r" % (order, got))
    print("ok  seed and order: a new seed line, every order told")


TABLE = """Array.from(document.querySelectorAll('#pg-orders tbody tr'),
  (tr) => [tr.dataset.order, tr.className, Array.from(tr.querySelectorAll('td'), (td) => td.textContent)])"""



def orders_table(browser):
    """Every order's verdicts for the text as it stands; a click on an order shows it."""
    choose_order(browser, "")
    replace_text(browser, "seed 7\n0 text Question? @0,0,4\nre 1 1 u1+0 text Yes @0,0,0\n")
    rows = browser.evaluate(TABLE)
    check([r[0] for r in rows] == ["none", "fifo", "causal", "sequencer", "agreed"], "table: rows %r" % rows)
    agreement = {r[0]: (r[2][0], r[2][3]) for r in rows}
    want = {"none": ("broken", "broken"), "fifo": ("broken", "broken"), "causal": ("held", "held"),
            "sequencer": ("held", "held"), "agreed": ("held", "held")}
    check(agreement == want, "table: agreement and causal order %r" % agreement)
    check([r[0] for r in rows if r[1] == "shown"] == ["sequencer"], "table: the row shown %r" % rows)
    check(browser.evaluate("document.querySelector('#pg-orders .note')") is None, "table: a note without losses")
    browser.evaluate("document.querySelector('#pg-orders tr[data-order=\"none\"] button').click()")
    got = [told(browser)["order"], browser.evaluate("document.getElementById('pg-order').value")]
    check(got == ["none", "none"], "table: a click on none showed %r" % got)
    check([r[0] for r in browser.evaluate(TABLE) if r[1] == "shown"] == ["none"], "table: the row shown after a click")
    # Losses are told under the sequencer alone, and the table says so.
    choose_order(browser, "")
    replace_text(browser, "seed 1\n0 text A @0,0,0\n0 text B @1,x,1\n")
    rows = browser.evaluate(TABLE)
    check([r[0] for r in rows] == ["sequencer"] and rows[0][2][1] == "stopped", "table with losses: %r" % rows)
    note = browser.evaluate("document.querySelector('#pg-orders .note').textContent")
    check("sequencer only" in note, "table with losses: the note says %r" % note)
    # A crash that stops progress: under the table, who stopped and why, order by order.
    replace_text(browser, "seed 1\n0 text A\n0.5 crash u2\n1 text B\n")
    rows = browser.evaluate(TABLE)
    check(len(rows) == 5 and all(r[2][1] == "stopped" for r in rows), "table with a crash: %r" % rows)
    stopped = browser.evaluate("Array.from(document.querySelectorAll('#pg-orders .stopped-by li'), (li) => li.textContent)")
    down = "User 2 after 0 of 2 messages, down since 0.5 s"
    want = ["%s: %s" % (o, down) for o in ("none", "fifo", "causal", "sequencer")]
    check(stopped[:4] == want and len(stopped) == 5 and stopped[4].startswith("agreed: User 1 ")
          and "waiting for User 2's proposal; User 2 is down" in stopped[4] and down in stopped[4],
          "table with a crash: who stopped %r" % stopped)
    print("ok  table of orders: verdicts of every order, a click shows one, losses with the sequencer only, "
          "who a crash stopped")


def examples(browser, folder):
    """Every shipped example is one choice away, told as the file holds it (seed 7 where it has none)."""
    names = sorted(f for f in os.listdir(folder) if f.endswith(".txt"))
    offered = browser.evaluate("Array.from(document.querySelectorAll('#pg-example option'), (o) => o.textContent).slice(1)")
    check(offered == [n[:-4] for n in names], "examples: the page offers %r" % offered)
    for k, name in enumerate(names):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            want = f.read().replace("\r", "")
        before = tells(browser)
        browser.evaluate("(() => { const s = document.getElementById('pg-example'); s.value = '%d';"
                         " s.dispatchEvent(new Event('change')); })()" % k)
        check(tells(browser) == before + 1, "examples, %s: not told" % name)
        shown = browser.evaluate("document.getElementById('pg-text').value")
        fault = browser.evaluate("window.qvaroPlayground.fault()")
        check(not fault, "examples, %s: %s" % (name, fault))
        has_seed = any(line.strip().lower().startswith("seed ") for line in want.split("\n"))
        lines = shown.split("\n")
        if not has_seed:
            check("seed 7" in lines, "examples, %s: no seed line added" % name)
            lines.remove("seed 7")
        check("\n".join(lines) == want, "examples, %s: the text differs from the file" % name)
        check(has_seed or told(browser)["seed"] == "7", "examples, %s: told %r" % (name, told(browser)))
        check(browser.evaluate("document.getElementById('pg-example').value") == "", "examples: the menu stays chosen")
    print("ok  examples: %d, each told as its file holds it" % len(names))


def settle(browser, before, seconds=30):
    """Waits until the edit is told, or the page has said it waits to be asked."""
    deadline = time.time() + seconds
    while browser.evaluate("window.qvaroPlayground.pending()") or (
            tells(browser) == before and browser.evaluate("document.getElementById('pg-tell').hidden")):
        check(time.time() < deadline, "the page did not answer an edit")
        time.sleep(0.05)


HOSTILE_TEXTS = [
    # (what, text, what must come of it: "told", "fault" or "asked")
    ("a megabyte comment", "seed 1\n#" + "x" * 1000000 + "\n0 text A\n", "told"),
    ("control bytes", "seed 1\n0 text a\x01b\x7f\n\x00 text B\n", "fault"),
    ("an escape sequence in a word", "seed 1\n0 text \x1b[31m\n", "fault"),
    ("1,000 messages, with the table of orders", "seed 1\n" + "0 text w\n" * 1000, "told"),
    ("100,000 lines", "seed 1\n" + "0 text w\n" * 100000, "asked"),
    ("only comments", "# nothing\n" * 50, "fault"),
]


def hostile_texts(browser):
    """Texts no lesson holds give a fault or a story, or wait to be asked, and the page still answers."""
    for what, lesson, outcome in HOSTILE_TEXTS:
        before = tells(browser)
        # As a paste: the whole text at once.
        browser.evaluate("(() => { const t = document.getElementById('pg-text'); t.value = %s;"
                         " t.dispatchEvent(new Event('input')); })()" % json.dumps(lesson))
        settle(browser, before)
        started = time.time()
        state = browser.evaluate("""(() => ({
          fault: window.qvaroPlayground.fault(),
          asked: !document.getElementById('pg-tell').hidden,
          button: document.getElementById('pg-tell').textContent,
          table: document.querySelectorAll('#pg-orders tbody tr').length,
          diagrams: document.querySelectorAll('#qvaro-diagram').length,
          length: document.getElementById('pg-text').value.length,
        }))()""")
        answered = time.time() - started
        check(answered < 1, "hostile texts, %s: the page took %.1f s to answer" % (what, answered))
        check(state["length"] == len(lesson), "hostile texts, %s: the text holds %d characters" % (what, state["length"]))
        check(state["diagrams"] == 1, "hostile texts, %s: the story is gone" % what)
        got = "asked" if state["asked"] else "fault" if state["fault"] else "told"
        check(got == outcome, "hostile texts, %s: %s, want %s (%r)" % (what, got, outcome, state["fault"][:80]))
        if outcome == "asked":
            check(state["button"] == "Tell these 100000 messages", "hostile texts, %s: %r" % (what, state["button"]))
        if len(lesson) > 32768:
            check("the address leaves it out" in browser.evaluate("document.getElementById('pg-link').textContent")
                  and "lesson=" not in browser.evaluate("location.hash"),
                  "hostile texts, %s: the address holds the text" % what)
        if what.startswith("1,000"):
            check(state["table"] == 5, "hostile texts, %s: the table has %r rows" % (what, state["table"]))
    print("ok  hostile texts: %d, each a story, a fault or a wait to be asked; the page answers" % len(HOSTILE_TEXTS))


def address(browser, url):
    """The address holds the lesson, the order and the step; a reload keeps all three."""
    lesson = "seed 9\nusers 4\n0 text Caf\u00e9 @1,2,3,4\n0 u3 video Film+Ton\n1 text 100%\n"
    length = browser.evaluate("history.length")
    replace_text(browser, lesson)
    choose_order(browser, "causal")
    browser.evaluate("document.getElementById('qv-first').click()")
    for _ in range(3):
        browser.evaluate("document.getElementById('qv-next').click()")
    read = "Object.fromEntries(new URLSearchParams(location.hash.slice(1)))"
    want = {"step": "3", "order": "causal", "lesson": lesson}
    wait_for(browser, read, want, "address: the address after the edits")
    check(browser.evaluate("history.length") == length, "address: an edit added to the history")
    story = told(browser)
    browser.call("Page.reload")
    wait_for(browser, "document.readyState === 'complete' && window.qvaroPlayground !== undefined"
             " && window.qvaroPlayground.tells() > 0", True, "address: the reload", 10)
    got = browser.evaluate("[document.getElementById('pg-text').value, document.getElementById('pg-order').value,"
                           " window.qvaroReplay.step()]")
    check(got == [lesson, "causal", 3], "address: after a reload %r" % got)
    check(told(browser) == story, "address: after a reload told %r, want %r" % (told(browser), story))
    # Addresses that hold no lesson, or an order the page does not know, say so.
    for hash, lesson_shown, said in [
            ("#step=4", None, "holds no lesson"),
            ("#order=lamport&lesson=seed%201%0A0%20text%20A%0A", "seed 1\n0 text A\n", "no order"),
            ("#lesson=0+txt+A%0A", "0 txt A\n", None)]:
        browser.call("Page.navigate", url=url + hash)
        wait_for(browser, "document.readyState === 'complete' && window.qvaroPlayground !== undefined"
                 " && window.qvaroPlayground.tells() > 0", True, "address %s: opening" % hash, 10)
        shown = browser.evaluate("[document.getElementById('pg-address').hidden,"
                                 " document.getElementById('pg-address').textContent,"
                                 " document.getElementById('pg-text').value,"
                                 " window.qvaroPlayground.fault()]")
        if said:
            check(not shown[0] and said in shown[1], "address %s: says %r" % (hash, shown[1]))
        else:
            check(shown[0], "address %s: says %r" % (hash, shown[1]))
            check(shown[3].startswith("1:3: expected"), "address %s: the fault is %r" % (hash, shown[3]))
        if lesson_shown is not None:
            check(shown[2] == lesson_shown, "address %s: the text is %r" % (hash, shown[2]))
    print("ok  address: the lesson, order and step kept over a reload; addresses without a lesson said")


def program_story(qvaro, folder, lesson, order):
    """What `qvaro --scenario FILE` makes of the text: the record of its replay page, or its fault's line."""
    path = os.path.join(folder, "lesson.txt")
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(lesson)
    page = os.path.join(folder, "replay.html")
    if os.path.exists(page):
        os.remove(page)
    command = [qvaro, "--scenario", path, "--speed", "1000", "--yes", "--html", page]
    if order:
        command += ["--order", order]
    run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    if run.returncode != 0:
        said = run.stderr.decode("utf-8", "replace").splitlines()
        check(run.returncode == 2 and said, "the program failed with %d: %r" % (run.returncode, said))
        # A fault of the file is said as FILE:LINE:COLUMN; a line that the order
        # asked on the command line rules out is a usage error of the option.
        if said[0].startswith(path + ":"):
            return {"fault": said[0][len(path) + 1:]}
        return {"refused": said[0]}
    record = page_data(page)
    # How fast the program played the run is the program's, not the story's: the page plays at its own speed.
    check(record.get("speed") == 1000, "the program's record says speed %r" % record.get("speed"))
    record["speed"] = None
    return {"record": record}


def refused_at(refusal, lesson):
    """LINE: of the lesson's line a refusal names ('the line "loss 0.3" of FILE with option --order: ...'
    or 'the lost copy (x) on line 4 of FILE ...'), and its words after the names ('expected ...')."""
    words = refusal[refusal.index(": expected ") + 2:].removesuffix(" (try 'qvaro --help')")
    if 'the line "' in refusal:
        quoted = refusal.split('the line "', 1)[1].split('"', 1)[0]
        lines = [line.strip() for line in lesson.split("\n")]
        check(quoted in lines, "the program quotes %r, which the lesson does not hold" % quoted)
        return "%d:" % (lines.index(quoted) + 1), words
    return "%s:" % refusal.split(" on line ", 1)[1].split(" ", 1)[0], words


def same_engine(browser, qvaro, folder, lessons, work):
    """The page tells the story the program tells for the same text, compared as data: every
    example and lesson of the table under every order, or the same fault."""
    texts = []
    for where in (folder, lessons):
        for name in sorted(f for f in os.listdir(where) if f.endswith(".txt")):
            with open(os.path.join(where, name), encoding="utf-8") as f:
                texts.append((name, f.read()))
    told_count = faults_count = 0
    for name, lesson in texts:
        if not any(line.strip().lower().startswith("seed ") for line in lesson.split("\n")):
            lesson = "seed 7\n" + lesson
        choose_order(browser, "")
        replace_text(browser, lesson)
        for order in ORDERS:
            before = tells(browser)
            choose_order(browser, order)
            check(tells(browser) == before + 1, "same engine, %s under %s: not told" % (name, order))
            want = program_story(qvaro, work, lesson, order)
            fault = browser.evaluate("window.qvaroPlayground.fault()")
            if "refused" in want:
                # The same words after the place: the page's LINE:COLUMN, the program's names of the settings.
                line, words = refused_at(want["refused"], lesson)
                check(fault.startswith(line) and fault.split(": ", 1)[1] == words,
                      "same engine, %s under %s: the page says %r, the program %r" % (name, order, fault, want["refused"]))
                faults_count += 1
                continue
            if "fault" in want:
                check(fault == want["fault"], "same engine, %s under %s: the page says %r, the program %r"
                      % (name, order, fault, want["fault"]))
                faults_count += 1
                continue
            check(not fault, "same engine, %s under %s: the page says %r" % (name, order, fault))
            got = json.loads(browser.evaluate("window.qvaroPlayground.record()"))
            check(got == want["record"], "same engine, %s under %s: the page's record differs from the program's"
                  % (name, order))
            told_count += 1
    print("ok  same engine: %d stories equal to the program's records, %d faults equal to its lines"
          % (told_count, faults_count))


def wait_for_file(path, seconds=10):
    deadline = time.time() + seconds
    while not os.path.exists(path):
        check(time.time() < deadline, "files: %s was not saved" % os.path.basename(path))
        time.sleep(0.05)
    time.sleep(0.1)
    with open(path, "rb") as f:
        return f.read()


def open_file(browser, path):
    root = browser.call("DOM.getDocument")["root"]["nodeId"]
    node = browser.call("DOM.querySelector", nodeId=root, selector="#pg-open-file")["nodeId"]
    before = tells(browser)
    browser.call("DOM.setFileInputFiles", files=[path], nodeId=node)
    return before


def files(browser, qvaro, work):
    """Open reads a lesson file; Save writes the text (with the order chosen) as a file the program
    tells the same story from; the diagram and the replay page are the program's own files."""
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    browser.call("Page.setDownloadBehavior", behavior="allow", downloadPath=downloads)
    # A file with CRLF line ends and no seed line: a seed line is drawn for it.
    opened = os.path.join(work, "crossing.txt")
    with open(opened, "wb") as f:
        f.write(b"# two texts\r\nusers 2\r\n0 text Caf\xc3\xa9 @1,0\r\n0 u1+0 text <b> @0,1\r\n")
    before = open_file(browser, opened)
    wait_for(browser, "window.qvaroPlayground.tells() > %d" % before, True, "files: the opened lesson was not told")
    text = browser.evaluate("document.getElementById('pg-text').value")
    lines = text.split("\n")
    check(lines[0] == "# two texts" and lines[1].startswith("seed ") and lines[2:] ==
          ["users 2", "0 text Caf\u00e9 @1,0", "0 u1+0 text <b> @0,1", ""], "files: opened as %r" % text)
    check(told(browser)["messages"] == 2 and not browser.evaluate("window.qvaroPlayground.fault()"),
          "files: the opened lesson told %r" % told(browser))
    # Bytes that are not UTF-8 are refused; the text stays.
    bad = os.path.join(work, "latin1.txt")
    with open(bad, "wb") as f:
        f.write(b"seed 1\n0 text Caf\xe9\n")
    open_file(browser, bad)
    wait_for(browser, "document.getElementById('pg-file').hidden", False, "files: a file not in UTF-8")
    check("not UTF-8" in browser.evaluate("document.getElementById('pg-file').textContent") and
          browser.evaluate("document.getElementById('pg-text').value") == text, "files: a file not in UTF-8 was opened")
    # Save, under an order chosen here: the file names it, and the program tells the story shown.
    choose_order(browser, "causal")
    browser.evaluate("document.getElementById('pg-save').click()")
    saved = wait_for_file(os.path.join(downloads, "crossing.txt")).decode("utf-8")
    check(saved.split("\n") == lines[:1] + ["order causal"] + lines[1:], "files: saved %r" % saved)
    want = program_story(qvaro, work, saved, "")
    check(want.get("record") == json.loads(browser.evaluate("window.qvaroPlayground.record()")),
          "files: the saved lesson tells another story in the program: %r" % want.get("fault"))
    # The diagram and the replay page, byte for byte as the program writes them.
    browser.evaluate("document.getElementById('pg-save-svg').click()")
    svg = wait_for_file(os.path.join(downloads, "crossing-causal.svg"))
    browser.evaluate("document.getElementById('pg-save-page').click()")
    page = wait_for_file(os.path.join(downloads, "crossing-causal.html"))
    lesson = os.path.join(work, "saved.txt")
    with open(lesson, "w", encoding="utf-8", newline="") as f:
        f.write(saved)
    native_svg, native_page = os.path.join(work, "native.svg"), os.path.join(work, "native.html")
    # At the speed the page plays (1), which the picture's title and the page's data name.
    run = subprocess.run([qvaro, "--scenario", lesson, "--yes", "--diagram", native_svg,
                          "--html", native_page], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    check(run.returncode == 0, "files: the program failed: %r" % run.stderr[:200])
    with open(native_svg, "rb") as f:
        check(f.read() == svg, "files: the diagram differs from the program's")
    with open(native_page, "rb") as f:
        check(f.read() == page, "files: the replay page differs from the program's")
    check(b"&lt;b&gt;" in svg or b"<b>" not in svg, "files: a word became markup in the diagram")
    # A text without a seed line is told with seed 0, and saved naming it.
    choose_order(browser, "")
    replace_text(browser, "# no seed\n0 text A @1,0\n")
    os.remove(os.path.join(downloads, "crossing.txt"))
    browser.evaluate("document.getElementById('pg-save').click()")
    saved = wait_for_file(os.path.join(downloads, "crossing.txt")).decode("utf-8")
    check(saved == "# no seed\nseed 0\n0 text A @1,0\n", "files: a text without a seed saved as %r" % saved)
    # The downloads are the page's own data, not requests.
    browser.events = [e for e in browser.events if not (e["method"] == "Network.requestWillBeSent" and
                      e["params"]["request"]["url"].startswith("blob:"))]
    print("ok  files: opened (UTF-8 only), saved with its order, diagram and replay page as the program writes them")


VISIBLE = """(() => {
  const seen = (element) => {
    if (!element) return 'missing';
    const r = element.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) return 'not shown';
    return r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth ? 'seen'
      : 'outside ' + [r.left, r.top, r.right, r.bottom].map(Math.round).join(',') + ' of ' + innerWidth + 'x' + innerHeight;
  };
  return {
    text: seen(document.getElementById('pg-text')),
    diagram: seen(document.getElementById('qv-diagram-view')),
    sentence: seen(document.getElementById('narration')),
    cards: Array.from(document.querySelectorAll('#qv-panel .card'), seen),
    fold: seen(document.getElementById('pg-fold')),
    width: document.getElementById('qv-diagram-view').getBoundingClientRect().width,
  };
})()"""


def layout(browser):
    """At 1280x720 the text, the diagram, the sentence and every card are in view without scrolling;
    at 1024x768 the lesson folds away and back, and the story takes the width."""
    choose_order(browser, "")
    replace_text(browser, "seed 7\nusers 3\n0 video Film @4,0,2\n0 text Hello @0,3,1\n1 text World @0,0,0\n")
    browser.evaluate("window.scrollTo(0, 0)")
    for order in ("sequencer", "agreed"):
        choose_order(browser, order)
        browser.evaluate("document.getElementById('qv-first').click()")
        for _ in range(3):
            browser.evaluate("document.getElementById('qv-next').click()")
        seen = browser.evaluate(VISIBLE)
        places = [seen["text"], seen["diagram"], seen["sentence"]] + seen["cards"]
        check(len(seen["cards"]) == 5 and all(p == "seen" for p in places), "layout at 1280x720, %s: %r" % (order, seen))
    choose_order(browser, "")
    browser.call("Emulation.setDeviceMetricsOverride", width=1024, height=768, deviceScaleFactor=1, mobile=False)
    try:
        time.sleep(0.2)
        unfolded = browser.evaluate(VISIBLE)
        browser.evaluate("document.getElementById('pg-fold').click()")
        time.sleep(0.2)
        folded = browser.evaluate(VISIBLE)
        check(folded["text"] == "not shown" and folded["fold"] == "seen", "layout at 1024x768, folded: %r" % folded)
        check(folded["width"] > unfolded["width"] + 150, "layout at 1024x768: the story did not take the width (%r to %r)"
              % (unfolded["width"], folded["width"]))
        check(browser.evaluate("document.getElementById('pg-fold').getAttribute('aria-expanded')") == "false",
              "layout: the fold button does not say it is folded")
        check(folded["diagram"] == "seen" and folded["sentence"] == "seen", "layout at 1024x768, folded: %r" % folded)
        browser.evaluate("document.getElementById('pg-fold').click()")
        time.sleep(0.2)
        again = browser.evaluate(VISIBLE)
        check(again["text"] == "seen" and abs(again["width"] - unfolded["width"]) < 2, "layout: unfolded again %r" % again)
    finally:
        browser.call("Emulation.clearDeviceMetricsOverride")
    print("ok  layout: all in view at 1280x720 under sequencer and agreed; the lesson folds away at 1024x768")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="playground.html as built")
    parser.add_argument("--examples", required=True, help="the examples the page was built with")
    parser.add_argument("--lessons", required=True, help="more lessons for the same-engine table")
    parser.add_argument("--qvaro", required=True, help="the program, to compare its stories with the page's")
    parser.add_argument("--chromium", default=None)
    args = parser.parse_args()

    url = "file://" + os.path.abspath(args.page)
    work = tempfile.mkdtemp(prefix="qvaro-playground-")

    def playground(browser):
        open_page(browser, url)
        first_story(browser)
        typing(browser)
        faults(browser)
        hostile(browser)
        seed_and_order(browser)
        orders_table(browser)
        examples(browser, args.examples)
        hostile_texts(browser)
        layout(browser)
        same_engine(browser, args.qvaro, args.examples, args.lessons, work)
        files(browser, args.qvaro, work)
        browser.drain(0.3)
        problems = browser.problems(url)
        check(not problems, "the page: %s" % problems)
        address(browser, url)
        browser.drain(0.3)
        problems = browser.problems(url)
        check(not problems, "the page after a reload: %s" % problems)
        print("ok  no request and no error")

    try:
        return in_browser(find_chromium(args.chromium), playground, "1280,720")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
