// The page's side of the game, run inside the module before the game starts: the saved
// progress on IndexedDB, the page address as the command line, the exit status on the
// canvas, the audio unlock on the first touch, the back gesture, and what the player is told.
// Whether `path` names a file on this site relative to the page: letters, digits, '.', '_', '-'
// and '/' between names; no scheme (data:, https:), no '//' (another host), no leading '/', no
// '..' and no backslash or percent sign (which a server might decode into either).
function rampriderSafeScriptPath(path) {
  if (typeof path !== 'string' || path.length === 0 || path.length > 200) return false;
  if (!/^[A-Za-z0-9._\/-]+$/.test(path)) return false;
  var parts = path.split('/');
  return parts.every(function (p) { return p !== '' && p !== '.' && p !== '..'; });
}

(function () {
  var canvas = Module.canvas;
  var statusEl = document.getElementById('status');
  var noticeEl = document.getElementById('notice');
  // The store's folder is the game's default one, so the command line needs no --prefs.
  var storeDir = '/home/web_user/.local/share/ramprider';

  function notice(text) {
    console.log('ramprider: ' + text);
    if (!noticeEl) return;
    noticeEl.textContent = noticeEl.textContent ? noticeEl.textContent + '\n' + text : text;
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
  // A link can be made by anyone, so the address says only what a player or a tester needs:
  // ?scene=Level15&seed=3&frame-time=0.0333 become --scene Level15 --seed 3 --frame-time ...,
  // and ?script=NAME plays the script NAME fetched from this site. Anything else (the store's
  // path, the log, the settings, a script from elsewhere) is refused with a line on the page.
  var params = new URLSearchParams(location.search);
  var args = [];
  var refused = [];
  var script = null;
  var checks = {
    scene: function (v) { return v !== '' && v.length <= 100 && !/[\x00-\x1f]/.test(v); },
    seed: function (v) { return /^[0-9]{1,10}$/.test(v); },
    'frame-time': function (v) { return /^[0-9]{0,3}(\.[0-9]{1,9})?$/.test(v) && Number(v) > 0; },
    script: function (v) { return rampriderSafeScriptPath(v); },
  };
  var seen = {}, scriptRefused = false;
  params.forEach(function (value, key) {
    var check = Object.prototype.hasOwnProperty.call(checks, key) ? checks[key] : null;
    if (!check || seen[key] || !check(value)) {
      refused.push(key + (value !== '' ? '=' + value : ''));
      if (key === 'script') scriptRefused = true;
      return;
    }
    seen[key] = true;
    if (key === 'script') { script = value; return; }
    args.push('--' + key, value);
  });
  if (scriptRefused && !script) script = false;  // asked for, but not played
  // The packed files are an installed game's data folder (web/web.cmake).
  args.unshift('--data', '/ramprider');
  Module.arguments = args;
  // frame-time=S makes every frame S long in the page too (the window reads it).
  if (seen['frame-time']) {
    Module.preRun = (Module.preRun || []).concat([function () { ENV.RAMPRIDER_FRAME_TIME = params.get('frame-time'); }]);
  }
  if (refused.length) {
    notice('Not read from the address: ' + refused.join(', ').slice(0, 300) +
      ' (the address takes scene, seed, frame-time, and script as a path on this site).');
  }
  // A script from the address plays against a store of its own, so that a link cannot spend or
  // rewrite the player's saved progress; a page built for the tests (scripts/web --test) plays
  // it against the real one, whose copy in IndexedDB they check across reloads.
  var ownStore = !!script && !Module.rampriderTestBuild;
  // A page built for the tests takes a settings file from them (window.rampriderTestSettings,
  // set before the page loads): the anti-aliasing a software renderer would not choose.
  if (Module.rampriderTestBuild && typeof window.rampriderTestSettings === 'string') {
    Module.preRun = (Module.preRun || []).concat([function () {
      FS.mkdirTree('/home/web_user/.config/ramprider');
      FS.writeFile('/home/web_user/.config/ramprider/settings.ini', window.rampriderTestSettings);
    }]);
  }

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
    if (ownStore) {
      // In memory, and never copied to IndexedDB: a fresh install that ends with the page.
      storageOk = false;
      console.log('ramprider: the script plays against a store of its own; the saved progress is left alone');
      done();
      return;
    }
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
    if (script === false) {
      // Refused above: a script that cannot be played is a bad command line, status 2.
      setStatus(2);
      addRunDependency('ramprider-script');
      return;
    }
    if (!script) return;
    addRunDependency('ramprider-script');
    var local = '/tmp/' + script.replace(/^.*\//, '').replace(/[^A-Za-z0-9._-]/g, '_');
    var done = function () { removeRunDependency('ramprider-script'); };
    var url = new URL(script, location.href);
    if (url.origin !== location.origin) {
      notice('Not read from the address: script=' + script + ' is not on this site.');
      setStatus(2);
      return;
    }
    fetch(url.href, { cache: 'no-store', redirect: 'error', credentials: 'same-origin' }).then(function (r) {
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
