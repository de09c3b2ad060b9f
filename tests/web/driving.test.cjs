'use strict';
// Driving level 1 of mode 1 in the browser with the browser's own input, as a player would: real
// touches (DevTools Input.dispatchTouchEvent) on the on-screen controls of the touch-screen,
// steering-wheel and joystick styles, the device's tilt (the DevTools device-orientation
// override) in the gyro style, the keyboard and a gamepad (a mocked navigator.getGamepads). Each
// drives the bend of the desktop's bend scripts (tests/e2e/bend_*.script): out along the road,
// round the barrier with a swerve right and back left, on through the first checkpoint, on the
// road and upright, without a hit.
//
// The page runs its script stepped (stepped=1): the test runs the game's frames itself, so each
// touch, key or tilt lasts exactly as many frames as the desktop script holds it, however slow
// the machine is.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {serveDist, launch} = require('./harness.cjs');

const root = path.resolve(__dirname, '..', '..');
const dist = process.env.PITLANE_DIST || path.join(root, 'build', 'web', 'dist');
const FRAME_DT = 1 / 60;
const framesFor = (seconds) => Math.ceil(seconds / FRAME_DT - 1e-6);

// The page, stepped by the test. Each call of step() runs frames until the script moves on to
// another line, or `frames` of them.
class SteppedPage {
  constructor(page, cdp, log) {
    this.page = page;
    this.cdp = cdp;
    this.log = log;
  }

  async step(frames) {
    const status = await this.page.evaluate((n) => Module._pitlane_step(n), frames);
    if (status >= 0) throw new Error(`the script ended with status ${status}:\n${this.log.slice(-15).join('\n')}`);
  }

  async line() {
    return this.page.evaluate(() => Module.pitlaneScriptLine);
  }

  // Runs the script until it starts the command on `line` (one frame of it has run then).
  async toLine(line) {
    for (let calls = 0; (await this.line()) !== line; calls++) {
      if (calls > 10000) throw new Error(`the script never reached line ${line}`);
      await this.step(100000);
    }
  }

  // Runs the frames the script has left after its last segment: its checks, then its end.
  async finish() {
    for (let calls = 0; calls < 10000; calls++) {
      const status = await this.page.evaluate(() => Module._pitlane_step(100000));
      if (status >= 0) return status;
    }
    throw new Error('the script never ended');
  }

  async controls() {
    return this.page.evaluate(() => {
      Module._pitlane_find_controls();
      return Module.pitlaneControls;
    });
  }

  async touch(type, points) {
    await this.cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map(([x, y]) => ({x, y, id: 1, radiusX: 6, radiusY: 6, force: 1})),
    });
  }

  async tilt(gamma) {
    await this.cdp.send('DeviceOrientation.setDeviceOrientationOverride', {alpha: 0, beta: 0, gamma});
    // The event comes asynchronously: no frame runs before the game has the tilt.
    await this.page.waitForFunction((g) => window.pitlane.tilt === g, {polling: 10, timeout: 60000}, gamma);
  }

  async pad(axes) {
    await this.page.evaluate((a) => {
      window.testPad.axes = a;
      window.testPad.timestamp = performance.now();
    }, axes);
  }
}

const centre = ([x, y, w, h]) => [x + w / 2, y + h / 2];

// One held input: how it goes on, how many frames it takes in all. The shapes follow the
// desktop's driving commands (app/drive_commands.cpp), so the frames match the bend scripts:
// a finger or key is let go for one frame before the next input. With `handOver` that frame is
// left to the script's next line, whose first frame runs before the test can act on it.
async function hold(game, controls, action, handOver = false) {
  const frames = framesFor(action.seconds);
  const letGo = async () => {
    if (handOver) return 0;
    await game.step(1);
    return 1;
  };
  if (action.control) {
    await game.touch('touchStart', [centre(controls[action.control])]);
    await game.step(frames);
    await game.touch('touchEnd', []);
    return frames + (await letGo());
  }
  if (action.wheel !== undefined) {
    // Take the rim at the top and turn it in steps of at most 20 degrees, a frame each.
    const [cx, cy] = centre(controls.Wheel);
    const radius = controls.Wheel[2] * 0.4;
    const at = (degrees) => [cx + Math.sin(degrees * Math.PI / 180) * radius, cy - Math.cos(degrees * Math.PI / 180) * radius];
    await game.touch('touchStart', [at(0)]);
    await game.step(1);
    const steps = Math.max(1, Math.ceil(Math.abs(action.wheel) / 20));
    for (let i = 1; i <= steps; i++) {
      await game.touch('touchMove', [at(action.wheel * i / steps)]);
      await game.step(1);
    }
    await game.step(frames);
    await game.touch('touchEnd', []);
    return steps + frames + 1 + (await letGo());
  }
  if (action.stick) {
    const [cx, cy] = centre(controls.StickBase);
    const radius = controls.StickBase[2] * 0.5;
    await game.touch('touchStart', [[cx, cy]]);
    await game.step(1);
    await game.touch('touchMove', [[cx + action.stick[0] * radius, cy - action.stick[1] * radius]]);
    await game.step(frames);
    await game.touch('touchEnd', []);
    return frames + 1 + (await letGo());
  }
  if (action.tilt !== undefined) {
    await game.tilt(action.tilt);
    await game.step(frames);
    await game.tilt(0);
    return frames;
  }
  if (action.key) {
    await game.page.keyboard.down(action.key);
    await game.step(frames);
    await game.page.keyboard.up(action.key);
    return frames + (await letGo());
  }
  if (action.pad) {
    await game.pad(action.pad);
    await game.step(frames);
    await game.pad([0, 0, 0, 0]);
    return frames + (await letGo());
  }
  throw new Error(`no such action ${JSON.stringify(action)}`);
}

// The bend, as a style's gas, right and left: three stretches, each followed by its checks.
function bend({gas, right, left}) {
  return [
    {actions: [gas(5)], checks: ['expect-car z > 25', 'expect-car road > 3']},
    {
      actions: [right(0.15), gas(1), left(0.15), gas(4)],
      // Past the barrier (it stands about 85 m out) without touching it, back on the road.
      checks: ['expect-car z > 120', 'expect-car road > 3', 'expect-text collision  0/5'],
    },
    {
      actions: [left(0.05), gas(1.5)],
      // Through the first checkpoint (about 178 m out), still on the road and upright.
      checks: ['expect-car z > 180', 'expect-car road > 3', 'expect-car upright > 0.5', 'expect-car speed > 20',
               'expect-text collision  0/5'],
    },
  ];
}

// Drives a stretch; all but the last hand their last let-go frame over to the next line.
async function drive(game, controls, stretch, last) {
  let frames = 0;
  for (const [i, action] of stretch.actions.entries()) {
    frames += await hold(game, controls, action, !last && i === stretch.actions.length - 1);
  }
  return frames;
}

// The held inputs of a stretch take a known number of frames; a dry run counts them.
async function framesOf(stretch, last) {
  const counter = {step: async () => {}, touch: async () => {}, tilt: async () => {}, pad: async () => {},
                   page: {keyboard: {down: async () => {}, up: async () => {}}}};
  const controls = new Proxy({}, {get: () => [0, 0, 100, 100]});
  return drive(counter, controls, stretch, last);
}

const control = (name) => (seconds) => ({control: name, seconds});
const STYLES = [
  {name: 'touch screen: the gas and arrow buttons', style: 0, panel: 'TouchControls',
   inputs: {gas: control('gas'), right: control('right'), left: control('left')}},
  {name: 'steering wheel: turned on its rim, with the gas button', style: 2, panel: 'SteeringWheel',
   inputs: {gas: control('gas'), right: (s) => ({wheel: 45, seconds: s}), left: (s) => ({wheel: -45, seconds: s})}},
  {name: 'joystick: pushed up, right and left', style: 3, panel: 'Joystick',
   inputs: {gas: (s) => ({stick: [0, 1], seconds: s}), right: (s) => ({stick: [1, 0], seconds: s}),
            left: (s) => ({stick: [-1, 0], seconds: s})}},
  {name: 'gyro: the device tilted, with the gas button', style: 1, panel: 'GyroControls',
   inputs: {gas: control('gas'), right: (s) => ({tilt: 15, seconds: s}), left: (s) => ({tilt: -15, seconds: s})}},
  {name: 'keyboard: the arrow keys', style: 0, panel: 'TouchControls',
   inputs: {gas: (s) => ({key: 'ArrowUp', seconds: s}), right: (s) => ({key: 'ArrowRight', seconds: s}),
            left: (s) => ({key: 'ArrowLeft', seconds: s})}},
  {name: 'gamepad: the left stick', style: 0, panel: 'TouchControls', gamepad: true,
   inputs: {gas: (s) => ({pad: [0, -1, 0, 0], seconds: s}), right: (s) => ({pad: [1, 0, 0, 0], seconds: s}),
            left: (s) => ({pad: [-1, 0, 0, 0], seconds: s})}},
];

// Into level 1 of mode 1 with the style chosen, then a `frames` line per stretch (the test
// drives through it) and the stretch's checks.
async function scriptFor(style, stretches) {
  const lines = ['set-store PolicyAgreed 1', 'set-store UserConsent 1', `set-store VehicleControllerStyle ${style.style}`,
                 'wait 3.1', 'ad close', 'click btn_Play', 'frames 2', 'ad close', 'click btnNext1', 'frames 2',
                 'click modeone', 'click btnSelectLevel(1)', 'wait 3.6', 'ad close', 'click btnCloseBriefing',
                 `expect-active ${style.panel}`];
  const driven = [];
  for (const [i, stretch] of stretches.entries()) {
    // The stretch's first frame runs as the script reaches its line, before the test acts: the
    // let-go frame of the stretch before, or a frame after the briefing closed.
    lines.push(`frames ${(await framesOf(stretch, i === stretches.length - 1)) + 1}`);
    driven.push(lines.length);
    lines.push(...stretch.checks);
  }
  lines.push('quit');
  return {body: lines.join('\n') + '\n', driven};
}

// A mocked first gamepad, standard mapping, nothing pressed; the test moves its axes.
function mockGamepad() {
  const pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0, axes: [0, 0, 0, 0],
               buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
  window.testPad = pad;
  Object.defineProperty(navigator, 'getGamepads', {value: () => [pad, null, null, null]});
}

test('the car is driven through the bend by the browser\'s own input', {timeout: 1800000}, async (t) => {
  for (const style of STYLES) {
    await t.test(style.name, async () => {
      const stretches = bend(style.inputs);
      const script = await scriptFor(style, stretches);
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-browser-'));
      const site = await serveDist(dist, {'/bend.script': {body: script.body}});
      const browser = await launch({userDataDir: profile});
      const log = [];
      try {
        const page = await browser.newPage();
        page.on('console', (msg) => log.push(msg.text()));
        page.on('pageerror', (err) => log.push('page error: ' + err.message));
        if (style.gamepad) await page.evaluateOnNewDocument(mockGamepad);
        const cdp = await page.createCDPSession();
        const query = new URLSearchParams({script: 'bend.script', stepped: '1'});
        await page.goto(`${site.origin}/index.html?${query}`, {waitUntil: 'load'});
        await page.waitForFunction(() => window.pitlane.ready && typeof window.Module._pitlane_step === 'function',
                                   {polling: 50, timeout: 120000});
        const game = new SteppedPage(page, cdp, log);
        for (const [i, stretch] of stretches.entries()) {
          await game.toLine(script.driven[i]);
          await drive(game, await game.controls(), stretch, i === stretches.length - 1);
        }
        const status = await game.finish();
        assert.equal(status, 0, `status ${status}; last lines:\n${log.slice(-15).join('\n')}`);
      } finally {
        await browser.close();
        await site.close();
        fs.rmSync(profile, {recursive: true, force: true});
      }
    });
  }
});
