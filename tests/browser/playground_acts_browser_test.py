#!/usr/bin/python3
"""Acting on the playground's picture in headless Chromium, over the DevTools protocol.

A drag on an arrival changes that copy's @ field (or the uplink's "+D") and the story
as the core tells it; a click loses a copy and brings it back; the users, recovery,
order and seed controls edit their setup line; every act has keys; undo and redo go
back and forth over typing, drags and clicks; the comments of a lesson survive ten
acts; the narration says what an act changed.

  playground_acts_browser_test.py --page build/default/web/playground.html

Exit 77 (skipped) when Chromium or python3-websocket is missing.
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from replay_page_browser_test import check, find_chromium, in_browser  # noqa: E402
from playground_browser_test import choose_order, open_page, replace_text, told  # noqa: E402

LESSON = """# A video overtaken by two texts.
# PAUSE TYPE WORD @DELAYS
seed 7
users 3

0 video Film @4,0,2
# the texts come right after
0 text Hello @0,3,1
1 text World @0,0,0
"""


def text(browser):
    return browser.evaluate("document.getElementById('pg-text').value")


def narration(browser):
    return browser.evaluate("window.qvaroPlayground.narration()")


def handle(browser, kind, message, user):
    """The handle of an arrival: its centre on the screen and what the core said of it."""
    found = browser.evaluate("""(() => {
      const ring = Array.from(document.querySelectorAll('.handles .handle')).find((r) =>
        r.qvaroHandle.kind === %s && r.qvaroHandle.message === %d && r.qvaroHandle.user === %d);
      if (!ring) return null;
      const box = ring.getBoundingClientRect();
      const layer = ring.ownerSVGElement;
      const scale = layer.getBoundingClientRect().width / Number(layer.getAttribute('width'));
      return { x: box.left + box.width / 2, y: box.top + box.height / 2, scale,
               handle: ring.qvaroHandle, title: ring.getAttribute('aria-label') };
    })()""" % (json.dumps(kind), message, user))
    check(found is not None, "no handle for %s %d of user %d" % (kind, message, user))
    return found


def perSecond(browser):
    return browser.evaluate("JSON.parse(window.qvaroPlayground.handles()).perSecond")


def drag(browser, found, seconds, steps=8):
    """Presses on a handle, moves it `seconds` along its lane in steps, and lets go."""
    x, y = found["x"], found["y"]
    dx = seconds * perSecond(browser) * found["scale"]
    browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)
    browser.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
    for k in range(1, steps + 1):
        browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=x + dx * k / steps, y=y, button="left",
                     buttons=1)
    browser.call("Input.dispatchMouseEvent", type="mouseReleased", x=x + dx, y=y, button="left", clickCount=1)


def click(browser, found):
    for kind in ("mousePressed", "mouseReleased"):
        browser.call("Input.dispatchMouseEvent", type=kind, x=found["x"], y=found["y"], button="left", clickCount=1)


KEYS = {
    "ArrowRight": ("ArrowRight", 39, None), "ArrowLeft": ("ArrowLeft", 37, None),
    "Home": ("Home", 36, None), "End": ("End", 35, None), "Delete": ("Delete", 46, None),
    "z": ("KeyZ", 90, "z"), "y": ("KeyY", 89, "y"),
}


def key(browser, name, ctrl=False):
    code, virtual, typed = KEYS[name]
    down = {"type": "keyDown" if typed and not ctrl else "rawKeyDown", "key": name, "code": code,
            "windowsVirtualKeyCode": virtual, "modifiers": 2 if ctrl else 0}
    if typed and not ctrl:
        down["text"] = typed
    browser.call("Input.dispatchKeyEvent", **down)
    browser.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=code, windowsVirtualKeyCode=virtual,
                 modifiers=2 if ctrl else 0)


def focus(browser, kind, message, user):
    browser.evaluate("""Array.from(document.querySelectorAll('.handles .handle')).find((r) =>
      r.qvaroHandle.kind === %s && r.qvaroHandle.message === %d && r.qvaroHandle.user === %d).focus()"""
                     % (json.dumps(kind), message, user))


def user_story(browser, user):
    """What a user displayed, held back and whether it got stuck, from the record shown."""
    return browser.evaluate("""(() => {
      const data = JSON.parse(window.qvaroPlayground.record());
      const shown = [], held = [];
      let stuck = false;
      for (const e of data.events) {
        if (e[0] !== %d + 1) continue;
        const kind = data.kinds[e[1]];
        if (kind === 'received and displayed' || kind === 'displayed from buffer') shown.push(e[7]);
        if (kind === 'received and held back') held.push(e[7]);
        if (kind === 'stuck') stuck = true;
      }
      return { shown, held, stuck };
    })()""" % user)


def start(browser, lesson=LESSON):
    choose_order(browser, "")
    replace_text(browser, lesson)
    check(text(browser) == lesson, "the lesson was not typed")


PHOTO = """# Photo overtaken by Yes for User 1 only.
seed 7
users 2
0 text Photo @3,0
1 text Yes @0,0
"""


def dragging(browser):
    """A drag on an arrival changes its @ field, and the story as the core tells it."""
    start(browser, PHOTO)
    check(user_story(browser, 2)["held"] == [], "drag: User 2 holds %r back at first" % user_story(browser, 2))
    photo = handle(browser, "copy", 1, 2)
    check(photo["handle"]["extra"] == 0 and "Drag it" in photo["title"], "drag: the handle %r" % photo)
    drag(browser, photo, 3)
    check("0 text Photo @3,3\n" in text(browser), "drag: the text is %r" % text(browser))
    after = user_story(browser, 2)
    check(after["held"] == [2] and after["shown"] == [1, 2], "drag: User 2 now %r" % after)
    moved = handle(browser, "copy", 1, 2)
    check(moved["handle"]["extra"] == 3 and moved["x"] > photo["x"] + 50,
          "drag: the arrival did not move right: %r to %r" % (photo["x"], moved["x"]))
    said = narration(browser)
    check(said == "User 2\u2019s copy of Photo now takes 3 s more: User 2 holds \u201cYes\u201d back.",
          "drag: the narration says %r" % said)
    costs = browser.evaluate("window.qvaroPlayground.dragCosts()")
    check(len(costs) >= 2, "drag: the picture was not redrawn while dragging: %r" % costs)
    # Back by a drag to the left, past the start of the range: it snaps to 0 s.
    drag(browser, moved, -9)
    check("0 text Photo @3,0\n" in text(browser) and user_story(browser, 2)["held"] == [],
          "drag back: %r" % text(browser))
    check("no longer holds \u201cYes\u201d back" in narration(browser), "drag back: %r" % narration(browser))
    # Films take 10 s: a drag of one copy moves its arrival but holds nothing new.
    start(browser)
    film = handle(browser, "copy", 1, 1)
    drag(browser, film, -4)
    check("0 video Film @0,0,2\n" in text(browser), "drag of Film: %r" % text(browser))
    check(handle(browser, "copy", 1, 1)["x"] < film["x"] - 100, "drag of Film: the arrival did not move")
    check(narration(browser).endswith("now takes 4 s less: nothing else changes."), "drag of Film: %r" % narration(browser))
    # A finger on a tablet drags as a mouse does: pointer events.
    browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=2)
    try:
        hello = handle(browser, "copy", 2, 2)
        x, y = hello["x"], hello["y"]
        dx = 2 * perSecond(browser) * hello["scale"]
        browser.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        for k in range(1, 9):
            browser.call("Input.dispatchTouchEvent", type="touchMove", touchPoints=[{"x": x - dx * k / 8, "y": y}])
        browser.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    finally:
        browser.call("Emulation.setTouchEmulationEnabled", enabled=False)
    check("0 text Hello @0,1,1\n" in text(browser), "drag by touch: %r" % text(browser))
    print("ok  drag: the @ field and the story follow the arrival, by mouse and by touch; redrawn %d times while dragging"
          % len(costs))


def uplinks_and_seeded(browser):
    """An uplink is dragged by keys; arrivals that come from the seed say so and do not move."""
    start(browser, "seed 3\nusers 3\nrecover\n0 u2 text Hi @0,0,0\n0 text Gone @0,x,0\n")
    focus(browser, "uplink", 1, 2)
    was = browser.evaluate("document.activeElement.qvaroHandle.extra")
    key(browser, "End")
    check("0 u2+4 text Hi @0,0,0\n" in text(browser), "uplink: End gave %r" % text(browser))
    check(browser.evaluate("document.activeElement.qvaroHandle.kind") == "uplink", "uplink: the focus was lost")
    key(browser, "ArrowLeft")
    check("0 u2+3 text Hi" in text(browser), "uplink: Left gave %r (was %r)" % (text(browser), was))
    check("to reach the sequencer" in narration(browser), "uplink: narration %r" % narration(browser))
    fixed = browser.evaluate("""Array.from(document.querySelectorAll('.handles .handle.fixed'),
      (r) => [r.qvaroHandle.kind, r.getAttribute('aria-label'), r.getAttribute('tabindex')])""")
    kinds = sorted(set(f[0] for f in fixed))
    check({"request", "resend"} <= set(kinds), "seeded: handles %r" % kinds)
    check(all("cannot be dragged" in f[1] and f[2] is None for f in fixed), "seeded: %r" % fixed[:2])
    # The tooltip comes with the pointer.
    resend = handle(browser, kind="resend", message=2, user=2)
    browser.call("Input.dispatchMouseEvent", type="mouseMoved", x=resend["x"], y=resend["y"])
    tip = browser.evaluate("(document.querySelector('.handles .handle.fixed:hover title') || {}).textContent")
    check(tip == resend["title"], "seeded: the tooltip under the pointer is %r" % tip)
    before = text(browser)
    drag(browser, resend, 3)
    check(text(browser) == before, "seeded: a resend was dragged")
    print("ok  uplinks by key; %s arrivals say they come from the seed" % ", ".join(kinds))


def losses(browser):
    """A click loses a copy: the user goes stuck, or recovers with recovery on; a click brings it back."""
    start(browser, "seed 1\nusers 3\n0 text A @0,0,0\n0 text B @1,1,1\n1 text C @0,0,0\n")
    click(browser, handle(browser, "copy", 2, 2))
    check("0 text B @1,x,1\n" in text(browser), "loss: the text is %r" % text(browser))
    check(user_story(browser, 2)["stuck"], "loss: User 2 is not stuck")
    check("is lost" in narration(browser) and "User 2 is stuck" in narration(browser), "loss: %r" % narration(browser))
    browser.evaluate("document.getElementById('pg-recover').click()")
    check("\nrecover\n" in text(browser), "recovery on: %r" % text(browser))
    check(not user_story(browser, 2)["stuck"] and user_story(browser, 2)["shown"] == [1, 2, 3],
          "recovery on: User 2 %r" % user_story(browser, 2))
    check("no longer stuck" in narration(browser), "recovery: %r" % narration(browser))
    browser.evaluate("document.getElementById('pg-recover').click()")
    check("recover" not in text(browser), "recovery off: %r" % text(browser))
    click(browser, handle(browser, "lost", 2, 2))
    check("0 text B @1,,1\n" in text(browser), "brought back: %r" % text(browser))
    # Under another order a copy cannot be lost, and the handle and the narration say why.
    choose_order(browser, "agreed")
    copy = handle(browser, "copy", 2, 2)
    check("sequencer only" in copy["title"], "agreed: the title %r" % copy["title"])
    before = text(browser)
    click(browser, copy)
    check(text(browser) == before and narration(browser) == "Not done: expected no lost copy (x) with order agreed: losses and recovery are shown with the sequencer only.",
          "agreed: %r" % narration(browser))
    check(browser.evaluate("document.getElementById('pg-recover').disabled"), "agreed: recovery is not disabled")
    print("ok  losses: a click loses a copy and brings it back, recovery on and off, refused under agreed")


def controls(browser):
    """Users, order and seed: a setup line each; too few users for a sender is refused with the program's words."""
    start(browser, "# three senders\nseed 4\n\n0 u3 text A\n0 text B\n")
    users = browser.evaluate("document.getElementById('pg-users')")
    check(browser.evaluate("document.getElementById('pg-users').value") == "3", "users: %r" % users)

    def set_users(n):
        browser.evaluate("(() => { const u = document.getElementById('pg-users'); u.value = '%d';"
                         " u.dispatchEvent(new Event('change')); })()" % n)
    before = text(browser)
    set_users(2)
    check(text(browser) == before, "users 2: the text changed to %r" % text(browser))
    said = narration(browser)
    check(said == "Not done: expected a sender from u1 to u2 (the run has 2 users) or main.", "users 2: %r" % said)
    check(browser.evaluate("document.getElementById('pg-users').value") == "3", "users 2: the control kept 2")
    # The number itself is the core's to refuse, in its words.
    set_users(10)
    check(text(browser) == before and narration(browser) == "Not done: expected a whole number of users from 1 to 9.",
          "users 10: %r" % narration(browser))
    set_users(5)
    check(text(browser) == "# three senders\nseed 4\nusers 5\n\n0 u3 text A\n0 text B\n", "users 5: %r" % text(browser))
    check(told(browser)["users"] == 5 and "5 users now, from 3" in narration(browser), "users 5: %r" % narration(browser))
    choose_order(browser, "causal")
    check(told(browser)["order"] == "causal" and narration(browser).startswith("Order causal now"),
          "order: %r" % narration(browser))
    browser.evaluate("document.getElementById('pg-seed').click()")
    check(narration(browser).startswith("Seed ") and told(browser)["seed"] != "4", "seed: %r" % narration(browser))
    print("ok  controls: users (refused below a sender), order and seed")


def history(browser):
    """Undo and redo, by key and by button, over typing, drags, clicks and controls."""
    start(browser)
    typed = text(browser)
    focus(browser, "copy", 1, 1)
    key(browser, "Home")                      # a drag by key: Film @0,...
    after_key = text(browser)
    click(browser, handle(browser, "copy", 2, 3))  # a loss
    after_loss = text(browser)
    check("@0,3,x" in after_loss and "Film @0,0,2" in after_key, "history: %r" % after_loss)
    browser.evaluate("document.getElementById('pg-text').focus()")
    key(browser, "z", ctrl=True)
    check(text(browser) == after_key and narration(browser).startswith("Undone: the loss"), "undo 1: %r" % narration(browser))
    key(browser, "z", ctrl=True)
    check(text(browser) == typed, "undo 2: %r" % text(browser))
    key(browser, "y", ctrl=True)
    check(text(browser) == after_key, "redo 1: %r" % text(browser))
    browser.evaluate("document.getElementById('pg-redo').click()")
    check(text(browser) == after_loss and told(browser)["messages"] == 3, "redo 2: %r" % text(browser))
    check(browser.evaluate("document.getElementById('pg-redo').disabled"), "redo: the button is not disabled at the end")
    # The typing before the acts is undone too, as one run.
    browser.evaluate("document.getElementById('pg-undo').click(); document.getElementById('pg-undo').click();"
                     " document.getElementById('pg-undo').click()")
    check(text(browser) != typed and "Hello" not in text(browser), "undo of typing: %r" % text(browser)[:60])
    # A new act after undoing clears what could be redone.
    browser.evaluate("document.getElementById('pg-redo').click()")
    check(text(browser) == typed, "redo of typing: %r" % text(browser))
    focus(browser, "copy", 1, 2)
    key(browser, "ArrowRight")
    check(browser.evaluate("document.getElementById('pg-redo').disabled"), "a new act kept the redo")
    print("ok  history: undo and redo by key and button over typing, keys and clicks")


def comments_survive(browser):
    """Ten acts leave every comment, blank line and the spacing of untouched lines as they were."""
    lesson = "# Lesson: overtaking\n\n#   spaced   comment\nseed   7\nusers 3\n\n0 video Film\t@4,0,2\n# between\n0 text Hello @0,3,1\n\n1 text World\n# the end\n"
    start(browser, lesson)
    acts = [("copy", 1, 1, "ArrowLeft"), ("copy", 1, 2, "ArrowRight"), ("copy", 2, 3, "End"),
            ("copy", 3, 1, "Home"), ("copy", 3, 2, "Delete"), ("copy", 1, 3, "ArrowRight"),
            ("lost", 3, 2, "Delete"), ("copy", 2, 1, "End"), ("copy", 3, 3, "ArrowLeft"), ("copy", 2, 2, "Home")]
    done = 0
    for kind, message, user, name in acts:
        before = text(browser)
        focus(browser, kind, message, user)
        key(browser, name)
        done += text(browser) != before
    check(done >= 9, "comments: only %d of the acts changed the text: %r" % (done, text(browser)))
    browser.evaluate("document.getElementById('pg-recover').click()")
    after = text(browser).split("\n")
    kept = [line for line in lesson.split("\n") if line.startswith("#") or line == "" or line.startswith("seed")]
    check([line for line in after if line.startswith("#") or line == "" or line.startswith("seed")] == kept,
          "comments: %r" % after)
    film = [line for line in after if "Film" in line]
    check(film and film[0].startswith("0 video Film\t@"), "comments: the tab before the @ field went: %r" % film)
    print("ok  comments: 11 acts, every comment, blank line and spacing kept")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True, help="playground.html as built")
    parser.add_argument("--chromium", default=None)
    args = parser.parse_args()
    url = "file://" + os.path.abspath(args.page)

    def acts(browser):
        open_page(browser, url)
        dragging(browser)
        uplinks_and_seeded(browser)
        losses(browser)
        controls(browser)
        history(browser)
        comments_survive(browser)
        browser.drain(0.3)
        problems = browser.problems(url)
        check(not problems, "the page: %s" % problems)
        print("ok  no request and no error")

    return in_browser(find_chromium(args.chromium), acts, "1280,720")


if __name__ == "__main__":
    sys.exit(main())
