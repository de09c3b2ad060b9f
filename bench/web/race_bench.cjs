'use strict';
// The browser build's figures, measured in Debian's chromium (headless, software WebGL 2):
//   - frames per second of a race at 1280x720 (ten seconds of driving, one frame drawn per game
//     frame, the browser's frame cap lifted), and the same race drawn by the desktop build under
//     Xvfb when --native PITLANE is given, for the ratio;
//   - time from the page's first byte to the game's first frame (the splash);
//   - wasm memory at the end of the race;
//   - transfer size: the gzip -9 total of dist/.
// Run it pinned to two cores to match CI: taskset -c 0,1 bash scripts/web-bench.sh
const {execFileSync, spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {serveDist, launch, visit} = require('../../tests/web/harness.cjs');

const root = path.resolve(__dirname, '..', '..');
const dist = path.join(root, 'build', 'web', 'dist');
const start = fs.readFileSync(path.join(root, 'tests', 'web', 'scripts', 'race_start.script'), 'utf8');
const DRIVE_FRAMES = 600;
const drive = start + 'hold Up 10\nexpect-scene GamePlay\n';

function transferSize(dir) {
  let total = 0;
  for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) total += transferSize(p);
    else total += zlib.gzipSync(fs.readFileSync(p), {level: 9}).length;
  }
  return total;
}

async function browserRun(body) {
  const site = await serveDist(dist, {'/bench.script': {body}});
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-bench-'));
  const browser = await launch({userDataDir: profile, extraArgs: ['--disable-gpu-vsync', '--disable-frame-rate-limit']});
  try {
    const page = await browser.newPage();
    const t0 = Date.now();
    const result = await visit(page, site.origin, {script: 'bench.script', frames_per_draw: '1'});
    const seconds = (Date.now() - t0) / 1000;
    if (result.status !== 0) throw new Error('the bench script failed:\n' + result.log.slice(-20).join('\n'));
    const memory = await page.evaluate(() => Module.HEAP8.length);
    const splash = result.log.map((l) => /game started (\d+) ms/.exec(l)).find(Boolean);
    return {seconds, memory, splashMs: splash ? Number(splash[1]) : NaN};
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

function nativeRun(pitlane, body) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-bench-native-'));
  const script = path.join(dir, 'bench.script');
  fs.writeFileSync(script, body);
  const t0 = Date.now();
  const run = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x720x24', pitlane, '--data-dir', path.join(dir, 'data'),
                                     '--script', script], {encoding: 'utf8'});
  const seconds = (Date.now() - t0) / 1000;
  fs.rmSync(dir, {recursive: true, force: true});
  if (run.status !== 0) throw new Error('the native bench run failed: ' + run.stderr);
  return seconds;
}

async function main() {
  const native = process.argv.indexOf('--native');
  const pitlane = native >= 0 ? process.argv[native + 1] : null;
  const a = await browserRun(start);
  const b = await browserRun(drive);
  const fps = DRIVE_FRAMES / Math.max(b.seconds - a.seconds, 1e-3);
  const lines = [
    `browser race 1280x720: ${fps.toFixed(1)} frames per second`,
    `page load to the splash: ${Math.min(a.splashMs, b.splashMs)} ms`,
    `wasm memory after the race: ${(b.memory / (1 << 20)).toFixed(0)} MiB`,
    `transfer size (gzip -9 of dist/): ${(transferSize(dist) / (1 << 20)).toFixed(2)} MiB`,
  ];
  if (pitlane) {
    const na = nativeRun(pitlane, start);
    const nb = nativeRun(pitlane, drive);
    const nfps = DRIVE_FRAMES / Math.max(nb - na, 1e-3);
    lines.push(`desktop race 1280x720 (Xvfb, llvmpipe): ${nfps.toFixed(1)} frames per second`);
    lines.push(`browser / desktop: ${(fps / nfps).toFixed(2)}`);
  }
  console.log(lines.join('\n'));
}

main().catch((e) => {
  console.error(e.stack || e);
  process.exit(1);
});
