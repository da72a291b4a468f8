// The shapes the page, its DOSBox bridge, the module's glue and the tests
// share, written once; the JavaScript names them by JSDoc
// (`@typedef {import('./types').DosJob} DosJob`). Types only: nothing of
// this is served.
import type {Machine} from './machine.js';
import type {Keeper} from './keeper.js';

// What is in drive A.
export interface DriveA {
  kind: 'image' | 'folder' | 'demo';
  // The user's name for it: "the image GAME.IMG", "the folder GAME".
  name: string;
  // The run may write into the image.
  writable: boolean;
}

// A run's settings: the lines vt3 reads, each ended by a newline
// ("drive C=/c", "start A:\", "drive A=/a/image:rw", "floppy A=ready").
export type RunSettings = string;

// A run of the program in the module.
export interface Run {
  settings: RunSettings;
  // Where it starts: "A:\" or the game's directory on C.
  start: string;
  // The module's event lines during it ("key 0D", "command COPY A:*.*").
  events: string[];
  // What the DOS programs it ran left to say ("dos-run" events).
  dosLines: string[];
  // Settles once the run has ended.
  done?: Promise<void>;
  // Its status once it has ended: the program's exit code, or the module's.
  status?: number;
}

// What the page is doing, as the body's data-run says it (the tests and
// the benchmarks wait on it); the status line says it in words.
export type RunState =
    'idle' | 'running' | 'waiting-key' | 'copying' | 'game' | 'ended' | 'stopped';

// A file handed to DOSBox or taken back from it, by its path in the
// module's file system below its root; null contents: a directory.
export interface DosFile {
  path: string;
  contents: Uint8Array | null;
}

// A DOS program the program runs, handed to the page's DOSBox.
export interface DosJob {
  // Every file of the drives and of the hand-off.
  files: DosFile[];
  // The autoexec lines.
  commands: string[];
  // The directories whose end state comes back (the drives past B).
  kept: string[];
  program: string;
  // The hand-off's status file, written once the program has ended
  // ("ok" or "error"), and the file it writes as the program starts.
  status: string;
  started: string;
}

// How a DOS job went.
export interface DosOutcome {
  how: 'ended' | 'stopped' | 'not-started' | 'broke';
  // The program's exit code, for 'ended'.
  code?: number;
  // Why it did not start or broke.
  cause?: string;
  // Everything under the job's kept directories at the end; missing when
  // it could not be read.
  files?: DosFile[] | null;
}

// Where the game's DOSBox shows and sounds.
export interface DosScreen {
  // vt3's screen, which DOSBox's takes the place of.
  screen: HTMLCanvasElement;
  endButton: HTMLElement | null;
  // A block of the game's samples at `rate` Hz.
  sound: ((samples: Float32Array, rate: number) => void) | null;
}

// A key as the on-screen keyboard and the page's key buttons give it.
export interface PcKey {
  code: string;
  key: string;
  ctrl: boolean;
  alt: boolean;
  shift: boolean;
}

// The PC's cursor.
export interface Cursor {
  row: number;
  column: number;
  startLine: number;
  endLine: number;
  visible: boolean;
}

// What the tests and the benchmarks see of the page, and the hooks they
// may set: globalThis.vt3Test, always there and inert unless a test sets a
// hook. A hook set before the page loads (evaluateOnNewDocument) is kept.
export interface TestInterface {
  // Set by a test: more lines for every run's settings ('' for none).
  extraSettings?: () => string;
  // Set by a test: called once a key's screen has been drawn, with
  // whether it changed.
  drawn?: (changed: boolean) => void;
  // Filled in by the page once the module is in.
  machine?: Machine;
  keeper?: Keeper;
  gameOnC?: () => string | null;
  // The run that ended last.
  lastRun?: () => {status: number, events: string[], start: string, dosLines: string[]} | null;
}

declare global {
  // vt3.js's loader and the DOSBox package's, page scripts both.
  function createVt3(options: {locateFile: (name: string) => string}): Promise<any>;
  var emulators: any;
  var vt3Test: TestInterface;
  // Older Safari's name for AudioContext.
  var webkitAudioContext: typeof AudioContext | undefined;
}
