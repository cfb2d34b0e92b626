#!/usr/bin/env python3
"""The comment filter on small headers: which declarations a comment
documents, and where member groups open and close."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import comments  # noqa: E402


def run(body):
    text = "// Header.\n\n#pragma once\n" + body
    return "".join(comments.convert(text.splitlines(keepends=True)))


class CommentFilterTest(unittest.TestCase):
    def test_documented_class_keeps_member_groups(self):
        out = run("// A documented class.\n"
                  "class T {\n"
                  "public:\n"
                  "    // Shared by both.\n"
                  "    int A() const;\n"
                  "    void SetA(int V);\n"
                  "\n"
                  "    int B() const;\n"
                  "};\n")
        self.assertIn("/// A documented class.\nclass T {\n", out)
        self.assertIn("///@{\n    /// Shared by both.\n    int A() const;\n    void SetA(int V);\n///@}\n", out)
        self.assertEqual(out.count("///@{"), out.count("///@}"))
        self.assertEqual(out.count("///@{"), 1)

    def test_functions_share_a_group(self):
        out = run("// Both.\nvoid F();\nvoid G();\n\nvoid H();\n")
        self.assertIn("///@{\n/// Both.\nvoid F();\nvoid G();\n///@}\n\nvoid H();\n", out)

    def test_comment_line_ending_in_colon_keeps_the_group(self):
        out = run("class T {\npublic:\n    // Both, as listed:\n    // one, two.\n    void F();\n    void G();\n};\n")
        self.assertIn("///@{\n    /// Both, as listed:\n    /// one, two.\n    void F();\n    void G();\n///@}\n", out)

    def test_compound_forms(self):
        cases = [
            ("struct S {", False),
            ("enum E : uint8_t { eA, eB };", False),
            ("enum class K : uint8_t {", False),
            ("class Forward;", True),
            ("void F();", True),
        ]
        for line, grouped in cases:
            with self.subTest(line=line):
                out = run("// Text.\n" + line + "\n")
                self.assertEqual("///@{" in out, grouped)
                self.assertEqual(out.count("///@{"), out.count("///@}"))

    def test_trailing_comments(self):
        out = run("struct P {\n    int X;  // across\n};\n"
                  "enum E {\n    eA,  // first\n    eB = 2  // last\n};\n"
                  "int F();  // one: two\n")
        self.assertIn("    int X; ///< across\n", out)
        self.assertIn("    eA, ///< first\n    eB = 2 ///< last\n", out)
        self.assertIn("int F(); ///< one: two\n", out)


if __name__ == "__main__":
    unittest.main()
