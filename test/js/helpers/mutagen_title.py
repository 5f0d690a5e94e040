"""Prints the title and the artists mutagen reads from an audio file, as JSON: the oracle of the
tests of damaged files. An Ogg file is read for its Vorbis stream, beside any other (mutagen's
File takes an Ogg file for its first stream's codec). With a second path, mutagen saves a copy of
the file there, the tags as it read them: a file that a player cannot decode as it is, mutagen's
save repairs."""
import json
import shutil
import sys

import mutagen
from mutagen.oggvorbis import OggVorbis


def audio_of(path):
    return OggVorbis(path) if path.endswith(".ogg") else mutagen.File(path)


def texts(tags, keys):
    for key in keys:
        if tags is not None and key in tags:
            value = tags[key]
            return [str(t) for t in (value.text if hasattr(value, "text") else value)]
    return []


def read(path):
    tags = audio_of(path).tags
    titles = texts(tags, ("TIT2", "title"))
    return {"title": titles[0] if titles else None, "artists": texts(tags, ("TPE1", "artist"))}


if __name__ == "__main__":
    if len(sys.argv) > 2:
        shutil.copy(sys.argv[1], sys.argv[2])
        audio_of(sys.argv[2]).save()
    print(json.dumps(read(sys.argv[1])))
