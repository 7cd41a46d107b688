// The page's side of the game, run inside the module before the game starts: the saved
// progress on IndexedDB, the page address as the command line, the exit status on the
// canvas, the audio unlock on the first touch, the back gesture, and what the player is told.
(function () {
  var canvas = Module.canvas;
  var statusEl = document.getElementById('status');
  var noticeEl = document.getElementById('notice');
  // The store's folder is the game's default one, so the command line needs no --prefs.
  var storeDir = '/home/web_user/.local/share/ramprider';

  function notice(text) {
    console.log('ramprider: ' + text);
    if (!noticeEl) return;
    noticeEl.textContent = text;
    noticeEl.style.display = 'block';
  }

  function setStatus(status) {
    canvas.dataset.status = String(status);
    console.log('ramprider: exit status ' + status);
  }

  Module.print = function (line) { console.log(line); };
  Module.printErr = function (line) { console.log(line); };
  Module.setStatus = function (text) {
    if (statusEl) statusEl.textContent = text ? text.replace(/\(.*\)/, '') : '';
  };
  // main is started here rather than by the runtime: with the frames waiting on the browser,
  // only an async call sees its return value, the script's exit status.
  Module.noInitialRun = true;
  Module.onRuntimeInitialized = function () {
    var argv0 = ['ramprider'].concat(args);
    var argv = _malloc((argv0.length + 1) * 4);
    argv0.forEach(function (a, i) { HEAP32[(argv >> 2) + i] = allocateUTF8(a); });
    HEAP32[(argv >> 2) + argv0.length] = 0;
    Promise.resolve(ccall('main', 'number', ['number', 'number'], [argv0.length, argv], { async: true }))
      .then(function (status) {
        // Told once the last writes are in IndexedDB: a reload right after finds them.
        return whenStored().then(function () {
          if (!script && statusEl) {
            statusEl.textContent = 'ramprider has closed. Reload the page to play again.';
            statusEl.style.display = 'flex';
          }
          setStatus(status);
        });
      }, function (e) { setStatus('abort'); notice('The game stopped: ' + e); });
  };
  Module.onExit = function (status) { setStatus(status); };
  Module.onAbort = function (what) { setStatus('abort'); notice('The game stopped: ' + what); };

  // ---- the page address as the command line --------------------------------------------
  // ?seed=3&scene=Level15 becomes --seed 3 --scene Level15; ?script=NAME fetches NAME from
  // beside the page (or reads it from the packed files when it starts with /) and plays it.
  var params = new URLSearchParams(location.search);
  var args = [];
  params.forEach(function (value, key) {
    if (key === 'script') return;
    args.push('--' + key);
    if (value !== '') args.push(value);
  });
  // The packed files are an installed game's data folder (web/web.cmake).
  if (!params.has('data')) args.unshift('--data', '/ramprider');
  Module.arguments = args;
  // frame-time=S makes every frame S long in the page too (the window reads it).
  if (params.has('frame-time')) {
    Module.preRun = (Module.preRun || []).concat([function () { ENV.RAMPRIDER_FRAME_TIME = params.get('frame-time'); }]);
  }
  var script = params.get('script');

  // ---- saved progress ---------------------------------------------------------------------
  // One tab owns the store: a second tab on the same page plays from the saved progress but
  // never writes it back, or each tab would overwrite the other's progress with its own.
  var owner = true;
  var syncing = false, again = false, scheduled = false, storageOk = true;

  function syncStore() {
    scheduled = false;
    if (!storageOk || !owner) return;
    if (syncing) { again = true; return; }
    // A journal beside the store is a transaction under way: its copy would be rolled back.
    try {
      FS.stat(storeDir + '/prefs.sqlite3-journal');
      scheduled = true;
      setTimeout(syncStore, 50);
      return;
    } catch (e) { /* no journal: every commit is complete */ }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        storageOk = false;
        notice('This browser refused to save your progress: it lasts until the page closes.');
        return;
      }
      if (again) { again = false; syncStore(); }
    });
  }
  function whenStored() {
    return new Promise(function (resolve) {
      (function check() {
        if (scheduled || syncing) setTimeout(check, 20);
        else resolve();
      })();
    });
  }
  // Called by the game after every committed write; copies once the frame hands back.
  Module.rampriderStoreCommitted = function () {
    if (!scheduled) { scheduled = true; setTimeout(syncStore, 0); }
  };

  function takeStoreLock() {
    if (!navigator.locks || !navigator.locks.request) return Promise.resolve(true);
    return new Promise(function (resolve) {
      navigator.locks.request('ramprider-store', { ifAvailable: true }, function (lock) {
        resolve(lock !== null);
        // Held for the tab's life.
        return lock ? new Promise(function () {}) : undefined;
      }).catch(function () { resolve(true); });
    });
  }

  function openStore() {
    addRunDependency('ramprider-store');
    var done = function () { removeRunDependency('ramprider-store'); };
    FS.mkdirTree(storeDir);
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) throw new Error('no IndexedDB');
      FS.mount(IDBFS, {}, storeDir);
    } catch (e) {
      storageOk = false;
      notice('This browser window keeps no saved progress (private window or storage refused): you can play, but progress is lost when the page closes.');
      done();
      return;
    }
    takeStoreLock().then(function (mine) {
      owner = mine;
      if (!mine) notice('ramprider is open in another tab: progress made here is not saved.');
      FS.syncfs(true, function (err) {
        if (err) {
          storageOk = false;
          notice('This browser window keeps no saved progress (private window or storage refused): you can play, but progress is lost when the page closes.');
        } else if (navigator.storage && navigator.storage.persist) {
          navigator.storage.persist().catch(function () {});
        }
        done();
      });
    });
  }

  function fetchScript() {
    if (!script) return;
    addRunDependency('ramprider-script');
    var local = '/tmp/' + script.replace(/^.*\//, '').replace(/[^A-Za-z0-9._-]/g, '_');
    var done = function () { removeRunDependency('ramprider-script'); };
    if (script.charAt(0) === '/') {
      args.push('--script', script);
      done();
      return;
    }
    fetch(script, { cache: 'no-store' }).then(function (r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.text();
    }).then(function (text) {
      FS.writeFile(local, text);
      args.push('--script', local);
      done();
    }).catch(function (e) {
      // A script that cannot be read is a bad command line: status 2, as on the desktop.
      console.log('ramprider: cannot read the script ' + script + ': ' + e.message);
      setStatus(2);
    });
  }

  Module.preRun = (Module.preRun || []).concat([openStore, fetchScript]);

  // ---- sound --------------------------------------------------------------------------------
  // Browsers start audio only after a touch, click or key; the game's audio context is made
  // before that, so it is resumed on the first one. A hidden tab is silent.
  var contexts = [];
  Module.rampriderAudio = contexts;  // for the browser tests
  var RealAudioContext = window.AudioContext || window.webkitAudioContext;
  if (RealAudioContext) {
    var Wrapped = function (options) {
      var c = new RealAudioContext(options);
      contexts.push(c);
      return c;
    };
    Wrapped.prototype = RealAudioContext.prototype;
    window.AudioContext = window.webkitAudioContext = Wrapped;
  }
  var activated = false;
  function onGesture() {
    if (!activated) {
      activated = true;
      // A history step for the back gesture to take (browsers skip steps added without one).
      history.pushState({ ramprider: true }, '');
    }
    if (!document.hidden) contexts.forEach(function (c) { if (c.state === 'suspended') c.resume(); });
  }
  ['pointerdown', 'touchstart', 'touchend', 'mousedown', 'keydown'].forEach(function (t) {
    window.addEventListener(t, onGesture, { capture: true });
  });
  document.addEventListener('visibilitychange', function () {
    contexts.forEach(function (c) {
      if (document.hidden) c.suspend();
      else if (activated) c.resume();
    });
  });

  // ---- the back gesture ----------------------------------------------------------------------
  // Going back is the phone's back key: the game decides (a dialog, the previous screen), and
  // the page stays.
  window.addEventListener('popstate', function () {
    history.pushState({ ramprider: true }, '');
    if (!Module._ramprider_web_back) return;
    Module._ramprider_web_back(1);
    setTimeout(function () { Module._ramprider_web_back(0); }, 100);
  });

  // The second wait for an animation frame comes after the first frame was drawn.
  var framesWaited = 0;
  Module.rampriderFrames = function () { return framesWaited; };  // for the browser tests
  Module.rampriderFrame = function () {
    if (++framesWaited === 2)
      console.log('ramprider: first frame drawn ' + Math.round(performance.now()) + ' ms after the page opened');
  };

  Module.postRun = (Module.postRun || []).concat([function () {
    if (statusEl) statusEl.style.display = 'none';
  }]);
})();
