// The image formats a cover may have, told from the first bytes of the image.

const signatures = [
  ['image/jpeg', [0xff, 0xd8, 0xff]],
  ['image/png', [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]],
  ['image/gif', [0x47, 0x49, 0x46, 0x38]],
  ['image/bmp', [0x42, 0x4d]],
  ['image/tiff', [0x49, 0x49, 0x2a, 0x00]],
  ['image/tiff', [0x4d, 0x4d, 0x00, 0x2a]],
];

// The mime type of a JPEG, PNG, GIF, BMP or TIFF image, or undefined for anything else.
export function imageMimeType(bytes) {
  for (const [mimeType, signature] of signatures) {
    if (signature.every((byte, i) => bytes[i] === byte)) return mimeType;
  }
  return undefined;
}
