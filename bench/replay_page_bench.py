#!/usr/bin/python3
"""The --html replay page of a long run, measured in headless Chromium (a benchmark to run by hand).

  bench/replay_page_bench.py --qvaro build/default/qvaro [--reference other/qvaro] [--runs 5]

For the group chat of 1,000 messages (3 users, with replies) under the sequencer and under agreement:
- data: the bytes of the page's data (the JSON in the page) and of the whole page;
- ready: from the page's navigation to the replay ready (window.qvaroReplay.readyAt), fresh loads;
- step: the mean time of one step forth over the run's first 2,000 steps, then of one step back over them, by
  the page's own buttons, each step drawn (cards, sentence, table, cursor) before the next.
With --reference, the same for another build's pages (the figures before a change). Prints medians.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "browser"))
from replay_page_browser_test import Browser, find_chromium, url_of  # noqa: E402
from playground_bench import group_chat  # noqa: E402

STEPS = """(() => {
  const n = Math.min(2000, window.qvaroReplay.stepCount);
  const next = document.getElementById('qv-next');
  const previous = document.getElementById('qv-previous');
  let at = performance.now();
  for (let k = 0; k < n; k++) next.click();
  const forth = (performance.now() - at) / Math.max(1, n);
  at = performance.now();
  for (let k = 0; k < n; k++) previous.click();
  const back = (performance.now() - at) / Math.max(1, n);
  return [n, forth, back];
})()"""


def page_of(qvaro, lesson, options, path):
    subprocess.run([qvaro, "--scenario", lesson, "--speed", "1000", "--yes", "--html", path] + options,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=600)
    with open(path, encoding="utf-8") as f:
        page = f.read()
    start = page.index('id="qv-data"')
    start = page.index(">", start) + 1
    data = page[start:page.index("</script>", start)]
    return len(data.encode("utf-8")), len(page.encode("utf-8"))


def measure(browser, path, runs):
    ready, forth, back, steps = [], [], [], 0
    for _ in range(runs):
        browser.call("Page.navigate", url="about:blank")
        browser.drain(0.2)
        browser.open(url_of(path))
        deadline = time.time() + 60
        while not browser.evaluate("!!window.qvaroReplay"):
            if time.time() > deadline:
                raise RuntimeError("the page never became ready: " + path)
            time.sleep(0.05)
        ready.append(browser.evaluate("window.qvaroReplay.readyAt"))
        steps, f, b = browser.evaluate(STEPS)
        forth.append(f)
        back.append(b)
    return steps, statistics.median(ready), statistics.median(forth), statistics.median(back)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--qvaro", required=True)
    parser.add_argument("--reference")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--messages", type=int, default=1000)
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="qvaro-page-bench-")
    profile = tempfile.mkdtemp(prefix="qvaro-chromium-")
    browser = None
    try:
        lesson = os.path.join(folder, "chat.txt")
        with open(lesson, "w", encoding="utf-8") as f:
            f.write(group_chat(args.messages))
        browser = Browser(find_chromium(), profile)
        builds = [("this", args.qvaro)] + ([("reference", args.reference)] if args.reference else [])
        for order in ("sequencer", "agreed"):
            for name, qvaro in builds:
                path = os.path.join(folder, "%s-%s.html" % (name, order))
                data, page = page_of(qvaro, lesson, ["--order", order], path)
                steps, ready, forth, back = measure(browser, path, args.runs)
                print("%-9s %-9s %d messages, %d steps: data %d B, page %d B; ready %.0f ms; step forth %.3f ms, "
                      "back %.3f ms" % (name, order, args.messages, steps, data, page, ready, forth, back))
    finally:
        if browser:
            browser.close()
        shutil.rmtree(profile, ignore_errors=True)
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
