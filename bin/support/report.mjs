// How the tool reports: one line per failed file on stderr, and the exit statuses.

export const EXIT_OK = 0;
export const EXIT_FILE_FAILED = 1;
export const EXIT_USAGE = 2;

// A wrong command line: said once, with a pointer to the help, and the tool stops.
export class UsageError extends Error {}

// "FILE: message (code)". Errors from the library carry a Node-API status as their code, errors
// from Node's file system calls an errno name; an error without a code shows only its message.
export function fileFailure(file, error) {
  const message = error?.message ?? String(error);
  const code = error?.code ? ` (${error.code})` : '';
  return `${file}: ${message}${code}`;
}

export function reportFailure(file, error) {
  process.stderr.write(`${fileFailure(file, error)}\n`);
}
