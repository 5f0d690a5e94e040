"""Prints what mutagen's easy interface reads from an audio file, and the raw keys beside it for
the fields it has no easy key for, as JSON lists of texts: the oracle of readMetadata's common
fields. Raw ID3v2 frames are keyed by mutagen's hash key ("TXXX:REPLAYGAIN_TRACK_GAIN",
"USLT::eng"); MP4 and ASF flags and integers are given as their decimal text.
"""
import json
import sys

import mutagen
from mutagen.asf import ASFBoolAttribute
from mutagen.mp4 import MP4FreeForm


def texts(value):
    values = value if isinstance(value, list) else [value]
    out = []
    for v in values:
        if isinstance(v, bool):
            out.append("1" if v else "0")
        elif isinstance(v, ASFBoolAttribute):
            out.append("1" if v.value else "0")
        elif isinstance(v, MP4FreeForm):
            out.append(bytes(v).decode("utf-8"))
        elif hasattr(v, "text") and not isinstance(v, str):
            out.extend(str(t) for t in (v.text if isinstance(v.text, list) else [v.text]))
        else:
            out.extend(str(v).split("\0"))
    return out


def dump(path):
    easy = mutagen.File(path, easy=True).tags
    raw = mutagen.File(path).tags
    return {"easy": {key: texts(easy[key]) for key in easy.keys()},
            "raw": {key: texts(raw[key]) for key in raw.keys()}}


if __name__ == "__main__":
    print(json.dumps(dump(sys.argv[1])))
