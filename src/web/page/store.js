// @ts-check
// Drive C kept in the browser (IndexedDB): one record a drive, {version,
// tree}, the tree as [relative path, bytes or null for a directory] pairs.
// A save is one transaction that reads the version it started from and
// writes the whole tree with the next version, so a reopen finds the old
// state or the new one, and a tab never writes over a newer C of another's.
// Every failure is a StoreFailure whose `kind` the page puts in words.

const Name = 'vt3', Version = 1, Drives = 'drives';
const OpenMs = 5000;  // an open that has not finished by then is said to be stuck

export class StoreFailure extends Error {
  // kind: 'quota' | 'refused' | 'cleared' | 'blocked' | 'slow' | 'newer'
  constructor(kind, cause) {
    super(kind + (cause ? ': ' + (cause.name || '') + ' ' + (cause.message || cause) : ''));
    this.kind = kind;
    this.cause = cause;
  }
}

let connection = null;  // a promise of the open database

function failureOf(error) {
  if (error instanceof StoreFailure) return error;
  const name = error && error.name;
  if (name === 'QuotaExceededError') return new StoreFailure('quota', error);
  // The database went away under the page: the user or the browser cleared it.
  if (name === 'InvalidStateError' || name === 'NotFoundError' || name === 'UnknownError')
    return new StoreFailure('cleared', error);
  return new StoreFailure('refused', error);
}

function open() {
  if (connection) return connection;
  const mine = new Promise((resolve, reject) => {
    let request;
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      request = indexedDB.open(Name, Version);
    } catch (e) {
      reject(failureOf(e));
      return;
    }
    let blocked = false, late = false;
    const timer = setTimeout(() => {
      late = true;
      reject(new StoreFailure(blocked ? 'blocked' : 'slow'));
    }, OpenMs);
    const forget = () => {
      if (connection === mine) connection = null;
    };
    request.onblocked = () => { blocked = true; };
    request.onupgradeneeded = () => request.result.createObjectStore(Drives);
    request.onsuccess = () => {
      clearTimeout(timer);
      const db = request.result;
      if (late) {
        db.close();  // given up on: "Try again" opens afresh
        return;
      }
      // Another tab's newer page wants the database: it is let go, and opened again when needed.
      db.onversionchange = () => {
        db.close();
        forget();
      };
      db.onclose = forget;
      resolve(db);
    };
    request.onerror = () => {
      clearTimeout(timer);
      reject(failureOf(request.error));
    };
  });
  connection = mine;
  // A failed or stuck open is tried afresh next time ("Try again").
  mine.catch(() => {
    if (connection === mine) connection = null;
  });
  return mine;
}

async function transact(mode, work) {
  const db = await open();
  return new Promise((resolve, reject) => {
    let t, result;
    try {
      t = db.transaction(Drives, mode);
      work(t.objectStore(Drives), value => { result = value; }, t);
    } catch (e) {
      connection = null;
      reject(failureOf(e));
      return;
    }
    t.oncomplete = () => resolve(result);
    t.onabort = () => reject(failureOf(t.error || (result instanceof Error ? result : null)));
  });
}

// A record of the older form: the tree alone.
function recordOf(value) {
  if (Array.isArray(value)) return {version: 1, tree: value};
  return value || {version: 0, tree: []};
}

// {version, tree} of drive `letter`: version 0 and no tree when none is kept.
export function loadDrive(letter) {
  return transact('readonly', (store, done) => {
    const request = store.get(letter);
    request.onsuccess = () => done(recordOf(request.result));
  });
}

// Writes `tree` as drive `letter` if the kept version is still `from`; the
// new version once the transaction has committed. A newer one kept by
// another tab fails as 'newer', and nothing is written.
export function saveDrive(letter, tree, from) {
  return transact('readwrite', (store, done, t) => {
    const request = store.get(letter);
    request.onsuccess = () => {
      const kept = recordOf(request.result).version;
      // None kept at all: the browser's storage was cleared, and this tab
      // holds the last C there was.
      if (kept !== from && kept !== 0) {
        done(new StoreFailure('newer'));
        t.abort();
        return;
      }
      store.put({version: from + 1, tree}, letter);
      done(from + 1);
    };
  });
}

export async function persistence() {
  if (!navigator.storage || !navigator.storage.persist) return 'unknown';
  if (await navigator.storage.persisted()) return 'granted';
  return (await navigator.storage.persist()) ? 'granted' : 'refused';
}
