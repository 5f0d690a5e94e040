"""Prints every tag mutagen reads from an audio file, item by item and picture by picture, as JSON:
the oracle of readMetadata's tags. Bytes are given as their size and SHA-1.

The output maps a tag family ("ID3v2", "ID3v1", "APE", "Vorbis comments", "MP4 item list", "ASF") to
{"format": ..., "items": [{"key", "text" or "data", "language", "description"}], "pictures": [...]}
in the form readMetadata reports them: ID3v2 frames with the identifiers the tag stores (no
translation to version 2.4), one item per value of a text frame; MP4 number pairs as "3/12", flags
and integers as their decimal text, freeform UTF-8 data as text; MP4 covers as pictures, the first
the front cover; ASF attributes by name (their order across the header's objects means nothing),
numbers and flags as their decimal text, byte arrays and GUIDs as data, WM/Picture values as
pictures.
"""
import base64
import hashlib
import json
import struct
import sys

import mutagen
from mutagen.apev2 import APEv2
from mutagen.oggopus import OggOpus
from mutagen.oggspeex import OggSpeex
from mutagen.oggvorbis import OggVorbis
from mutagen.flac import Picture
from mutagen.id3 import ID3, TCON, TextFrame, UrlFrame
from mutagen.id3._id3v1 import ParseID3v1
from mutagen.asf import ASFBoolAttribute, ASFByteArrayAttribute, ASFGUIDAttribute, ASFUnicodeAttribute
from mutagen.mp4 import MP4Cover, MP4FreeForm


def digest(data):
    return {"size": len(data), "sha1": hashlib.sha1(bytes(data)).hexdigest()}


def item(key, text=None, data=None, language=None, description=None):
    entry = {"key": key}
    if text is not None:
        entry["text"] = text
    if data is not None:
        entry["data"] = digest(data)
    if language is not None:
        entry["language"] = language
    if description is not None:
        entry["description"] = description
    return entry


def picture(kind, mime, description, data, width=None, height=None):
    entry = {"kind": kind, "mimeType": mime, "description": description, "data": digest(data)}
    if width is not None:
        entry["width"] = width
        entry["height"] = height
    return entry


def v22_mime(letters):
    return {"JPG": "image/jpeg", "PNG": "image/png"}.get(letters, "image/" + letters.lower())


def id3_items(frame, items, pictures, major):
    key = frame.FrameID
    if key in ("APIC", "PIC"):
        mime = v22_mime(frame.mime) if major == 2 else frame.mime
        pictures.append(picture(int(frame.type), mime, frame.desc, frame.data))
    elif key in ("TXXX", "TXX"):
        items.extend(item(key, str(t), description=frame.desc) for t in frame.text)
    elif key in ("COMM", "COM"):
        items.extend(item(key, str(t), language=frame.lang, description=frame.desc) for t in frame.text)
    elif key in ("USLT", "ULT"):
        items.append(item(key, frame.text, language=frame.lang, description=frame.desc))
    elif key in ("WXXX", "WXX"):
        items.append(item(key, frame.url, description=frame.desc))
    elif isinstance(frame, TextFrame):
        items.extend(item(key, str(t)) for t in frame.text)
    elif isinstance(frame, UrlFrame):
        items.append(item(key, frame.url))
    else:
        items.append(item(key, data=frame._writeData()))


def id3_tag(tags):
    items, pictures = [], []
    for frame in tags.values():
        id3_items(frame, items, pictures, tags.version[1])
    return {"format": "ID3v2.%d" % tags.version[1], "items": items, "pictures": pictures}


def id3v1_tag(path):
    with open(path, "rb") as f:
        f.seek(0, 2)
        if f.tell() < 128:
            return None
        f.seek(-128, 2)
        block = f.read(128)
        f.seek(-32, 2)
        ape_footer = f.read(8) == b"APETAGEX"
    if block[:3] != b"TAG" or ape_footer:
        return None
    names = {"TIT2": "title", "TPE1": "artist", "TALB": "album", "TDRC": "year", "COMM": "comment",
             "TRCK": "track", "TCON": "genre"}
    items = []
    for frame_id, frame in ParseID3v1(block).items():
        text = str(frame.text[0])
        if frame_id == "TCON":
            text = TCON.GENRES[int(text)]
        items.append(item(names[frame_id], text))
    return {"format": "ID3v1", "items": items, "pictures": []}


# The cover art keys of the ID3v2 picture types, by number, as APE taggers name them.
APE_COVER_KINDS = [
    "Other", "Png Icon", "Icon", "Front", "Back", "Leaflet", "Media", "Lead Artist", "Artist", "Conductor",
    "Band", "Composer", "Lyricist", "Recording Location", "During Recording", "During Performance",
    "Video Capture", "Fish", "Illustration", "Band Logotype", "Publisher Logotype",
]
APE_COVER_KEYS = {f"cover art ({kind})".lower(): number for number, kind in enumerate(APE_COVER_KINDS)}


def ape_tag(path):
    try:
        tag = APEv2(path)
    except Exception:
        return None
    items, pictures = [], []
    for key, value in tag.items():
        data = bytes(value) if value.kind == 1 else b""
        name, zero, image = data.partition(b"\0")
        if key.lower() in APE_COVER_KEYS and zero:
            try:
                description = name.decode("utf-8")
            except UnicodeDecodeError:
                description = None
            if description is not None:
                pictures.append(picture(APE_COVER_KEYS[key.lower()], signature_mime(image), description, image))
                continue
        if value.kind == 1:
            items.append(item(key, data=bytes(value)))
        elif value.kind == 2:
            items.append(item(key, str(value)))
        else:
            items.extend(item(key, text) for text in str(value).split("\0"))
    return {"format": "APE", "items": items, "pictures": pictures}


def signature_mime(data):
    """The MIME type of a picture stored without one, by its first bytes."""
    for signature, mime in ((b"\x89PNG", "image/png"), (b"\xff\xd8\xff", "image/jpeg"), (b"GIF", "image/gif")):
        if data.startswith(signature):
            return mime
    return ""


def vorbis_tag(audio):
    items, pictures = [], []
    for key, value in audio.tags or []:
        if key.upper() == "METADATA_BLOCK_PICTURE":
            p = Picture(base64.b64decode(value))
            pictures.append(picture(p.type, p.mime, p.desc, p.data, p.width, p.height))
        elif key.upper() == "COVERART":
            data = base64.b64decode(value)
            pictures.append(picture(0, signature_mime(data), "", data))
        else:
            items.append(item(key, value))
    for p in getattr(audio, "pictures", []):
        pictures.append(picture(p.type, p.mime, p.desc, p.data, p.width, p.height))
    return {"format": "Vorbis comments", "items": items, "pictures": pictures}


COVER_MIME = {13: "image/jpeg", 14: "image/png", 27: "image/bmp", 12: "image/gif"}


def mp4_value(value):
    if isinstance(value, bool):
        return {"text": "1" if value else "0"}
    if isinstance(value, int):
        return {"text": str(value)}
    if isinstance(value, tuple):
        return {"text": "%d/%d" % value}
    if isinstance(value, MP4FreeForm):
        if value.dataformat == 1:
            return {"text": bytes(value).decode("utf-8")}
        return {"data": digest(bytes(value))}
    if isinstance(value, bytes):
        return {"data": digest(value)}
    return {"text": str(value)}


def mp4_tag(audio):
    items, pictures = [], []
    for key, values in audio.tags.items():
        if key == "covr":
            for cover in values:
                kind = 3 if not pictures else 0
                pictures.append(picture(kind, COVER_MIME.get(int(cover.imageformat)), "", bytes(cover)))
            continue
        if not isinstance(values, list):
            values = [values]
        for value in values:
            items.append(dict(key=key, **mp4_value(value)))
    return {"format": "MP4 item list", "items": items, "pictures": pictures}


def asf_picture(value):
    """A WM/Picture value: type, size, mime type and description as NUL-terminated UTF-16, image."""
    kind, size = struct.unpack_from("<bI", value)
    texts, at = [], 5
    for _ in range(2):
        end = at
        while value[end:end + 2] != b"\0\0":
            end += 2
        texts.append(value[at:end].decode("utf-16-le"))
        at = end + 2
    return picture(kind, texts[0], texts[1], value[at:at + size])


def asf_tag(tags):
    items, pictures = [], []
    for key in sorted(set(tags.keys())):
        for value in tags[key]:
            if key == "WM/Picture" and isinstance(value, ASFByteArrayAttribute):
                pictures.append(asf_picture(value.value))
            elif isinstance(value, (ASFByteArrayAttribute, ASFGUIDAttribute)):
                items.append(item(key, data=value.value))
            elif isinstance(value, ASFUnicodeAttribute):
                items.append(item(key, text=value.value))
            elif isinstance(value, ASFBoolAttribute):
                items.append(item(key, text="1" if value.value else "0"))
            else:
                items.append(item(key, text=str(value.value)))
    return {"format": "ASF", "items": items, "pictures": pictures}


def leading_id3(path):
    try:
        return ID3(path, translate=False, load_v1=False)
    except Exception:
        return None


def ogg_audio(path, audio):
    """mutagen's File takes an Ogg file for its first stream's codec; the audio stream beside a
    video stream is read by its own codec's class."""
    if type(audio).__name__ != "OggTheora":
        return audio
    for codec in (OggVorbis, OggOpus, OggSpeex):
        try:
            return codec(path)
        except Exception:
            pass
    return audio


def dump(path):
    out = {}
    try:
        audio = ogg_audio(path, mutagen.File(path))
    except Exception:
        audio = None
    tags = getattr(audio, "tags", None)
    # A WAV or AIFF file keeps its ID3v2 tag in a chunk, which only the file's own class finds.
    id3 = tags if isinstance(tags, ID3) and type(audio).__name__ in ("WAVE", "AIFF") else leading_id3(path)
    if id3 is not None:
        out["ID3v2"] = id3_tag(id3)
    for family, tag in (("ID3v1", id3v1_tag(path)), ("APE", ape_tag(path))):
        if tag is not None:
            out[family] = tag
    if tags is not None and hasattr(tags, "vendor"):
        out["Vorbis comments"] = vorbis_tag(audio)
    elif type(tags).__name__ == "MP4Tags":
        out["MP4 item list"] = mp4_tag(audio)
        # mutagen reads a numeric genre ("gnre") as the name it stands for ("\xa9gen").
        out["genres"] = TCON.GENRES
    elif type(tags).__name__ == "ASFTags":
        # mutagen gives a file without attributes an empty tag; it has none.
        if tags.keys():
            out["ASF"] = asf_tag(tags)
    elif type(audio).__name__ == "FLAC" and audio.pictures:
        out["Vorbis comments"] = vorbis_tag(audio)
    return out


if __name__ == "__main__":
    print(json.dumps(dump(sys.argv[1])))
