#!/usr/bin/env python3
"""Doxygen input filter: the public headers document themselves in plain
// comments, which this turns into Doxygen's /// and ///< forms as Doxygen
reads them, so the headers stay as they are.

- A header's opening comment block becomes the file's description.
- A comment line of its own documents the declaration below it, and the
  declarations that follow that one without a blank line or a comment of
  their own between (a Doxygen member group whose first member's text the
  others share: "// Point operations: ..." above Add, Subtract, ...). A
  destructor never joins a group: it does not share a constructor's text.
  A class, struct, union or enumeration takes its comment alone and opens
  no group, so that its members can have groups of their own.
- A comment after a declaration on the same line documents that declaration,
  and one after an enumeration's last value documents that value.
- Section rules ("// --- rows ---") are dropped.
"""
import re
import sys

RULE = re.compile(r"^\s*//\s*-{2,}.*$")
OWN_LINE = re.compile(r"^(\s*)//(?![/!])\s?(.*)$")
COMPOUND = re.compile(r"^\s*(?:class|struct|union|enum)\s+\w[^;]*(?:\{|$)")
# Code ending a declaration, or an enumeration's last value (no comma).
TRAILING = re.compile(r"^(?P<code>[^\"/]*?[;,{}]|\s*[A-Za-z_]\w*(?:\s*=\s*[^\"/]+?)?)\s+//(?![/!])\s?(?P<text>.*)$")


def braces(line):
    """The change of brace depth on a line of code, strings left out."""
    code = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', "", line.split("//")[0])
    return code.count("{") - code.count("}")


def convert(lines):
    out = []
    opening = True
    depth = 0
    group = None  # the brace depth a member group was opened at
    opened = None  # where in out the group of the last comment opened
    after_comment = False
    for line in lines:
        stripped = line.strip()
        own = OWN_LINE.match(line)
        ends_group = (not stripped or (own and not after_comment) or RULE.match(line) or (not own and stripped.endswith(":"))
                      or stripped.startswith(("#", "~", "virtual ~")) or braces(line) < 0)
        if group is not None and depth == group and ends_group:
            out.append("///@}\n")
            group = None
        if RULE.match(line):
            out.append("\n")
            after_comment = False
            continue
        if own:
            if opening and not out:
                out.append("/// \\file\n")
            elif not opening and not after_comment and group is None:
                opened = len(out)
                out.append("///@{\n")
                group = depth
            out.append(f"{own.group(1)}/// {own.group(2)}\n")
            after_comment = True
            continue
        if opening and not stripped:
            out.append("\n")
            opening = False
            continue
        opening = False
        if after_comment and opened is not None and COMPOUND.match(line):
            del out[opened]
            group = None
        opened = None
        after_comment = False
        depth += braces(line)
        trailing = TRAILING.match(line)
        if trailing:
            out.append(f"{trailing.group('code')} ///< {trailing.group('text')}\n")
            continue
        out.append(line if line.endswith("\n") else line + "\n")
    if group is not None:
        out.append("///@}\n")
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        sys.stdout.write("".join(convert(f.readlines())))


if __name__ == "__main__":
    main()
