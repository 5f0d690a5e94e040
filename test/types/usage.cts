// The typed surface as a CommonJS caller sees it.
import sonitag = require('sonitag');

async function main(): Promise<void> {
  const tags: sonitag.ApiAudioTags = await sonitag.readTags('song.mp3');
  const position: sonitag.ApiPosition = tags.track ?? {};
  const result: Buffer = await sonitag.writeTagsToBuffer(Buffer.alloc(0), { track: position });
  const metadata: sonitag.Metadata = await sonitag.readMetadataFromBuffer(result);
  const sampleRate: number | undefined = metadata.audio.sampleRate;
  console.log(result.length, sampleRate, metadata.common.title);
  // @ts-expect-error clearing takes no record
  await sonitag.clearTags('song.mp3', {});
}

main().catch(console.error);
