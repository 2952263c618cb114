#!/usr/bin/env python3
"""Runs every command that the README and the teacher's guide show, as a reader would.

Each ```sh block of the documents is a list of commands, one a line, run by bash
(with pipefail, so that a pipeline fails when qvaro or grep does) in
a scratch folder that holds the examples (and an empty docs/ for the pictures),
with `qvaro` on the PATH being the program under test and HOME a folder of the
scratch. A command exits 0 unless a comment at its end says `# exits N`. A
```text block right after an sh block quotes what its last command prints: each
of its lines is one of the output's lines, in the same order. A file that a
command names as its output (--diagram, --html, --trace, --log, -o,
--save-scenario, rsvg-convert -o) must exist afterwards and not be empty; a
picture that the documents keep beside them (docs/NAME.svg) must be what the
command wrote, byte for byte.

What the test changes, and why:
- `--speed 1000` is added to a run with options that plays its story in real
  seconds (one without --speed, --compare or --find, which do not wait): the
  story and its lines are the same at every speed, and the test stays within
  seconds. A command that names a speed keeps it: a diagram's heading names it;
- every command gets `y` and a line end on standard input, the answer a person
  gives to the confirmation question of a command without --yes;
- the install, build and test commands (scripts/run, scripts/test, cmake, cpack,
  apt-get) and `man` are left out: the test command itself runs them.
"""

import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

LEFT_OUT = ("scripts/", "cmake", "cpack", "apt-get", "sudo", "man ")
OUTPUT_OPTIONS = ("--diagram", "--html", "--trace", "--log", "-o", "--save-scenario")
FAST = "1000"
SKIPPED = 77


def blocks(path):
    """The fenced blocks of a Markdown file: (language, first line number, lines)."""
    found = []
    language = None
    lines = []
    start = 0
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            line = line.rstrip("\n")
            if line.startswith("```"):
                if language is None:
                    language = line[3:].strip()
                    lines = []
                    start = number + 1
                else:
                    found.append((language, start, lines))
                    language = None
                continue
            if language is not None:
                lines.append(line)
    return found


def expected_status(command):
    match = re.search(r"#\s*exits (\d+)\s*$", command)
    return int(match.group(1)) if match else 0


def pipeline_words(command):
    """The words of each program of the command, its comment left out."""
    try:
        words = shlex.split(command, comments=True)
    except ValueError:
        return []
    programs = [[]]
    for word in words:
        if word in ("|", "&&", ";"):
            programs.append([])
        else:
            programs[-1].append(word)
    return [p for p in programs if p]


def fast(command):
    """The command with a qvaro run that plays its story at speed 1 set to 1000."""
    programs = command.split(" | ")
    head = programs[0]
    if not head.startswith("qvaro ") or "--compare" in head or "--find" in head:
        return command
    if re.search(r"(--speed[ =]|-x ?)\d", head):
        return command  # the speed the document chose, which its pictures name
    head = head.replace("qvaro ", "qvaro --speed " + FAST + " ", 1)
    return " | ".join([head] + programs[1:])


def outputs_named(command):
    named = []
    for words in pipeline_words(command):
        for i, word in enumerate(words):
            if words[0] == "qvaro":
                for option in OUTPUT_OPTIONS:
                    if word == option and i + 1 < len(words):
                        named.append(words[i + 1])
                    elif option.startswith("--") and word.startswith(option + "="):
                        named.append(word[len(option) + 1:])
            if words[0] == "rsvg-convert" and word == "-o" and i + 1 < len(words):
                named.append(words[i + 1])
    return [n for n in named if not n.startswith("/dev/")]


def files_written(name, command, work, home, source):
    """(file written, picture kept beside the documents or None) for an output named.
    With --compare, --diagram NAME.svg writes NAME-ORDER.svg, one per order."""
    written = os.path.join(home, name[2:]) if name.startswith("~/") else os.path.join(work, name)
    pairs = [written]
    if "--compare" in command and name.endswith(".svg") and not os.path.exists(written):
        stem = os.path.basename(written)[:-len(".svg")] + "-"
        folder = os.path.dirname(written)
        pairs = [os.path.join(folder, f) for f in sorted(os.listdir(folder))
                 if f.startswith(stem) and f.endswith(".svg")] or [written]
    result = []
    for path in pairs:
        relative = os.path.relpath(path, work)
        kept = os.path.join(source, relative)
        picture = relative.startswith("docs/") and relative.endswith(".svg") and os.path.isfile(kept)
        result.append((path, kept if picture else None))
    return result


def same_bytes(a, b):
    with open(a, "rb") as first, open(b, "rb") as second:
        return first.read() == second.read()


def quoted_lines_in(quote, output):
    """The first quoted line that is not found in order among the output's lines."""
    lines = [line.rstrip() for line in output.splitlines()]
    at = 0
    for wanted in quote:
        wanted = wanted.rstrip()
        if not wanted:
            continue
        while at < len(lines) and lines[at] != wanted:
            at += 1
        if at == len(lines):
            return wanted
        at += 1
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvaro", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("documents", nargs="+")
    args = parser.parse_args()
    for tool in ("bash", "grep", "rsvg-convert"):
        if shutil.which(tool) is None:
            print(f"{tool} missing: the documents' commands cannot be run as written")
            return SKIPPED

    scratch = tempfile.mkdtemp(prefix="qvaro-docs-")
    failures = []
    runs = 0
    try:
        bin_dir = os.path.join(scratch, "bin")
        home = os.path.join(scratch, "home")
        work = os.path.join(scratch, "work")
        for folder in (bin_dir, home, os.path.join(work, "docs")):
            os.makedirs(folder)
        os.symlink(os.path.abspath(args.qvaro), os.path.join(bin_dir, "qvaro"))
        shutil.copytree(os.path.join(args.source, "examples"), os.path.join(work, "examples"))
        environment = dict(os.environ)
        environment["PATH"] = bin_dir + os.pathsep + environment.get("PATH", "")
        environment["HOME"] = home
        environment.pop("NO_COLOR", None)

        for document in args.documents:
            path = os.path.join(args.source, document)
            if not os.path.exists(path):
                failures.append(f"{document}: missing")
                continue
            last_output = None
            last_place = None
            for language, start, lines in blocks(path):
                if language == "text" and last_output is not None:
                    missing = quoted_lines_in(lines, last_output)
                    if missing is not None:
                        failures.append(
                            f"{document}:{start}: quoted line not printed by the command at "
                            f"{last_place}: {missing!r}")
                    last_output = None
                    continue
                last_output = None
                if language != "sh":
                    continue
                for offset, command in enumerate(lines):
                    command = command.strip()
                    place = f"{document}:{start + offset}"
                    if not command or command.startswith("#") or command.startswith(LEFT_OUT):
                        continue
                    run = fast(command)
                    try:
                        done = subprocess.run(["bash", "-o", "pipefail", "-c", run], cwd=work, env=environment,
                                              input=b"y\n", capture_output=True, timeout=120)
                    except subprocess.TimeoutExpired:
                        failures.append(f"{place}: {command}: no end within 120 s")
                        continue
                    runs += 1
                    print(f"{place}: {run}" + ("" if run == command else "   (speed set)"))
                    status = expected_status(command)
                    if done.returncode != status:
                        failures.append(
                            f"{place}: {command}: exit status {done.returncode}, not {status}; "
                            f"standard error: {done.stderr.decode(errors='replace')[:400]}")
                    for name in outputs_named(command):
                        for written, kept in files_written(name, command, work, home,
                                                           args.source):
                            if not os.path.isfile(written) or os.path.getsize(written) == 0:
                                failures.append(f"{place}: {command}: {name} was not written")
                            elif kept and not same_bytes(kept, written):
                                failures.append(f"{place}: {command}: {kept} differs from "
                                                f"what the command wrote")
                    last_output = done.stdout.decode("utf-8", errors="replace")
                    last_place = place
        if runs == 0:
            failures.append("no command was run")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    for failure in failures:
        print("FAIL " + failure)
    print(f"{runs} commands run, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
