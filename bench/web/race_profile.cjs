'use strict';
// Where the browser's race frame goes: chromium's own trace of a few seconds of the frame
// benchmark (race_bench.cjs's set-up), summed per process and thread (busy wall time and CPU
// time of their tasks) and, for the busiest threads, per kind of slice.
//
//   taskset -c 2,3 node bench/web/race_profile.cjs [SECONDS] [--keep trace.json] [--gl-calls]
//                  [--syscalls] [--webgl-calls] [--query K=V&K=V] [--dist DIR]
//   (NODE_PATH: the browser tests' npm packages, see scripts/web-npm.sh; dist/ built)
//
// --syscalls counts instead the system calls of the GPU process's threads over the same seconds
// (strace -c, with the sizes that madvise handed back): memory the driver frees and takes again
// every frame shows there as madvise calls and as the kernel's share of the thread's time.
// --query adds URL settings to the page (web.flush_triangles=0); --dist profiles another build.
//
// --webgl-calls counts instead the WebGL calls the page makes a frame over the same seconds, by
// name (every method of the WebGL 2 context is wrapped before the game starts): what each draw
// costs the page's bindings and the GPU process's command decoder, whatever the driver does.
//
// --gl-calls also traces every GL call the GPU process makes (chromium's service tracing): its
// main thread's kinds are then the calls, and one whose wall time is far above its CPU time is
// waiting for the rasterizer. TRACE_CATEGORIES adds trace categories (comma-separated).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {spawn, spawnSync} = require('node:child_process');
const {serveDist, launch} = require('../../tests/web/harness.cjs');

const root = path.resolve(__dirname, '..', '..');
const distArg = process.argv.indexOf('--dist');
const dist = distArg >= 0 ? path.resolve(process.argv[distArg + 1]) : path.join(root, 'build', 'web', 'dist');
const RACE = path.join(root, 'bench', 'scripts', 'race_countryside.txt');
const SECONDS = Number(process.argv[2]) > 0 ? Number(process.argv[2]) : 5;
const keep = process.argv.indexOf('--keep');
const glCalls = process.argv.includes('--gl-calls');
const syscalls = process.argv.includes('--syscalls');
const webglCalls = process.argv.includes('--webgl-calls');
const queryArg = process.argv.indexOf('--query');
const extraQuery = queryArg >= 0 ? Object.fromEntries(new URLSearchParams(process.argv[queryArg + 1])) : {};
const CATEGORIES = ['toplevel', 'gpu', 'viz', 'cc', 'v8', 'blink', 'devtools.timeline', 'disabled-by-default-gpu.service',
                    'disabled-by-default-devtools.timeline',
                    ...(glCalls ? ['disabled-by-default-gpu.decoder', 'disabled-by-default-gpu.device'] : []),
                    ...(process.env.TRACE_CATEGORIES || '').split(',').filter(Boolean)];

// Slices that only wrap a task; what runs inside them says what the thread did.
const WRAPPERS = new Set(['RunTask', 'ThreadControllerImpl::RunTask', 'ThreadPool_RunTask', 'Scheduler::RunTask']);

function summarize(events, seconds) {
  const names = new Map();  // "pid:tid" -> thread name
  const processes = new Map();
  for (const e of events) {
    if (e.ph !== 'M') continue;
    if (e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
    if (e.name === 'process_name') processes.set(e.pid, e.args.name);
  }
  // A thread's busy time is the wall time of its outermost slices; its kinds are the first
  // slices inside the task wrappers, with their wall and CPU time (wall far above CPU: waiting).
  const threads = new Map();
  const slices = events.filter((e) => e.ph === 'X' && typeof e.dur === 'number').sort((a, b) => a.ts - b.ts);
  const open = new Map();  // key -> stack of {end, wrapper}
  for (const e of slices) {
    const key = `${e.pid}:${e.tid}`;
    if (!threads.has(key)) threads.set(key, {busy: 0, cpu: 0, tasks: 0, kinds: new Map(), calls: new Map()});
    const t = threads.get(key);
    const stack = open.get(key) || [];
    while (stack.length && stack[stack.length - 1].end <= e.ts) stack.pop();
    const wrapper = WRAPPERS.has(e.name);
    if (stack.length === 0) {
      t.busy += e.dur;
      t.cpu += e.tdur || 0;
      t.tasks++;
    }
    if (!wrapper && stack.every((s) => s.wrapper)) {
      const k = t.kinds.get(e.name) || {wall: 0, cpu: 0, count: 0};
      k.wall += e.dur;
      k.cpu += e.tdur || 0;
      k.count++;
      t.kinds.set(e.name, k);
    }
    if (e.name.startsWith('TraceGLAPI::')) {
      const c = t.calls.get(e.name) || {wall: 0, cpu: 0, count: 0};
      c.wall += e.dur;
      c.cpu += e.tdur || 0;
      c.count++;
      t.calls.set(e.name, c);
    }
    stack.push({end: e.ts + e.dur, wrapper});
    open.set(key, stack);
  }
  const pct = (us) => (us / 1e4 / seconds).toFixed(1).padStart(5);
  const rows = [...threads.entries()].filter(([, t]) => t.busy > 0).sort((a, b) => b[1].busy - a[1].busy);
  const lines = [`trace of ${seconds} s of the race (wall and CPU time as % of the traced time)`];
  for (const [key, t] of rows.slice(0, 8)) {
    const pid = Number(key.split(':')[0]);
    lines.push(`${String(processes.get(pid) || pid).padEnd(10)} ${(names.get(key) || key).padEnd(26)} ` +
               `busy ${pct(t.busy)}%  cpu ${pct(t.cpu)}%  ${t.tasks} tasks`);
    const kinds = [...t.kinds.entries()].sort((a, b) => b[1].wall - a[1].wall).slice(0, 8);
    for (const [name, k] of kinds) lines.push(`      ${pct(k.wall)}%  cpu ${pct(k.cpu)}%  ${String(k.count).padStart(6)}x  ${name}`);
    const calls = [...t.calls.entries()].sort((a, b) => b[1].wall - a[1].wall).slice(0, 10);
    if (calls.length) lines.push('    GL calls (--gl-calls):');
    for (const [name, c] of calls) lines.push(`      ${pct(c.wall)}%  cpu ${pct(c.cpu)}%  ${String(c.count).padStart(6)}x  ${name.slice(12)}`);
  }
  return lines.join('\n');
}

// The GPU process among the browser's children (by its --type flag), found from the browser's
// own process id: other browsers on the machine are left alone.
function gpuProcess(browserPid) {
  const ps = spawnSync('ps', ['-e', '-o', 'pid=,ppid=,args='], {encoding: 'utf8'}).stdout.split('\n');
  const rows = ps.map((l) => /^\s*(\d+)\s+(\d+)\s+(.*)$/.exec(l)).filter(Boolean)
                   .map((m) => ({pid: Number(m[1]), ppid: Number(m[2]), args: m[3]}));
  const mine = new Set([browserPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const r of rows) {
      if (mine.has(r.ppid) && !mine.has(r.pid)) {
        mine.add(r.pid);
        grew = true;
      }
    }
  }
  const gpu = rows.find((r) => mine.has(r.pid) && r.args.includes('--type=gpu-process'));
  if (!gpu) throw new Error('no GPU process under the browser');
  return gpu.pid;
}

// strace's madvise lines, summed by length: "madvise(0x..., 81920, MADV_DONTNEED) = 0".
function madviseSizes(lines) {
  const sizes = new Map();
  for (const l of lines) {
    const m = /madvise\(0x[0-9a-f]+, (\d+), (\w+)/.exec(l);
    if (!m) continue;
    const key = `${m[2]} ${Number(m[1]) >= 1024 ? `${Number(m[1]) / 1024} KiB` : `${m[1]} bytes`}`;
    sizes.set(key, (sizes.get(key) || 0) + 1);
  }
  return [...sizes.entries()].sort((a, b) => b[1] - a[1]);
}

async function straceFor(pid, seconds, frames, args) {
  const out = path.join(os.tmpdir(), `pitlane-strace-${pid}-${Date.now()}.txt`);
  const strace = spawn('strace', ['-f', '-qq', ...args, '-o', out, '-p', String(pid)]);
  const start = await frames();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const drawn = (await frames()) - start;
  strace.kill('SIGINT');
  await new Promise((r) => strace.once('exit', r));
  const text = fs.readFileSync(out, 'utf8');
  fs.rmSync(out, {force: true});
  return {text, drawn};
}

async function traceSyscalls(pid, seconds, frames) {
  // A thread has one tracer at a time: the summary and madvise's lengths take turns.
  const summary = await straceFor(pid, seconds, frames, ['-c', '-S', 'calls']);
  const listed = await straceFor(pid, seconds, frames, ['-e', 'trace=madvise']);
  const madvise = madviseSizes(listed.text.split('\n'));
  const total = madvise.reduce((n, [, c]) => n + c, 0);
  return [`system calls of the GPU process over ${seconds} s, ${summary.drawn} frames drawn:`, summary.text.trimEnd(),
          `madvise over another ${seconds} s, ${listed.drawn} frames drawn: ${total} calls, ` +
              `${(total / Math.max(listed.drawn, 1)).toFixed(1)} a frame; by advice and length:`,
          ...madvise.slice(0, 8).map(([k, c]) => `  ${String(c).padStart(6)}x  ${k}`)]
      .join('\n');
}

// Put in the page before its scripts run: every WebGL 2 method counts its calls.
function countWebglCalls() {
  const counts = {};
  window.pitlaneWebglCalls = counts;
  const proto = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (typeof d.value !== 'function' || name === 'constructor') continue;
    const original = d.value;
    counts[name] = 0;
    proto[name] = function(...args) {
      counts[name]++;
      return original.apply(this, args);
    };
  }
}

async function traceWebglCalls(page, seconds, frames) {
  const snapshot = () => page.evaluate(() => ({...window.pitlaneWebglCalls}));
  const start = await frames();
  const before = await snapshot();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = await snapshot();
  const drawn = Math.max((await frames()) - start, 1);
  const rows = Object.keys(after).map((k) => [k, (after[k] - (before[k] || 0)) / drawn]).filter(([, n]) => n > 0)
                   .sort((a, b) => b[1] - a[1]);
  const total = rows.reduce((n, [, c]) => n + c, 0);
  return [`WebGL calls over ${seconds} s, ${drawn} frames drawn: ${total.toFixed(0)} a frame; by name:`,
          ...rows.map(([k, c]) => `  ${c.toFixed(1).padStart(8)}  ${k}`)]
      .join('\n');
}

// Counts the page's animation frames from now on (what a --syscalls or --webgl-calls run
// divides by).
async function countFrames(page) {
  await page.evaluate(() => {
    window.pitlaneFramesSeen = 0;
    const count = () => {
      window.pitlaneFramesSeen++;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
  });
  return () => page.evaluate(() => window.pitlaneFramesSeen);
}

async function main() {
  const site = await serveDist(dist, {'/bench.script': {body: fs.readFileSync(RACE)}});
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-profile-'));
  const browser = await launch({userDataDir: profile, env: {LP_NUM_THREADS: '2'}, extraArgs: glCalls ? ['--enable-gpu-service-tracing'] : []});
  try {
    const page = await browser.newPage();
    const log = [];
    page.on('console', (m) => log.push(m.text()));
    if (webglCalls) await page.evaluateOnNewDocument(countWebglCalls);
    const lines = fs.readFileSync(RACE, 'utf8').split('\n').length;
    const query = new URLSearchParams({script: 'bench.script', frames_per_draw: '8', bench_frames: '100000', ...extraQuery});
    await page.goto(`${site.origin}/index.html?${query}`, {waitUntil: 'load'});
    // The benchmark's frames begin once the script has run to its end.
    await page.waitForFunction((n) => window.Module && window.Module.pitlaneScriptLine >= n - 1, {polling: 100, timeout: 600000},
                               lines);
    await new Promise((r) => setTimeout(r, 3000));
    if (syscalls) {
      console.log(await traceSyscalls(gpuProcess(browser.process().pid), SECONDS, await countFrames(page)));
      return;
    }
    if (webglCalls) {
      console.log(await traceWebglCalls(page, SECONDS, await countFrames(page)));
      return;
    }
    const file = keep >= 0 ? process.argv[keep + 1] : path.join(profile, 'trace.json');
    console.log('tracing from now');
    await page.tracing.start({path: file, categories: CATEGORIES});
    await new Promise((r) => setTimeout(r, SECONDS * 1000));
    await page.tracing.stop();
    const trace = JSON.parse(fs.readFileSync(file, 'utf8'));
    const events = Array.isArray(trace) ? trace : trace.traceEvents;
    console.log(summarize(events, SECONDS));
    const frames = events.filter((e) => e.name === 'FireAnimationFrame');
    console.log(`animation frames in the trace: ${frames.length} (${(frames.length / SECONDS).toFixed(1)} a second)`);
  } finally {
    await browser.close();
    await site.close();
    if (keep < 0) fs.rmSync(profile, {recursive: true, force: true});
  }
}

main().catch((e) => {
  console.error(e.stack || e);
  process.exit(1);
});
