"""Tags the copies of the base files, one job per line of the JSON list given as argv[1].

Each job names a file, its kind and the fields to store; every file also gets the cover. The
tagger is mutagen, so the library is laid out as a common tagger lays it out, not as sonitag does.
"""
import base64
import json
import sys

from mutagen.flac import FLAC, Picture
from mutagen.id3 import APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TPE2, TPOS, TRCK
from mutagen.monkeysaudio import MonkeysAudio
from mutagen.mp4 import MP4, MP4Cover
from mutagen.oggopus import OggOpus


def picture(cover):
    pic = Picture()
    pic.type = 3
    pic.mime = 'image/jpeg'
    pic.desc = 'Front'
    pic.data = cover
    return pic


def tag_mp3(path, t, cover):
    tag = ID3()
    tag.add(TIT2(encoding=3, text=t['title']))
    tag.add(TPE1(encoding=3, text=t['artists']))
    tag.add(TALB(encoding=3, text=t['album']))
    tag.add(TDRC(encoding=3, text=str(t['year'])))
    tag.add(TCON(encoding=3, text=t['genre']))
    tag.add(TRCK(encoding=3, text=f"{t['track']}/{t['tracks']}"))
    tag.add(TPOS(encoding=3, text=f"{t['disc']}/{t['discs']}"))
    tag.add(TPE2(encoding=3, text=t['albumArtist']))
    tag.add(COMM(encoding=3, lang='eng', desc='', text=t['comment']))
    tag.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='Front', data=cover))
    tag.save(path, v2_version=4)


def vorbis_fields(t):
    return {
        'TITLE': t['title'], 'ARTIST': t['artists'], 'ALBUM': t['album'], 'DATE': str(t['year']),
        'GENRE': t['genre'], 'TRACKNUMBER': str(t['track']), 'TRACKTOTAL': str(t['tracks']),
        'DISCNUMBER': str(t['disc']), 'DISCTOTAL': str(t['discs']),
        'ALBUMARTIST': t['albumArtist'], 'COMMENT': t['comment'],
    }


def tag_flac(path, t, cover):
    f = FLAC(path)
    for key, value in vorbis_fields(t).items():
        f[key] = value
    f.add_picture(picture(cover))
    f.save()


def tag_opus(path, t, cover):
    f = OggOpus(path)
    for key, value in vorbis_fields(t).items():
        f[key] = value
    f['METADATA_BLOCK_PICTURE'] = base64.b64encode(picture(cover).write()).decode('ascii')
    f.save()


def tag_m4a(path, t, cover):
    f = MP4(path)
    f['\xa9nam'] = t['title']
    f['\xa9ART'] = t['artists']
    f['\xa9alb'] = t['album']
    f['\xa9day'] = str(t['year'])
    f['\xa9gen'] = t['genre']
    f['trkn'] = [(t['track'], t['tracks'])]
    f['disk'] = [(t['disc'], t['discs'])]
    f['aART'] = t['albumArtist']
    f['\xa9cmt'] = t['comment']
    f['covr'] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_JPEG)]
    f.save()


def tag_ape(path, t, cover):
    # Fields only, like the WavPack and Musepack twins that their encoders tag.
    f = MonkeysAudio(path)
    f.add_tags()
    f.tags.update({
        'Title': t['title'], 'Artist': t['artists'], 'Album': t['album'], 'Year': str(t['year']),
        'Genre': t['genre'], 'Track': f"{t['track']}/{t['tracks']}", 'Disc': f"{t['disc']}/{t['discs']}",
        'Album Artist': t['albumArtist'], 'Comment': t['comment'],
    })
    f.save()


TAGGERS = {'mp3': tag_mp3, 'flac': tag_flac, 'opus': tag_opus, 'm4a': tag_m4a, 'ape': tag_ape}

if __name__ == '__main__':
    with open(sys.argv[1]) as jobs_file:
        jobs = json.load(jobs_file)
    with open(sys.argv[2], 'rb') as cover_file:
        cover = cover_file.read()
    for job in jobs:
        TAGGERS[job['kind']](job['path'], job['tags'], cover)
