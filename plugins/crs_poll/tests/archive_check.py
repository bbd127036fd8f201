"""Reads a vote archive the way any zip and XML tool would and checks its
layout: entry order, UTF-16 data.xml with byte-order mark and CR LF, the
element order, attributes, CDATA texts and value formats. With --any it
checks the rules every archive keeps instead of the export test's values."""
import re
import sys
import zipfile
from xml.dom import minidom


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def elements(node, tag=None):
    return [c for c in node.childNodes if c.nodeType == c.ELEMENT_NODE and (tag is None or c.tagName == tag)]


def cdata(node):
    for c in node.childNodes:
        if c.nodeType == c.CDATA_SECTION_NODE:
            return c.data
    fail("no CDATA in " + node.tagName)


DATE = re.compile(r"\d\d/\d\d/\d\d\d\d")
QUESTION_TYPES = ("TRUE_FALSE", "MULTIPLE_CHOICE", "MULTIPLE_ANSWER", "ALPHA", "NUMERIC", "ESSAY")


def order(node, allowed):
    """The element children appear in that order, each at most once."""
    tags = [e.tagName for e in elements(node)]
    if tags != [t for t in allowed if t in tags]:
        fail("%s children %r" % (node.tagName, tags))


def check_any(path):
    archive = zipfile.ZipFile(path)
    if archive.testzip() is not None:
        fail("damaged entry " + archive.testzip())
    names = archive.namelist()
    if not names or names[-1] != "data.xml" or any(not re.fullmatch(r"image_\d+\.png", n) for n in names[:-1]):
        fail("entries %r" % names)
    for name in names[:-1]:
        if not archive.read(name).startswith(b"\x89PNG"):
            fail(name + " is no PNG")
    raw = archive.read("data.xml")
    if not raw.startswith(b"\xff\xfe") and not raw.startswith(b"\xfe\xff"):
        fail("data.xml has no UTF-16 byte-order mark")
    if "\r\n" not in raw.decode("utf-16"):
        fail("data.xml lines do not end in CR LF")
    root = minidom.parseString(raw).documentElement
    if root.tagName != "YOREL_VOTE_ARCHIVE" or root.getAttribute("VERSION") != "3,0,0,0":
        fail("root %s %s" % (root.tagName, root.getAttribute("VERSION")))
    if [e.tagName for e in elements(root)] != ["NUMBER_OF_OBJECTS", "STUDENTS", "CLASSES"]:
        fail("root children %r" % [e.tagName for e in elements(root)])
    if not re.fullmatch(r"\d+", cdata(elements(root, "NUMBER_OF_OBJECTS")[0])):
        fail("NUMBER_OF_OBJECTS")
    ids = [int(s.getAttribute("ID")) for s in elements(elements(root, "STUDENTS")[0], "STUDENT")]
    if ids != sorted(set(ids)):
        fail("root students %r" % ids)
    for klass in elements(elements(root, "CLASSES")[0], "CLASS"):
        order(klass, ["STUDENTS", "SESSIONS"])
        for member in sum((elements(e, "STUDENT") for e in elements(klass, "STUDENTS")), []):
            if int(member.getAttribute("ID")) not in ids:
                fail("member %s" % member.getAttribute("ID"))
            for attendance in sum((elements(e, "ATTENDANCE") for e in elements(member, "ATTENDANCES")), []):
                if not DATE.fullmatch(attendance.getAttribute("DATE")):
                    fail("attendance date " + attendance.getAttribute("DATE"))
        for session in sum((elements(e, "SESSION") for e in elements(klass, "SESSIONS")), []):
            order(session, ["SCORES", "QUESTIONS"])
            if not DATE.fullmatch(session.getAttribute("DATE")):
                fail("session date " + session.getAttribute("DATE"))
            for question in sum((elements(e, "QUESTION") for e in elements(session, "QUESTIONS")), []):
                kind = question.getAttribute("TYPE")
                if kind not in QUESTION_TYPES:
                    fail("question type " + kind)
                order(question, ["TEXT", "ANSWERS", "RESPONSES"])
                text = QUESTION_TYPES.index(kind) >= 3
                answers = sum((elements(e, "ANSWER") for e in elements(question, "ANSWERS")), [])
                if text and any(a.hasAttribute("CORRECT") for a in answers):
                    fail("CORRECT on a typed answer")
                if question.hasAttribute("NUM_REQUIRED_RESPONSES") and not (text and answers):
                    fail("NUM_REQUIRED_RESPONSES on " + kind)
                if question.hasAttribute("IMAGE") and question.getAttribute("IMAGE") not in names:
                    fail("no entry " + question.getAttribute("IMAGE"))
                for response in sum((elements(e, "STUDENT") for e in elements(question, "RESPONSES")), []):
                    if int(response.getAttribute("ID")) not in ids:
                        fail("response of %s" % response.getAttribute("ID"))
    print("OK")
    sys.exit(0)


if sys.argv[1] == "--any":
    check_any(sys.argv[2])

archive = zipfile.ZipFile(sys.argv[1])
names = archive.namelist()
if names != ["image_101.png", "data.xml"]:
    fail("entries %r" % names)
raw = archive.read("data.xml")
if not raw.startswith(b"\xff\xfe") and not raw.startswith(b"\xfe\xff"):
    fail("data.xml has no UTF-16 byte-order mark")
text = raw.decode("utf-16")
if "\r\n" not in text:
    fail("data.xml lines do not end in CR LF")
if not archive.read("image_101.png").startswith(b"\x89PNG"):
    fail("image_101.png is no PNG")
document = minidom.parseString(raw)
root = document.documentElement
if root.tagName != "YOREL_VOTE_ARCHIVE" or root.getAttribute("VERSION") != "3,0,0,0":
    fail("root %s %s" % (root.tagName, root.getAttribute("VERSION")))
if [e.tagName for e in elements(root)] != ["NUMBER_OF_OBJECTS", "STUDENTS", "CLASSES"]:
    fail("root children %r" % [e.tagName for e in elements(root)])
if cdata(elements(root, "NUMBER_OF_OBJECTS")[0]) != "7":
    fail("NUMBER_OF_OBJECTS")
students = elements(elements(root, "STUDENTS")[0], "STUDENT")
ids = [int(s.getAttribute("ID")) for s in students]
if len(ids) != 2 or ids != sorted(ids):
    fail("root students %r" % ids)
ann = students[0]
if ann.getAttribute("FIRST_NAME") != "Ann" or ann.getAttribute("GENDER") != "female":
    fail("Ann's attributes")
if not re.fullmatch(r"\d\d/\d\d/\d\d\d\d", ann.getAttribute("BIRTHDATE")):
    fail("birth date format " + ann.getAttribute("BIRTHDATE"))
klass = elements(elements(root, "CLASSES")[0], "CLASS")[0]
if klass.getAttribute("NAME") != "Math" or klass.getAttribute("PASSWORD") != "4711":
    fail("class attributes")
if [e.tagName for e in elements(klass)] != ["STUDENTS", "SESSIONS"]:
    fail("class children")
member = elements(elements(klass, "STUDENTS")[0], "STUDENT")[0]
if member.getAttribute("HANDSET") != "12":
    fail("handset")
attendance = elements(elements(member, "ATTENDANCES")[0], "ATTENDANCE")[0]
if attendance.getAttribute("DATE") != "03/02/2026" or attendance.getAttribute("TYPE") not in ("PRESENT", "TARDY"):
    fail("attendance %s %s" % (attendance.getAttribute("DATE"), attendance.getAttribute("TYPE")))
session = elements(elements(klass, "SESSIONS")[0], "SESSION")[0]
if session.getAttribute("TYPE") != "TEST" or session.getAttribute("WEIGHT") != "2" or session.hasAttribute("POINTS"):
    fail("session attributes")
if [e.tagName for e in elements(session)] != ["SCORES", "QUESTIONS"]:
    fail("session children %r" % [e.tagName for e in elements(session)])
score = elements(elements(session, "SCORES")[0], "STUDENT")[0]
if score.getAttribute("SCORE") != "1.500000":
    fail("score format " + score.getAttribute("SCORE"))
questions = elements(elements(session, "QUESTIONS")[0], "QUESTION")
if [q.getAttribute("TYPE") for q in questions] != ["MULTIPLE_CHOICE", "ALPHA", "ESSAY"]:
    fail("question types")
choice, alpha, essay = questions
if choice.getAttribute("IMAGE") != "image_101.png" or choice.getAttribute("WEIGHT") != "2.000000":
    fail("choice attributes")
if choice.getAttribute("ALLOW_PARTIAL_CREDIT") != "NO" or choice.hasAttribute("NUM_REQUIRED_RESPONSES"):
    fail("choice flags")
if cdata(elements(choice, "TEXT")[0]) != "Which <one> & why?":
    fail("question text")
answers = elements(elements(choice, "ANSWERS")[0], "ANSWER")
if [cdata(a) for a in answers] != ["A", "B", "C"] or [a.getAttribute("CORRECT") for a in answers] != ["", "YES", ""]:
    fail("choice answers")
response = elements(elements(choice, "RESPONSES")[0], "STUDENT")[0]
if response.getAttribute("RESPONSE") != "2" or response.getAttribute("RESPONSE_TIME") != "1200":
    fail("choice response")
if alpha.getAttribute("NUM_REQUIRED_RESPONSES") != "1":
    fail("alpha required responses")
typed = elements(elements(elements(elements(alpha, "RESPONSES")[0], "STUDENT")[0], "RESPONSE_ANSWERS")[0])
if [cdata(t) for t in typed] != ["Paris"]:
    fail("typed answers")
essay_response = elements(elements(essay, "RESPONSES")[0], "STUDENT")[0]
if essay_response.getAttribute("RESPONSE_SCORE") != "4.000000":
    fail("essay score")
print("OK")
