"""Prints the ID3v2 tag mutagen reads from the ID3 chunk of a WAV or AIFF file, as JSON."""
import json
import os
import sys

import mutagen

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from mutagen_dump import id3_frame  # noqa: E402

if __name__ == "__main__":
    tags = mutagen.File(sys.argv[1]).tags
    id3 = None if tags is None else {"version": list(tags.version), "frames": [id3_frame(f) for f in tags.values()]}
    print(json.dumps({"id3": id3}))
