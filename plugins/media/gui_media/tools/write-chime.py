#!/usr/bin/env python3
"""Writes the clip library's chime: a short falling two-note tone, mono
16-bit 22050 Hz, through the standard wave module.

Usage: write-chime.py output.wav
"""
import math
import struct
import sys
import wave

RATE = 22050


def note(hertz, seconds):
    count = int(RATE * seconds)
    for i in range(count):
        fade = 1.0 - i / count
        yield int(9000 * fade * math.sin(2 * math.pi * hertz * i / RATE))


samples = list(note(880, 0.18)) + list(note(660, 0.32))
with wave.open(sys.argv[1], "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(RATE)
    out.writeframes(b"".join(struct.pack("<h", s) for s in samples))
