// @ts-check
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
  // Registered once the first screen shows (or a while after the page is
  // ready, where no run starts): its filling of the cache then takes
  // nothing from the first screen on a slow link.
  let registered = false;
  const register = () => {
    if (registered) return;
    registered = true;
    workers.register('sw.js').catch(() => {});
  };
  new PerformanceObserver(list => list.getEntriesByName('vt3-first-screen').length && register())
      .observe({type: 'mark', buffered: true});
  new MutationObserver(() => document.body.dataset.ready && setTimeout(register, 3000))
      .observe(document.body, {attributes: true, attributeFilter: ['data-ready']});
}
