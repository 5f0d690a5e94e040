// The types of the ES module entry (index.mjs): the same functions and records as the CommonJS
// entry, as named exports and as the default export that holds them all.
import * as sonitag from './index.js';

export * from './index.js';
export default sonitag;
