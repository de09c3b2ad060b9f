'use strict';
// What the browser tests and scripts/web-play.sh share: a static server for dist/ on loopback,
// Debian's chromium driven headless over the DevTools protocol (puppeteer-core; no browser is
// ever downloaded), a promotion feed server with CORS on a second port, and a scripted visit of
// the game's page that ends with the script's exit status.
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.conf': 'text/plain; charset=utf-8',
  '.script': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves `root` on 127.0.0.1 (a free port), plus `extra`: URL path -> {body, type}. Requests
// outside `root` are refused, so a script path cannot read the machine's files.
function serveDist(root, extra = {}) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let pathname = decodeURIComponent(url.pathname);
    if (extra[pathname]) {
      const e = extra[pathname];
      res.writeHead(200, {'Content-Type': e.type || 'text/plain; charset=utf-8', 'Cache-Control': 'no-cache'});
      res.end(e.body);
      return;
    }
    if (pathname.endsWith('/')) pathname += 'index.html';
    const file = path.resolve(base, '.' + pathname);
    if (!file.startsWith(base + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'no-cache'});
      res.end(data);
    });
  });
  return listen(server);
}

function listen(server) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      const close = () => new Promise((r) => {
        server.close(r);
        server.closeAllConnections();  // a browser keeps connections open; nothing may answer after
      });
      resolve({server, port, origin: `http://127.0.0.1:${port}`, close});
    });
  });
}

// A one-colour PNG (the feed's pictures), written with node's own zlib.
function png(width, height, [r, g, b]) {
  const crcTable = [];
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crcTable[n] = c >>> 0;
  }
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const byte of buf) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (kind, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(kind, 'ascii'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 2;  // RGB
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  const rows = Buffer.concat(Array.from({length: height}, () => row));
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
                        chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]);
}

// The promotion feed (both platforms' file names) and its three pictures, with the CORS header
// a feed server must send for the game's page to read it (left out with cors: false).
const FEED_COLOURS = [[220, 80, 40], [40, 120, 220], [60, 200, 90]];
async function serveFeed({cors = true} = {}) {
  const games = [['Rally Ridge', FEED_COLOURS[0]], ['Harbour Drift', FEED_COLOURS[1]], ['Canyon Trucks', FEED_COLOURS[2]]];
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    const headers = cors ? {'Access-Control-Allow-Origin': '*'} : {};
    const pic = /^\/pic\/([1-3])\.png$/.exec(req.url);
    if (pic) {
      res.writeHead(200, {...headers, 'Content-Type': 'image/png'});
      res.end(png(128, 128, games[Number(pic[1]) - 1][1]));
      return;
    }
    if (req.url === '/Int_Quor_Google.xml' || req.url === '/Int_Quor_Apple.xml') {
      const base = `http://127.0.0.1:${server.address().port}`;
      const entries = games.map(([name], i) => `  <game id="${i + 1}"><promoText>${name}</promoText>` +
                                                `<thumbURL>${base}/pic/${i + 1}.png</thumbURL>` +
                                                `<Link>${base}/games/${i + 1}</Link></game>`);
      res.writeHead(200, {...headers, 'Content-Type': 'application/xml'});
      res.end(`<games>\n  <count id="3"/>\n${entries.join('\n')}\n</games>\n`);
      return;
    }
    res.writeHead(404, headers).end();
  });
  const served = await listen(server);
  served.requests = requests;
  return served;
}

// Debian's chromium, headless, with software WebGL 2: ANGLE on Mesa's llvmpipe through EGL (no
// window needed), the rasterizer the desktop build draws with; it draws the game about twice as
// fast as chromium's own SwiftShader (gl: 'swiftshader'). `env` adds to the browser's
// environment (LP_NUM_THREADS for llvmpipe). The sandbox needs an unprivileged user: only as root
// is it turned off. `autoplay: false` holds the page to the rule of phones' browsers: no sound
// before a gesture.
const GL_FLAGS = {
  llvmpipe: ['--use-gl=angle', '--use-angle=gl-egl'],
  swiftshader: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
};
async function launch({userDataDir, width = 1280, height = 720, extraArgs = [], gl = 'llvmpipe', env = {},
                       autoplay = true} = {}) {
  const args = [...extraArgs, ...GL_FLAGS[gl], '--ignore-gpu-blocklist', `--window-size=${width},${height}`];
  args.push(`--autoplay-policy=${autoplay ? 'no-user-gesture-required' : 'document-user-activation-required'}`);
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.PITLANE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    env: {...process.env, ...env},
    userDataDir,
    defaultViewport: {width, height},
    protocolTimeout: 600000,
  });
}

// Opens the page with `query` and collects its log until the script reports a status.
// Returns {status, log}; a page that stops reporting within `timeoutMs` gives status 1.
async function visit(page, origin, query, {timeoutMs = 600000, onLine} = {}) {
  const log = [];
  const listener = (msg) => {
    const text = msg.text();
    log.push(text);
    if (onLine) onLine(text);
  };
  const errors = (err) => {
    log.push('page error: ' + err.message);
    if (onLine) onLine('page error: ' + err.message);
  };
  page.on('console', listener);
  page.on('pageerror', errors);
  try {
    await page.goto(`${origin}/index.html?${new URLSearchParams(query)}`, {waitUntil: 'load'});
    const handle = await page.waitForFunction(
        () => window.pitlane && (window.pitlane.status !== undefined || window.pitlane.error !== undefined) &&
              {status: window.pitlane.status, error: window.pitlane.error},
        {timeout: timeoutMs, polling: 200});
    const result = await handle.jsonValue();
    const status = typeof result.status === 'number' ? result.status : 1;
    return {status, log};
  } catch (e) {
    log.push('web-play: ' + e.message);
    if (onLine) onLine('web-play: ' + e.message);
    return {status: 1, log};
  } finally {
    page.off('console', listener);
    page.off('pageerror', errors);
  }
}

// How many pixels of the canvas have each colour (within a small tolerance), and how many are
// not black at all. The page draws the frame again (without running the game) in the same task
// as the copy is taken, so the copy does not hang on the browser keeping a frame it has shown.
async function countColours(page, colours) {
  return page.evaluate((wanted) => {
    const canvas = document.getElementById('canvas');
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const g = copy.getContext('2d');
    window.Module._pitlane_redraw();
    g.drawImage(canvas, 0, 0);
    const d = g.getImageData(0, 0, copy.width, copy.height).data;
    const counts = wanted.map(() => 0);
    let lit = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] + d[i + 1] + d[i + 2] > 0) lit++;
      wanted.forEach(([r, gr, b], k) => {
        if (Math.abs(d[i] - r) <= 6 && Math.abs(d[i + 1] - gr) <= 6 && Math.abs(d[i + 2] - b) <= 6) counts[k]++;
      });
    }
    return {counts, lit};
  }, colours);
}

module.exports = {serveDist, serveFeed, launch, visit, png, countColours, FEED_COLOURS};
