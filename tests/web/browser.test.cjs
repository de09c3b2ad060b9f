'use strict';
// The browser build in a real browser (Debian's chromium, headless, software WebGL 2): a fresh
// page plays level 1 to its end, the progress survives a reload, a reload with the server gone
// still reaches the main menu through the service worker, and the promotion feed from a second
// loopback port shows its pictures only because that server sends CORS headers.
//
//   NODE_PATH=build/web/npm/node_modules node --test tests/web/   (dist/ from `cmake --preset web`)
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {serveDist, serveFeed, launch, visit, countColours, FEED_COLOURS} = require('./harness.cjs');

const root = path.resolve(__dirname, '..', '..');
const dist = process.env.PITLANE_DIST || path.join(root, 'build', 'web', 'dist');
const script = (name) => ({body: fs.readFileSync(name)});
const routes = {
  '/level1.script': script(path.join(root, 'tests', 'e2e', 'fresh_install_level1.script')),
  '/menu_after_visit.script': script(path.join(__dirname, 'scripts', 'menu_after_visit.script')),
  '/promotions.script': script(path.join(__dirname, 'scripts', 'promotions.script')),
};
const FRAMES_PER_DRAW = '8';

function failureText(result) {
  return `status ${result.status}; last lines:\n${result.log.slice(-25).join('\n')}`;
}

test('a visit plays, keeps and reopens the game', async (t) => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-browser-'));
  const site = await serveDist(dist, routes);
  const feed = await serveFeed();
  const browser = await launch({userDataDir: profile});
  const page = await browser.newPage();
  const query = (name) => ({script: name, frames_per_draw: FRAMES_PER_DRAW, seed: '7', 'promo.server': feed.origin});
  t.after(async () => {
    await browser.close();
    await feed.close();
    await site.close();
    fs.rmSync(profile, {recursive: true, force: true});
  });

  await t.test('a fresh page plays to level 1 complete', async () => {
    const result = await visit(page, site.origin, query('level1.script'));
    assert.equal(result.status, 0, failureText(result));
    assert.ok(result.log.includes('Level Complete'), failureText(result));
  });

  await t.test('the progress survives a page reload', async () => {
    const result = await visit(page, site.origin, query('menu_after_visit.script'));
    assert.equal(result.status, 0, failureText(result));
  });

  await t.test('a reload with the server gone reaches the main menu', async () => {
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    // Once more online, now under the service worker (which keeps the script too), then with
    // nothing answering at the page's address at all.
    const online = await visit(page, site.origin, query('menu_after_visit.script'));
    assert.equal(online.status, 0, failureText(online));
    await site.close();
    const offline = await visit(page, site.origin, query('menu_after_visit.script'));
    assert.equal(offline.status, 0, failureText(offline));
  });
});

test('the promotion feed from another port shows its pictures only with CORS', async (t) => {
  for (const cors of [true, false]) {
    await t.test(cors ? 'with CORS headers' : 'without CORS headers', async () => {
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-browser-'));
      const feed = await serveFeed({cors});
      // The feed's address comes from the URL in one case and from settings.conf in the other.
      const query = {script: 'promotions.script', frames_per_draw: FRAMES_PER_DRAW};
      const extra = {...routes};
      if (cors) {
        query['promo.server'] = feed.origin;
      } else {
        extra['/settings.conf'] = {body: `# beside the page\npromo.server = ${feed.origin}\n`};
      }
      const site = await serveDist(dist, extra);
      const browser = await launch({userDataDir: profile});
      try {
        const page = await browser.newPage();
        const result = await visit(page, site.origin, query);
        assert.ok(feed.requests.some((url) => url.endsWith('.xml')), `feed requests: ${feed.requests}`);
        assert.equal(result.status, 0, failureText(result));
        const pictures = feed.requests.filter((url) => /^\/pic\/[1-3]\.png$/.test(url));
        const {counts: drawn, lit} = await countColours(page, FEED_COLOURS);
        // The menu is on the canvas either way, so an empty copy cannot pass for "no pictures".
        assert.ok(lit > 100000, `lit pixels on the canvas: ${lit}`);
        if (cors) {
          assert.ok(pictures.length > 0, failureText(result));
          assert.ok(drawn.some((n) => n > 1000), `feed colours on screen: ${drawn}\n${failureText(result)}`);
        } else {
          assert.deepEqual(drawn, [0, 0, 0]);
          assert.ok(result.log.some((l) => l.includes('server sends no CORS header')), failureText(result));
        }
      } finally {
        await browser.close();
        await feed.close();
        await site.close();
        fs.rmSync(profile, {recursive: true, force: true});
      }
    });
  }
});

// The page leaves the foreground while the car is being driven: once the script is at its
// `hold Up` line (ten seconds of game time, 150 drawn frames at four game frames each).
test('going to the background pauses the level being driven', async (t) => {
  const lines = fs.readFileSync(path.join(__dirname, 'scripts', 'paused_in_background.script'), 'utf8').split('\n');
  const HOLD_LINE = lines.indexOf('hold Up 10') + 1;
  for (const event of ['blur', 'pagehide']) {
    await t.test(event, async () => {
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-browser-'));
      const site = await serveDist(dist, {
        '/paused.script': script(path.join(__dirname, 'scripts', 'paused_in_background.script'))});
      const browser = await launch({userDataDir: profile, width: 640, height: 360});
      try {
        const page = await browser.newPage();
        const hide = async () => {
          await page.waitForFunction((line) => window.Module && window.Module.pitlaneScriptLine === line,
                                     {polling: 50, timeout: 120000}, HOLD_LINE);
          await page.evaluate((type) => window.dispatchEvent(new Event(type)), event);
        };
        const [result] = await Promise.all([
          visit(page, site.origin, {script: 'paused.script', frames_per_draw: '4'}),
          hide(),
        ]);
        assert.equal(result.status, 0, failureText(result));
        assert.ok(result.log.includes('frontend: the page went to the background; pausing'), failureText(result));
      } finally {
        await browser.close();
        await site.close();
        fs.rmSync(profile, {recursive: true, force: true});
      }
    });
  }
});

test('a second tab leaves the saved game to the first', async (t) => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-browser-'));
  const site = await serveDist(dist);
  const browser = await launch({userDataDir: profile, width: 640, height: 360});
  t.after(async () => {
    await browser.close();
    await site.close();
    fs.rmSync(profile, {recursive: true, force: true});
  });
  const first = await browser.newPage();
  await first.goto(`${site.origin}/index.html`);
  await first.waitForFunction(() => window.pitlane.ready, {timeout: 60000});
  const second = await browser.newPage();
  await second.goto(`${site.origin}/index.html`);
  await second.waitForFunction(() => window.pitlane.status === 'locked', {timeout: 60000});
  const seen = await second.evaluate(() => ({
    started: window.pitlane.ready || typeof window.Module !== 'undefined',
    notice: document.getElementById('notice-text').textContent,
    shown: !document.getElementById('notice').classList.contains('hidden'),
  }));
  assert.equal(seen.started, false);
  assert.ok(seen.shown);
  assert.match(seen.notice, /already open in another tab/);
  assert.equal(await first.evaluate(() => window.pitlane.status), undefined);
});

// A finger on the menus: a tap on the privacy notice's Continue button (DevTools touch events)
// agrees to it; a touch that slides off the button before it lifts does not.
test('touches press the menu buttons', async (t) => {
  const cases = [
    {name: 'a tap presses Continue', path: [], expect: 'expect-inactive'},
    {name: 'a touch that slides off presses nothing', path: [[640, 520], [640, 660]], expect: 'expect-active'},
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const body = 'expect-scene Splash\nwait 3.1\nexpect-active PrivacyPolicyController\nwait 5\n' +
                   `${c.expect} PrivacyPolicyController\n`;
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-browser-'));
      const site = await serveDist(dist, {'/touch.script': {body}});
      const browser = await launch({userDataDir: profile});
      try {
        const page = await browser.newPage();
        const cdp = await page.createCDPSession();
        const touch = async () => {
          // The notice is up from the script's fourth line on (its `wait 5`).
          await page.waitForFunction(() => window.Module && window.Module.pitlaneScriptLine === 4,
                                     {polling: 50, timeout: 120000});
          const point = (x, y) => [{x, y, id: 1, radiusX: 4, radiusY: 4, force: 1}];
          await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: point(640, 420)});
          for (const [x, y] of c.path) {
            await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: point(x, y)});
          }
          await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
        };
        const [result] = await Promise.all([
          visit(page, site.origin, {script: 'touch.script', frames_per_draw: '2'}),
          touch(),
        ]);
        assert.equal(result.status, 0, failureText(result));
      } finally {
        await browser.close();
        await site.close();
        fs.rmSync(profile, {recursive: true, force: true});
      }
    });
  }
});

// What makes it a phone app: the browser finds it installable (manifest, icons, service worker),
// and a phone held upright is asked to turn sideways while one held sideways is not.
test('the page is an installable landscape app', async (t) => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-browser-'));
  const site = await serveDist(dist);
  const browser = await launch({userDataDir: profile, width: 640, height: 360});
  t.after(async () => {
    await browser.close();
    await site.close();
    fs.rmSync(profile, {recursive: true, force: true});
  });
  const page = await browser.newPage();

  await t.test('installable', async () => {
    await page.goto(`${site.origin}/index.html`);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    const cdp = await page.createCDPSession();
    const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await (await fetch(`${site.origin}/manifest.webmanifest`)).json();
    assert.equal(manifest.orientation, 'landscape');
    assert.equal(manifest.display, 'fullscreen');
    for (const icon of manifest.icons) {
      const response = await fetch(`${site.origin}/${icon.src}`);
      assert.equal(response.status, 200, icon.src);
      const bytes = Buffer.from(await response.arrayBuffer());
      const [w, h] = icon.sizes.split('x').map(Number);
      assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [w, h], icon.src);
    }
  });

  const holds = [
    {name: 'upright', width: 390, height: 844, notice: true},
    {name: 'sideways', width: 844, height: 390, notice: false},
  ];
  for (const hold of holds) {
    await t.test(`a phone held ${hold.name}`, async () => {
      await page.setViewport({width: hold.width, height: hold.height, isMobile: true, hasTouch: true});
      await page.goto(`${site.origin}/index.html`);
      const shown = await page.evaluate(() => getComputedStyle(document.getElementById('rotate')).display !== 'none');
      assert.equal(shown, hold.notice);
    });
  }
});

// URL parameters become settings lines, so they meet the same ranges as a settings file: a value
// outside its range, or no number at all, stops the game before it starts, saying which.
test('a setting from the URL outside its range is refused', async (t) => {
  const cases = [
    {name: 'below its range', key: 'net.timeout', value: '0', says: 'settings: net.timeout = 0 is not a number from 0.1 to 3600'},
    {name: 'not a number', key: 'physics.fixed_step', value: 'fast', says: 'settings: physics.fixed_step = fast is not a number from 0.001 to 1'},
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-browser-'));
      const site = await serveDist(dist, {'/menu.script': {body: 'wait 1\n'}});
      const browser = await launch({userDataDir: profile, width: 640, height: 360});
      try {
        const page = await browser.newPage();
        const result = await visit(page, site.origin, {script: 'menu.script', [c.key]: c.value});
        assert.notEqual(result.status, 0, failureText(result));
        assert.ok(result.log.includes('page: ' + c.says), failureText(result));
        assert.equal(await page.evaluate(() => window.pitlane.status), undefined, 'the script never ran');
      } finally {
        await browser.close();
        await site.close();
        fs.rmSync(profile, {recursive: true, force: true});
      }
    });
  }
});
