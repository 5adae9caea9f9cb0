#!/usr/bin/env python3
"""Writes data/ZiriRar.Mid, the demo tune of the About window: a short
original piece of twelve bars (melody, bass and soft chords), a standard MIDI
file of format 1. Run it again only to change the tune; the file is kept in
the repository."""
import os
import struct
import sys

TICKS = 480        # per quarter note
TEMPO_BPM = 112
NOTE = {n: i for i, n in enumerate(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])}


def pitch(name):
    """'C5' -> 72 (middle C is C4 = 60); 'R' is a rest."""
    if name == "R":
        return None
    return 12 * (int(name[-1]) + 1) + NOTE[name[:-1]]


CHORDS = ["C", "Am", "F", "G", "C", "Em", "F", "G", "Am", "F", "G", "C"]
TRIADS = {"C": ["C4", "E4", "G4"], "Am": ["A3", "C4", "E4"], "F": ["F3", "A3", "C4"],
          "G": ["G3", "B3", "D4"], "Em": ["E3", "G3", "B3"]}
ROOTS = {"C": "C3", "Am": "A2", "F": "F2", "G": "G2", "Em": "E2"}

# One bar a line: (note, beats).
MELODY = [
    [("E5", 1), ("G5", .5), ("E5", .5), ("C5", 1), ("G4", 1)],
    [("A4", 1), ("C5", .5), ("E5", .5), ("A5", 1.5), ("G5", .5)],
    [("F5", 1), ("E5", .5), ("D5", .5), ("C5", 1), ("A4", 1)],
    [("B4", .5), ("C5", .5), ("D5", 1), ("G5", 2)],
    [("E5", .5), ("F5", .5), ("G5", 1), ("C6", 1), ("G5", 1)],
    [("B5", 1), ("G5", .5), ("E5", .5), ("B4", 2)],
    [("A4", .5), ("C5", .5), ("F5", 1), ("A5", 1), ("F5", 1)],
    [("G5", 1.5), ("F5", .5), ("E5", 1), ("D5", 1)],
    [("C5", 1), ("E5", 1), ("A5", 1), ("G5", .5), ("E5", .5)],
    [("F5", 1), ("A5", .5), ("G5", .5), ("F5", 1), ("C5", 1)],
    [("D5", .5), ("E5", .5), ("F5", .5), ("G5", .5), ("B5", 1), ("D6", 1)],
    [("C6", 3), ("R", 1)],
]


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    return bytes(reversed(out))


def track(events):
    """events: (tick, bytes); returns an MTrk chunk with an end-of-track."""
    data, now = b"", 0
    for tick, message in sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80)):
        data += varlen(tick - now) + message
        now = tick
    data += varlen(0) + b"\xFF\x2F\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def notes(channel, program, parts):
    """parts: (start beat, beats, pitch, velocity)."""
    events = [(0, bytes([0xC0 | channel, program]))]
    for start, length, key, velocity in parts:
        on, off = int(start * TICKS), int((start + length) * TICKS) - 10
        events.append((on, bytes([0x90 | channel, key, velocity])))
        events.append((off, bytes([0x80 | channel, key, 0])))
    return track(events)


def main():
    melody, beat = [], 0.0
    for bar in MELODY:
        for name, length in bar:
            if pitch(name) is not None:
                melody.append((beat, length, pitch(name), 96))
            beat += length
    bass, chords = [], []
    for i, chord in enumerate(CHORDS):
        root = pitch(ROOTS[chord])
        last = i == len(CHORDS) - 1
        bass += [(4 * i, 4 if last else 1.5, root, 88)]
        if not last:
            bass += [(4 * i + 2, 1, root + 7, 80), (4 * i + 3, 1, root + 12, 76)]
        chords += [(4 * i, 4, pitch(n), 52) for n in TRIADS[chord]]

    tempo = int(60_000_000 / TEMPO_BPM)
    conductor = track([(0, b"\xFF\x51\x03" + tempo.to_bytes(3, "big")),
                       (0, b"\xFF\x58\x04\x04\x02\x18\x08")])
    body = conductor + notes(0, 11, melody) + notes(1, 32, bass) + notes(2, 89, chords)
    header = b"MThd" + struct.pack(">IHHH", 6, 1, 4, TICKS)

    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "ZiriRar.Mid")
    with open(target, "wb") as f:
        f.write(header + body)


if __name__ == "__main__":
    main()
