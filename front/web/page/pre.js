// The page's side of the web build, put in front of irontap.js: before main runs, the data
// directory /data is mounted on IndexedDB and loaded, and settings.json is fetched from beside the
// page; afterwards every change the game writes is copied into IndexedDB (Module.irontapStored,
// called by the game), one copy at a time, each answering kept or failed within 5 s. Storage the
// browser refuses or that is full leaves the game playing from memory; the page says so until a
// copy lands again, and tries again at each save.
/* global Module, FS, IDBFS, addRunDependency, removeRunDependency */

Module.irontapNotices = 0;
// A notice over the game: `stays` keeps it up until irontapNoticeClear, otherwise it goes after 8 s.
Module.irontapNotice = function (text, stays) {
  Module.irontapNotices++;
  var el = document.getElementById('notice');
  if (!el) return;
  el.textContent = text;
  el.hidden = false;
  clearTimeout(Module.irontapNoticeTimer);
  if (!stays) Module.irontapNoticeTimer = setTimeout(function () { el.hidden = true; }, 8000);
};
Module.irontapNoticeClear = function () {
  var el = document.getElementById('notice');
  if (el) el.hidden = true;
};

var irontapStorage = {
  kept: true,     // false while the browser refuses or loses copies
  told: false,    // the player has been told, in this run of failures, that progress will not be kept
  busy: false,    // a copy into IndexedDB is running (at most one)
  dirty: false,   // changes wait for the next copy
  queued: false,  // a copy is due once the current script returns
  copies: 0,      // copies finished, kept or not
  failures: 0,    // copies that failed
  run: 0,         // numbers the copies, so that an answer after the timeout is not taken as this one's
};
var IRONTAP_COPY_TIMEOUT_MS = 5000;

function irontapStorageFailed(err) {
  irontapStorage.kept = false;
  irontapStorage.failures++;
  console.warn('SAVE: the browser does not keep the saved game:', err);
  if (irontapStorage.told) return;
  irontapStorage.told = true;
  Module.irontapNotice('This browser is not keeping the game\'s data: progress will not be kept.', true);
}

function irontapStorageKept() {
  irontapStorage.kept = true;
  if (!irontapStorage.told) return;
  irontapStorage.told = false;
  Module.irontapNoticeClear();
}

function irontapCopy() {
  irontapStorage.queued = false;
  if (irontapStorage.busy || !irontapStorage.dirty || Module.irontapCrashed) return;
  irontapStorage.busy = true;
  irontapStorage.dirty = false;
  var run = ++irontapStorage.run;
  var finished = function (err) {
    if (run !== irontapStorage.run || !irontapStorage.busy) return;  // the timeout came first
    clearTimeout(timer);
    irontapStorage.busy = false;
    irontapStorage.copies++;
    if (err) {
      irontapStorageFailed(err);
      irontapStorage.dirty = true;  // tried again with the next save
    } else {
      irontapStorageKept();
      if (irontapStorage.dirty) irontapCopy();
    }
  };
  // The browser may abort the transaction (a full quota) without a word: no answer is a failure.
  var timer = setTimeout(function () { finished(new Error('no answer from IndexedDB in 5 s')); }, IRONTAP_COPY_TIMEOUT_MS);
  // One IndexedDB transaction: it lands whole or not at all, so save.json and its last good copy
  // stay a pair there as they are on disk.
  try {
    FS.syncfs(false, finished);
  } catch (e) {
    finished(e);
  }
}

// A save writes several files in one go; they are copied together once the game's code returns.
// Saves made while a copy runs fold into the next one. After a crash nothing is copied.
Module.irontapStored = function () {
  if (Module.irontapCrashed) return;
  irontapStorage.dirty = true;
  if (irontapStorage.queued || irontapStorage.busy) return;
  irontapStorage.queued = true;
  Promise.resolve().then(irontapCopy);
};

// After the first set, where the browser grants it without asking: the browser keeps the saved
// game under storage pressure. A browser that would ask is left alone.
Module.irontapAskPersist = function () {
  if (irontapStorage.askedPersist) return;
  irontapStorage.askedPersist = true;
  if (!navigator.storage || !navigator.storage.persist || !navigator.permissions) return;
  navigator.permissions.query({ name: 'persistent-storage' }).then(function (p) {
    if (p.state === 'granted') return navigator.storage.persist();
  }).catch(function () {});
};

// Where the browser would ask first, the saved-game panel offers a button that asks (a press is
// the gesture a prompt wants); none once the storage is kept.
Module.irontapOfferKeep = function () {
  if (!navigator.storage || !navigator.storage.persist || !navigator.storage.persisted || !navigator.permissions) return;
  Promise.all([navigator.storage.persisted(), navigator.permissions.query({ name: 'persistent-storage' })])
    .then(function (r) {
      if (!r[0] && r[1].state === 'prompt') Module.ccall('irontap_may_keep_storage', null, ['number'], [1]);
    }).catch(function () {});
};
Module.irontapKeepStorage = function () {
  var answer = function (kept) { Module.ccall('irontap_storage_answer', null, ['number'], [kept ? 1 : 0]); };
  navigator.storage.persist().then(answer, function () { answer(false); });
};

// For the page's tests: whether every change so far is in IndexedDB.
Module.irontapStorageState = function () {
  return {
    kept: irontapStorage.kept,
    idle: !irontapStorage.busy && !irontapStorage.dirty && !irontapStorage.queued,
    copies: irontapStorage.copies,
    notices: Module.irontapNotices,
    failures: irontapStorage.failures,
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
