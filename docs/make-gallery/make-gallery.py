#!/usr/bin/env python3
"""Writes the gallery: one small picture per example of every operation in
the operation table, each made by the glarion tool from a stored picture,
with the command line that made it, on one Markdown page.

    make-gallery.py LISTING TOOL SOURCE_DIR OUT_DIR

LISTING is the program that prints the table's examples, one a line:
FAMILY<TAB>TOKEN<TAB>ARGUMENTS<TAB>TITLE (ARGUMENTS empty for an operation
without any; an argument that is a second picture appears as its label,
FILE). OUT_DIR receives gallery.md and gallery/*.jpg, linked relatively,
as docs/ holds them.
"""
import pathlib
import re
import shlex
import subprocess
import sys

PICTURE = "demo/picture1.bmp"  # the picture every operation works on
SECOND = "demo/picture2.bmp"   # the second picture of a compositing example


def listing(program):
    rows = []
    for line in subprocess.run([program], check=True, capture_output=True, text=True).stdout.splitlines():
        family, token, arguments, title = line.split("\t")
        rows.append((family, token, arguments, title))
    return rows


def file_name(title, taken):
    """A file name from the example's title, unique on the page."""
    name = re.sub(r"[^a-z0-9]+", "-", title.lower()).strip("-")
    stem, n = name, 2
    while name in taken:
        name, n = f"{stem}-{n}", n + 1
    taken.add(name)
    return name + ".jpg"


def token_word(token, arguments):
    """The token as the tool takes it, a second picture named by its file."""
    parts = [SECOND if a == "FILE" else a for a in arguments.split(",")] if arguments else []
    return token + ("=" + ",".join(parts) if parts else "")


def run_tool(tool, source, out, word):
    """Runs the tool from the checkout's top, as the page shows it; returns the line."""
    line = ["glarion", PICTURE, out] + ([word] if word else [])
    subprocess.run([tool] + line[1:], check=True, cwd=source)
    return shlex.join(line)


def main():
    program, tool, source = sys.argv[1], sys.argv[2], pathlib.Path(sys.argv[3]).resolve()
    out = pathlib.Path(sys.argv[4]).resolve()
    (out / "gallery").mkdir(parents=True, exist_ok=True)
    page = ["# Gallery", "",
            "Every operation of the `glarion` tool on the stored picture `demo/picture1.bmp` "
            "(240 × 180), once for each example of its arguments, beside the command that made it "
            "(run from the top of the checkout). `scripts/gallery` writes this page from the "
            "operation table through the tool, and the tests check that it is current.", ""]
    original = run_tool(tool, source, str(out / "gallery/original.jpg"), "")
    page += ["| picture | command |", "|---|---|",
             f"| ![the stored picture](gallery/original.jpg) | `{original.replace(str(out) + '/', 'docs/')}` |", ""]
    taken = {"original"}
    family = None
    for fam, token, arguments, title in listing(program):
        if fam != family:
            family = fam
            page += [f"## {family}", "", "| picture | command |", "|---|---|"]
        name = file_name(title, taken)
        line = run_tool(tool, source, str(out / "gallery" / name), token_word(token, arguments))
        line = line.replace(str(out) + "/", "docs/")
        page.append(f"| ![{title}](gallery/{name}) | `{line}` |")
    page.append("")
    (out / "gallery.md").write_text("\n".join(page).replace("|\n## ", "|\n\n## "), encoding="utf-8")


if __name__ == "__main__":
    main()
