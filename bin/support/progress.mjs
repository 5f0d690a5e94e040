// A one-line progress bar on a terminal: count, rate and time left, redrawn a few times a second.
// On anything that is not a terminal it draws nothing. `clear` takes the bar off its line so that
// another line can be written there; the bar comes back at the next redraw.

const REDRAW_MS = 100;

function clock(seconds) {
  if (!Number.isFinite(seconds)) return '--:--';
  const s = Math.round(seconds);
  const hours = Math.floor(s / 3600);
  const mm = String(Math.floor((s % 3600) / 60)).padStart(2, '0');
  const ss = String(s % 60).padStart(2, '0');
  return hours > 0 ? `${hours}:${mm}:${ss}` : `${mm}:${ss}`;
}

export function progressLine(done, total, elapsedSeconds, columns) {
  const rate = elapsedSeconds > 0 ? done / elapsedSeconds : 0;
  const left = rate > 0 ? (total - done) / rate : Infinity;
  const text = ` ${done}/${total} ${rate.toFixed(0)} files/s ${clock(left)} left`;
  const width = Math.max(10, Math.min(40, columns - text.length - 3));
  const filled = total > 0 ? Math.round((width * done) / total) : width;
  return `[${'#'.repeat(filled)}${'-'.repeat(width - filled)}]${text}`;
}

export function createProgress(total, stream = process.stderr) {
  if (!stream.isTTY) return { tick() {}, clear() {}, end() {} };
  const started = process.hrtime.bigint();
  let done = 0;
  let shown = false;
  const draw = () => {
    const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
    stream.write(`\r${progressLine(done, total, elapsed, stream.columns || 80)}\x1b[K`);
    shown = true;
  };
  const clear = () => {
    if (shown) stream.write('\r\x1b[K');
    shown = false;
  };
  // Redraws while the files take their time, and after a clear; it does not keep the process alive.
  const timer = setInterval(draw, REDRAW_MS);
  timer.unref();
  draw();
  return {
    tick() {
      done += 1;
      if (done === total) draw();
    },
    clear,
    end() {
      clearInterval(timer);
      clear();
    },
  };
}
