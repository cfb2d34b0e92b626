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
  Groups inside a documented class open as they do outside it (Doxygen
  takes a member group within the group that holds the class).
- A comment after a declaration on the same line documents that declaration;
  so does one after an enumeration's last value, which has no comma.
- Section rules ("// --- rows ---") are dropped.
"""
import re
import sys

RULE = re.compile(r"^\s*//\s*-{2,}.*$")
OWN_LINE = re.compile(r"^(\s*)//(?![/!])\s?(.*)$")
TRAILING = re.compile(r"^(?P<code>[^\"/]*?[;,{}])\s+//(?![/!])\s?(?P<text>.*)$")
LAST_VALUE = re.compile(r"^(?P<code>\s*(?!Q_)[A-Za-z_]\w*(\s*=\s*[^\"/;,{}]*?[\w)])?)\s+//(?![/!])\s?(?P<text>.*)$")


def braces(line):
    """The change of brace depth on a line of code, strings left out."""
    code = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'', "", line.split("//")[0])
    return code.count("{") - code.count("}")


def convert(lines):
    out = []
    opening = True
    depth = 0
    groups = []  # the brace depths the open member groups began at, innermost last
    after_comment = False
    for line in lines:
        stripped = line.strip()
        own = OWN_LINE.match(line)
        ends_group = (not stripped or (own and not after_comment) or RULE.match(line) or stripped.endswith(":")
                      or stripped.startswith(("#", "~", "virtual ~")) or braces(line) < 0)
        if groups and depth == groups[-1] and ends_group:
            out.append("///@}\n")
            groups.pop()
        if RULE.match(line):
            out.append("\n")
            after_comment = False
            continue
        if own:
            if opening and not out:
                out.append("/// \\file\n")
            elif not opening and not after_comment and (not groups or depth > groups[-1]):
                out.append("///@{\n")
                groups.append(depth)
            out.append(f"{own.group(1)}/// {own.group(2)}\n")
            after_comment = True
            continue
        if opening and not stripped:
            out.append("\n")
            opening = False
            continue
        opening = False
        after_comment = False
        depth += braces(line)
        trailing = TRAILING.match(line) or LAST_VALUE.match(line)
        if trailing:
            out.append(f"{trailing.group('code')} ///< {trailing.group('text')}\n")
            continue
        out.append(line if line.endswith("\n") else line + "\n")
    out.extend("///@}\n" for _ in groups)
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        sys.stdout.write("".join(convert(f.readlines())))


if __name__ == "__main__":
    main()
