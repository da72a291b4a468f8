// @ts-check
// Drive C saved as it changes: a change asks for a save, and changes that
// come while one is under way are gathered into the next, so a COPY of many
// files costs a few saves. A save is the whole tree at that moment, in one
// transaction (store.js); it counts as kept only once that has committed.
import {loadDrive, saveDrive, StoreFailure} from './store.js';

const GatherMs = 150;  // changes this close together go into one save

export class Keeper {
  // `tree()`: C's tree now; `said(state)`: called whenever the state changes.
  constructor({tree, said}) {
    this.tree = tree;
    this.said = said;
    this.version = 0;
    this.dirty = false;
    this.saving = null;  // the save under way, a promise
    this.timer = null;
    this.failure = null;  // the StoreFailure of the last save, until one commits
    this.enabled = false;  // only the tab that owns C saves it
    this.lastSave = null;  // {ms, bytes} of the last save that committed
  }

  state() {
    if (this.failure) return 'failed';
    return this.dirty || this.saving ? 'saving' : 'kept';
  }

  // The kept tree, which becomes what this tab saves over.
  async load() {
    const {version, tree} = await loadDrive('C');
    this.version = version;
    this.dirty = false;
    this.failure = null;
    return tree;
  }

  changed() {
    if (!this.enabled) return;
    const was = this.state();
    this.dirty = true;
    if (!this.timer && !this.saving) this.timer = setTimeout(() => this.save(), GatherMs);
    if (this.state() !== was) this.said(this.state());
  }

  // Saves now whatever has changed, and resolves once it is kept (or has failed).
  async flush() {
    clearTimeout(this.timer);
    this.timer = null;
    while (this.saving) await this.saving.catch(() => {});
    if (this.dirty && this.enabled) await this.save();
  }

  save() {
    clearTimeout(this.timer);
    this.timer = null;
    if (this.saving || !this.dirty || !this.enabled) return this.saving;
    this.dirty = false;
    const started = performance.now();
    const tree = this.tree();
    const bytes = tree.reduce((sum, [, data]) => sum + (data ? data.length : 0), 0);
    this.saving = saveDrive('C', tree, this.version).then(version => {
      this.version = version;
      this.failure = null;
      this.lastSave = {ms: performance.now() - started, bytes};
      performance.mark('vt3-c-kept');
    }, error => {
      this.failure = error instanceof StoreFailure ? error : new StoreFailure('refused', error);
      console.error('drive C could not be kept:', error);
      // Not kept: tried again at the next change, or the next flush.
      if (this.failure.kind !== 'newer') this.dirty = true;
    }).finally(() => {
      this.saving = null;
      if (this.dirty && !this.failure) this.timer = setTimeout(() => this.save(), GatherMs);
      this.said(this.state());
    });
    this.said(this.state());
    return this.saving;
  }
}
