// Drive C kept in the browser (IndexedDB): one record holding the folder's
// tree as [relative path, bytes or null for a directory] pairs.

const Name = 'vt3', Version = 1, Drives = 'drives';

function open() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(Name, Version);
    request.onupgradeneeded = () => request.result.createObjectStore(Drives);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function transact(mode, work) {
  const db = await open();
  try {
    return await new Promise((resolve, reject) => {
      const t = db.transaction(Drives, mode);
      const request = work(t.objectStore(Drives));
      t.oncomplete = () => resolve(request.result);
      t.onerror = () => reject(t.error);
      t.onabort = () => reject(t.error || new Error('the browser refused to store it'));
    });
  } finally {
    db.close();
  }
}

// The tree of drive `letter`, or [] when none is kept.
export async function loadDrive(letter) {
  return (await transact('readonly', store => store.get(letter))) || [];
}

export function saveDrive(letter, tree) {
  return transact('readwrite', store => store.put(tree, letter));
}
