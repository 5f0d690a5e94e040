// Runs `work` on every item with at most `limit` calls in flight; resolves when all have settled.
export async function forEachInFlight(items, limit, work) {
  let next = 0;
  const lane = async () => {
    while (next < items.length) {
      const item = items[next];
      next += 1;
      await work(item);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane));
}

// As forEachInFlight, and hands each result to `emit` in the order of `items`, as soon as the
// results before it are in. An item starts only while fewer than `window` results wait for a slow
// one before them, so the results held stay bounded however long one call takes.
export async function mapInOrder(items, limit, work, emit, window = Math.max(256, 4 * limit)) {
  const results = new Map();
  const blocked = [];
  let emitted = 0;
  let next = 0;
  const flush = () => {
    while (results.has(emitted)) {
      const result = results.get(emitted);
      results.delete(emitted);
      emit(result, items[emitted]);
      emitted += 1;
    }
    blocked.splice(0).forEach((resume) => resume());
  };
  const lane = async () => {
    while (next < items.length) {
      const index = next;
      next += 1;
      while (index >= emitted + window) await new Promise((resume) => blocked.push(resume));
      results.set(index, await work(items[index]));
      flush();
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, items.length) }, lane));
}
