#!/usr/bin/env python3
"""The comment filter's output on small headers: which comments become
Doxygen documentation and where member groups open and close."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from comments import convert  # noqa: E402


def run(text):
    return "".join(convert(text.splitlines(keepends=True)))


class MemberGroups(unittest.TestCase):
    def test_pair_inside_a_documented_class_shares_its_comment(self):
        out = run("// Head.\n#pragma once\n\nnamespace n {\n\n// A class.\nclass T {\npublic:\n"
                  "    // The width; sets with SetWidth.\n    int Width() const;\n    void SetWidth(int V);\n"
                  "    // The height.\n    int Height() const;\n};\n\n}\n")
        self.assertEqual(out,
                         "/// \\file\n/// Head.\n#pragma once\n\nnamespace n {\n\n///@{\n/// A class.\nclass T {\n"
                         "public:\n///@{\n    /// The width; sets with SetWidth.\n    int Width() const;\n"
                         "    void SetWidth(int V);\n///@}\n///@{\n    /// The height.\n"
                         "    int Height() const;\n///@}\n};\n///@}\n\n}\n")

    def test_groups_balance(self):
        cases = [
            # a group left open at the end of a file
            "// Head.\n\nint a;\n// A.\nint A();\nint B();",
            # a group inside a documented class that the class's end closes
            "// Head.\n\n// C.\nclass C {\n    // F.\n    int F();\n    int G();\n};",
            # a documented inline body with a comment of its own inside
            "// Head.\n\n// C.\nclass C {\n    // F.\n    void F() {\n        // step\n        g();\n    }\n};\n",
        ]
        for text in cases:
            with self.subTest(text=text):
                out = run(text)
                self.assertEqual(out.count("///@{"), out.count("///@}"))
                opened = 0
                for line in out.splitlines():
                    opened += line.count("///@{") - line.count("///@}")
                    self.assertGreaterEqual(opened, 0)

    def test_destructor_leaves_the_constructors_group(self):
        out = run("// Head.\n\nclass C {\n    // Makes one.\n    C();\n    ~C();\n};\n")
        self.assertIn("    C();\n///@}\n    ~C();", out)


class TrailingComments(unittest.TestCase):
    def test_forms(self):
        cases = [
            ("    int Width() const;  // in pixels\n", "    int Width() const; ///< in pixels\n"),
            ("        alTop = platform::alTop,  // at the top\n", "        alTop = platform::alTop, ///< at the top\n"),
            ("        alClient = platform::alClient  // the rest\n",
             "        alClient = platform::alClient ///< the rest\n"),
            ("    dirTopLeft  // the last value\n", "    dirTopLeft ///< the last value\n"),
            # not a declaration: left as it is
            ("    Q_OBJECT  // moc\n", "    Q_OBJECT  // moc\n"),
            ("    return Call(a,\n", "    return Call(a,\n"),
            ('    Text = "a // b"\n', '    Text = "a // b"\n'),
            ("    x = y + // split\n", "    x = y + // split\n"),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                self.assertEqual(run("// Head.\n\n" + line), "/// \\file\n/// Head.\n\n" + expected)


if __name__ == "__main__":
    unittest.main()
