#!/usr/bin/env python3
"""The help pages against the topics the sources ask for, and the archive
the build made of them.

Usage: check_help.py TREE HELP_TOPICS_SCRIPT PAGES ARCHIVE XMLLINT
"""
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import zipfile


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []

    def handle_starttag(self, tag, attrs):
        if tag == "a":
            self.links.extend(v for k, v in attrs if k == "href")


def check(script, tree, pages):
    return subprocess.run([sys.executable, script, "check", tree, pages], capture_output=True, text=True)


def main(tree, script, pages, archive, xmllint):
    failures = []
    topics = subprocess.run([sys.executable, script, "list", tree], capture_output=True, text=True,
                            check=True).stdout.split("\n")
    topics = [t for t in topics if t]
    if len(topics) < 5:
        failures.append("only %d topics found" % len(topics))
    for language in sorted(os.listdir(pages)):
        if os.path.isdir(os.path.join(pages, language)):
            result = check(script, tree, os.path.join(pages, language))
            if result.returncode != 0:
                failures.append(language + ": " + result.stderr.strip())

    # A page removed: the check names it.
    with tempfile.TemporaryDirectory() as scratch:
        copy = os.path.join(scratch, "YorelHelp")
        shutil.copytree(os.path.join(pages, "YorelHelp"), copy)
        os.remove(os.path.join(copy, topics[0]))
        result = check(script, tree, copy)
        if result.returncode == 0 or topics[0] not in result.stderr:
            failures.append("a removed page went unnoticed: " + result.stderr)

        # Every page is HTML xmllint accepts; every entry-page link names an
        # entry of the archive.
        with zipfile.ZipFile(archive) as zipped:
            names = set(zipped.namelist())
            zipped.extractall(os.path.join(scratch, "unpacked"))
            for name in sorted(names):
                if not name.endswith(".htm"):
                    continue
                path = os.path.join(scratch, "unpacked", name)
                lint = subprocess.run([xmllint, "--html", "--noout", path], capture_output=True, text=True)
                if lint.returncode != 0 or lint.stderr:
                    failures.append("xmllint: %s: %s" % (name, lint.stderr.strip()))
            for language in sorted({n.split("/")[0] for n in names}):
                entry = language + "/Default_CSH.htm"
                if entry not in names:
                    failures.append("no entry page " + entry)
                    continue
                parser = Links()
                parser.feed(zipped.read(entry).decode("utf-8"))
                if len(parser.links) != len(topics):
                    failures.append("%s lists %d topics, not %d" % (entry, len(parser.links), len(topics)))
                for link in parser.links:
                    if language + "/" + urllib.parse.unquote(link) not in names:
                        failures.append("%s links to %s, which is not in the archive" % (entry, link))
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
