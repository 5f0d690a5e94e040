"""Prints what mutagen reads from an audio file, as JSON, for the interoperability tests."""
import hashlib
import json
import sys

import mutagen
from mutagen.apev2 import APEv2
from mutagen.id3 import ID3, TextFrame, UrlFrame


def digest(data):
    return {"size": len(data), "sha1": hashlib.sha1(data).hexdigest()}


def id3_frame(frame):
    entry = {"id": frame.FrameID}
    if frame.FrameID == "APIC":
        entry.update(type=int(frame.type), mime=frame.mime, desc=frame.desc, data=digest(frame.data))
    elif frame.FrameID in ("COMM", "USLT"):
        entry.update(lang=frame.lang, desc=frame.desc, text=list(frame.text) if frame.FrameID == "COMM" else frame.text)
    elif frame.FrameID == "TXXX":
        entry.update(desc=frame.desc, text=[str(t) for t in frame.text])
    elif isinstance(frame, TextFrame):
        entry.update(text=[str(t) for t in frame.text])
    elif isinstance(frame, UrlFrame):
        entry.update(url=frame.url)
    else:
        entry.update(hash=frame.HashKey)
    return entry


def picture(pic):
    return {"type": int(pic.type), "mime": pic.mime, "desc": pic.desc, "width": pic.width,
            "height": pic.height, "depth": pic.depth, "colors": pic.colors, "data": digest(pic.data)}


def dump(path):
    out = {"id3": None, "id3v1": None, "ape": None, "comments": None, "pictures": None, "mp4": None}
    try:
        id3 = ID3(path)
        out["id3"] = {"version": list(id3.version), "frames": [id3_frame(f) for f in id3.values()]}
    except Exception:
        pass
    with open(path, "rb") as f:
        f.seek(0, 2)
        if f.tell() >= 128:
            f.seek(-128, 2)
            block = f.read(128)
            if block[:3] == b"TAG":
                out["id3v1"] = block.hex()
    try:
        ape = APEv2(path)
        out["ape"] = {k: (str(v) if v.kind != 1 else digest(bytes(v))) for k, v in ape.items()}
    except Exception:
        pass
    try:
        audio = mutagen.File(path)
    except Exception:
        # mutagen takes an ADTS stream behind a large ID3v2 tag for MP3 and fails on its frames.
        audio = None
    tags = getattr(audio, "tags", None)
    if tags is not None and hasattr(tags, "vendor"):
        out["comments"] = {"vendor": tags.vendor, "fields": [[k, v] for k, v in tags]}
    if hasattr(audio, "pictures"):
        out["pictures"] = [picture(p) for p in audio.pictures]
    if type(tags).__name__ == "MP4Tags":
        items = {}
        for key, values in tags.items():
            rendered = []
            for v in values:
                if key == "covr":
                    rendered.append({"format": int(v.imageformat), "data": digest(bytes(v))})
                elif isinstance(v, bytes):
                    rendered.append(v.decode("utf-8", "replace"))
                elif isinstance(v, tuple):
                    rendered.append(list(v))
                else:
                    rendered.append(v)
            items[key] = rendered
        out["mp4"] = items
    return out


if __name__ == "__main__":
    print(json.dumps(dump(sys.argv[1])))
