// The page's side of the web build, put in front of irontap.js: before main runs, the data
// directory /data is mounted on IndexedDB and loaded, and settings.json is fetched from beside the
// page; afterwards every change the game writes is copied into IndexedDB (Module.irontapStored,
// called by the game), one copy at a time. Storage the browser refuses or that is full leaves the
// game playing from memory, and the page says once that progress will not be kept.
/* global Module, FS, IDBFS, addRunDependency, removeRunDependency */

Module.irontapNotices = 0;
Module.irontapNotice = function (text) {
  Module.irontapNotices++;
  var el = document.getElementById('notice');
  if (!el) return;
  el.textContent = text;
  el.hidden = false;
  clearTimeout(Module.irontapNoticeTimer);
  Module.irontapNoticeTimer = setTimeout(function () { el.hidden = true; }, 8000);
};

var irontapStorage = {
  kept: true,     // false once the browser refused or lost a copy
  told: false,    // the player has been told that progress will not be kept
  busy: false,    // a copy into IndexedDB is running
  dirty: false,   // changes wait for the next copy
  queued: false,  // a copy is due once the current script returns
  copies: 0,      // copies finished
};

function irontapStorageFailed(err) {
  irontapStorage.kept = false;
  console.warn('SAVE: the browser does not keep the saved game:', err);
  if (irontapStorage.told) return;
  irontapStorage.told = true;
  Module.irontapNotice('This browser is not keeping the game\'s data: progress will not be kept.');
}

function irontapCopy() {
  irontapStorage.queued = false;
  if (irontapStorage.busy || !irontapStorage.dirty) return;
  irontapStorage.busy = true;
  irontapStorage.dirty = false;
  // One IndexedDB transaction: it lands whole or not at all, so save.json and its last good copy
  // stay a pair there as they are on disk.
  FS.syncfs(false, function (err) {
    irontapStorage.busy = false;
    irontapStorage.copies++;
    if (err) irontapStorageFailed(err);
    if (irontapStorage.dirty) irontapCopy();
  });
}

// A save writes several files in one go; they are copied together once the game's code returns.
Module.irontapStored = function () {
  irontapStorage.dirty = true;
  if (irontapStorage.queued || irontapStorage.busy) return;
  irontapStorage.queued = true;
  Promise.resolve().then(irontapCopy);
};

// For the page's tests: whether every change so far is in IndexedDB.
Module.irontapStorageState = function () {
  return {
    kept: irontapStorage.kept,
    idle: !irontapStorage.busy && !irontapStorage.dirty && !irontapStorage.queued,
    copies: irontapStorage.copies,
    notices: Module.irontapNotices,
  };
};

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  addRunDependency('irontap-data');
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  FS.syncfs(true, function (err) {
    if (err) irontapStorageFailed(err);
    removeRunDependency('irontap-data');
  });
  // Ask the browser not to clear the saved game under storage pressure; a refusal changes nothing.
  if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});

  addRunDependency('irontap-settings');
  fetch('settings.json', { cache: 'no-cache' })
    .then(function (r) { return r.ok ? r.text() : Promise.reject(new Error('HTTP ' + r.status)); })
    .then(function (text) { FS.writeFile('/settings.json', text); })
    .catch(function (e) { console.warn('SETTINGS: settings.json could not be fetched (' + e + '); using defaults'); })
    .finally(function () { removeRunDependency('irontap-settings'); });
});

Module.onRuntimeInitialized = function () {
  var call = function (name, arg) {
    return JSON.parse(Module.ccall(name, 'string', arg === undefined ? [] : [typeof arg === 'number' ? 'number' : 'string'],
                                   arg === undefined ? [] : [arg]));
  };
  // The page's handle on the game, for its tests and figures.
  window.irontap = {
    dump: function () { return call('irontap_dump'); },
    locate: function (path) { return call('irontap_locate', path); },
    stats: function (reset) { return call('irontap_stats', reset ? 1 : 0); },
    // The session so far as a recording; a recording replayed headless in this build; the verdict
    // of a ?replay= page.
    recording: function () { return Module.ccall('irontap_recording', 'string', [], []); },
    replay: function (text) { return call('irontap_replay', text); },
    replayResult: function () { return Module.ccall('irontap_replay_result', 'string', [], []); },
    storage: Module.irontapStorageState,
  };
};
