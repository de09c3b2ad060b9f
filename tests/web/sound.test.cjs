'use strict';
// The game's sound in the browser (sound=1 plays it in a scripted run too), under the browser's
// own rule that a page makes no sound before the player touches it: the game's audio context
// waits suspended until the first touch, then runs, and what the mixer hands Web Audio while the
// car is driven is sound, not silence.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {serveDist, launch} = require('./harness.cjs');

const root = path.resolve(__dirname, '..', '..');
const dist = process.env.PITLANE_DIST || path.join(root, 'build', 'web', 'dist');

const SCRIPT = ['set-store PolicyAgreed 1', 'set-store UserConsent 1', 'wait 3.1', 'ad close', 'click btn_Play',
                'frames 2', 'ad close', 'click btnNext1', 'frames 2', 'click modeone', 'click btnSelectLevel(1)',
                'wait 3.6', 'ad close', 'click btnCloseBriefing',
                // The test touches the page during this wait.
                'wait 1',
                // The car is driven by the script itself (no page event, so no gesture).
                'hold Up 4', 'expect-car z > 15'];
const TOUCH_LINE = SCRIPT.indexOf('wait 1') + 1;
const DRIVE_LINE = SCRIPT.indexOf('hold Up 4') + 1;

// Before the page: reports through the console (a DevTools evaluation would count as a gesture
// of the player's) each state of the page's audio contexts, the script line it is at, and at
// the end its status and the loudest sample of each line among the buffers Web Audio plays.
function listenToWebAudio() {
  const report = (what) => console.log('test-audio: ' + what);
  const peaks = {};
  const line = () => (window.Module && window.Module.pitlaneScriptLine) || 0;
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...args) {
      super(...args);
      report('context ' + this.state);
      this.addEventListener('statechange', () => report('context ' + this.state));
    }
  };
  window.webkitAudioContext = window.AudioContext;
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    if (this.buffer) {
      let peak = 0;
      for (let c = 0; c < this.buffer.numberOfChannels; c++) {
        for (const v of this.buffer.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
      }
      peaks[line()] = Math.max(peaks[line()] || 0, peak);
    }
    return start.apply(this, args);
  };
  let last = -1;
  const watch = setInterval(() => {
    if (line() !== last) report('line ' + (last = line()));
    if (window.pitlane && window.pitlane.status !== undefined) {
      report('done ' + JSON.stringify({status: window.pitlane.status, peaks}));
      clearInterval(watch);
    }
  }, 10);
}

// A page that stops reporting fails the test instead of holding the run up.
test('the sound starts with the first touch and the car is heard', {timeout: 600000}, async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-browser-'));
  const site = await serveDist(dist, {'/sound.script': {body: SCRIPT.join('\n') + '\n'}});
  const browser = await launch({userDataDir: profile, autoplay: false});
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(listenToWebAudio);
    const cdp = await page.createCDPSession();
    const log = [];
    const states = [];
    let statesBeforeTouch = null;
    const done = new Promise((resolve) => {
      page.on('console', async (msg) => {
        const text = msg.text();
        log.push(text);
        if (text.startsWith('test-audio: context ')) states.push(text.slice('test-audio: context '.length));
        if (text === `test-audio: line ${TOUCH_LINE}` && statesBeforeTouch === null) {
          statesBeforeTouch = [...states];
          // A tap on the sky, where no control is: the player's first gesture.
          const point = [{x: 640, y: 120, id: 1, radiusX: 4, radiusY: 4, force: 1}];
          await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point});
          await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
        }
        if (text.startsWith('test-audio: done ')) resolve(JSON.parse(text.slice('test-audio: done '.length)));
      });
    });
    const query = new URLSearchParams({script: 'sound.script', sound: '1', frames_per_draw: '1'});
    await page.goto(`${site.origin}/index.html?${query}`, {waitUntil: 'load'});
    const result = await done;
    assert.equal(result.status, 0, log.slice(-20).join('\n'));
    assert.deepEqual(statesBeforeTouch, ['suspended'], 'the game\'s one audio context waits for a gesture');
    assert.equal(states.at(-1), 'running', `states: ${states}`);
    // The engine is heard standing after the touch, and louder under throttle.
    const peaks = JSON.stringify(result.peaks);
    assert.ok((result.peaks[TOUCH_LINE] || 0) > 0.02, `loudest sample per line: ${peaks}`);
    assert.ok((result.peaks[DRIVE_LINE] || 0) > result.peaks[TOUCH_LINE], `loudest sample per line: ${peaks}`);
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
});
