#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The documents tools/package_docs.py writes for the packages, from small
change logs and texts that hold what CHANGELOG.md and LICENSE may: an
Unreleased section, releases of one day, long items, nested lists, code
and links; checked where dpkg-parsechangelog is installed by Debian's own
reader too.

usage: package_docs_test.py SOURCE_DIR
"""

import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
TOOL = os.path.join(SOURCE, "tools", "package_docs.py")
MAINTAINER = "console-numbers maintainers <maintainers@console-numbers.invalid>"

CHANGELOG = """# Changelog

Notes before the first section are no release.

## [Unreleased]

- Not released yet, so not in the package.

## [2.0.0] - 2026-12-22

A paragraph before the lists, long enough that it has to be wrapped over more than one line of the changelog.

### Added

- A first item whose text is long enough to be wrapped over several lines,
  continued here on a line of its own in the Markdown, with a [link](https://example.invalid/x).
  - A nested item.

  ```sh
  printf '6 3\\n' | partlist
  ```

### Fixed

- `midval` prints ±3.402823e+38 for é.

## [1.1.0] - 2026-12-21

- The later release of the day.

## [1.0.0] - 2026-12-21

- The first release.
"""


class PackageDocs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def path(self, name, text=None, data=None):
        p = os.path.join(self.dir, name)
        if text is not None:
            data = text.encode("utf-8")
        if data is not None:
            with open(p, "wb") as f:
                f.write(data)
        return p

    def run_tool(self, *args):
        return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True)

    def changelog(self, text, version):
        out = self.path("changelog.gz")
        result = self.run_tool("debian-changelog", "--package", "console-numbers",
                               "--version", version, "--maintainer", MAINTAINER,
                               self.path("CHANGELOG.md", text), out)
        return result, out

    def test_changelog_holds_each_release_newest_first_in_debians_form(self):
        result, out = self.changelog(CHANGELOG, "2.0.0")
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            packed = f.read()
        # No name (flags 0) and no time in the gzip header.
        self.assertEqual(packed[3:8], b"\0" * 5)
        text = gzip.decompress(packed).decode("utf-8")
        lines = text.split("\n")
        heads = [l for l in lines if l and not l.startswith(" ")]
        self.assertEqual(heads, [
            "console-numbers (2.0.0) unstable; urgency=medium",
            "console-numbers (1.1.0) unstable; urgency=medium",
            "console-numbers (1.0.0) unstable; urgency=medium",
        ])
        trailers = [l for l in lines if l.startswith(" -- ")]
        # Releases of one day a minute apart, the later one later.
        self.assertEqual(trailers, [
            f" -- {MAINTAINER}  Tue, 22 Dec 2026 00:00:00 +0000",
            f" -- {MAINTAINER}  Mon, 21 Dec 2026 00:01:00 +0000",
            f" -- {MAINTAINER}  Mon, 21 Dec 2026 00:00:00 +0000",
        ])
        self.assertNotIn("Not released yet", text)
        self.assertNotIn("Notes before", text)
        for l in lines:
            if not l.startswith(" -- "):
                self.assertLessEqual(len(l), 80, l)
                self.assertTrue(l == "" or l.startswith("  ") or l in heads, l)
        entry = text[:text.index(" -- ")]
        self.assertIn("  A paragraph before the lists, long enough that it has to be wrapped over more\n"
                      "  than one line of the changelog.\n", entry)
        self.assertIn("  * Added:\n    - A first item whose text is long enough", entry)
        self.assertIn("    - A first item whose text is long enough to be wrapped over several lines,\n"
                      "      continued here on a line of its own in the Markdown, with a link.\n",
                      entry)
        self.assertIn("      - A nested item.\n", entry)
        self.assertIn("\n        printf '6 3\\n' | partlist\n", entry)
        self.assertIn("  * Fixed:\n    - `midval` prints ±3.402823e+38 for é.\n", entry)
        if shutil.which("dpkg-parsechangelog"):
            plain = self.path("changelog", text)
            parsed = subprocess.run(
                ["dpkg-parsechangelog", "-l", plain, "--all", "--format", "rfc822"],
                capture_output=True, text=True)
            self.assertEqual(parsed.returncode, 0, parsed.stderr)
            self.assertEqual(parsed.stderr, "")
            fields = [l for l in parsed.stdout.splitlines()
                      if l.startswith(("Version:", "Maintainer:"))]
            self.assertEqual(fields, [f for v in ["2.0.0", "1.1.0", "1.0.0"]
                                      for f in (f"Version: {v}", f"Maintainer: {MAINTAINER}")])

    def test_changelog_refuses_a_newest_release_that_is_not_the_version(self):
        for version in ["2.0.1", "1.1.0"]:
            with self.subTest(version=version):
                result, _ = self.changelog(CHANGELOG, version)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(f"the newest release is 2.0.0, not {version}", result.stderr)
        result, _ = self.changelog("# Changelog\n\n## [Unreleased]\n\n- x\n", "1.0.0")
        self.assertIn("the newest release is none", result.stderr)

    def test_copyright_holds_the_license_word_for_word(self):
        license_text = ("MIT License\n\nCopyright (c) 2026 the console-numbers authors\n\n"
                        "Permission is granted.\n\nTHE SOFTWARE IS PROVIDED \"AS IS\".\n")
        out = self.path("copyright")
        result = self.run_tool("debian-copyright", "--name", "console-numbers",
                               "--contact", MAINTAINER, self.path("LICENSE", license_text), out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nFiles: *\nCopyright: 2026 the console-numbers authors\nLicense: Expat\n", text)
        self.assertTrue(text.endswith(
            "\n\nLicense: Expat\n Permission is granted.\n .\n THE SOFTWARE IS PROVIDED \"AS IS\".\n"))

    def test_windows_text_is_ascii_with_crlf_and_names_beyond_it_spelled_out(self):
        cases = [
            # (input, output)
            (b"a\nb\n", b"a\r\nb\r\n"),
            (b"a\r\nb\n", b"a\r\nb\r\n"),
            # A mark that a source may carry is no character of the text.
            ("\ufeffa\n".encode("utf-8"), b"a\r\n"),
            ("\u00b13.4\n".encode("utf-8"), b"+-3.4\r\n"),
            ("1 \u2264 k \u2264 n\n".encode("utf-8"), b"1 <= k <= n\r\n"),
            ("\u2022 caf\u00e9, \u65e5\u672c, 0\u2013255, \u20ac\n".encode("utf-8"),
             b"* cafe-acute, nihon in kanji, 0-255, euro sign\r\n"),
            # One that the table lacks, by its Unicode name.
            ("\u2713\n".encode("utf-8"), b"<check mark>\r\n"),
        ]
        for data, expected in cases:
            with self.subTest(data=data):
                out = self.path("out.txt")
                result = self.run_tool("windows-text", self.path("in.txt", data=data), out)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), expected)

    @unittest.skipUnless(shutil.which("groff"), "groff is not installed")
    def test_manual_page_for_windows_spells_its_glyphs_out_in_lines_of_the_page_width(self):
        page = self.path("page.1", text=(
            ".TH PAGE 1\n.SH NAME\npage \\- a page\n.SH DESCRIPTION\n"
            ".IP \\(bu\nFor 1 \\(<= k \\(<= n the value is \\(+-3.4 and a long run of words"
            " that the formatter fills and justifies to the width of the page, with"
            " caf\\('e typed at code page 437, 0\\(en255, and \\[Eu] or \\(lqquoted\\(rq"
            " as well.\n"))
        out = self.path("page.txt")
        result = self.run_tool("man-text", "--ascii", page, out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            data = f.read()
        self.assertTrue(data.isascii(), data)
        text = " ".join(data.decode("ascii").split())
        for spelled in ["* For 1 <= k <= n", "+-3.4", "cafe-acute", "0-255", "euro sign",
                        '"quoted"']:
            self.assertIn(spelled, text)
        # Spelled out as the page is formatted, not after: no line grows past
        # the page's 80 columns.
        self.assertLessEqual(max(len(l) for l in data.split(b"\r\n")), 80)


if __name__ == "__main__":
    unittest.main()
