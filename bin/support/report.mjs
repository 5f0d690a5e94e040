// How the tool reports: one line per failed file on stderr, and the exit statuses.

export const EXIT_OK = 0;
export const EXIT_FILE_FAILED = 1;
export const EXIT_USAGE = 2;

// A wrong command line: said once, with a pointer to the help, and the tool stops.
export class UsageError extends Error {}

// "message (why)". A failure of the library says why in its reason ("ENOENT",
// "UNKNOWN_FORMAT"), one of Node's own file calls in its code; otherwise only the message shows.
export function failureText(error) {
  const message = error?.message ?? String(error);
  const why = error?.reason ?? error?.code;
  return `${message}${why ? ` (${why})` : ''}`;
}

// "FILE: message (why)".
export function fileFailure(file, error) {
  return `${file}: ${failureText(error)}`;
}

export function reportFailure(file, error) {
  process.stderr.write(`${fileFailure(file, error)}\n`);
}
