#!/usr/bin/env python3
"""Writes the reference's pages into OUT_DIR from the sources they live in,
so nothing is written twice:

- mainpage.md: the conventions block that opens glarion.h, and the entry
  points (<glarion/all.h> and the headers of each part);
- one page per usage section of the README (the tool, CMake, Python, the
  Qt widgets).

    pages.py SOURCE_DIR OUT_DIR
"""
import pathlib
import re
import sys

# README sections that become pages: heading -> page identifier.
SECTIONS = {
    "The `glarion` tool": "tool",
    "Use it from CMake": "cmake",
    "From Python": "python",
    "Qt widgets and Qt Designer": "widgets",
}


def conventions(header):
    """The comment block at the top of a header, as plain text."""
    lines = []
    for line in header.read_text(encoding="utf-8").splitlines():
        if not line.startswith("//"):
            break
        lines.append(line[2:].removeprefix(" "))
    return "\n".join(lines)


def readme_sections(readme):
    """(heading, body) for every second-level section of the README."""
    text = readme.read_text(encoding="utf-8")
    parts = re.split(r"^## (.+)$", text, flags=re.MULTILINE)
    return list(zip(parts[1::2], parts[2::2]))


def main_page(source):
    pages = "\n".join(f"- \\subpage {ident}" for ident in SECTIONS.values())
    return f"""# Glarion {{#mainpage}}

Everything at once: `#include <glarion/all.h>` (see all.h), which brings the
component, the controls and the Qt parts. The component alone, without any
GUI library: `#include <glarion/glarion.h>` (glarion::TGlarion).

## Conventions

{conventions(source / "component/include/glarion/glarion.h")}

## Guides

{pages}
"""


def main():
    source, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    (out / "mainpage.md").write_text(main_page(source), encoding="utf-8")
    found = dict(readme_sections(source / "README.md"))
    for heading, ident in SECTIONS.items():
        if heading not in found:
            sys.exit(f"pages.py: README.md has no section '{heading}'")
        title = heading.replace("`", "")
        (out / f"{ident}.md").write_text(f"# {title} {{#{ident}}}\n{found[heading]}", encoding="utf-8")


if __name__ == "__main__":
    main()
