// The page around the game: reads the settings (settings.conf beside the page, then URL
// parameters such as ?promo.server=...), takes the store's lock so a second tab leaves the saved
// game alone, starts the game, and does what a phone game's page must: full screen, landscape and
// a screen that stays awake on the first tap, pause and a flush of the saved game when the page
// goes to the background, and a service worker for offline play.
//
// Page parameters: log=1 (the log also on the page), script=FILE (play a script and report its
// exit status in window.pitlane.status), seed=N, frame_dt=S, frames_per_draw=N, bench_frames=N
// (after the script, draw N timed frames and log their figures), stepped=1 (the script runs only
// when Module._pitlane_step(frames) is called, for tests that act between frames), sound=1 (sound
// in a scripted run too).
(function () {
  'use strict';
  const started = performance.now();
  const params = new URLSearchParams(location.search);
  const state = {status: undefined, log: [], ready: false, error: undefined};
  window.pitlane = state;

  const logBox = document.getElementById('log');
  const showLog = params.get('log') === '1';
  if (showLog) logBox.classList.remove('hidden');
  function log(line) {
    state.log.push(line);
    console.log(line);
    if (showLog) {
      logBox.textContent += line + '\n';
      logBox.scrollTop = logBox.scrollHeight;
    }
  }
  function notice(text) {
    document.getElementById('notice-text').textContent = text;
    document.getElementById('notice').classList.remove('hidden');
  }

  // A settings line from the URL: a dotted key and a value without control characters, so a
  // parameter cannot add lines of its own to the settings.
  function urlSettings() {
    const lines = [];
    for (const [key, value] of params) {
      if (!key.includes('.')) continue;
      if (!/^[A-Za-z0-9_.-]+$/.test(key) || /[\u0000-\u001f\u007f]/.test(value)) {
        log('page: ignoring the URL setting ' + JSON.stringify(key));
        continue;
      }
      lines.push(key + ' = ' + value);
    }
    return lines.join('\n');
  }

  async function fetchText(url) {
    try {
      const response = await fetch(url, {cache: 'no-cache'});
      return response.ok ? await response.text() : null;
    } catch (e) {
      return null;
    }
  }

  // A script is a page of the same site, never another site's.
  function sameSite(path) {
    try {
      return new URL(path, location.href).origin === location.origin;
    } catch (e) {
      return false;
    }
  }

  async function start() {
    const files = {};
    const args = ['--data-dir', '/data', '--settings', '/settings.conf'];
    const conf = await fetchText('settings.conf');
    files['/settings.conf'] = (conf || '') + '\n' + urlSettings() + '\n';
    const script = params.get('script');
    if (script !== null) {
      const text = sameSite(script) ? await fetchText(script) : null;
      if (text === null) {
        log('page: cannot read script ' + script);
        state.status = 2;
        return;
      }
      files['/script.txt'] = text;
      args.push('--script', '/script.txt');
    }
    for (const [name, flag] of [['seed', '--seed'], ['frame_dt', '--frame-dt'], ['frames_per_draw', '--frames-per-draw'],
                                ['bench_frames', '--bench-frames']]) {
      if (params.has(name)) args.push(flag, params.get(name));
    }
    for (const [name, flag] of [['stepped', '--stepped'], ['sound', '--with-sound']]) {
      if (params.get(name) === '1') args.push(flag);
    }

    window.Module = {
      canvas: document.getElementById('canvas'),
      arguments: args,
      pitlaneFiles: files,
      print: log,
      printErr: log,
      onRuntimeInitialized: () => {
        state.ready = true;
        setTimeout(passTilt, 0);  // once main has made the game
        log('page: the game started ' + Math.round(performance.now() - started) + ' ms after the page began to load');
      },
      pitlaneScriptDone: (status) => {
        window.Module.pitlaneFlushed().then(() => {
          state.status = status;
        });
      },
      pitlaneFailed: (why) => {
        state.error = why;
        log('page: ' + why);
        notice('Pitlane cannot start here: ' + why);
      },
    };
    const tag = document.createElement('script');
    tag.src = 'pitlane.js';
    tag.onerror = () => notice('Pitlane could not be loaded.');
    document.body.appendChild(tag);
  }

  // Going to the background pauses a level being driven and writes the saved game out.
  function hidden() {
    if (window.Module && window.Module._pitlane_page_hidden && state.ready) window.Module._pitlane_page_hidden();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') hidden();
  });
  window.addEventListener('pagehide', hidden);
  window.addEventListener('blur', hidden);

  // The gyro steering style: the device's tilt to the right, whichever way the screen is turned.
  // Some browsers ask the player first (requestPermission, answered on a tap).
  // The last reading is kept: a sensor says nothing while the device holds still, and its first
  // reading may come before the game has started.
  let lastTilt = null;
  function passTilt() {
    if (lastTilt !== null && window.Module && window.Module._pitlane_set_tilt && state.ready) {
      window.Module._pitlane_set_tilt(lastTilt);
    }
  }
  function onOrientation(e) {
    if (e.beta === null || e.gamma === null) return;
    const angle = (screen.orientation && screen.orientation.angle) || window.orientation || 0;
    let tilt = e.gamma;
    if (angle === 90) tilt = e.beta;
    else if (angle === 270 || angle === -90) tilt = -e.beta;
    else if (angle === 180) tilt = -e.gamma;
    lastTilt = tilt;
    state.tilt = tilt;
    passTilt();
  }
  let orientationAsked = false;
  function listenToOrientation() {
    if (orientationAsked || typeof DeviceOrientationEvent === 'undefined') return;
    orientationAsked = true;
    if (typeof DeviceOrientationEvent.requestPermission === 'function') {
      DeviceOrientationEvent.requestPermission()
          .then((answer) => {
            if (answer === 'granted') window.addEventListener('deviceorientation', onOrientation);
          })
          .catch(() => {});
    } else {
      window.addEventListener('deviceorientation', onOrientation);
    }
  }
  if (typeof DeviceOrientationEvent !== 'undefined' && typeof DeviceOrientationEvent.requestPermission !== 'function') {
    listenToOrientation();
  }

  // Sound, full screen, landscape and an awake screen need a tap first.
  let wakeLock = null;
  async function firstTap() {
    if (window.Module && window.Module.pitlaneResumeSound) window.Module.pitlaneResumeSound();
    listenToOrientation();
    try {
      if (!document.fullscreenElement && document.documentElement.requestFullscreen) {
        await document.documentElement.requestFullscreen({navigationUI: 'hide'});
      }
      if (screen.orientation && screen.orientation.lock) await screen.orientation.lock('landscape').catch(() => {});
    } catch (e) {
      // A desktop browser or a phone that says no: play on in the window.
    }
    try {
      if ('wakeLock' in navigator && !wakeLock) {
        wakeLock = await navigator.wakeLock.request('screen');
        wakeLock.addEventListener('release', () => {
          wakeLock = null;
        });
      }
    } catch (e) {
      wakeLock = null;
    }
  }
  const tapEvents = ['touchend', 'mouseup', 'keyup'];
  tapEvents.forEach((type) => document.addEventListener(type, firstTap, {passive: true}));
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible' && wakeLock === null && document.fullscreenElement) firstTap();
  });

  if ('serviceWorker' in navigator && (location.protocol === 'https:' || location.hostname === '127.0.0.1' ||
                                       location.hostname === 'localhost')) {
    navigator.serviceWorker.register('sw.js').catch((e) => log('page: no offline copy: ' + e));
  }

  // One game per browser: a second tab leaves the saved game to the first.
  if (navigator.locks && navigator.locks.request) {
    navigator.locks.request('pitlane-store', {ifAvailable: true}, (lock) => {
      if (lock === null) {
        log('page: Pitlane is already open in another tab');
        notice('Pitlane is already open in another tab. Close it there to play here.');
        state.status = 'locked';
        return undefined;
      }
      start();
      return new Promise(() => {});  // held for the life of the page
    });
  } else {
    start();
  }
})();
