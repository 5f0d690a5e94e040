// The typed surface as a CommonJS caller sees it.
import sonitag = require('sonitag');

async function main(): Promise<void> {
  const tags: sonitag.ApiAudioTags = await sonitag.readTags('song.mp3');
  const position: sonitag.ApiPosition = tags.track ?? {};
  const result: Buffer = await sonitag.writeTagsToBuffer(Buffer.alloc(0), { track: position });
  console.log(result.length);
  // @ts-expect-error clearing takes no record
  await sonitag.clearTags('song.mp3', {});
}

main().catch(console.error);
