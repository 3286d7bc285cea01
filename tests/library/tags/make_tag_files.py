#!/usr/bin/python3
"""Writes the tagged audio files the tag reader tests read, with independent writers: ffmpeg,
mutagen and metaflac. Usage: make_tag_files.py OUTPUT_FOLDER. The values written here are the
values the tests expect; keep the two in step."""

import os
import struct
import subprocess
import sys
import zlib

from mutagen.apev2 import APEv2, APEValue, BINARY
from mutagen.asf import ASF, ASFByteArrayAttribute, ASFDWordAttribute
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK, TYER, USLT
from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
from mutagen.oggvorbis import OggVorbis

OUT = sys.argv[1]
LONG_TITLE = "仿東乗 廿忿 \U0001F3B5 " + "long title " * 6
LYRICS = "\n".join("第%d行 仿東乗 line %d" % (i, i) for i in range(1, 13))  # well over 128 bytes


def path(name):
    return os.path.join(OUT, name)


def png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) + chunk(b"IEND", b""))


FAKE_JPEG = b"\xff\xd8\xff\xe0\x00\x10JFIF\x00" + bytes(range(64)) + b"\xff\xd9"


def ffmpeg(name, codec_args, metadata=None, extra=()):
    args = ["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=22050:cl=mono", "-t", "0.1"]
    for key, value in (metadata or {}).items():
        args += ["-metadata", "%s=%s" % (key, value)]
    subprocess.run(args + list(codec_args) + list(extra) + [path(name)], check=True)


def gbk(text):
    # Encoding 0 frames hold code-page bytes; mutagen writes a str's code points as Latin-1 bytes.
    return text.encode("gbk").decode("latin-1")


def id3v1(title, artist, album, year, comment, track, genre):
    def field(text, width):
        return text.encode("gbk")[:width].ljust(width, b"\0")
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4) +
            field(comment, 28) + b"\0" + bytes([track, genre]))


FFMPEG_TAGS = {"title": "仿東乗", "artist": "歌手 Singer", "album": "专辑", "date": "2020",
               "genre": "Pop", "track": "4/10", "comment": "评论"}


def mp3_files():
    ffmpeg("ffmpeg-v23.mp3", ["-c:a", "libmp3lame", "-id3v2_version", "3"], FFMPEG_TAGS)
    ffmpeg("ffmpeg-v24.mp3", ["-c:a", "libmp3lame", "-id3v2_version", "4"], FFMPEG_TAGS)

    ffmpeg("mutagen-v24.mp3", ["-c:a", "libmp3lame", "-write_xing", "0"])
    tags = ID3()
    # A title over 127 bytes: a reader that takes version 4 frame sizes as plain numbers loses the
    # frames after it.
    tags.add(TIT2(encoding=1, text=LONG_TITLE))
    tags.add(TPE1(encoding=3, text="歌手 Singer"))
    tags.add(TALB(encoding=2, text="專輯 Album"))
    tags.add(TDRC(encoding=0, text="2021"))
    tags.add(TCON(encoding=0, text="(13)"))
    tags.add(TRCK(encoding=0, text="3/12"))
    tags.add(USLT(encoding=1, lang="chi", desc="歌词", text=LYRICS))
    tags.add(APIC(encoding=1, mime="image/png", type=3, desc="封面", data=png()))
    tags.add(COMM(encoding=1, lang="chi", desc="说明", text="评论 comment"))
    tags.save(path("mutagen-v24.mp3"), v1=0, v2_version=4)

    # GBK text frames in version 3, an APEv2 tag with a title, and an ID3v1 trailer after it.
    name = "歌曲-東乗-gbk.mp3"
    ffmpeg(name, ["-c:a", "libmp3lame", "-write_xing", "0"])
    tags = ID3()
    tags.add(TIT2(encoding=0, text=gbk("标题 v2")))
    tags.add(TPE1(encoding=0, text=gbk("東乗歌手")))
    tags.add(TYER(encoding=0, text="1999"))
    tags.add(COMM(encoding=0, lang="chi", desc="", text=gbk("好听")))
    tags.update_to_v23()
    tags.save(path(name), v1=0, v2_version=3)
    ape = APEv2()
    ape["Title"] = "APE标题"
    ape.save(path(name))
    with open(path(name), "ab") as f:
        f.write(id3v1("v1 title", "v1 artist", "v1 专辑", "1988", "v1 comment", 7, 17))


def ape_files():
    ffmpeg("apev2.wav", ["-c:a", "pcm_s16le"])
    ape = APEv2()
    ape["TITLE"] = "仿東乗"
    ape["artist"] = "歌手"
    ape["Album"] = "专辑 APE"
    ape["Year"] = "2017"
    ape["Genre"] = "Rock"
    ape["Comment"] = "评论"
    ape["Track"] = "2/9"
    ape["Lyrics"] = LYRICS
    ape["Cover Art (Front)"] = APEValue(b"cover.png\0" + png(), BINARY)
    ape.save(path("apev2.wav"))


def ogg_files():
    ffmpeg("ffmpeg.ogg", ["-c:a", "libvorbis"], FFMPEG_TAGS)

    # A comment header over several pages: a long description first, the fields after it.
    ffmpeg("multipage.ogg", ["-c:a", "libvorbis"])
    f = OggVorbis(path("multipage.ogg"))
    f.tags.clear()
    f.tags.append(("DESCRIPTION", "长" * 40000))
    for key, value in (("TITLE", "仿東乗 after the page"), ("ARTIST", "歌手"), ("ALBUM", "专辑"),
                       ("GENRE", "Jazz"), ("DATE", "2019"), ("TRACKNUMBER", "9"), ("COMMENT", "a=b"),
                       ("LYRICS", LYRICS)):
        f.tags.append((key, value))
    f.save()


def flac_files():
    ffmpeg("ffmpeg.flac", ["-c:a", "flac"], FFMPEG_TAGS)

    name = "歌曲-仿東乗.flac"
    ffmpeg(name, ["-c:a", "flac"])
    with open(path("cover.png"), "wb") as f:
        f.write(png())
    subprocess.run(["metaflac", "--remove-all-tags", "--set-tag=TITLE=仿東乗", "--set-tag=ARTIST=歌手",
                    "--set-tag=ALBUM=专辑 FLAC", "--set-tag=DATE=2016", "--set-tag=GENRE=Blues",
                    "--set-tag=TRACKNUMBER=5", "--set-tag=COMMENT=评论", "--set-tag=LYRICS=" + LYRICS,
                    "--import-picture-from=" + path("cover.png"), "--add-padding=512", path(name)], check=True)
    os.remove(path("cover.png"))

    ffmpeg("mutagen.flac", ["-c:a", "flac"])
    f = FLAC(path("mutagen.flac"))
    f.clear()
    f["title"] = "Mutagen FLAC"
    picture = Picture()
    picture.type = 3
    picture.mime = "image/jpeg"
    picture.desc = "cover"
    picture.data = FAKE_JPEG
    f.add_picture(picture)
    f.save()


def wma_picture(data, mime):
    text = lambda s: s.encode("utf-16-le") + b"\0\0"
    return bytes([3]) + struct.pack("<I", len(data)) + text(mime) + text("cover") + data


def wma_files():
    ffmpeg("ffmpeg.wma", ["-c:a", "wmav2", "-b:a", "32k"], FFMPEG_TAGS)

    ffmpeg("mutagen.wma", ["-c:a", "wmav2", "-b:a", "32k"])
    f = ASF(path("mutagen.wma"))
    f.clear()
    f["Title"] = "仿東乗"
    f["Author"] = "歌手"
    f["Description"] = "评论"
    f["WM/AlbumTitle"] = "专辑 WMA"
    f["WM/Year"] = "2015"
    f["WM/Genre"] = "Jazz"
    f["WM/TrackNumber"] = [ASFDWordAttribute(5)]
    f["WM/Lyrics"] = LYRICS
    f["WM/Picture"] = [ASFByteArrayAttribute(wma_picture(png(), "image/png"))]
    f.save()


def mp4_files():
    ffmpeg("ffmpeg.m4a", ["-c:a", "aac", "-b:a", "32k"], FFMPEG_TAGS)

    ffmpeg("mutagen.m4a", ["-c:a", "aac", "-b:a", "32k"])
    f = MP4(path("mutagen.m4a"))
    f.clear()
    f["\xa9nam"] = "仿東乗"
    f["\xa9ART"] = "歌手"
    f["\xa9alb"] = "专辑 MP4"
    f["\xa9day"] = "2018"
    f["\xa9gen"] = "Classical"
    f["\xa9cmt"] = "评论"
    f["trkn"] = [(3, 12)]
    f["covr"] = [MP4Cover(png(), imageformat=MP4Cover.FORMAT_PNG)]
    f["----:com.apple.iTunes:LYRICS"] = [MP4FreeForm(LYRICS.encode("utf-8"))]
    f["----:com.apple.iTunes:MOOD"] = [MP4FreeForm(b"calm")]
    f.save()


os.makedirs(OUT, exist_ok=True)
for make in (mp3_files, ape_files, ogg_files, flac_files, wma_files, mp4_files):
    make()
