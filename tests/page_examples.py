#!/usr/bin/env python3
"""Runs the examples a page shows against the program it describes.

Two kinds of example are found in a page:
  - a session: a block of lines that begins with the first prompt, with what
    the user typed after each prompt; the program is given those answers,
    one a line, and its output, with each answer shown after its prompt as
    the terminal echoes it, must be the block;
  - a shell example: a block whose lines beginning with "$ " are commands,
    each followed by the lines it writes; each command is run by sh, with
    the program on PATH as sumprod, and must write those lines, on standard
    output and standard error together, as a terminal shows them.
A status that a page's exit status section names in its text must be one
that an example of that section shows ("exit status N").
Blocks are Markdown's fenced ones without an info string (README.md), mdoc's .Bd -literal (the
manual page) and lines indented by four blanks (the Windows readme). A page
with no example fails, so that a change of layout cannot pass unread.

    page_examples.py PAGE [--windows] -- command...
--windows: the command runs the Windows executable under Wine, whose lines
end in CR LF; its page's shell examples are Windows' own and are left out.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

PROMPT = "Enter Number1 : "


def blocks(page, text):
    if page.endswith(".md"):
        # Fenced blocks without an info string; those with one (sh) are commands.
        fences = re.findall(r"^ *```(.*?)\n(.*?)^ *```$", text, re.M | re.S)
        return [body for info, body in fences if not info]
    if page.endswith(".1"):
        found = re.findall(r"^\.Bd -literal[^\n]*\n(.*?)^\.Ed$", text, re.M | re.S)
        # The roff escapes the examples use, as a reader sees them; any other
        # escape is shown as such, so that its example cannot pass.
        found = [re.sub(r"\\([^e&-])", r"<roff escape \\\1>", b) for b in found]
        return [b.replace("\\e", "\\").replace("\\-", "-").replace("\\&", "") for b in found]
    found, current = [], None
    for line in text.splitlines():
        if line.startswith("    ") and line.strip():
            current = (current or "") + line[4:] + "\n"
        elif current is not None:
            found.append(current)
            current = None
    return found + ([current] if current else [])


def named_statuses(page, text):
    """The exit statuses that the text of a page's exit status section names,
    and those that the section's examples show."""
    if page.endswith(".md"):
        section = re.search(r"^## Exit status\n(.*?)(?=^## |\Z)", text, re.M | re.S)
        example = r"^```\n.*?^```$"
    elif page.endswith(".1"):
        section = re.search(r"^\.Sh EXIT STATUS\n(.*?)(?=^\.Sh |\Z)", text, re.M | re.S)
        example = r"^\.Bd -literal.*?^\.Ed$"
    else:
        return set(), set()
    if not section:
        return set(), set()
    examples = "".join(re.findall(example, section.group(1), re.M | re.S))
    prose = re.sub(example, "", section.group(1), flags=re.M | re.S)
    return (set(re.findall(r"(?<![\w.-])(\d+)(?![\w.-])", prose)),
            set(re.findall(r"^exit status (\d+)$", examples, re.M)))


def run(command, answers, windows):
    # Wine can fail, or hang, before the program runs, whose first act is to
    # write: such a run is tried once more, as the tests' harness does.
    for attempt in (1, 2):
        try:
            done = subprocess.run(command, input=answers.encode(), capture_output=True, timeout=60)
            output, errors, status = done.stdout, done.stderr, f"status {done.returncode}"
        except subprocess.TimeoutExpired as expired:
            output, errors, status = expired.stdout or b"", expired.stderr or b"", "no end in 60 s"
        if output or not windows:
            break
        again = "so the run is tried again" if attempt == 1 else "again"
        print(f"Wine ended before the program ran, {again} ({status}):\n{errors.decode(errors='replace')}")
    output = output.decode()
    return output.replace("\r\n", "\n") if windows else output


def check_session(block, command, windows):
    lines = block.rstrip("\n").split("\n")
    answers = [line.split(" : ", 1)[1] for line in lines if line.startswith("Enter Number")]
    output = run(command, "".join(a + "\n" for a in answers), windows)
    shown = output
    for number, answer in enumerate(answers, 1):
        prompt = f"Enter Number{number} : "
        shown = shown.replace(prompt, prompt + answer + "\n", 1)
    return shown == block, shown


def check_shell(block, command):
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "sumprod"), "w") as wrapper:
            wrapper.write(f'#!/bin/sh\nexec {" ".join(map(shlex.quote, command))} "$@"\n')
        os.chmod(os.path.join(folder, "sumprod"), 0o755)
        environment = dict(os.environ, PATH=folder + os.pathsep + os.environ["PATH"])
        shown = ""
        for line in block.splitlines(keepends=True):
            if line.startswith("$ "):
                shown += line
                shown += subprocess.run(["sh", "-c", line[2:]], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, env=environment,
                                        timeout=60).stdout
        return shown == block, shown


def main():
    arguments = sys.argv[1:]
    if "--" not in arguments or arguments.index("--") < 1:
        sys.exit("usage: page_examples.py PAGE [--windows] -- command...")
    page, windows = arguments[0], "--windows" in arguments[:arguments.index("--")]
    command = arguments[arguments.index("--") + 1:]
    checked = failed = 0
    text = open(page, encoding="utf-8").read()
    for block in blocks(page, text):
        if block.startswith(PROMPT):
            same, shown = check_session(block, command, windows)
        elif block.startswith("$ ") and not windows:
            same, shown = check_shell(block, command)
        elif "Enter Number" in block and not block.startswith("$ "):
            same, shown = False, "(an example that begins with neither the first prompt nor \"$ \")\n"
        else:
            continue
        checked += 1
        if "<roff escape " in block:
            same, shown = False, "(a reader sees the roff escape otherwise)\n"
        if not same:
            failed += 1
            print(f"{page}: the example\n{block}is not what the program gives:\n{shown}")
    if checked == 0:
        sys.exit(f"{page}: no example found")
    # A status that the text names is one that an example beside it shows.
    named, shown = named_statuses(page, text)
    for status in sorted(named - shown) if not windows else []:
        checked, failed = checked + 1, failed + 1
        print(f"{page}: its exit status section names status {status}, which none of its examples shows")
    print(f"{page}: {checked - failed} of {checked} examples are what the program gives")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
