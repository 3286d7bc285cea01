#!/usr/bin/python3
"""Seeds for the tag fuzz targets at the edges of every structure the readers walk: blocks, frames,
atoms, pages, items and objects that are empty, shorter than they say or longer than what holds them,
in each format. Usage: make_edge_seeds.py OUTPUT_FOLDER (writes its mp3, ape, ogg, flac, wma and m4a
subfolders)."""

import os
import struct
import sys
import zlib

OUT = sys.argv[1]

PNG = (b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0) +
       b"\0\0\0\0" + struct.pack(">I", 0) + b"IEND" + b"\0\0\0\0")
JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(range(32)) + b"\xff\xd9"


def write(folder, name, data):
    os.makedirs(os.path.join(OUT, folder), exist_ok=True)
    with open(os.path.join(OUT, folder, name), "wb") as f:
        f.write(data)


def be32(n):
    return struct.pack(">I", n & 0xFFFFFFFF)


def le32(n):
    return struct.pack("<I", n & 0xFFFFFFFF)


def le16(n):
    return struct.pack("<H", n & 0xFFFF)


# ID3v2, ID3v1 and APEv2 (the MP3 reader reads all three; APE files hold APEv2 only).

def synchsafe(n):
    return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])


def id3_frame(major, fid, body, size=None, fmt=0):
    n = len(body) if size is None else size
    return fid + (synchsafe(n) if major >= 4 else be32(n)) + bytes([0, fmt]) + body


def id3_tag(major, frames, flags=0, size=None):
    return b"ID3" + bytes([major, 0, flags]) + synchsafe(len(frames) if size is None else size) + frames


def id3v1(title=b"v1 title"):
    return b"TAG" + title.ljust(30, b"\0") + b"artist".ljust(30, b"\0") + bytes(30) + b"2001" + bytes(28) + b"\0\x05\x11"


def apic(mime, data):
    return b"\x00" + mime + b"\0\x03cover\0" + data


def ape_item(key, value, size=None):
    return le32(len(value) if size is None else size) + le32(0) + key + b"\0" + value


def ape_tag(items, count, size=None):
    return items + b"APETAGEX" + le32(2000) + le32(len(items) + 32 if size is None else size) + le32(count) + bytes(12)


AUDIO = b"\xff\xfb\x90\x00" + bytes(64)
title = b"\x00Title"


def mp3_seeds():
    for major in (3, 4):
        v = "v%d" % major
        write("mp3", "edge-empty-frames-%s.mp3" % v,
              id3_tag(major, id3_frame(major, b"TIT2", b"") + id3_frame(major, b"APIC", b"") +
                      id3_frame(major, b"COMM", b"") + id3_frame(major, b"TPE1", b"\x00Artist")) + AUDIO)
        write("mp3", "edge-encoding-only-frames-%s.mp3" % v,
              id3_tag(major, id3_frame(major, b"TIT2", b"\x01") + id3_frame(major, b"COMM", b"\x01chi") +
                      id3_frame(major, b"USLT", b"\x02") + id3_frame(major, b"APIC", b"\x00")) + AUDIO)
        # A picture frame whose header ends the file, and one that says more than the file holds.
        write("mp3", "edge-picture-header-at-end-%s.mp3" % v,
              id3_tag(major, id3_frame(major, b"TIT2", title) + id3_frame(major, b"APIC", b"", size=4096), size=8192))
        write("mp3", "edge-picture-longer-than-file-%s.mp3" % v,
              id3_tag(major, id3_frame(major, b"APIC", apic(b"image/png", PNG), size=1 << 20)))
        # A frame running past the tag's end, and a tag saying more than the file holds.
        frames = id3_frame(major, b"TIT2", title) + id3_frame(major, b"TPE1", b"\x00Artist")
        write("mp3", "edge-frame-past-tag-end-%s.mp3" % v, id3_tag(major, frames, size=14) + AUDIO)
        write("mp3", "edge-tag-longer-than-file-%s.mp3" % v, id3_tag(major, frames, size=1 << 27))
        write("mp3", "edge-empty-tag-%s.mp3" % v, id3_tag(major, b"") + AUDIO + id3v1())
        # A picture whose MIME type names no signature the data holds, and one cut inside its type.
        write("mp3", "edge-picture-kind-cut-%s.mp3" % v, id3_tag(major, id3_frame(major, b"APIC", b"\x00image/")))
        write("mp3", "edge-picture-no-mime-%s.mp3" % v, id3_tag(major, id3_frame(major, b"APIC", b"\x00PNG")))
        # Flag data saying more than the frame holds (grouping, data length, compression).
        fmt = 0x41 if major >= 4 else 0xA0
        write("mp3", "edge-flag-data-longer-than-frame-%s.mp3" % v,
              id3_tag(major, id3_frame(major, b"TIT2", b"\x07", fmt=fmt) +
                      id3_frame(major, b"APIC", b"\x07\0\0", fmt=fmt)) + AUDIO)
        compressed = 0x09 if major >= 4 else 0x80
        write("mp3", "edge-compressed-empty-%s.mp3" % v,
              id3_tag(major, id3_frame(major, b"TIT2", b"\0\0\0\0" + zlib.compress(b""), fmt=compressed) +
                      id3_frame(major, b"TPE1", b"\0\0\0\x10" + zlib.compress(title)[:5], fmt=compressed)))
    # Extended headers saying more than the tag holds.
    write("mp3", "edge-extended-header-too-long-v4.mp3",
          id3_tag(4, synchsafe(1 << 20) + b"\x01\x00" + id3_frame(4, b"TIT2", title), flags=0x40))
    write("mp3", "edge-extended-header-cut-v3.mp3", id3_tag(3, b"\0\0", flags=0x40))
    # A version 3 tag unsynchronised as a whole, cut off by the end of the file inside a frame.
    frames = id3_frame(3, b"TIT2", b"\x00A\xff\xe0B") + id3_frame(3, b"APIC", apic(b"image/png", PNG))
    unsync = frames.replace(b"\xff", b"\xff\x00")
    write("mp3", "edge-unsync-tag-cut-v3.mp3", b"ID3\x03\x00\x80" + synchsafe(len(unsync)) + unsync[:30])
    write("mp3", "edge-unsync-empty-v3.mp3", b"ID3\x03\x00\x80" + synchsafe(0))
    write("mp3", "edge-header-only.mp3", id3_tag(4, b"", size=100))
    # ID3v1 alone: exactly the trailer, and one byte short of it.
    write("mp3", "edge-id3v1-only.mp3", id3v1())
    write("mp3", "edge-id3v1-short.mp3", id3v1()[1:])
    # APEv2 beside ID3v1, with items at their edges (same shapes as the APE seeds).
    for name, data in ape_shapes():
        write("mp3", name + ".mp3", AUDIO + data + id3v1())


def ape_shapes():
    good = ape_item(b"Title", b"APE title")
    return [
        ("edge-ape-no-items", ape_tag(b"", 0)),
        ("edge-ape-empty-key-and-value", ape_tag(ape_item(b"", b"") + ape_item(b"Title", b"") + good, 3)),
        ("edge-ape-value-longer-than-tag", ape_tag(ape_item(b"Title", b"abc", size=1 << 20) + good, 2)),
        ("edge-ape-key-without-end", ape_tag(le32(3) + le32(0) + b"K" * 300, 1)),
        ("edge-ape-item-header-cut", ape_tag(le32(3) + le32(0), 1)),
        ("edge-ape-size-under-footer", ape_tag(good, 1, size=31)),
        ("edge-ape-size-over-file", ape_tag(good, 1, size=1 << 30)),
        ("edge-ape-count-over-items", ape_tag(good, 1000)),
        ("edge-ape-footer-only", b"APETAGEX" + le32(2000) + le32(32) + le32(0) + bytes(12)),
    ]


def ape_seeds():
    wav = b"RIFF" + le32(36) + b"WAVEfmt " + le32(16) + bytes(16) + b"data" + le32(0)
    for name, data in ape_shapes():
        write("ape", name + ".wav", wav + data)
        write("ape", name + "-id3v1.wav", wav + data + id3v1())
    write("ape", "edge-footer-cut.wav", b"APETAGEX" + le32(2000) + le32(32))
    write("ape", "edge-empty.wav", b"")


# Ogg pages and Vorbis comments.

def ogg_page(serial, sequence, lacing, body, flags=0):
    return (b"OggS\0" + bytes([flags]) + bytes(8) + le32(serial) + le32(sequence) + le32(0) + bytes([len(lacing)]) +
            bytes(lacing) + body)


def ogg_stream(packets, serial=7, per_page=255):
    lacing = []
    for p in packets:
        lacing += [255] * (len(p) // 255) + [len(p) % 255]
    data = b"".join(packets)
    out = b""
    offset = 0
    for seq, i in enumerate(range(0, len(lacing), per_page)):
        part = lacing[i:i + per_page]
        out += ogg_page(serial, seq, part, data[offset:offset + sum(part)])
        offset += sum(part)
    return out


IDENT = b"\x01vorbis" + bytes(23)


def vorbis_comments(comments, count=None, vendor=b"vendor", prefix=b"\x03vorbis"):
    body = prefix + le32(len(vendor)) + vendor + le32(len(comments) if count is None else count)
    for c in comments:
        body += le32(len(c)) + c
    return body + b"\x01"


def ogg_seeds():
    good = [b"TITLE=Ogg title", b"ARTIST=Singer"]
    write("ogg", "edge-no-comments.ogg", ogg_stream([IDENT, vorbis_comments([]), b"setup"]))
    write("ogg", "edge-empty-vendor-and-comments.ogg",
          ogg_stream([IDENT, vorbis_comments([b"", b"=", b"TITLE=", b"novalue"] + good, vendor=b""), b"setup"]))
    write("ogg", "edge-comment-longer-than-packet.ogg",
          ogg_stream([IDENT, vorbis_comments(good)[:-1] + le32(1 << 20) + b"TITLE=x\x01", b"setup"]))
    write("ogg", "edge-count-over-comments.ogg", ogg_stream([IDENT, vorbis_comments(good, count=1 << 30), b"setup"]))
    write("ogg", "edge-vendor-longer-than-packet.ogg",
          ogg_stream([IDENT, b"\x03vorbis" + le32(1 << 20) + b"vendor", b"setup"]))
    write("ogg", "edge-magic-only.ogg", ogg_stream([IDENT, b"\x03vorbis", b"setup"]))
    write("ogg", "edge-magic-cut.ogg", ogg_stream([IDENT, b"\x03vor"]))
    # Pages: one without segments, one whose segments say more than the file holds, another stream's
    # pages between the packets, a comment packet spread one segment a page, a header cut short.
    packet = vorbis_comments(good)
    write("ogg", "edge-page-without-segments.ogg",
          ogg_page(7, 0, [30], IDENT) + ogg_page(7, 1, [], b"") + ogg_page(7, 2, [len(packet)], packet))
    write("ogg", "edge-page-body-past-end.ogg", ogg_page(7, 0, [30], IDENT) + ogg_page(7, 1, [255, 255, 40], packet))
    write("ogg", "edge-other-stream-between.ogg",
          ogg_page(7, 0, [30], IDENT) + ogg_page(9, 0, [5, 0], b"abcde") + ogg_page(7, 1, [len(packet)], packet) +
          ogg_page(9, 1, [255], b"x"))
    long_packet = vorbis_comments([b"DESCRIPTION=" + b"d" * 600] + good)
    write("ogg", "edge-packet-over-pages.ogg", ogg_stream([IDENT, long_packet, b"setup"], per_page=1))
    write("ogg", "edge-packet-cut-in-second-page.ogg", ogg_stream([IDENT, long_packet], per_page=1)[:-300])
    write("ogg", "edge-page-header-cut.ogg", ogg_page(7, 0, [30], IDENT) + b"OggS\0\0" + bytes(10))
    write("ogg", "edge-first-packet-unended.ogg", ogg_page(7, 0, [255], bytes(255)) + ogg_page(7, 1, [0], b""))


# FLAC metadata blocks.

def flac_block(kind, body, last=False, size=None):
    n = len(body) if size is None else size
    return bytes([kind | (0x80 if last else 0)]) + bytes([(n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF]) + body


def flac_comments(comments, count=None, vendor=b"vendor"):
    body = le32(len(vendor)) + vendor + le32(len(comments) if count is None else count)
    for c in comments:
        body += le32(len(c)) + c
    return body


def flac_picture(mime, data, desc=b"cover"):
    return (be32(3) + be32(len(mime)) + mime + be32(len(desc)) + desc + be32(1) + be32(1) + be32(24) + be32(0) +
            be32(len(data)) + data)


STREAMINFO = flac_block(0, bytes(34))
FRAME = b"\xff\xf8\x69\x08" + bytes(16)


def flac_seeds():
    comments = flac_block(4, flac_comments([b"TITLE=FLAC title", b"ARTIST=Singer"]))
    picture = flac_picture(b"image/png", PNG)
    write("flac", "edge-empty-blocks.flac",
          b"fLaC" + STREAMINFO + flac_block(6, b"") + flac_block(4, b"") + flac_block(1, b"") + comments +
          flac_block(6, b"", last=True) + FRAME)
    write("flac", "edge-picture-block-shorter-than-picture.flac",
          b"fLaC" + STREAMINFO + flac_block(6, picture, size=20) + comments + FRAME)
    write("flac", "edge-picture-block-longer-than-file.flac",
          b"fLaC" + STREAMINFO + comments + flac_block(6, picture, size=len(picture) + 4096, last=True))
    write("flac", "edge-picture-mime-at-end.flac",
          b"fLaC" + STREAMINFO + flac_block(6, be32(3) + be32(6) + b"image/") + comments + FRAME)
    write("flac", "edge-picture-no-data.flac",
          b"fLaC" + STREAMINFO + flac_block(6, flac_picture(b"image/jpeg", b"")) + comments + FRAME)
    write("flac", "edge-picture-jpeg.flac",
          b"fLaC" + STREAMINFO + comments + flac_block(6, flac_picture(b"image/jpeg", JPEG), last=True) + FRAME)
    write("flac", "edge-comments-count-over-block.flac",
          b"fLaC" + STREAMINFO + flac_block(4, flac_comments([b"TITLE=t"], count=1 << 30)) + FRAME)
    write("flac", "edge-comment-longer-than-block.flac",
          b"fLaC" + STREAMINFO + flac_block(4, flac_comments([b"TITLE=t"]) + le32(1 << 20) + b"ARTIST=a") +
          flac_block(6, picture, last=True))
    write("flac", "edge-comments-block-shorter.flac",
          b"fLaC" + STREAMINFO + flac_block(4, flac_comments([b"TITLE=FLAC title", b"ARTIST=Singer"]), size=16) + FRAME)
    write("flac", "edge-vendor-longer-than-block.flac",
          b"fLaC" + STREAMINFO + flac_block(4, le32(1 << 20) + b"vendor") + FRAME)
    write("flac", "edge-no-last-block.flac", b"fLaC" + STREAMINFO + comments)
    write("flac", "edge-block-header-cut.flac", b"fLaC" + STREAMINFO + b"\x04\x00")
    write("flac", "edge-marker-only.flac", b"fLaC")


# ASF objects (WMA).

ASF_HEADER = bytes([0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C])
ASF_CONTENT = bytes([0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C])
ASF_EXTENDED = bytes([0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11, 0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50])
ASF_OTHER = bytes(range(16))


def utf16(text):
    return text.encode("utf-16-le") + b"\0\0"


def asf_object(guid, content, size=None):
    return guid + struct.pack("<Q", len(content) + 24 if size is None else size) + content


def asf_file(objects, count=None, size=None):
    body = b"".join(objects)
    header_size = 30 + len(body) if size is None else size
    return ASF_HEADER + struct.pack("<Q", header_size) + le32(len(objects) if count is None else count) + b"\x01\x02" + body


def content_description(fields, lengths=None):
    lengths = [len(f) for f in fields] + [0] * (5 - len(fields)) if lengths is None else lengths
    return b"".join(le16(n) for n in lengths) + b"".join(fields)


def attribute(name, kind, value, name_length=None, value_length=None):
    n = utf16(name)
    return (le16(len(n) if name_length is None else name_length) + n + le16(kind) +
            le16(len(value) if value_length is None else value_length) + value)


def extended(attrs, count=None):
    return le16(len(attrs) if count is None else count) + b"".join(attrs)


def wma_picture(mime, data):
    return bytes([3]) + le32(len(data)) + utf16(mime) + utf16("cover") + data


def wma_seeds():
    title = utf16("WMA title")
    good = asf_object(ASF_CONTENT, content_description([title, utf16("Author")]))
    write("wma", "edge-empty-objects.wma",
          asf_file([asf_object(ASF_CONTENT, b""), asf_object(ASF_EXTENDED, b""), asf_object(ASF_OTHER, b""), good]))
    write("wma", "edge-object-size-header-only.wma", asf_file([asf_object(ASF_OTHER, b"", size=24), good]))
    write("wma", "edge-object-longer-than-file.wma", asf_file([good, asf_object(ASF_EXTENDED, b"\x01\x00", size=1 << 40)]))
    write("wma", "edge-object-size-huge.wma", asf_file([asf_object(ASF_OTHER, b"", size=(1 << 64) - 1), good]))
    write("wma", "edge-header-size-under-children.wma", asf_file([good, good], size=31))
    write("wma", "edge-header-size-over-file.wma", asf_file([good], size=(1 << 40) + 200))
    write("wma", "edge-description-lengths-over-object.wma",
          asf_file([asf_object(ASF_CONTENT, content_description([title], lengths=[40000, 40000, 2, 2, 2]))]))
    write("wma", "edge-description-odd-lengths.wma",
          asf_file([asf_object(ASF_CONTENT, content_description([b"A", b"\0", b"", b"xyz"]))]))
    ext = [
        attribute("WM/AlbumTitle", 0, b""),
        attribute("WM/TrackNumber", 3, b"\x05"),
        attribute("WM/Track", 3, b""),
        attribute("WM/Picture", 1, b""),
        attribute("WM/Picture", 1, b"\x03"),
        attribute("WM/Picture", 1, b"\x03\0\0\0\0image/"),
        attribute("WM/Picture", 1, wma_picture("image/jpeg", JPEG)),
        attribute("", 0, b""),
        attribute("WM/Genre", 0, utf16("Jazz")),
    ]
    write("wma", "edge-attributes-empty-and-short.wma", asf_file([good, asf_object(ASF_EXTENDED, extended(ext))]))
    write("wma", "edge-attribute-count-over.wma",
          asf_file([asf_object(ASF_EXTENDED, extended([attribute("WM/Genre", 0, utf16("Pop"))], count=65535))]))
    write("wma", "edge-attribute-name-over-object.wma",
          asf_file([asf_object(ASF_EXTENDED, extended([attribute("WM/Genre", 0, utf16("Pop"), name_length=60000)]))]))
    write("wma", "edge-attribute-value-over-object.wma",
          asf_file([asf_object(ASF_EXTENDED, extended([attribute("WM/Picture", 1, wma_picture("image/png", PNG),
                                                                 value_length=60000)]))]))
    write("wma", "edge-header-only.wma", ASF_HEADER + struct.pack("<Q", 30) + le32(0) + b"\x01\x02")
    write("wma", "edge-header-cut.wma", ASF_HEADER + b"\x1e\x00")


# MP4 atoms.

def atom(kind, content, size=None):
    return be32(len(content) + 8 if size is None else size) + kind + content


def data_atom(flags, payload, size=None):
    return atom(b"data", be32(flags) + be32(0) + payload, size=size)


def mp4_file(items, meta_head=b"\0\0\0\0", ilst_size=None, first=b"ftyp"):
    meta = atom(b"meta", meta_head + atom(b"hdlr", bytes(25)) + atom(b"ilst", items, size=ilst_size))
    return (atom(first, b"M4A \0\0\0\0") + atom(b"free", b"") +
            atom(b"moov", atom(b"mvhd", bytes(100)) + atom(b"udta", meta)) + atom(b"mdat", b"audio"))


def freeform(mean, name, payload, flags=1):
    return atom(b"----", atom(b"mean", b"\0\0\0\0" + mean) + atom(b"name", b"\0\0\0\0" + name) +
                data_atom(flags, payload))


def m4a_seeds():
    nam = atom(b"\xa9nam", data_atom(1, b"MP4 title"))
    write("m4a", "edge-empty-items.m4a",
          mp4_file(atom(b"covr", b"") + atom(b"\xa9ART", b"") + atom(b"trkn", b"") + atom(b"----", b"") + nam))
    write("m4a", "edge-data-header-only.m4a",
          mp4_file(atom(b"covr", data_atom(14, b"")) + atom(b"trkn", data_atom(0, b"\0\0")) +
                   atom(b"\xa9alb", data_atom(1, b"")) + nam))
    write("m4a", "edge-data-shorter-than-header.m4a",
          mp4_file(atom(b"covr", be32(4) + b"data" + be32(14) + be32(0) + PNG) +
                   atom(b"\xa9ART", be32(20) + b"data" + b"\0\0") + nam))
    write("m4a", "edge-data-longer-than-item.m4a",
          mp4_file(atom(b"covr", data_atom(14, PNG, size=1 << 20)) + atom(b"\xa9gen", data_atom(1, b"Jazz", size=999)) +
                   nam))
    write("m4a", "edge-item-longer-than-list.m4a", mp4_file(nam + atom(b"covr", data_atom(13, JPEG), size=1 << 30)))
    write("m4a", "edge-item-size-under-header.m4a", mp4_file(nam + be32(7) + b"covr" + data_atom(13, JPEG)))
    write("m4a", "edge-list-longer-than-meta.m4a", mp4_file(nam, ilst_size=1 << 24))
    write("m4a", "edge-empty-list.m4a", mp4_file(b""))
    write("m4a", "edge-meta-zero-sizes.m4a", mp4_file(nam, meta_head=bytes(16)))
    write("m4a", "edge-meta-without-version.m4a", mp4_file(nam, meta_head=b""))
    write("m4a", "edge-freeform-edges.m4a",
          mp4_file(atom(b"----", be32(0) + atom(b"name", b"") + atom(b"data", b"\0\0")) +
                   atom(b"----", atom(b"name", b"\0\0\0\0LYRICS") + be32(3) + b"dat") +
                   freeform(b"com.apple.iTunes", b"LYRICS", b"") + freeform(b"com.apple.iTunes", b"N", b"\0\0\0", 0) +
                   atom(b"----", atom(b"mean", b"", size=1 << 20)) + nam))
    write("m4a", "edge-ftyp-only.m4a", atom(b"ftyp", b"M4A "))
    write("m4a", "edge-ftyp-size-under-header.m4a", be32(4) + b"ftyp" + mp4_file(nam)[8:])
    write("m4a", "edge-moov-cut.m4a", mp4_file(nam)[:60])


for make in (mp3_seeds, ape_seeds, ogg_seeds, flac_seeds, wma_seeds, m4a_seeds):
    make()
