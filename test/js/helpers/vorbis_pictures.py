"""Prints the pictures that mutagen finds in the METADATA_BLOCK_PICTURE and COVERART fields of an
Ogg file, as JSON."""
import base64
import hashlib
import json
import sys

import mutagen
from mutagen.flac import Picture


def digest(data):
    return {"size": len(data), "sha1": hashlib.sha1(data).hexdigest()}


tags = mutagen.File(sys.argv[1]).tags or {}
pictures = []
for value in tags.get("metadata_block_picture", []):
    p = Picture(base64.b64decode(value))
    pictures.append({"type": int(p.type), "mime": p.mime, "desc": p.desc, "width": p.width, "height": p.height,
                     "depth": p.depth, "colors": p.colors, "data": digest(p.data)})
print(json.dumps({"pictures": pictures, "coverart": len(tags.get("coverart", []))}))
