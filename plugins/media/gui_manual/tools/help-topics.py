#!/usr/bin/env python3
"""The help topics the suite asks for, and the help archive of its pages.

  help-topics.py list TREE
      prints every topic (one a line, sorted): the ".htm" literals the
      sources hand to the help (YDKShowHelp, ShowHelp, help-topic constants).
  help-topics.py check TREE PAGES
      fails, naming them, when a topic has no page in the PAGES folder.
  help-topics.py archive TREE HELP OUTPUT
      zips every language folder of HELP ("YorelHelp", "YorelHelp[xx_xx]")
      with its pages and an entry page "Default_CSH.htm" listing the topics
      into OUTPUT ("yorelhelp.zip").
"""
import html
import os
import re
import sys
import urllib.parse
import zipfile

LITERAL = re.compile(r'L"((?:[^"\\]|\\.)*\.htm)"')
SOURCES = ("programs", "plugins", "apps", "Components", "platform")
ENTRY = "Default_CSH.htm"


def topics(tree):
    found = set()
    for top in SOURCES:
        for folder, dirs, files in os.walk(os.path.join(tree, top)):
            dirs[:] = [d for d in dirs if d not in ("tests", "build")]
            for name in files:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as source:
                    for topic in LITERAL.findall(source.read()):
                        if topic != ENTRY:
                            found.add(topic)
    return sorted(found)


def missing(tree, pages):
    return [t for t in topics(tree) if not os.path.isfile(os.path.join(pages, t))]


ENTRY_PAGE = """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<title>{title}</title>
<script>
// The topic after "#" is the page to show.
(function () {{
  var topic = decodeURIComponent(window.location.hash.substring(1));
  if (topic && topic.indexOf("..") < 0 && topic.charAt(0) !== "/")
    window.location.replace(encodeURI(topic));
}})();
</script>
</head>
<body>
<h1>{title}</h1>
<ul>
{items}
</ul>
</body>
</html>
"""


def entry_page(folder, names, lang):
    title = "Hilfethemen" if lang == "de" else "Help topics"
    items = "\n".join(
        '<li><a href="{}">{}</a></li>'.format(html.escape(urllib.parse.quote(t)), html.escape(t[:-4]))
        for t in names)
    return ENTRY_PAGE.format(lang=lang, title=title, items=items)


def archive(tree, help_folder, output):
    names = topics(tree)
    os.makedirs(os.path.dirname(output), exist_ok=True)
    work = output + ".part"
    with zipfile.ZipFile(work, "w", zipfile.ZIP_DEFLATED) as out:
        for language in sorted(os.listdir(help_folder)):
            root = os.path.join(help_folder, language)
            if not os.path.isdir(root):
                continue
            lang = "de" if "[de" in language else "en"
            for folder, dirs, files in os.walk(root):
                dirs.sort()
                for name in sorted(files):
                    path = os.path.join(folder, name)
                    out.write(path, os.path.join(language, os.path.relpath(path, root)))
            out.writestr(language + "/" + ENTRY, entry_page(root, names, lang))
    os.replace(work, output)


def main(argv):
    if len(argv) == 3 and argv[1] == "list":
        print("\n".join(topics(argv[2])))
        return 0
    if len(argv) == 4 and argv[1] == "check":
        gone = missing(argv[2], argv[3])
        for topic in gone:
            print("no help page for the topic '%s'" % topic, file=sys.stderr)
        return 1 if gone else 0
    if len(argv) == 5 and argv[1] == "archive":
        archive(argv[2], argv[3], argv[4])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
