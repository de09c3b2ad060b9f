'use strict';
// The browser build's figures, measured in Debian's chromium (headless, software WebGL 2):
//   - the race at 1280x720: the frame benchmark of scripts/bench-race.sh (the same script, then
//     the same number of frames of 1/60 s each drawn as fast as they are presented), and, with
//     --native PITLANE, the desktop build's run of it under Xvfb in the same run, for the ratio;
//     the two take turns, ROUNDS times (median of each);
//   - time from the page's first byte to the game's first frame (the splash);
//   - wasm memory at the end of the race;
//   - transfer size: the gzip -9 total of dist/.
//
// The browser draws WebGL through ANGLE on Mesa's llvmpipe (EGL, no window), the rasterizer the
// desktop build draws with, on as many threads (LP_NUM_THREADS=2): the ratio then compares the
// two front ends, not two rasterizers. (SwiftShader, chromium's own, draws the same race at about
// half the rate here.) Frames are paced by the browser's 60 Hz animation frames: lifting that cap
// (--disable-frame-rate-limit) makes the compositor spin and take half of one of the two cores.
// The frame rate is the paced one (animation frames presented); the page's own work in a frame
// (the game and its WebGL calls, before the GPU process carries them out) is given beside it.
// Run it pinned to two cores to match CI: taskset -c 0,1 bash scripts/web-bench.sh
// (BENCH_ROUNDS, BENCH_FRAMES and BENCH_GL change the rounds, the frames and the rasterizer;
// --reference DIST also measures another build of dist/ in every round, for a before and after
// on a machine whose load comes and goes; --reference-query K=V&K=V measures it with those URL
// settings, and without --reference the reference is this build: the same build with and without
// a setting, e.g. --query web.flush_triangles=8000 --reference-query web.flush_triangles=0);
// --native-reference PITLANE also runs another desktop build in every round, so a change to the
// renderer both share is measured on the desktop too.
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const {serveDist, launch, visit} = require('../../tests/web/harness.cjs');

const root = path.resolve(__dirname, '..', '..');
const dist = path.join(root, 'build', 'web', 'dist');
const RACE = path.join(root, 'bench', 'scripts', 'race_countryside.txt');
const FRAMES = Number(process.env.BENCH_FRAMES || 600);
const ROUNDS = Number(process.env.BENCH_ROUNDS || 3);
// BENCH_GL=swiftshader measures chromium's own software WebGL instead.
const GL = process.env.BENCH_GL || 'llvmpipe';
const BENCH_LINE = /^bench: (\d+) frames, ([\d.]+) fps, mean ([\d.]+) ms, median ([\d.]+) ms, p99 ([\d.]+) ms$/;
const DRAWS_LINE = /^bench draws: .*; ([\d.]+) switches of render target and ([\d.]+) flushes per frame$/;
const VSYNC_LINE = /^bench: frames by the vsyncs they fit in: 1: (\d+), 2: (\d+), 3: (\d+), 4 or more: (\d+)$/;
const WORK_LINE = /^bench: the page's own work per frame: mean ([\d.]+) ms, median ([\d.]+) ms, p99 ([\d.]+) ms$/;

function transferSize(dir) {
  let total = 0;
  for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) total += transferSize(p);
    else total += zlib.gzipSync(fs.readFileSync(p), {level: 9}).length;
  }
  return total;
}

function benchFigures(lines, who) {
  const m = lines.map((l) => BENCH_LINE.exec(l.trim())).find(Boolean);
  if (!m) throw new Error(`${who}: no bench line in its output:\n${lines.slice(-20).join('\n')}`);
  return {fps: Number(m[2]), mean: Number(m[3]), median: Number(m[4]), p99: Number(m[5])};
}

async function browserRun(dir, extraQuery = {}) {
  const site = await serveDist(dir, {'/bench.script': {body: fs.readFileSync(RACE)}});
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-bench-'));
  const browser = await launch({userDataDir: profile, gl: GL, env: {LP_NUM_THREADS: '2'}});
  try {
    const page = await browser.newPage();
    const result = await visit(page, site.origin, {script: 'bench.script', frames_per_draw: '8', bench_frames: FRAMES, ...extraQuery});
    if (result.status !== 0) throw new Error('the bench script failed:\n' + result.log.slice(-20).join('\n'));
    const memory = await page.evaluate(() => Module.HEAP8.length);
    const splash = result.log.map((l) => /game started (\d+) ms/.exec(l)).find(Boolean);
    const work = result.log.map((l) => WORK_LINE.exec(l.trim())).find(Boolean);
    const draws = result.log.find((l) => DRAWS_LINE.test(l.trim()));
    const vsyncs = result.log.map((l) => VSYNC_LINE.exec(l.trim())).find(Boolean);
    return {...benchFigures(result.log, 'browser'), memory, splashMs: splash ? Number(splash[1]) : NaN,
            workMedian: work ? Number(work[2]) : NaN, draws: draws ? draws.trim() : '',
            vsyncs: vsyncs ? vsyncs.slice(1).map(Number) : [],
            flushes: draws ? Number(DRAWS_LINE.exec(draws.trim())[2]) : NaN};
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
}

function nativeRun(pitlane) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-bench-native-'));
  const run = spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1280x720x24', pitlane, '--data-dir', path.join(dir, 'data'),
                                     '--script', RACE, '--bench-frames', String(FRAMES)],
                        {encoding: 'utf8', env: {...process.env, LP_NUM_THREADS: '2'}});
  fs.rmSync(dir, {recursive: true, force: true});
  if (run.status !== 0) throw new Error('the native bench run failed: ' + run.stderr);
  return benchFigures(run.stdout.split('\n'), 'desktop');
}

// The share of frames that fit in 1, 2, 3 and 4 or more vsyncs (16.7, 33.3, 50 ms and longer),
// over every round: where frames wait for a 60 Hz vsync, 30 a second needs every frame in two.
function vsyncShares(runs) {
  const sums = [0, 0, 0, 0];
  for (const r of runs) r.vsyncs.forEach((n, i) => (sums[i] += n));
  const total = sums.reduce((a, b) => a + b, 0);
  if (total === 0) return 'not logged';
  return sums.map((n, i) => `${i < 3 ? i + 1 : '4+'}: ${(100 * n / total).toFixed(0)}%`).join(', ');
}

const median = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function main() {
  const native = process.argv.indexOf('--native');
  const pitlane = native >= 0 ? process.argv[native + 1] : null;
  const nativeRef = process.argv.indexOf('--native-reference');
  const refPitlane = nativeRef >= 0 ? path.resolve(process.argv[nativeRef + 1]) : null;
  const refArg = process.argv.indexOf('--reference');
  const queryOf = (flag) => {
    const i = process.argv.indexOf(flag);
    return i >= 0 ? Object.fromEntries(new URLSearchParams(process.argv[i + 1])) : null;
  };
  const query = queryOf('--query') || {};
  const refQuery = queryOf('--reference-query');
  const refDist = refArg >= 0 ? path.resolve(process.argv[refArg + 1]) : refQuery ? dist : null;
  const browser = [];
  const desktop = [];
  const reference = [];
  const desktopRef = [];
  for (let i = 0; i < ROUNDS; i++) {
    // The first run after the last one's teardown comes out slower here: the two builds take
    // turns at going first.
    if (refDist && i % 2 === 0) reference.push(await browserRun(refDist, refQuery || {}));
    browser.push(await browserRun(dist, query));
    if (refDist && i % 2 === 1) reference.push(await browserRun(refDist, refQuery || {}));
    if (refPitlane && i % 2 === 0) desktopRef.push(nativeRun(refPitlane));
    if (pitlane) desktop.push(nativeRun(pitlane));
    if (refPitlane && i % 2 === 1) desktopRef.push(nativeRun(refPitlane));
  }
  const fps = median(browser.map((r) => r.fps));
  const lines = [
    `browser race 1280x720 (${GL}): ${fps.toFixed(1)} frames per second (median of ${ROUNDS}: ` +
        `${browser.map((r) => r.fps.toFixed(1)).join(', ')}), median frame ${median(browser.map((r) => r.median)).toFixed(1)} ms, ` +
        `p99 ${median(browser.map((r) => r.p99)).toFixed(1)} ms; the page's own work ` +
        `${median(browser.map((r) => r.workMedian)).toFixed(1)} ms a frame (median)` +
        (Object.keys(query).length ? ` with ${new URLSearchParams(query)}` : ''),
    `browser frames by the vsyncs they fit in (all rounds): ${vsyncShares(browser)}`,
    ...(browser[0].draws ? [`browser ${browser[0].draws} (first round)`] : []),
    `page load to the splash: ${Math.min(...browser.map((r) => r.splashMs))} ms`,
    `wasm memory after the race: ${(Math.max(...browser.map((r) => r.memory)) / (1 << 20)).toFixed(0)} MiB`,
    `transfer size (gzip -9 of dist/): ${(transferSize(dist) / (1 << 20)).toFixed(2)} MiB`,
  ];
  if (refDist) {
    const rfps = median(reference.map((r) => r.fps));
    const gains = browser.map((r, i) => r.fps / reference[i].fps);
    const refName = refDist + (refQuery ? ` with ${new URLSearchParams(refQuery)}` : '');
    lines.push(`reference build ${refName}: ${rfps.toFixed(1)} frames per second (median of ${ROUNDS}: ` +
               `${reference.map((r) => r.fps.toFixed(1)).join(', ')}), the page's own work ` +
               `${median(reference.map((r) => r.workMedian)).toFixed(1)} ms a frame; this build / reference: ` +
               `${median(gains).toFixed(2)} (rounds ${gains.map((g) => g.toFixed(2)).join(', ')}); ` +
               `frames by vsyncs ${vsyncShares(reference)}`);
  }
  if (pitlane) {
    const nfps = median(desktop.map((r) => r.fps));
    lines.push(`desktop race 1280x720 (Xvfb, llvmpipe): ${nfps.toFixed(1)} frames per second (median of ${ROUNDS}: ` +
               `${desktop.map((r) => r.fps.toFixed(1)).join(', ')})`);
    // Each round's two runs are minutes apart at most: their ratio is the steadier figure on a
    // machine whose load comes and goes.
    const ratios = browser.map((r, i) => r.fps / desktop[i].fps);
    lines.push(`browser / desktop: ${median(ratios).toFixed(2)} (median of the rounds' ratios: ` +
               `${ratios.map((r) => r.toFixed(2)).join(', ')}; ratio of the medians ${(fps / nfps).toFixed(2)})`);
  }
  if (pitlane && refPitlane) {
    const gains = desktop.map((r, i) => r.fps / desktopRef[i].fps);
    lines.push(`reference desktop build ${refPitlane}: ${median(desktopRef.map((r) => r.fps)).toFixed(1)} frames per ` +
               `second (median of ${ROUNDS}: ${desktopRef.map((r) => r.fps.toFixed(1)).join(', ')}); this desktop build / ` +
               `reference: ${median(gains).toFixed(2)} (rounds ${gains.map((g) => g.toFixed(2)).join(', ')})`);
  }
  console.log(lines.join('\n'));
}

main().catch((e) => {
  console.error(e.stack || e);
  process.exit(1);
});
