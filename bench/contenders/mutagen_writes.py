"""mutagen, run as Debian's python3, writing a title or the front cover into each file of a list,
one after another, timed in this process as task.mjs times the others. It prints the line task.mjs
prints. argv: task list.json (task: write-title or replace-cover; second-title and second-cover the same
after an untimed first write of a title, as task.mjs does).
"""
import base64
import json
import os
import resource
import sys
import time

import mutagen
from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, ID3
from mutagen.mp4 import MP4, MP4Cover


def write_title(path, title):
    audio = mutagen.File(path, easy=True)
    audio["title"] = title
    audio.save()


def picture(cover):
    p = Picture()
    p.type = 3
    p.mime = "image/jpeg"
    p.data = cover
    return p


def replace_cover(path, cover):
    audio = mutagen.File(path)
    if isinstance(audio.tags, ID3):
        audio.tags.delall("APIC")
        audio.tags.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="", data=cover))
    elif isinstance(audio, FLAC):
        audio.clear_pictures()
        audio.add_picture(picture(cover))
    elif isinstance(audio, MP4):
        audio["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
    else:
        audio["metadata_block_picture"] = [base64.b64encode(picture(cover).write()).decode("ascii")]
    audio.save()


def main():
    task, list_path = sys.argv[1], sys.argv[2]
    with open(list_path) as f:
        listed = json.load(f)
    files = listed["files"]
    cover = open(listed["cover"], "rb").read() if listed.get("cover") else None
    for i, f in enumerate(files):
        if task.startswith("second-"):
            write_title(f["path"], "First title, %d" % i)
        # On the disk before the timing, as task.mjs does.
        fd = os.open(f["path"], os.O_RDONLY)
        os.fdatasync(fd)
        os.close(fd)
    inodes = [os.stat(f["path"]).st_ino for f in files]
    started = time.perf_counter()
    for i, f in enumerate(files):
        if task in ("write-title", "second-title"):
            write_title(f["path"], "A longer title written by the benchmark, number %d" % i)
        else:
            replace_cover(f["path"], cover)
    seconds = time.perf_counter() - started
    replaced = sum(1 for f, inode in zip(files, inodes) if os.stat(f["path"]).st_ino != inode)
    print(json.dumps({"files": len(files), "bytes": sum(f["size"] for f in files), "seconds": seconds,
                      "maxRssKb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss, "withCover": len(files),
                      "replaced": replaced}))


if __name__ == "__main__":
    main()
