// Runs inside the game's module, before main: mounts the browser's IndexedDB storage at the
// game's data folder and reads it back, writes the files the page prepared (settings, script),
// and offers the page and the game a flush of the storage after each commit of the store.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  var files = Module['pitlaneFiles'] || {};
  Object.keys(files).forEach(function (name) {
    FS.writeFile(name, files[name]);
  });
  addRunDependency('pitlane-store');
  FS.syncfs(true, function (err) {
    if (err) console.warn('page: the saved game could not be read from the browser storage: ' + err);
    removeRunDependency('pitlane-store');
  });
});

// One flush at a time: a commit while a flush runs asks for one more when it ends, so the last
// commit always reaches IndexedDB.
(function () {
  var flushing = false;
  var again = false;
  var waiters = [];
  function flush() {
    if (flushing) {
      again = true;
      return;
    }
    flushing = true;
    FS.syncfs(false, function (err) {
      flushing = false;
      if (err) console.warn('page: the saved game could not be written to the browser storage: ' + err);
      if (again) {
        again = false;
        flush();
        return;
      }
      var done = waiters;
      waiters = [];
      done.forEach(function (resolve) { resolve(); });
    });
  }
  Module['pitlaneFlush'] = flush;
  // Resolves once no flush is running or asked for.
  Module['pitlaneFlushed'] = function () {
    if (!flushing && !again) return Promise.resolve();
    return new Promise(function (resolve) { waiters.push(resolve); });
  };
})();

// Browsers let a page's sound start only from a gesture that counts as one (a touch's end, a
// click, a key), and OpenAL asks on a touch's start, which does not count: on a phone the game
// would stay silent. The page asks again on each gesture until the sound runs.
Module['pitlaneResumeSound'] = function () {
  if (typeof AL === 'undefined' || !AL.currentCtx || !AL.currentCtx.audioCtx) return;
  var audio = AL.currentCtx.audioCtx;
  if (audio.state === 'suspended') audio.resume().catch(function () {});
};
