#!/usr/bin/python3
"""Seeds for the MP3 tag fuzz target that exercise the ID3v2 flags: an extended-header flag without
the header, a version 3 tag unsynchronised as a whole, version 4 frames with unsynchronisation, a
data-length indicator, grouping, compression and encryption, and version 3 compressed frames.
Usage: make_id3_flag_seeds.py OUTPUT_FOLDER."""

import os
import struct
import sys
import zlib

OUT = sys.argv[1]


def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def frame(major, fid, body, status=0, fmt=0):
    size = synchsafe(len(body)) if major >= 4 else struct.pack(">I", len(body))
    return fid + size + bytes([status, fmt]) + body


def tag(major, frames, flags=0, padding=16):
    body = frames + bytes(padding)
    return b"ID3" + bytes([major, 0, flags]) + synchsafe(len(body)) + body


def unsync(data):
    return data.replace(b"\xff", b"\xff\x00")


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data + b"\xff\xfb\x90\x00" + bytes(64))


os.makedirs(OUT, exist_ok=True)
title = b"\x00A\xff\xe0B title"
artist = b"\x00Artist"
write("flags-false-extended-v3.mp3", tag(3, frame(3, b"TIT2", title) + frame(3, b"TPE1", artist), flags=0x40))
write("flags-false-extended-v4.mp3", tag(4, frame(4, b"TIT2", title) + frame(4, b"TPE1", artist), flags=0x40))
write("flags-extended-v4.mp3", tag(4, synchsafe(6) + b"\x01\x00" + frame(4, b"TIT2", title), flags=0x40))
write("flags-unsync-v3.mp3",
      b"ID3\x03\x00\x80" + synchsafe(len(unsync(frame(3, b"TIT2", title) + frame(3, b"TPE1", artist)))) +
      unsync(frame(3, b"TIT2", title) + frame(3, b"TPE1", artist)))
write("flags-unsync-dli-v4.mp3",
      tag(4, frame(4, b"TIT2", synchsafe(len(title)) + unsync(title), fmt=0x03) + frame(4, b"TPE1", artist)))
write("flags-grouped-v4.mp3", tag(4, frame(4, b"TIT2", b"\x07" + title, fmt=0x40)))
write("flags-compressed-v4.mp3",
      tag(4, frame(4, b"TIT2", synchsafe(len(title)) + zlib.compress(title), fmt=0x09) + frame(4, b"TPE1", artist)))
write("flags-compressed-v3.mp3",
      tag(3, frame(3, b"TIT2", struct.pack(">I", len(title)) + zlib.compress(title), fmt=0x80) +
          frame(3, b"TPE1", artist)))
write("flags-encrypted-v4.mp3", tag(4, frame(4, b"TIT2", b"\x80junk", fmt=0x04) + frame(4, b"TPE1", artist)))
write("flags-encrypted-v3.mp3", tag(3, frame(3, b"TIT2", b"\x80junk", fmt=0x40) + frame(3, b"TPE1", artist)))
