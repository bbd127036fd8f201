#!/usr/bin/env python3
"""Reads a content repository with Python's own sqlite3 module.

  content_db_probe.py master DB     the sql column of sqlite_master, one per line
  content_db_probe.py exclusive DB  "exclusive" when an exclusive lock is free
  content_db_probe.py queries DB    the repository's query texts run on fixed
                                    arguments, one "label<TAB>row" line per row
"""
import sqlite3
import sys


def connect(path):
    return sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)


def master(path):
    with connect(path) as db:
        for (sql,) in db.execute("SELECT sql FROM sqlite_master"):
            print(sql if sql is not None else "")


def exclusive(path):
    db = sqlite3.connect(path, timeout=0, isolation_level=None)
    try:
        db.execute("BEGIN EXCLUSIVE")
        db.execute("ROLLBACK")
        print("exclusive")
    except sqlite3.OperationalError as error:
        print("locked: %s" % error)
    finally:
        db.close()


# The texts as the repository runs them.
GET_SUBJECTS = ("SELECT DISTINCT Subject.Name FROM Subject, Fact WHERE Fact.IDSubjectMajor=Subject.IDMajor AND "
                "Fact.IDSubjectMinor=Subject.IDMinor")
GET_SUBJECT_LOCALES = ("SELECT SubjectLanguage.LocaleID FROM Subject, SubjectLanguage WHERE Subject.Name=? AND "
                       "Subject.IDMajor=SubjectLanguage.IDSubjectMajor AND "
                       "Subject.IDMinor=SubjectLanguage.IDSubjectMinor")
GET_AGES = ("SELECT DISTINCT Fact.AgeMin, Fact.AgeMax FROM Fact, Subject WHERE Subject.Name=? AND "
            "Subject.IDMajor=Fact.IDSubjectMajor AND Subject.IDMinor=Fact.IDSubjectMinor ORDER BY Fact.AgeMin")
GET_ATTRIBUTES = ('SELECT ViewFact.IDAttribute, ViewFact.NameAttribute FROM ViewFact, ViewTranslation WHERE '
                  'ViewFact.NameSubject = ? AND ? >= ViewFact.AgeMin AND ? <= ViewFact.AgeMax AND '
                  '(ViewTranslation.LocaleID = ? OR ViewTranslation.LocaleID = "xx_xx") AND ViewTranslation.Text = '
                  'ViewFact.NameValue GROUP BY ViewFact.IDAttribute HAVING COUNT(DISTINCT ViewFact.IDValue) >= ?')
GET_ATTRIBUTE_VALUES = ("SELECT DISTINCT(IDValue), NameValue FROM ViewFact WHERE NameSubject = ? AND ? >= AgeMin "
                        "AND ? <= AgeMax AND IDAttribute = ?")
GET_ENTITIES = ("SELECT DISTINCT(IDEntity), NameEntity FROM ViewFact WHERE IDAttribute = ?  AND IDValue = ? AND "
                "NameSubject = ? AND ? >= AgeMin AND ? <= AgeMax")
GET_FACTS = ("SELECT IDFact, IDEntity, IDValue, NameEntity, NameValue, AgeMin, AgeMax, Negate FROM ViewFact WHERE "
             "NameSubject = ? AND ? >= AgeMin AND ? <= AgeMax AND IDAttribute = ? ")
GET_ASSETS = ("SELECT A.ID, A.Signature, A.Name, A.IDPrimaryType, A.IDSecondaryType, A.IDTertiaryType, A.Owner, "
              "A.DataFileName, A.ThumbnailFile, A.NameOverride, A.LocaleOverride, A.AccessControl, A.Source, T.ID, "
              "T.DefaultAsset from Asset A, AssetTag T WHERE T.IDAsset=A.ID AND T.UserDefined=? AND T.Value=? ")
GET_TRANSLATION = "SELECT Translated, TranslatedPlural FROM ViewTranslation WHERE LocaleID = ? AND Text = ?"
GET_MATCHING_LOCALES = "SELECT LocaleID FROM Language WHERE LocaleID like ? ORDER BY LocaleID"


def text(value):
    if value is None:
        return "NULL"
    if isinstance(value, bytes):
        return value.hex()
    return str(value)


def ages(rows):
    covered, result = 0, []
    for low, high in rows:
        if low < 0 or high > 99 or low > high:
            continue
        for age in range(max(low, covered + 1), high + 1):
            result.append(age)
        covered = max(covered, high)
    return [(age,) for age in result]


def assets(db, tag, word):
    primary, secondary, tertiary = (word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF
    sql, args = GET_ASSETS, [0, tag]
    for column, number in (("IDPrimaryType", primary), ("IDSecondaryType", secondary),
                           ("IDTertiaryType", tertiary)):
        if number == 0:
            break
        sql += " AND A.%s=?" % column
        args.append(number)
    return db.execute(sql + " ORDER BY A.ID", args).fetchall()


def queries(path):
    with connect(path) as db:
        def one(sql, name):
            return db.execute(sql, (name,)).fetchone()[0]

        colour = one("SELECT ID FROM Attribute WHERE Name = ?", "colour")
        red = one("SELECT ID FROM Value WHERE Name = ?", "red")
        results = [
            ("GetSubjects", db.execute(GET_SUBJECTS).fetchall()),
            ("GetSubjectLocales", db.execute(GET_SUBJECT_LOCALES, ("Animals",)).fetchall()),
            ("GetAges", ages(db.execute(GET_AGES, ("Animals",)).fetchall())),
            ("GetAttributes", db.execute(GET_ATTRIBUTES, ("Animals", 9, 5, "en_us", 1)).fetchall()),
            ("GetAttributeValues", db.execute(GET_ATTRIBUTE_VALUES, ("Animals", 9, 5, colour)).fetchall()),
            ("GetEntities", db.execute(GET_ENTITIES, (colour, red, "Animals", 9, 5)).fetchall()),
            ("GetFacts", db.execute(GET_FACTS, ("Animals", 9, 5, colour)).fetchall()),
            ("GetAssets", assets(db, "animal", 0)),
            ("GetAssets", assets(db, "animal", 0x010101)),
            ("GetTranslation", db.execute(GET_TRANSLATION, ("en_us", "dog")).fetchall()),
            ("GetMatchingLocales", db.execute(GET_MATCHING_LOCALES, ("en_%",)).fetchall()),
        ]
    for label, rows in results:
        for row in rows:
            print("%s\t%s" % (label, "|".join(text(value) for value in row)))


if __name__ == "__main__":
    {"master": master, "exclusive": exclusive, "queries": queries}[sys.argv[1]](sys.argv[2])
