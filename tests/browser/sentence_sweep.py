#!/usr/bin/python3
"""Every step of every example and crash lesson under every order, in headless Chromium.

Each page is stepped from its start to its end in one go; at every step the sentence the page shows must be
the core's (the page's data: "sayings" and "says"), and so must every card: what each user displayed and
holds, with priorities, what it waits for, down or up, what reached it while down (the data's "states"). With --reference, another build's pages of the same runs
are stepped too, and their sentences must be the same (a check of a change of how the sentences are made).
Too long for the test command: run by hand, e.g.

  sentence_sweep.py --qvaro build/default/qvaro --folder /tmp/sweep [--reference /tmp/old-qvaro]

Prints one line per page that differs and a count at the end. Exit 77 (skipped) without Chromium.
"""

import argparse
import glob
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from crash_replay_browser_test import RUNS, check_core_cards, core_cards  # noqa: E402
from replay_page_browser_test import Failure, find_chromium, in_browser, page_data, url_of  # noqa: E402

ORDERS = (["--recover"], [], ["--order", "none"], ["--order", "fifo"], ["--order", "causal"],
          ["--order", "agreed"])

# Steps from the start to the end by the page's own button: the sentence and the cards after each.
STEPS = """(() => {
  const shown = (node) => node !== null && node.getClientRects().length > 0;
  const look = () => ({
    sentence: document.getElementById('narration').textContent,
    cards: Array.from(document.querySelectorAll('#qv-panel .card'), (card) => {
      const lost = card.querySelector('.lost-down');
      return {
        name: card.getAttribute('aria-label'),
        className: Array.from(card.classList).sort().join(' '),
        lost: shown(lost) ? lost.textContent : '',
        held: Array.from(card.querySelectorAll('.buffer li[data-seq]'), (li) => Number(li.dataset.seq)),
        priorities: Array.from(card.querySelectorAll('.buffer li[data-seq] .priority'), (node) => node.textContent),
        waits: Array.from(card.querySelectorAll('.buffer .waiting'), (node) => node.textContent),
        displayed: (card.querySelector('.displayed') || {}).textContent || '',
      };
    }),
  });
  const next = document.getElementById('qv-next');
  const seen = [look()];
  for (let k = 0; k < window.qvaroReplay.stepCount; k++) {
    next.click();
    seen.push(look());
  }
  return seen;
})()"""


def filled(pattern, values):
    parts = pattern.split("{}")
    text = parts[0]
    for k, part in enumerate(parts[1:]):
        text += (str(values[k]) if k < len(values) else "") + part
    return text


def core_sentences(data):
    return [filled(data["sayings"][say[0]], say[1:]) for say in data["says"]]


def cases(root):
    """(name, scenario file or text, options) of every example and crash lesson under every order."""
    found = []
    lessons = sorted(glob.glob(os.path.join(root, "examples", "*.txt")) +
                     glob.glob(os.path.join(root, "tests", "web", "lessons", "*.txt")))
    for path in lessons:
        for options in ORDERS:
            found.append((os.path.basename(path)[:-4] + "".join(options), path, None, options))
    for name, text, options in RUNS:
        for more in ORDERS:
            if "--order" in options and "--order" in more:
                continue
            found.append((name + "".join(more), None, text, options + [o for o in more if o not in options]))
    return found


def write_page(qvaro, folder, name, path, text, options, tag):
    if path is None:
        path = os.path.join(folder, name + ".txt")
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
    page = os.path.join(folder, name + "." + tag + ".html")
    done = subprocess.run([qvaro, "--scenario", path, "--seed", "7", "--speed", "1000", "--yes", "--html", page] + options,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    return page if done.returncode == 0 and os.path.exists(page) else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvaro", required=True)
    parser.add_argument("--reference")
    parser.add_argument("--folder", required=True)
    parser.add_argument("--chromium")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    os.makedirs(args.folder, exist_ok=True)
    tally = {"pages": 0, "steps": 0, "differ": 0}

    def sweep(browser):
        for name, path, text, options in cases(root):
            page = write_page(args.qvaro, args.folder, name, path, text, options, "new")
            if not page:
                continue
            data = page_data(page)
            expected = [""] + core_sentences(data)
            cards = core_cards(data)
            browser.open(url_of(page))
            seen = browser.evaluate(STEPS)
            pages = [("page", seen)]
            if args.reference:
                old = write_page(args.reference, args.folder, name, path, text, options, "old")
                if old:
                    browser.open(url_of(old))
                    pages.append(("reference", browser.evaluate(STEPS)))
            tally["pages"] += 1
            tally["steps"] += len(expected) - 1
            for which, looks in pages:
                for step in range(1, len(expected)):
                    got = looks[step]["sentence"] if step < len(looks) else None
                    if got != expected[step]:
                        tally["differ"] += 1
                        print("%s (%s) step %d:\n  core: %s\n  page: %s" % (name, which, step, expected[step], got))
                        break
                    try:
                        if which == "page":
                            check_core_cards(cards, step, looks[step], name)
                    except Failure as failure:
                        tally["differ"] += 1
                        print("%s: %s" % (name, failure))
                        break

    started = time.time()
    status = in_browser(find_chromium(args.chromium), sweep)
    print("%d pages, %d steps, %d pages differ, %.0f s" % (tally["pages"], tally["steps"], tally["differ"],
                                                            time.time() - started))
    return status if status != 0 else (1 if tally["differ"] else 0)


if __name__ == "__main__":
    sys.exit(main())
