// @ts-check
// A progress bar with the bytes while the page loads anything (the module,
// the font, a diskette, DOSBox's files): every fetch of the page is counted
// as its body arrives, on a copy of it. A page script, loaded before the others.
(() => {
  const bar = document.createElement('div');
  bar.id = 'loading';
  bar.hidden = true;
  const meter = document.createElement('progress');
  meter.setAttribute('aria-label', 'Loading');
  const label = document.createElement('span');
  bar.append(meter, ' ', label);
  const status = document.getElementById('status');
  if (status) status.after(bar);
  else document.body.prepend(bar);

  let loads = 0, received = 0, expected = 0, known = true;
  const kilobytes = n => Math.round(n / 1024).toLocaleString('en') + ' KB';
  function show() {
    bar.hidden = loads === 0;
    if (bar.hidden) {
      received = expected = 0;
      known = true;
      return;
    }
    if (known && expected) {
      meter.max = expected;
      meter.value = Math.min(received, expected);
      label.textContent = 'Loading ' + kilobytes(received) + ' of ' + kilobytes(expected);
    } else {
      meter.removeAttribute('value');
      label.textContent = 'Loading ' + kilobytes(received);
    }
    meter.setAttribute('aria-valuetext', label.textContent);
  }

  const original = globalThis.fetch;
  globalThis.fetch = async (...args) => {
    const response = await original(...args);
    if (!response.body || response.status === 204) return response;
    // A compressed answer's length is not that of the bytes read here.
    const length = Number(response.headers.get('content-length'));
    if (length && !response.headers.get('content-encoding')) expected += length;
    else known = false;
    loads++;
    show();
    // Counted on a copy: the answer itself goes on as the browser made it,
    // so that the module compiles while it streams and its compiled code is kept.
    const reader = response.clone().body.getReader();
    const count = async () => {
      try {
        for (;;) {
          const {done, value} = await reader.read();
          if (done) break;
          received += value.length;
          show();
        }
      } catch {
        // The answer's own reader sees the failure.
      }
      loads--;
      show();
    };
    count();
    return response;
  };
})();
