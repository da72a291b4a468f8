// @ts-check
// One tab at a time owns drive C: it holds the Web Lock below until it is
// closed or gives C up. Another tab waits in the lock's queue (and takes C
// when the owner closes), and may ask for it (a take-over): the owner is
// told on a BroadcastChannel, keeps C, stops its run and lets the lock go.
// An owner that does not answer loses the lock by force after a while; its
// saves are then refused by the stored version (store.js).

const LockName = 'vt3-drive-c';
const AnswerMs = 4000;  // an owner that has not let go by then is taken from

let channel = null;
let release = null;   // lets the held lock go
let handlers = null;  // {wanted, lost, gained}
let queued = null;    // the abort of this tab's request while it waits or holds

// Without Web Locks (an old browser) every tab owns C, guarded by the versions alone.
const locks = () => (navigator.locks && navigator.locks.request ? navigator.locks : null);

function held(lock) {
  if (!lock) return null;
  if (release) return null;  // held already (taken by force meanwhile): this one goes at once
  if (channel)
    channel.onmessage = async event => {
      if (event.data !== 'take-over' || !release) return;
      try {
        await handlers.wanted();
      } finally {
        giveUp();
      }
    };
  const kept = new Promise(resolve => { release = resolve; });
  handlers.gained();
  return kept;
}

function giveUp() {
  const letGo = release;
  release = null;
  if (channel) channel.onmessage = null;
  if (letGo) letGo();
}

function request(options) {
  return locks().request(LockName, options, held).catch(error => {
    // Taken by force: the held lock's request ends with an AbortError.
    if (error && error.name === 'AbortError' && release) {
      release = null;
      if (channel) channel.onmessage = null;
      handlers.lost();
    }
  });
}

// Asks for C once: `gained()` is called when this tab holds it (at once, if
// no other tab does), `wanted()` (which resolves once C is kept and the run
// stopped) when another tab asks for it, `lost()` when it is taken by force.
export function claim(calls) {
  handlers = calls;
  if (!locks()) {
    handlers.gained();
    return;
  }
  if (!channel && typeof BroadcastChannel !== 'undefined') channel = new BroadcastChannel(LockName);
  if (release || queued) return;
  const waiting = new AbortController();
  queued = waiting;
  request({signal: waiting.signal}).finally(() => {
    if (queued === waiting) queued = null;
  });
}

// Asks the owner to let C go, and takes it by force if it has not within AnswerMs.
export function takeOver() {
  if (!locks() || release) return;
  claim(handlers);
  if (channel) channel.postMessage('take-over');
  setTimeout(() => {
    if (release) return;
    // The waiting request goes, or it would take C back after this tab gives it up.
    if (queued) queued.abort();
    queued = null;
    request({steal: true});
  }, AnswerMs);
}
