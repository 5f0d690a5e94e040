"""Prints the MP4 items mutagen reads from a file, as JSON: every key with its values, covers as
their image format and a digest of their bytes."""
import hashlib
import json
import sys

from mutagen.mp4 import MP4


def value(key, v):
    if key == "covr":
        data = bytes(v)
        return {"format": int(v.imageformat), "size": len(data), "sha1": hashlib.sha1(data).hexdigest()}
    if isinstance(v, bytes):
        return v.decode("utf-8", "replace")
    if isinstance(v, tuple):
        return list(v)
    return v


def dump(path):
    tags = MP4(path).tags
    if tags is None:
        return None
    return {key: ([value(key, v) for v in values] if isinstance(values, list) else value(key, values))
            for key, values in tags.items()}


if __name__ == "__main__":
    print(json.dumps(dump(sys.argv[1])))
