// @ts-check
// What the PC speaker played, through Web Audio: each tone at its pitch for
// its length (a delay unit lasting 1 ms, as the run sleeps it), and the bell.
// The speaker gives a square wave. The game's sound from DOSBox comes
// through here too, as blocks of samples played one after the other, so
// one mute silences both.

const Volume = 0.08;
// The bell: 896 Hz (the timer divisor 533h) for half a second.
const BellHz = 896, BellSeconds = 0.5;
// How far ahead of now a block of the game's sound starts when none is queued.
const GameLeadSeconds = 0.05;

export class Speaker {
  constructor() {
    this.context = null;
    this.muted = false;
    this.playing = null;  // the tone that has started and not ended
    this.queued = [];     // the game's blocks of samples not yet played out
    this.queueEnd = 0;    // when the last of them ends, in the context's time
  }

  // Audio may only start after a gesture of the user; every key or click
  // calls this.
  wake() {
    if (!this.context) {
      const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
      if (!Context) return;
      this.context = new Context();
    }
    if (this.context.state === 'suspended') this.context.resume();
  }

  setMuted(muted) {
    this.muted = muted;
    if (muted) this.silence();
  }

  silence() {
    if (this.playing) {
      this.playing.oscillator.stop();
      this.playing = null;
    }
    for (const source of this.queued) source.stop();
    this.queued = [];
  }

  // A block of the game's mono samples at `rate` Hz, played after the ones
  // before it; a block that comes late starts a little ahead, so the next
  // ones have time to come.
  samples(block, rate) {
    if (this.muted || !this.context || this.context.state !== 'running' || !block.length || !rate)
      return;
    const c = this.context;
    const buffer = c.createBuffer(1, block.length, rate);
    buffer.copyToChannel(block, 0);
    const source = c.createBufferSource();
    source.buffer = buffer;
    source.connect(c.destination);
    const at = Math.max(this.queueEnd, c.currentTime + GameLeadSeconds);
    source.start(at);
    this.queueEnd = at + buffer.duration;
    this.queued.push(source);
    source.onended = () => { this.queued = this.queued.filter(s => s !== source); };
  }

  // "tone-start F": the speaker turns on; it sounds until the tone's end.
  toneStarted(frequency) {
    this.silence();
    const tone = this.sound(frequency);
    if (tone) this.playing = tone;
  }

  // "tone F N": the tone lasted N delay units; it stops that long after it
  // started (Web Audio stops it at once when that time is past), or sounds
  // whole from now if its start was missed.
  toneEnded(frequency, units) {
    const seconds = units / 1000;
    const tone = this.playing && this.playing.frequency === frequency ? this.playing
                                                                       : this.sound(frequency);
    this.playing = null;
    if (!tone) return;
    tone.oscillator.stop(tone.at + seconds);
  }

  bell() {
    const tone = this.sound(BellHz);
    if (tone) tone.oscillator.stop(tone.at + BellSeconds);
  }

  sound(frequency) {
    if (this.muted || !this.context || frequency <= 0) return null;
    const c = this.context, at = c.currentTime;
    const oscillator = c.createOscillator(), gain = c.createGain();
    oscillator.type = 'square';
    oscillator.frequency.setValueAtTime(frequency, at);
    gain.gain.setValueAtTime(Volume, at);
    oscillator.connect(gain).connect(c.destination);
    oscillator.start(at);
    return {oscillator, frequency, at};
  }
}
