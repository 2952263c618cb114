#!/usr/bin/python3
"""Processes that crash, in the replay page, in headless Chromium over the DevTools protocol.

The program writes pages of scenarios with crash and restart lines (under each order,
with and without recovery, and one page of all the orders); each page is stepped
forth to its end and back to its start. At every step the cards must say which
process is down and since when, how much reached it while it was down, and after a
restart under the sequencer when its user has caught up; the sentence of each crash,
restart, loss at a down process and message not sent must be the one the record
calls for. Stepping back, and opening the page at a step by its address, must show
exactly what stepping forth showed; a word that looks like markup stays text; a
run without crashes gets none of it.

  crash_replay_browser_test.py --qvaro build/default/qvaro --folder /tmp/crash-pages [--all]

The test command steps through a few of the runs (QUICK: crashes and restarts under the sequencer with and
without recovery, losses at a down process, agreement); --all steps through every one. Every step's sentence
of every run under every order is checked against the core's by sentence_sweep.py.

Exit 77 (skipped) when Chromium or python3-websocket is missing.
"""

import argparse
import copy
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from replay_page_browser_test import (abbreviated, board_line, check, displayed_numbers, find_chromium, in_browser,  # noqa: E402
                                      page_data, url_of)

# User 2 misses copy 2 while it is down and displays copy 1 after its restart: with
# recovery it learns of copy 3, asks for 2 and catches up; without, it never can.
LATE_COPY = "0 text A\n1 crash u2\n1 text B\n3 restart u2\n1 text C\n"

# User 2 misses copies and the announcement of the last number while it is down,
# catches up after asking for them, then goes on displaying the next message.
CATCHES_UP = ("users 3\n0 text A\n0.5 crash u2\n0.2 text B @x,0,0\n0.5 text C\n20 restart u2\n5 text D\n"
              "30 text E\n")

# Users send; User 2 is down when its own message is due and misses the others'.
# One word looks like markup.
USERS_SEND = ("users 3\n0 u1 text Hi\n0.5 crash u2\n0.5 u3 image <img/src=x/onerror=window.qvaroPwned=1>\n"
              "1 u2 text Late\n0.5 u1 text Mid\n8 restart u2\n1 u1 text Bye\n")

# User 2 goes down twice: nothing reaches it the first time, two copies the second.
TWICE = "users 3\n0 text A\n0.5 crash u2\n2 restart u2\n0.5 text B\n0.5 crash u2\n5 restart u2\n1 text C\n"

# The sequencer goes down: Main's message and the users' never get a number.
SEQUENCER_DOWN = "users 3\n0 text A\n0.5 u1 text B\n1 crash sequencer\n0.5 text C\n0.5 u2 text D\n"

# Under agreement User 2 crashes holding messages and gathering proposals for its own;
# the proposals and a final priority reach it while it is down.
AGREED_HOLDS = "users 3\n0 u2 text Mine\n0.5 u1 text Other\n4 crash u2\n10 restart u2\n1 u3 text Last\n"

# Under agreement User 2 crashes and restarts before the proposals for its own
# message come: it has forgotten the ones it gathered, so they come to nothing.
AGREED_FORGETS = "users 3\n0 u2 text Mine\n0.5 crash u2\n0.5 restart u2\n1 u1 text Other\n"

# User 2 crashes holding copy 3 back while it waits for the video, copy 2.
HOLDS_AT_CRASH = "users 3\n0 text A\n0.1 video V\n0.1 text T\n6 crash u2\n3 restart u2\n1 text E\n"

# Under agreement User 3 is down while message 2 comes: the others display message 1
# and hold message 2, which waits for User 3's proposal for good.
AGREED_MISSED = "users 3\n0 text One @0,0,0\n1.5 crash u3\n0.5 text Two @0,0,0\n2 restart u3\n"

# name, scenario, options: every page of one run.
RUNS = (
    ("late-copy", LATE_COPY, ["--recover"]),
    ("late-copy-unrecovered", LATE_COPY, []),
    ("catches-up", CATCHES_UP, ["--recover"]),
    ("holds-at-crash", HOLDS_AT_CRASH, ["--recover"]),
    ("twice", TWICE, ["--recover"]),
    ("sequencer-down", SEQUENCER_DOWN, ["--recover"]),
    ("users-send", USERS_SEND, []),
    ("users-send-none", USERS_SEND, ["--order", "none"]),
    ("users-send-fifo", USERS_SEND, ["--order", "fifo"]),
    ("users-send-causal", USERS_SEND, ["--order", "causal"]),
    ("users-send-agreed", USERS_SEND, ["--order", "agreed"]),
    ("agreed-holds", AGREED_HOLDS, ["--order", "agreed"]),
    ("agreed-forgets", AGREED_FORGETS, ["--order", "agreed"]),
    ("sequencer-down-none", SEQUENCER_DOWN, ["--order", "none"]),
    ("agreed-missed", AGREED_MISSED, ["--order", "agreed"]),
)

# The runs the test command steps through: together they crash and restart users under
# the sequencer with and without recovery, lose things at down processes, and crash
# under agreement, and they hold the markup word.
QUICK = ("late-copy", "late-copy-unrecovered", "catches-up", "users-send-none", "agreed-holds", "agreed-missed")

# After a restart under the sequencer: the numbers User 2's card says it caught up
# to, in the order they are said.
CAUGHT_UP = {
    "late-copy": [3],
    "late-copy-unrecovered": [],
    "catches-up": [4],
    "holds-at-crash": [4],
    "twice": [3],
    "users-send": [],
}

LOST, CRASHED, RESTARTED, NOT_SENT = "lost at a down process", "crashed", "restarted", "not sent, sender down"

# Everything a step shows: the sentence, every card (its look, notes, numbers and
# buffer), the table's rows and the step.
SNAPSHOT = """(() => {
  const shown = (node) => node !== null && node.getClientRects().length > 0;
  const cards = Array.from(document.querySelectorAll('#qv-panel .card'), (card) => {
    const note = card.querySelector('.process-note');
    const lost = card.querySelector('.lost-down');
    return {
      name: card.getAttribute('aria-label'),
      className: Array.from(card.classList).sort().join(' '),
      note: shown(note) ? note.textContent : '',
      noteClass: note ? Array.from(note.classList).sort().join(' ') : null,
      lost: shown(lost) ? lost.textContent : '',
      when: card.querySelector('.when').textContent,
      held: Array.from(card.querySelectorAll('.buffer li[data-seq]'), (li) => Number(li.dataset.seq)),
      priorities: Array.from(card.querySelectorAll('.buffer li[data-seq] .priority'), (node) => node.textContent),
      waits: Array.from(card.querySelectorAll('.buffer .waiting'), (node) => node.textContent),
      displayed: (card.querySelector('.displayed') || {}).textContent || '',
      text: card.querySelector('dl').textContent,
    };
  });
  return {
    step: window.qvaroReplay.step(),
    stepText: document.getElementById('qv-step').textContent,
    sentence: document.getElementById('narration').textContent,
    cards,
    rows: Array.from(document.querySelectorAll('#qv-messages tr'), (tr) => tr.className),
  };
})()"""


def write_pages(qvaro, folder, names):
    """Runs the program on the scenarios named: the page of each run, and one page of every order."""
    for name, scenario, options in [run for run in RUNS if run[0] in names] + [("compare", USERS_SEND, ["--compare", "--recover"])]:
        source = os.path.join(folder, name + ".txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(scenario)
        page = os.path.join(folder, name + ".html")
        # At the fastest speed: a seeded run tells the same story at every speed.
        done = subprocess.run([qvaro, "--scenario", source, "--seed", "7", "--speed", "1000", "--html", page, "--yes"] + options,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
        check(done.returncode == 0, "%s: the program failed (%d): %s" % (name, done.returncode, done.stderr[-400:]))


class Run:
    """A run's data as the test reads it on its own: its events by kind, and what each step did."""

    def __init__(self, data):
        self.data = data
        self.order = data["order"]
        self.kinds = data["kinds"]
        self.events = data["events"]
        self.messages = data["messages"]
        self.decimals = 1
        while self.decimals < 9 and any(e[5] % 10 ** (9 - self.decimals) for e in self.events):
            self.decimals += 1

    def kind(self, k):
        """The kind of event k (from 1, as steps count)."""
        return self.kinds[self.events[k - 1][1]]

    def time(self, ns):
        """Run time as the board writes it."""
        whole, fraction = divmod(ns, 1_000_000_000)
        return "%d.%s s" % (whole, ("%09d" % fraction)[:self.decimals])

    def down_since(self, step):
        """Each task that is down after `step` events: the instant it went down."""
        down = {}
        for e in self.events[:step]:
            kind = self.kinds[e[1]]
            if kind == CRASHED:
                down[e[0]] = e[5]
            elif kind == RESTARTED:
                down.pop(e[0], None)
        return down

    def lost_at_down(self, step):
        counts = {}
        for e in self.events[:step]:
            if self.kinds[e[1]] == LOST:
                counts[e[0]] = counts.get(e[0], 0) + 1
        return counts

    def last_displayed(self, task, step):
        """The last number a user displayed (under the sequencer), 0 for none."""
        shown = [e[3] for e in self.events[:step] if e[0] == task and self.kinds[e[1]] in (
            "received and displayed", "displayed from buffer")]
        return shown[-1] if shown else 0

    def word(self, line):
        return self.messages[line - 1]["word"]

    def sentence(self, step):
        """The sentence event `step` calls for: (the whole of it, or None; parts it must have)."""
        e = self.events[step - 1]
        task, user, seq, attempt, text, line = e[0], e[2], e[3], e[4], board_line(self.data, e[6]), e[7]
        kind = self.kind(step)
        u = task - 1
        sequencer = self.order == "sequencer"
        if kind == CRASHED:
            if task == 1:
                return ("The sequencer crashes: nothing more can be numbered, and every user will stop." if sequencer else
                        "The sequencer crashes: order %s does not use it, so nothing changes." % self.order), []
            parts = ["User %d crashes: " % u, " Until it restarts, whatever reaches it is lost."]
            if sequencer:
                last = self.last_displayed(task, step)
                parts.append("; it keeps the last number it displayed, %d." % last if last else "; it has displayed nothing yet.")
                held = self.held_back(task, step)
                if held:
                    parts.append(("the copy it held back, %d" if len(held) == 1 else "the copies it held back, %s") % (
                        held[0] if len(held) == 1 else ", ".join(map(str, held[:-1])) + " and %d" % held[-1]))
            elif self.order == "agreed":
                parts.append("User %d crashes: it keeps " % u)
            elif self.order == "none":
                parts.append("with no order it held nothing back.")
            return None, parts
        if kind == RESTARTED:
            if not sequencer:
                lost = sum(1 for e2 in self.events[self.crash_before(task, step):step - 1]
                           if e2[0] == task and self.kinds[e2[1]] == LOST)
                return None, ["User %d restarts: " % u,
                              " reached it while it was down and " if lost else "; nothing reached it while it was down."]
            last = self.last_displayed(task, step)
            parts = ["User %d restarts " % u + ("with the last number it displayed, %d" % last if last else "having displayed nothing yet")]
            if 1 in self.down_since(step):
                parts.append("; the sequencer is down, so no copy or announcement will come.")
            elif (any(e2[0] == task and self.kinds[e2[1]] == LOST for e2 in self.events[self.crash_before(task, step):step - 1])
                  or self.held_back(task, self.crash_before(task, step) + 1)):
                parts.append("; it will learn what it missed from the next copy or announcement." if self.data["recover"]
                             else "; without recovery it cannot ask for what it missed.")
            else:
                parts.append("; it lost nothing while it was down.")
            return None, parts
        if kind == NOT_SENT:
            what = ("reply " if self.messages[line - 1].get("replyTo") else "message ") + "\u201C%s\u201D" % self.word(line)
            if task in self.down_since(step):
                return "User %d was down when its %s was due: it is not sent." % (u, what), []
            return "User %d crashed while it waited to send its %s: it is not sent." % (u, what), []
        if kind == LOST:
            what = text.split(", ", 2)[2]  # after the line's name and its time
            quoted = "\u201C%s\u201D" % self.word(line) if line else ""
            if what.startswith("Seq "):
                resend = " (resend %d)" % attempt if attempt else ""
                return "Copy %d for User %d%s is lost: User %d is down." % (seq, u, resend, u), []
            if what.startswith("Last Seq "):
                return "The sequencer\u2019s word that the last number is %d is lost: User %d is down." % (seq, u), []
            if what.startswith("Message from Main"):
                return "Main\u2019s message %s is lost: the sequencer is down, so it gets no number." % quoted, []
            if what.startswith("Message from User "):
                return "User %d\u2019s message %s is lost: the sequencer is down, so it gets no number." % (user, quoted), []
            if what.startswith("Request for Seq "):
                return "User %d\u2019s request for copy %d is lost: the sequencer is down." % (user, seq), []
            if what.startswith("Message "):
                sender = self.messages[line - 1].get("sender", 0)
                name = "User %d" % sender if sender else "Main"
                return "%s\u2019s %s for User %d is lost: User %d is down, and nothing sends it again." % (name, quoted, u, u), []
            if what.startswith("Proposal "):
                priority = what.split(" ")[1]
                return "User %d\u2019s proposal %s for %s is lost: its sender, User %d, is down." % (user, priority, quoted, u), []
            if what.startswith("Final "):
                priority = what.split(" ")[1].rstrip(",")
                return None, ["The final priority %s of %s for User %d is lost: User %d is down" % (priority, quoted, u, u)]
            raise AssertionError("a loss the test does not know: " + text)
        if kind == "proposal received":
            # The board line says when the sender had forgotten what it gathered.
            forgot = "but it forgot the proposals it had gathered when it crashed"
            return None, ([forgot] if text.endswith(", forgotten in the crash") else []), [forgot]
        return None, []

    def held_back(self, task, step):
        """Under the sequencer, the copies a user holds back just before event `step`, one it has not crashed since."""
        held = set()
        for e in self.events[:step - 1]:
            if e[0] != task:
                continue
            kind = self.kinds[e[1]]
            if kind == "received and held back":
                held.add(e[3])
            elif kind in ("displayed from buffer", "received and displayed"):
                held.discard(e[3])
            elif kind == CRASHED:
                held = set()
        return sorted(held)

    def crash_before(self, task, step):
        """The index of the task's last crash before event `step`."""
        for k in range(step - 1, -1, -1):
            if self.events[k][0] == task and self.kinds[self.events[k][1]] == CRASHED:
                return k
        return 0


# The core's changes of each step, as the page's data holds them (pageChangesJson).
CARD_FIELDS = {"s": "sent", "n": "lastNumber", "k": "lastKnown", "l": "lostCopies", "x": "downSince",
               "a": "lostAtDown", "c": "caughtUp", "w": "waiting", "t": "note"}


def core_cards(data):
    """Each process's card after each step (index 0: before the first), as the core's changes set it."""
    cards = [{"displayed": [], "buffer": [], "downSince": -1, "lostAtDown": 0, "caughtUp": 0, "waiting": None, "note": ""}
             for _ in range(2 + data["users"])]
    steps = [copy.deepcopy(cards)]
    for change in data["states"]:
        if change:
            card = cards[change[0]]
            for field, value in zip(change[1::2], change[2::2]):
                if field == "d":
                    card["displayed"].append(value)
                elif field == "r":
                    card["buffer"] = [h for h in card["buffer"] if h[0] != value]
                elif field == "h":
                    card["buffer"].insert(value[4], value)
                else:
                    card[CARD_FIELDS[field]] = value
        steps.append(copy.deepcopy(cards))
    return steps


def core_sentence(data, step):
    """The core's sentence of step `step` (from 1): its pattern with its values in place."""
    say = data["says"][step - 1]
    parts = data["sayings"][say[0]].split("{}")
    return parts[0] + "".join(str(value) + part for value, part in zip(say[1:], parts[1:]))


def check_core_cards(core, step, snap, where):
    """The cards show the core's state: what each user displayed and holds, with the priorities and
    which are final, what it waits for, down or up, what reached it while down, and why it is stuck."""
    for task, card in enumerate(snap["cards"]):
        want = core[step][task]
        about = "%s step %d, %s" % (where, step, card["name"])
        check((" down" in " " + card["className"] + " ") == (want["downSince"] >= 0), "%s: down or up" % about)
        check(card["lost"] == (str(want["lostAtDown"]) if want["lostAtDown"] else ""), "%s: lost %r" % (about, card["lost"]))
        if task < 2:
            continue
        check(displayed_numbers(card["displayed"]) == abbreviated(want["displayed"]),
              "%s: displayed %r, the core says %r" % (about, card["displayed"], want["displayed"]))
        held = sorted(want["buffer"], key=lambda h: h[0])
        check(card["held"] == [h[0] for h in held], "%s: holds %r, the core says %r" % (about, card["held"], held))
        check(card["priorities"] == [h[2] + (" final" if h[3] else "") for h in held if h[2]],
              "%s: priorities %r, the core says %r" % (about, card["priorities"], held))
        waits = [want["note"]] if held and want["note"] else []
        waiting = want["waiting"]
        if waiting and waiting[0]:
            waits.append("stuck: waiting for " + waiting[3] if waiting[3] else "stuck: copy %d can no longer come" % waiting[0])
        check(card["waits"] == waits, "%s: %r, the core says %r" % (about, card["waits"], waits))


def check_step(run, step, snap, where):
    """What the cards and the sentence must show after `step` events."""
    check(snap["step"] == step, "%s: at step %d, not %d" % (where, snap["step"], step))
    down = run.down_since(step)
    lost = run.lost_at_down(step)
    for task, card in enumerate(snap["cards"]):
        about = "%s step %d, %s" % (where, step, card["name"])
        is_down = " down" in " " + card["className"] + " "
        check(is_down == (task in down), "%s: shown %s" % (about, "down" if is_down else "up"))
        if task in down:
            check(card["note"] == "down since " + run.time(down[task]), "%s: note %r" % (about, card["note"]))
            check("caught-up" not in card["noteClass"], "%s: a down note in the caught-up colour" % about)
        elif card["note"]:
            check(run.order == "sequencer" and task >= 2 and card["note"].startswith("caught up to "),
                  "%s: note %r on a card that is up" % (about, card["note"]))
        check(card["lost"] == (str(lost[task]) if task in lost else ""),
              "%s: lost while down %r, the record says %d" % (about, card["lost"], lost.get(task, 0)))
        if task == 0:
            check(card["noteClass"] is None, "%s: Main gets a note although it never crashes" % about)
    if step == 0:
        return
    sentence = snap["sentence"]
    check(sentence == core_sentence(run.data, step), "%s step %d: %r, the core says %r" % (
        where, step, sentence, core_sentence(run.data, step)))
    whole, parts, *unsaid = run.sentence(step)
    if whole is not None:
        check(sentence == whole or (step == len(run.events) and sentence.startswith(whole + " End of the run.")),
              "%s step %d (%s): %r, want %r" % (where, step, run.kind(step), sentence, whole))
    for part in parts:
        check(part in sentence, "%s step %d (%s): %r does not say %r" % (where, step, run.kind(step), sentence, part))
    for part in (unsaid[0] if unsaid else []):
        check(part in parts or part not in sentence, "%s step %d (%s): %r says %r" % (where, step, run.kind(step), sentence, part))
    check(not sentence.startswith("User %d: " % (run.events[step - 1][0] - 1)) and ": %s." % run.kind(step) not in sentence,
          "%s step %d: no sentence of its own for %r: %r" % (where, step, run.kind(step), sentence))


def across_steps(run, forth, where):
    """What a step shows against the steps before it: what a crash keeps of a user's
    buffer, the rows of messages never sent, and how long a user has waited for a copy
    it asks for again (never since before its restart)."""
    never_sent = {e[7] for e in run.events if run.kinds[e[1]] == NOT_SENT}
    restarted = {}
    for step in range(1, len(forth)):
        e = run.events[step - 1]
        task, kind = e[0], run.kind(step)
        for line in never_sent:
            check("future" in forth[step]["rows"][line - 1].split(),
                  "%s step %d: message %d, never sent, shows in the table as sent" % (where, step, line))
        if kind == CRASHED and task >= 2:
            held = forth[step]["cards"][task]["held"]
            kept = forth[step - 1]["cards"][task]["held"] if run.order == "agreed" else []
            check(held == kept, "%s step %d: User %d holds %r after its crash, want %r" % (where, step, task - 1, held, kept))
        elif kind == RESTARTED:
            restarted[task] = e[5]
        elif kind == "resend requested" and task in restarted:
            # It asks once it has waited for a gap it noticed since its restart.
            sentence = forth[step]["sentence"]
            check(" has waited " in sentence, "%s step %d: %r does not say how long it waited" % (where, step, sentence))
            waited = float(sentence.split(" has waited ")[1].split(" s ")[0])
            check(waited * 1e9 <= e[5] - restarted[task] + 1,
                  "%s step %d: %r, but User %d restarted at %d ns" % (where, step, sentence, task - 1, restarted[task]))


def caught_up(run, forth, where, want):
    """The caught-up notes on User 2's card: said at a display of that number, kept until its next event."""
    said, shown = [], None
    for step in range(1, len(forth)):
        note = forth[step]["cards"][3]["note"]
        e = run.events[step - 1]
        says = "User 2 has caught up since its restart" in forth[step]["sentence"]
        if note.startswith("caught up to "):
            number = int(note[len("caught up to "):])
            check(says == (shown != number), "%s step %d: the sentence %r with the note %r" % (
                where, step, forth[step]["sentence"], note))
            if shown != number:
                check(e[0] == 3 and run.kind(step) in ("received and displayed", "displayed from buffer") and e[3] == number,
                      "%s step %d: %r said at a %s of %d by task %d" % (where, step, note, run.kind(step), e[3], e[0]))
                said.append(number)
            else:
                check(e[0] != 3, "%s step %d: %r kept through User 2's %s" % (where, step, note, run.kind(step)))
            shown = number
        else:
            check(not says, "%s step %d: %r without the card's note" % (where, step, forth[step]["sentence"]))
            check(shown is None or e[0] == 3, "%s step %d: the caught-up note went without an event of User 2" % (where, step))
            shown = None
    check(said == want, "%s: User 2 caught up to %r, want %r" % (where, said, want))


def step_through(browser, folder, name):
    """Forth to the end and back to the start, key by key; then a few steps by address."""
    path = os.path.join(folder, name + ".html")
    url = url_of(path)
    run = Run(page_data(path))
    n = len(run.events)
    check(any(run.kind(k) == CRASHED for k in range(1, n + 1)), name + ": the run has no crash")
    browser.call("Page.navigate", url="about:blank")
    browser.open(url)
    core = core_cards(run.data)
    forth = [browser.evaluate(SNAPSHOT)]
    check_step(run, 0, forth[0], name)
    check_core_cards(core, 0, forth[0], name)
    check("crash" in browser.evaluate("document.getElementById('qv-summary').textContent"),
          name + ": the summary does not count the crashes")
    for step in range(1, n + 1):
        browser.key("ArrowRight")
        forth.append(browser.evaluate(SNAPSHOT))
        check_step(run, step, forth[step], name)
        check_core_cards(core, step, forth[step], name)
    for step in range(n - 1, -1, -1):
        browser.key("ArrowLeft")
        back = browser.evaluate(SNAPSHOT)
        check(back == forth[step], "%s: back at step %d shows %r, forth showed %r" % (name, step, back, forth[step]))
    across_steps(run, forth, name)
    if name == "agreed-missed":
        # The card and the sentence say what the verdict says, and no "can no longer come" for a
        # copy the user holds.
        end = forth[n]["cards"][2]
        why = "waiting for User 3's proposal; User 3 was down when message 2 came"
        check(end["held"] == [2] and end["waits"][-1:] == ["stuck: " + why],
              "%s: User 1 ends holding %r, saying %r" % (name, end["held"], end["waits"]))
        check(all("can no longer come" not in w for c in forth[n]["cards"] for w in c["waits"]),
              "%s: a card says a held copy can no longer come" % name)
    if name in CAUGHT_UP:
        caught_up(run, forth, name, CAUGHT_UP[name])
    # Opened at a step: at each new kind of event and just after it, as stepping showed it.
    steps = sorted({k for k in range(1, n + 1) if run.kind(k) in (CRASHED, RESTARTED, LOST, NOT_SENT)} |
                   {k + 1 for k in range(1, n) if run.kind(k) in (CRASHED, RESTARTED)} | {n})
    for step in steps:
        browser.call("Page.navigate", url="about:blank")
        browser.open(url + "#step=%d" % step)
        opened = browser.evaluate(SNAPSHOT)
        # A page opened at a step marks no row as the latest event's until it steps.
        stepped = dict(forth[step], rows=[row.replace("current", "").strip() for row in forth[step]["rows"]])
        check(opened == stepped, "%s: opened at step %d shows %r, stepping showed %r" % (name, step, opened, stepped))
    check(browser.evaluate("window.qvaroPwned === undefined && document.querySelectorAll('img').length === 0"),
          name + ": a word became markup")
    problems = browser.problems(url)
    check(not problems, "%s: %s" % (name, problems))
    counts = {kind: sum(1 for k in range(1, n + 1) if run.kind(k) == kind) for kind in (CRASHED, RESTARTED, LOST, NOT_SENT)}
    print("ok  %s: %d steps forth and back, %d opened by address; %s" % (
        name, n, len(steps), ", ".join("%d %s" % (c, k) for k, c in counts.items() if c)))


def markup_word(browser, folder):
    """The word that looks like markup is in the sentences of its loss as typed."""
    path = os.path.join(folder, "users-send-none.html")
    run = Run(page_data(path))
    browser.call("Page.navigate", url="about:blank")
    browser.open(url_of(path))
    said = 0
    for step in range(1, len(run.events) + 1):
        browser.key("ArrowRight")
        if run.kind(step) == LOST and run.events[step - 1][7] == 2:
            sentence = browser.evaluate("document.getElementById('narration').textContent")
            check("\u201C<img/src=x/onerror=window.qvaroPwned=1>\u201D" in sentence, "markup word: %r" % sentence)
            said += 1
    check(said == 1, "markup word: said %d times" % said)
    check(browser.evaluate("window.qvaroPwned === undefined && document.querySelectorAll('#narration *').length === 0"),
          "markup word: the sentence holds elements")
    print("ok  markup word: said as typed in the sentence of its loss")


def compare(browser, folder):
    """The page of every order: a switch keeps the run time, and the cards say who is down then."""
    path = os.path.join(folder, "compare.html")
    url = url_of(path)
    runs = {run["order"]: Run(run) for run in page_data(path)["orders"]}
    browser.call("Page.navigate", url="about:blank")
    browser.open(url)
    switches = 0
    for order, run in runs.items():
        crash = next(k for k in range(1, len(run.events) + 1) if run.kind(k) == CRASHED)
        for step in (crash, crash + 1, len(run.events)):
            browser.evaluate("location.hash = %s" % json.dumps("#order=%s&step=%d" % (order, step)))
            browser.drain(0.1)
            for _ in range(len(runs)):
                snap = browser.evaluate(SNAPSHOT)
                now = browser.evaluate("window.qvaroReplay.order")
                check_step(runs[now], snap["step"], snap, "compare " + now)
                browser.key("o")
                switches += 1
    problems = browser.problems(url)
    check(not problems, "compare: %s" % problems)
    print("ok  compare: %d switches between %d orders, the cards right after each" % (switches, len(runs)))


def without_crashes(browser, folder, qvaro):
    """A run without crashes: no note, no count, no look of a down card, nothing in the summary."""
    source = os.path.join(folder, "plain.txt")
    with open(source, "w", encoding="utf-8") as f:
        f.write("0 text A\n1 text B @x,0,0\n1 image C\n")
    page = os.path.join(folder, "plain.html")
    subprocess.run([qvaro, "--scenario", source, "--seed", "7", "--speed", "1000", "--recover", "--html", page, "--yes"],
                   stdout=subprocess.DEVNULL, check=True, timeout=120)
    browser.call("Page.navigate", url="about:blank")
    browser.open(url_of(page))
    browser.key("End")
    found = browser.evaluate("""[document.querySelectorAll('.process-note, .lost-down, .card.down').length,
        document.getElementById('qv-summary').textContent]""")
    check(found[0] == 0 and "crash" not in found[1], "plain: %r" % found)
    print("ok  plain: a run without crashes shows none of their notes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qvaro", required=True, help="the program, to write the pages")
    parser.add_argument("--folder", required=True, help="where the pages are written")
    parser.add_argument("--chromium", default=None)
    parser.add_argument("--all", action="store_true", help="step through every run, not only the quick ones")
    args = parser.parse_args()
    executable = find_chromium(args.chromium)
    names = [name for name, _, _ in RUNS if args.all or name in QUICK]

    def pages(browser):
        os.makedirs(args.folder, exist_ok=True)
        write_pages(args.qvaro, args.folder, names)
        for name in names:
            step_through(browser, args.folder, name)
        markup_word(browser, args.folder)
        compare(browser, args.folder)
        without_crashes(browser, args.folder, args.qvaro)

    return in_browser(executable, pages)


if __name__ == "__main__":
    sys.exit(main())
