#!/usr/bin/env python3
"""Reads a written interchange file as an independent reader would.

Usage: check_package.py [--lesson] [--pages N] [--content OUT] [--missing NAME]... FILE [ENTRY...]

Checks that FILE is a zip archive whose entries pass their checksums, that
it holds exactly content.xml and the ENTRY names (when any are given), that
content.xml starts with the byte-order mark FF FE and the declaration
<?xml version="1.0" ?> in UTF-16, and, reading it namespace-aware, that the
root, the SVG document and the page set are the format's, that every
xlink:href names an entry of the archive or a page, and that every
extension record and group member refers to an element of the file.
--pages checks the number of pages; --lesson checks what the tests' lesson
(IwbLessonFixture.h) must become; --content writes content.xml to OUT;
--missing names a reference whose entry is known to be left out.
Exits 1 at the first difference, naming it.
"""
import os
import sys
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model", "tests", "data", "iwb"))
from check_content import IWB, SVG, XLINK, fail, svg_text  # noqa: E402

DECLARATION = '<?xml version="1.0" ?>'
# What the lesson says (IwbLessonFixture.h).
LESSON_LINK = "https://example.org/a?b=1&c=%20"
LESSON_TEXT = "H\u00e9llo {world}"


def elements_by_id(root):
    found = {}
    for element in root.iter():
        if element.get("id") is not None:
            found.setdefault(element.get("id"), element)
    return found


def read_package(path, entries):
    try:
        archive = zipfile.ZipFile(path)
    except zipfile.BadZipFile as error:
        fail("not a zip archive: %s" % error)
    bad = archive.testzip()
    if bad is not None:
        fail("entry %s fails its checksum" % bad)
    names = archive.namelist()
    if len(names) != len(set(names)):
        fail("an entry name twice: %r" % names)
    if "content.xml" not in names:
        fail("no content.xml")
    if entries and set(names) != set(entries) | {"content.xml"}:
        fail("entries are %r" % sorted(names))
    content = archive.read("content.xml")
    if not content.startswith(b"\xff\xfe"):
        fail("content.xml starts with %r" % content[:4])
    text = content[2:].decode("utf-16-le")
    if not text.startswith(DECLARATION):
        fail("content.xml begins %r" % text[:40])
    return archive, names, content


def check_structure(root, names, missing):
    if root.tag != IWB + "iwb" or root.get("version") != "1.0":
        fail("root is %s version %s" % (root.tag, root.get("version")))
    children = list(root)
    if not children or children[0].tag != SVG + "svg":
        fail("first child is not svg:svg")
    pagesets = [c for c in children[0] if c.tag == SVG + "pageset"]
    if len(pagesets) != 1:
        fail("svg:svg does not hold one svg:pageset")
    pages = list(pagesets[0])
    if any(page.tag != SVG + "page" for page in pages):
        fail("the page set holds something else than svg:page")
    ids = elements_by_id(children[0])
    page_ids = {page.get("id") for page in pages}
    for element in root.iter():
        href = element.get(XLINK + "href")
        if href is None:
            continue
        if href.startswith("#"):
            if href[1:] not in page_ids and href[1:] not in ids:
                fail("link to nothing: " + href)
        elif element.tag in (SVG + "image", SVG + "video") or element.tag == SVG + "a" and "://" not in href:
            if href.replace("\\", "/") not in names and href not in missing:
                fail("reference to no entry: " + href)
    for record in children[1:]:
        if record.tag == IWB + "group":
            members = list(record)
            if not members:
                fail("an empty iwb:group")
            for member in members:
                if member.tag != IWB + "element" or member.get("ref") not in ids:
                    fail("group member %s refers to nothing" % member.get("ref"))
        elif record.tag in (IWB + "element", IWB + "link", IWB + "tspan"):
            if record.get("ref") not in ids:
                fail("%s refers to no element: %s" % (record.tag, record.get("ref")))
        else:
            fail("unexpected record " + record.tag)
    return pages, ids


def records(root, kind):
    return {r.get("ref"): r for r in root if r.tag == IWB + kind}


def check_lesson(root, pages, ids):
    if len(pages) != 3:
        fail("%d pages, not 3" % len(pages))
    elements = records(root, "element")
    links = records(root, "link")

    def marked(tag, attribute, value):
        hits = [ref for ref, r in elements.items() if r.get(attribute) == value and ids[ref].tag == SVG + tag]
        if not hits:
            fail("no svg:%s with %s=%r" % (tag, attribute, value))
        return [ids[ref] for ref in hits]

    groups = [r for r in root if r.tag == IWB + "group"]
    if len(groups) != 1 or len(list(groups[0])) != 3:
        fail("not one iwb:group of three members")
    kinds = sorted(ids[m.get("ref")].tag for m in groups[0])
    if kinds != sorted([SVG + "rect", SVG + "line", SVG + "polyline"]):
        fail("group members are %r" % kinds)
    mirrored = marked("image", "flip", "horizontal")[0]
    if mirrored.get("x") != "400.000" or mirrored.get("width") != "80.000":
        fail("mirrored picture at %s width %s" % (mirrored.get("x"), mirrored.get("width")))
    marked("polyline", "highlight", "true")
    marked("line", "stroke-lineshape-end", "arrow")
    marked("rect", "locked", "true")
    marked("ellipse", "replicate", "true")

    first = list(pages[0])
    background = first[0] if first else None
    if background is None or background.tag != SVG + "rect" or background.get("fill") != "rgb(221,238,255)" or \
            elements.get(background.get("id"), ET.Element("x")).get("background") != "true":
        fail("page 1 does not start with its background rectangle")
    backdrop = [ids[ref] for ref, r in elements.items()
                if r.get("background-posture") == "stretched-to-fill" and r.get("background") == "true"]
    if len(backdrop) != 1 or backdrop[0].tag != SVG + "image" or backdrop[0] not in list(pages[2]):
        fail("page 3 has no stretched background picture")
    backwards = [e for e in first if e.tag == SVG + "rect" and e.get("x") == "300.000" and e.get("width") == "100.000"]
    if not backwards:
        fail("the rectangle drawn right to left is not at 300 wide 100")
    circles = [e for e in pages[0].iter(SVG + "circle")]
    if len(circles) != 1 or circles[0].get("r") != "40.000" or circles[0].get("cx") != "740.000":
        fail("the square ellipse is no circle of radius 40 at 740")
    turned = [e for e in pages[0].iter(SVG + "ellipse") if (e.get("transform") or "").startswith("rotate(30.000")]
    if not turned:
        fail("no turned ellipse")
    flat = [e for e in pages[0].iter(SVG + "polygon")
            if e.get("points") == "300.000,300.000 350.000,300.000 400.000,300.000"]
    if not flat:
        fail("the degenerate polygon is not placed on its box")

    anchors = list(root.iter(SVG + "a"))
    web = [a for a in anchors if a.get(XLINK + "href") == LESSON_LINK]
    if len(web) != 1 or links.get(web[0].get("id"), ET.Element("x")).get("file") != "external":
        fail("no external link to %s" % LESSON_LINK)
    if not [a for a in anchors if a.get(XLINK + "href") == "#" + pages[0].get("id")]:
        fail("no link to the first page")
    sounds = [a for a in anchors if a.get(XLINK + "href", "").replace("\\", "/").startswith("audio/audio1.")]
    if len(sounds) != 1 or not list(sounds[0]):
        fail("no sound link around an element")

    switches = list(pages[1].iter(SVG + "switch"))
    if len(switches) != 1:
        fail("no svg:switch on page 2")
    choices = [c.tag for c in switches[0]]
    if choices != [SVG + "video", SVG + "image"]:
        fail("the switch holds %r" % choices)
    if not switches[0][0].get(XLINK + "href").startswith("videos/video1."):
        fail("the video names %s" % switches[0][0].get(XLINK + "href"))

    texts = list(pages[1].iter(SVG + "textarea"))
    if len(texts) != 1:
        fail("not one text on page 2")
    spans = [s for s in texts[0].iter(SVG + "tspan") if svg_text(s) == LESSON_TEXT]
    if not spans or spans[0].get("font-weight") != "bold" or spans[0].get("fill") != "rgb(255,0,0)":
        fail("no bold red span %r in %r" % (LESSON_TEXT, svg_text(texts[0])))
    if not svg_text(texts[0]).startswith(LESSON_TEXT):
        fail("the text reads %r" % svg_text(texts[0]))
    lists = [r for r in root if r.tag == IWB + "tspan" and r.get("type") == "list"]
    if not lists or not any(svg_text(ids[r.get("ref")]) == "first point" for r in lists if r.get("ref") in ids):
        fail("the bulleted item is no list span")


def main():
    args = sys.argv[1:]
    lesson = False
    pages_wanted = None
    content_out = None
    missing = set()
    while args and args[0].startswith("--"):
        option = args.pop(0)
        if option == "--lesson":
            lesson = True
        elif option == "--pages":
            pages_wanted = int(args.pop(0))
        elif option == "--content":
            content_out = args.pop(0)
        elif option == "--missing":
            missing.add(args.pop(0))
        else:
            fail("unknown option " + option)
    if not args:
        fail("usage: [--lesson] [--pages N] [--content OUT] FILE [ENTRY...]")
    path, entries = args[0], args[1:]
    archive, names, content = read_package(path, entries)
    if content_out:
        with open(content_out, "wb") as out:
            out.write(content)
    root = ET.fromstring(content)
    pages, ids = check_structure(root, names, missing)
    if pages_wanted is not None and len(pages) != pages_wanted:
        fail("%d pages, not %d" % (len(pages), pages_wanted))
    if lesson:
        check_lesson(root, pages, ids)
    return 0


if __name__ == "__main__":
    sys.exit(main())
