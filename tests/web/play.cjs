'use strict';
// node play.cjs DIST --script FILE [--settings FILE] [--screenshot FILE] [--frames-per-draw N]
// Plays a script in the game's page in headless chromium, prints the game's log and exits with
// the script's status (0, 1 or 2, as the desktop runner).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const {serveDist, launch, visit} = require('./harness.cjs');

function usage(why) {
  process.stderr.write(`web-play: ${why}\nusage: web-play.sh --script FILE [--settings FILE] [--screenshot FILE]\n`);
  process.exit(2);
}

async function main() {
  const argv = process.argv.slice(2);
  const dist = argv.shift();
  const opts = {framesPerDraw: '4'};
  while (argv.length) {
    const flag = argv.shift();
    const value = argv.shift();
    if (value === undefined) usage(`${flag} needs a value`);
    if (flag === '--script') opts.script = value;
    else if (flag === '--settings') opts.settings = value;
    else if (flag === '--screenshot') opts.screenshot = value;
    else if (flag === '--frames-per-draw') opts.framesPerDraw = value;
    else if (flag === '--seed') opts.seed = value;
    else usage(`unknown option ${flag}`);
  }
  if (!opts.script) usage('--script is required');
  let script;
  try {
    script = fs.readFileSync(opts.script);
  } catch (e) {
    usage(`cannot read script ${opts.script}`);
  }
  const extra = {'/run.script': {body: script}};
  if (opts.settings) {
    try {
      extra['/settings.conf'] = {body: fs.readFileSync(opts.settings)};
    } catch (e) {
      usage(`cannot read settings ${opts.settings}`);
    }
  }
  const site = await serveDist(dist, extra);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pitlane-web-'));
  const browser = await launch({userDataDir: profile});
  let status = 1;
  try {
    const page = await browser.newPage();
    const query = {script: 'run.script', frames_per_draw: opts.framesPerDraw};
    if (opts.seed) query.seed = opts.seed;
    const result = await visit(page, site.origin, query, {onLine: (line) => process.stdout.write(line + '\n')});
    status = result.status;
    if (opts.screenshot) await page.screenshot({path: opts.screenshot});
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  process.exit(status);
}

main().catch((e) => {
  process.stderr.write(`web-play: ${e.stack || e}\n`);
  process.exit(1);
});
