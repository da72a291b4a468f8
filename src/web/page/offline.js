// The page as an app: its service worker (sw.js) registered, so that after
// one visit it opens and plays without a network, and a notice when a new
// build has taken over the page's cache.
const workers = navigator.serviceWorker;
if (workers && location.protocol !== 'file:') {
  const hadWorker = Boolean(workers.controller);
  workers.addEventListener('controllerchange', () => {
    if (!hadWorker) return;  // the first visit: nothing was there before
    const notice = document.createElement('p');
    notice.id = 'updated';
    notice.setAttribute('role', 'status');
    notice.textContent = 'updated: a new version of this page is installed; reload to use it';
    const reload = document.createElement('button');
    reload.textContent = 'Reload';
    reload.addEventListener('click', () => location.reload());
    notice.append(' ', reload);
    document.body.prepend(notice);
    document.body.dataset.updated = 'yes';
  });
  addEventListener('load', () => workers.register('sw.js').catch(() => {}));
}
