#!/usr/bin/env python3
"""The gallery tests' writer of hostile content packs, with the standard
library's zipfile only.

Usage: gallery_packs.py KIND PACK [OUTSIDE]

Every pack whose fault lies in its entries also holds a harmless pack
document "0.xml" (one folder item), so that a pack read in spite of its
fault shows in the store. OUTSIDE is a full path outside the import folder
that the hostile entry aims at.

  dotdot      an entry "../<name of OUTSIDE>"
  absolute    an entry named OUTSIDE itself
  climb       an entry "a/../../<name of OUTSIDE>"
  backslash   an entry "..\\<name of OUTSIDE>"
  drive       an entry "C:\\<name of OUTSIDE>"
  link        a symbolic link entry "l.xml" to OUTSIDE
  location    a catalog document whose SECTION's LOCATION is "../.."
  loop        a catalog document whose SECTION's LOCATION is "."
  bomb        an entry of 1 GiB of zeros
  corrupt     a stored entry "1.ink" whose bytes no longer match its checksum
  harmless    nothing but the harmless document
"""
import os
import sys
import zipfile

HARMLESS = (b'<?xml version="1.0" ?>\n<GALLERY VERSION="3,00,0,0"><FOLDER ATTRIBUTES="0x00000000">'
            b'<FOLDERS><FOLDER><![CDATA[[GALLERY]\\Hostile]]></FOLDER></FOLDERS><KEYWORDS/></FOLDER></GALLERY>\n')

CORRUPTIBLE = b"content whose checksum the archive keeps\n"


def catalog(location):
    return ('<?xml version="1.0" ?>\n<CATALOG VERSION="2,0,0,0"><SECTION NAME="Deep" LOCATION="%s"/></CATALOG>\n'
            % location).encode()


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__)
        return 2
    kind, pack = sys.argv[1], sys.argv[2]
    outside = sys.argv[3] if len(sys.argv) == 4 else "/tmp/outside"
    leaf = os.path.basename(outside)
    with zipfile.ZipFile(pack, "w", zipfile.ZIP_DEFLATED) as z:
        if kind not in ("location", "loop"):
            z.writestr("0.xml", HARMLESS)
        names = {"dotdot": "../" + leaf, "absolute": outside, "climb": "a/../../" + leaf,
                 "backslash": "..\\" + leaf, "drive": "C:\\" + leaf}
        if kind in names:
            z.writestr(zipfile.ZipInfo(names[kind]), b"escaped\n")
        elif kind == "link":
            info = zipfile.ZipInfo("l.xml")
            info.create_system = 3
            info.external_attr = 0o120777 << 16
            z.writestr(info, outside.encode())
        elif kind == "location":
            z.writestr("catalog.xml", catalog("../.."))
        elif kind == "loop":
            z.writestr("catalog.xml", catalog("."))
        elif kind == "harmless":
            pass
        elif kind == "bomb":
            info = zipfile.ZipInfo("zeros.ink")
            info.compress_type = zipfile.ZIP_DEFLATED
            block = bytes(1 << 20)
            with z.open(info, "w") as out:
                for _ in range(1024):
                    out.write(block)
        elif kind == "corrupt":
            info = zipfile.ZipInfo("1.ink")
            info.compress_type = zipfile.ZIP_STORED
            z.writestr(info, CORRUPTIBLE)
        else:
            print("unknown kind " + kind)
            return 2
    if kind == "corrupt":
        with open(pack, "r+b") as f:
            data = f.read()
            f.seek(data.index(CORRUPTIBLE))
            f.write(CORRUPTIBLE.upper())
    return 0


if __name__ == "__main__":
    sys.exit(main())
