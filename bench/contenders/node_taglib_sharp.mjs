// node-taglib-sharp: synchronous, so "in flight" calls still run one after another.
import taglibSharp from 'node-taglib-sharp';

const { ByteVector, File, Picture, PictureType } = taglibSharp;

export const kinds = null;

export async function read(path) {
  const file = File.createFromPath(path);
  try {
    const { tag } = file;
    const fields = [tag.title, tag.performers, tag.album, tag.year, tag.genres, tag.track, tag.trackCount,
      tag.albumArtists, tag.comment, tag.disc, tag.discCount];
    return { title: fields[0], coverBytes: tag.pictures[0]?.data.length ?? 0 };
  } finally {
    file.dispose();
  }
}

export async function writeTitle(path, title) {
  const file = File.createFromPath(path);
  try {
    file.tag.title = title;
    file.save();
  } finally {
    file.dispose();
  }
}

export async function replaceCover(path, cover) {
  const file = File.createFromPath(path);
  try {
    const picture = Picture.fromData(ByteVector.fromByteArray(cover));
    picture.type = PictureType.FrontCover;
    file.tag.pictures = [picture];
    file.save();
  } finally {
    file.dispose();
  }
}
