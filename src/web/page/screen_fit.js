// @ts-check
// The PC's screens (vt3's canvas and DOSBox's) at the largest 4:3 size that
// fits the window, as a monitor showed the PC's 720 x 400 text, following
// every resize; and the Full screen button, which gives them the whole
// display. The canvases keep their own pixels; the browser scales them
// nearest-neighbour (page.css), so they stay crisp.

// Room kept below the screen in the window for the bar under it.
const BarPx = 80;

function fit(frame) {
  const full = document.fullscreenElement === frame;
  const width = full ? innerWidth : frame.parentElement.clientWidth;
  const height = full ? innerHeight : innerHeight - BarPx;
  const w = Math.max(160, Math.floor(Math.min(width, height * 4 / 3)));
  const h = Math.floor(w * 3 / 4);
  for (const canvas of frame.querySelectorAll('canvas')) {
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
  }
}

export function fitScreens(frame) {
  const again = () => fit(frame);
  addEventListener('resize', again);
  document.addEventListener('fullscreenchange', again);
  new ResizeObserver(again).observe(frame.parentElement);
  // DOSBox's screen comes and goes.
  new MutationObserver(again).observe(frame, {childList: true});
  again();
}

// `screen()` is the canvas that takes the keys now; it has the focus in
// full screen and after it.
export function wireFullScreen(frame, enter, leave, screen) {
  if (!frame.requestFullscreen) {
    enter.hidden = true;
    return;
  }
  // A browser that refuses (no gesture, a frame that forbids it) leaves the page as it was.
  enter.onclick = () => frame.requestFullscreen().then(() => screen().focus(), () => {});
  leave.onclick = () => document.exitFullscreen();
  document.addEventListener('fullscreenchange', () => {
    if (!document.fullscreenElement) screen().focus();
  });
}
