// The page's side of the browser build: it turns the address's query into the
// program's command line, keeps the data folder in IndexedDB, asks for
// fullscreen on the first tap, wakes the audio, and tells whoever drives the
// page (a person, or the browser test) how the run goes through
// `window.giants`.
//
// Query parameters (all optional):
//   script=NAME     play scripts/NAME.txt from this site; the report is kept
//                   (giants.report, once giants.ended)
//   seed=N  quit-after=S  autoplay  debug          as on the desktop
//   screenshot&at=S the frame at game time S as a PNG (giants.screenshot, a
//                   data: address), then the run ends
//   bundles=on      the boot scene runs the bundle update
//   data=NAME       the IndexedDB folder (default "giants"): separate saves
//
// The service layer's servers are this page's origin (giants-devserver
// --web-root serves the page and every service from one port).
(function () {
  'use strict';
  const query = new URLSearchParams(window.location.search);
  const origin = window.location.origin;
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');

  const giants = {
    started: performance.now(),
    firstFrame: null, // ms from the page's start to the first frame drawn
    frames: 0,
    ended: false,
    exitCode: null,
    report: null, // the scripted run's report (parsed JSON)
    screenshot: null,
    log: [], // every line the program printed
    syncs: 0, // completed saves of the data folder to IndexedDB
    syncError: null,
    fullscreenAsked: false,
    fullscreen: null, // "entered" or the browser's refusal
    audio: null,
  };
  window.giants = giants;

  const args = ['--assets', '/assets', '--data-dir', '/data'];
  const scriptName = query.get('script');
  if (scriptName !== null) {
    if (!/^[A-Za-z0-9_-]+$/.test(scriptName)) throw new Error('script names are letters, digits, - and _');
    args.push('--script', '/run/' + scriptName + '.txt', '--report', '/run/report.json');
  }
  for (const option of ['seed', 'quit-after']) {
    if (query.has(option)) args.push('--' + option, query.get(option));
  }
  for (const flag of ['autoplay', 'debug', 'headless', 'stats']) {
    if (query.has(flag)) args.push('--' + flag);
  }
  if (query.has('screenshot')) {
    args.push('--screenshot', '/run/screenshot.png', '--at', query.get('at') || '0');
    args.push('--size', canvas.clientWidth + 'x' + canvas.clientHeight);
  }

  // --- The data folder: IndexedDB, saved after every change ------------------
  // A change under /data (a write, a rename, a removal) schedules a save once
  // the code that made it returns; changes during a save bring one more.
  let saving = false;
  let again = false;
  function save() {
    if (saving) {
      again = true;
      return;
    }
    saving = true;
    Module.FS.syncfs(false, (error) => {
      saving = false;
      if (error) {
        giants.syncError = String(error);
        console.error('giants: saving the data folder to IndexedDB failed: ' + error);
      } else {
        giants.syncs++;
      }
      if (again) {
        again = false;
        save();
      }
    });
  }
  let scheduled = false;
  function changed(path) {
    if (typeof path !== 'string' || !(path === '/data' || path.startsWith('/data/'))) return;
    if (scheduled) return;
    scheduled = true;
    setTimeout(() => {
      scheduled = false;
      save();
    }, 0);
  }
  function watchDataFolder(FS) {
    const wrap = (name, pathOf) => {
      const original = FS[name];
      FS[name] = function () {
        const result = original.apply(this, arguments);
        changed(pathOf.apply(null, arguments));
        return result;
      };
    };
    wrap('write', (stream) => stream && stream.path);
    wrap('truncate', (path) => path);
    wrap('ftruncate', (fd) => (FS.getStream(fd) || {}).path);
    wrap('rename', (from, to) => to);
    wrap('unlink', (path) => path);
    wrap('rmdir', (path) => path);
    wrap('mkdir', (path) => path);
  }

  function preRun() {
    const FS = Module.FS;
    FS.mkdir('/data');
    FS.mount(Module.IDBFS, {}, '/data');
    FS.mkdir('/run');
    Module.addRunDependency('giants-data');
    FS.syncfs(true, (error) => {
      if (error) console.error('giants: reading the saved data from IndexedDB failed: ' + error);
      watchDataFolder(FS);
      Module.removeRunDependency('giants-data');
    });
    if (scriptName !== null) {
      Module.addRunDependency('giants-script');
      fetch('scripts/' + scriptName + '.txt')
        .then((reply) => {
          if (!reply.ok) throw new Error(reply.status + ' ' + reply.statusText);
          return reply.text();
        })
        .then((text) => FS.writeFile('/run/' + scriptName + '.txt', text))
        .catch((error) => console.error('giants: the script ' + scriptName + ' cannot be read: ' + error))
        .finally(() => Module.removeRunDependency('giants-script'));
    }
    // The services are this page's origin.
    const ENV = Module.ENV;
    ENV.GIANTS_ACCOUNT_SERVER = origin;
    ENV.GIANTS_PARAMS_SERVER = origin;
    ENV.GIANTS_UPDATE_SERVER = origin;
    ENV.GIANTS_UPLOAD_HOST = window.location.hostname;
    if (query.get('bundles') === 'on') ENV.GIANTS_BUNDLE_UPDATE = 'on';
  }

  function onRunEnd(code) {
    giants.exitCode = code;
    const FS = Module.FS;
    try {
      if (scriptName !== null) giants.report = JSON.parse(FS.readFile('/run/report.json', { encoding: 'utf8' }));
    } catch (error) {
      console.error('giants: no report: ' + error);
    }
    try {
      if (query.has('screenshot')) {
        const png = FS.readFile('/run/screenshot.png');
        let text = '';
        for (let i = 0; i < png.length; i += 0x8000) text += String.fromCharCode.apply(null, png.subarray(i, i + 0x8000));
        giants.screenshot = 'data:image/png;base64,' + btoa(text);
      }
    } catch (error) {
      console.error('giants: no screenshot: ' + error);
    }
    giants.ended = true;
    status.textContent = code === 0 ? '' : 'The run ended (code ' + code + ')';
    status.style.display = code === 0 ? 'none' : 'block';
  }

  // --- The first tap: fullscreen and sound -----------------------------------
  function firstTap() {
    document.removeEventListener('pointerup', firstTap, true);
    document.removeEventListener('touchend', firstTap, true);
    giants.fullscreenAsked = true;
    const root = document.documentElement;
    if (root.requestFullscreen && !document.fullscreenElement) {
      root.requestFullscreen({ navigationUI: 'hide' }).then(
        () => (giants.fullscreen = 'entered'),
        (error) => (giants.fullscreen = 'refused: ' + error.message),
      );
    }
    const audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state === 'suspended') audio.resume();
    giants.audio = audio ? audio.state : 'none';
  }
  document.addEventListener('pointerup', firstTap, true);
  document.addEventListener('touchend', firstTap, true);

  // SDL's touch listeners on the canvas are blocking ones (they cancel the
  // browser's own handling). Chromium sends a touch's moves to a page whose
  // touch listeners are all blocking only where it last placed them, and once
  // the page has gone fullscreen that placement is stale: every later touch
  // went down and up with no move in between, so the joystick never moved. A
  // passive listener on the canvas has the moves delivered wherever the
  // listeners are (the canvas's touch-action: none still keeps the browser
  // from scrolling or zooming).
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel'])
    canvas.addEventListener(type, () => {}, { passive: true });

  function line(text) {
    giants.log.push(text);
    console.log(text);
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    preRun: [preRun],
    print: line,
    printErr: line,
    onRunEnd: onRunEnd,
    postMainLoop: () => {
      giants.frames++;
      if (giants.firstFrame === null) {
        giants.firstFrame = performance.now() - giants.started;
        status.style.display = 'none';
      }
    },
    setStatus: (text) => {
      if (giants.firstFrame === null) status.textContent = text || 'Starting…';
    },
    onAbort: (what) => {
      status.style.display = 'block';
      status.textContent = 'The game stopped: ' + what;
    },
  };
})();
