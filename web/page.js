// The page's side of the game in the browser: checks that the browser can run it, turns the address's
// query into the game's command line, loads dorvel.js with emscripten's Module set up (loading bar,
// the settings folder kept in IndexedDB, a recorded run fetched into the in-memory file system), and
// answers the game's calls (platform/core/page.cpp): messages, downloads, saves and the end. It keeps
// the game's keys from the browser, shows the game's notes beside the picture, and turns a fault in
// play into a plain end.
// window.dorvel tells tests (and the curious) where things stand.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const stage = $('stage');

  // The game's files: the build gives each a name with a hash of its content, so that a page a
  // browser has cached never loads another version's files; it writes the names here.
  const gamefiles = { 'dorvel.js': 'dorvel.js', 'dorvel.wasm': 'dorvel.wasm', 'dorvel.data': 'dorvel.data' };

  const dorvel = {
    state: 'loading',   // 'loading' | 'running' | 'ended' | 'error'
    exitcode: null,     // the game's, once it has ended (null after a fault)
    fault: null,        // what stopped the game, when a fault did
    messages: [],       // every message shown, the game's and the page's
    notes: [],          // every note shown under the picture: the game's printed lines, the page's notices
    stdout: [],         // the lines the game printed
    stderr: [],         // the lines the game printed as errors or warnings
    downloads: [],      // {name, size} of every file offered
    lastdownload: null, // the last file offered, as a Blob
    saves: 0,           // how many times the settings folder was written to IndexedDB
    storage: 'loading', // the settings' keeping: 'loading', 'kept' (IndexedDB) or 'lost' (this tab only)
    frames: 0,          // game frames run so far
  };
  window.dorvel = dorvel;

  // Where the game's configuration folder is in emscripten's file system: $HOME/.config, with HOME
  // emscripten's /home/web_user (platform/core/xdg.cpp).
  const configfolder = '/home/web_user/.config';

  function setstate(state) {
    dorvel.state = state;
    document.body.dataset.state = state;
  }

  function message(text) {
    dorvel.messages.push(text);
    const box = $('message');
    const p = document.createElement('p');
    p.textContent = text;
    box.appendChild(p);
    box.hidden = false;
  }
  // A message is closed with a click, except the one that says why the game cannot run.
  $('message').addEventListener('click', () => {
    if (dorvel.state === 'error') return;
    $('message').hidden = true;
    $('message').replaceChildren();
  });

  // ---- notes: what the game prints, under the picture ------------------------------------------

  // A terminal would have shown the game's lines (a setting it skipped, a screenshot offered, a time
  // demo's result); the page shows them in a strip below the canvas, which makes room for it, and
  // each goes after a while. Once the game has ended they stay, over the end screen.
  const notes = $('notes');
  const notelife = 8000;    // ms a note stays
  const mostnotes = 3;      // notes shown at once; an older one goes when a new one comes
  function noteroom() {
    return notes.hidden ? 0 : notes.offsetHeight;
  }
  function relayout() {
    stage.style.paddingBottom = `${noteroom()}px`;
    fitcanvas();
    // SDL sizes the canvas's drawing buffer when the window resizes: it is told the canvas's new size.
    window.dispatchEvent(new Event('resize'));
  }
  function dropnote(p) {
    if (!p.isConnected) return;
    p.remove();
    if (notes.childElementCount === 0) notes.hidden = true;
    relayout();
  }
  function note(text) {
    dorvel.notes.push(text);
    const p = document.createElement('p');
    p.textContent = text;
    notes.appendChild(p);
    while (notes.childElementCount > mostnotes) notes.firstElementChild.remove();
    notes.hidden = false;
    relayout();
    setTimeout(() => {
      if (dorvel.state !== 'running') return;
      p.classList.add('fading');
      setTimeout(() => dropnote(p), 600);
    }, notelife);
  }

  // ---- the end -------------------------------------------------------------------------------

  // The game cannot go on: says why, once (the first reason is the one that counts).
  function fail(text) {
    if (dorvel.state === 'error' || dorvel.state === 'ended') {
      console.error(text);
      return;
    }
    setstate('error');
    $('loading').hidden = true;
    $('message').title = '';
    message(text);
  }

  function endscreen(title, why) {
    setstate('ended');
    $('loading').hidden = true;
    $('endedtitle').textContent = title;
    $('endedwhy').textContent = why;
    $('ended').hidden = false;
    for (const p of notes.querySelectorAll('.fading')) p.classList.remove('fading');
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
    $('again').focus();
  }

  function ended(code) {
    if (dorvel.state === 'ended') return;
    dorvel.exitcode = code;
    // A game that ended on an error said why on stderr, which a page has no other place for.
    const why = code !== 0 && dorvel.stderr.length > 0 ? `: ${dorvel.stderr[dorvel.stderr.length - 1]}` : '.';
    endscreen('Thanks for playing', code === 0 ? '' : `The game ended with exit code ${code}${why}`);
  }

  // A fault after the start (an exception out of a frame, an abort): the game's loop is stopped for
  // good, its sound with it, and the page says so and offers to start again, rather than showing a
  // picture that looks alive and is not.
  let stopped = false;
  function fault(what) {
    if (dorvel.state !== 'running') return false;
    stopped = true;
    const audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.suspend) audio.suspend().catch(() => {});
    const detail = String(what && what.message ? what.message : what).replace(/^Uncaught (\w*Error: )?/, '');
    dorvel.fault = detail;
    console.error(`The game stopped: ${detail}`);
    endscreen('The game stopped', `Something went wrong inside the game (${detail}), and it cannot go on. ` +
      'Your settings are kept; "Play again" starts it afresh.');
    return true;
  }

  // A tab cannot close itself; starting again is loading the page again.
  $('again').addEventListener('click', () => location.reload());

  // ---- the canvas ------------------------------------------------------------------------------

  // The canvas: 4:3, as large as the window allows less the notes' strip, in whole pixels, so that the
  // drawing buffer SDL makes from its size is exactly what shows. Set before SDL's own listener reads it.
  function fitcanvas() {
    const W = stage.clientWidth, H = stage.clientHeight - noteroom();
    const w = Math.max(1, Math.floor(Math.min(W, H * 4 / 3)));
    const h = Math.max(1, Math.floor(w * 3 / 4));
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
  }
  window.addEventListener('resize', fitcanvas);
  fitcanvas();
  // The game has a right button of its own: no menu over the canvas.
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- full screen -----------------------------------------------------------------------------

  // Full screen for the whole stage (canvas and messages), asked for by a click as browsers require.
  // In the game Alt+Enter does the same through SDL.
  const fullbutton = $('fullscreen');
  fullbutton.addEventListener('click', () => {
    fullbutton.blur();  // Enter and Space belong to the game, not to this button
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch((e) => message(`Full screen is not available here: ${e.message}`));
    } else if (stage.webkitRequestFullscreen) {
      stage.webkitRequestFullscreen();
    }
  });
  // In full screen Esc would be the browser's, which leaves full screen with it: where the browser
  // allows, the page keeps Esc for the game (the player then holds Esc, or presses Alt+Enter, to
  // leave). When the browser leaves full screen anyway, SDL and the game hear of it.
  const keyboard = navigator.keyboard;
  document.addEventListener('fullscreenchange', () => {
    fullbutton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    if (keyboard && keyboard.lock && document.fullscreenElement) keyboard.lock(['Escape']).catch(() => {});
    else if (keyboard && keyboard.unlock && !document.fullscreenElement) keyboard.unlock();
    fitcanvas();
  });

  // ---- keys ------------------------------------------------------------------------------------

  // SDL takes every key it knows (its text input is off, so that Space does not scroll, Enter does not
  // press a button and / does not open a search): the browser's own shortcuts that the game has no use
  // for are kept from it and stay the browser's. F1 to F11 (F5 reloads, F11 is full screen; F12 is the
  // game's screenshot), and Ctrl or Cmd with a key that is not one of the game's (Ctrl+L, Ctrl+T,
  // Ctrl+R, Ctrl++): Ctrl is the game's jump, and with it held the arrows, Enter, Esc and Space still
  // go to the game. Once the game has stopped, every key is the page's.
  const gamekeys = /^(Arrow\w+|Enter|NumpadEnter|Escape|Space|Tab|Backspace|Control\w+|Shift\w+|Alt\w+|Meta\w+|Numpad\d)$/;
  function browserkey(e) {
    if (stopped || dorvel.state !== 'running') return true;
    if (/^F([1-9]|1[01])$/.test(e.key)) return true;
    return (e.ctrlKey || e.metaKey) && !e.altKey && !gamekeys.test(e.code);
  }
  for (const type of ['keydown', 'keyup', 'keypress']) {
    window.addEventListener(type, (e) => {
      if (browserkey(e)) e.stopImmediatePropagation();
    }, true);
  }

  // ---- what the browser must have ------------------------------------------------------------

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly, which the game is made of. A current Firefox, Chrome, ' +
         'Edge or Safari can.');
    return;
  }
  // SDL draws with WebGL or, failing that, a 2D canvas. Asked of a canvas of our own: a canvas keeps
  // the first kind of context it gives.
  const trial = document.createElement('canvas');
  if (!(trial.getContext('webgl2') || trial.getContext('webgl') || trial.getContext('2d'))) {
    fail('This browser cannot draw on a canvas (neither WebGL nor a 2D canvas is available), so the ' +
         'game has nowhere to show its pictures.');
    return;
  }

  // ---- the command line from the address -------------------------------------------------------

  // ?play=FILE and ?timedemo=FILE name a recorded run beside the page. Only a plain file name is
  // taken: the address is anybody's to write, and must never choose a path.
  const params = new URLSearchParams(location.search);
  const modes = ['play', 'timedemo'].filter((m) => params.has(m));
  let recording = null;
  const args = [];
  if (modes.length > 1) {
    fail('?play= and ?timedemo= do not go together: one recorded run at a time.');
    return;
  }
  if (modes.length === 1) {
    const mode = modes[0];
    const name = params.get(mode);
    if (!/^[A-Za-z0-9._-]+$/.test(name) || /^\.+$/.test(name)) {
      fail(`?${mode}= takes the plain name of a file beside this page (letters, digits, . _ -), ` +
           `not "${name}".`);
      return;
    }
    const path = `/recordings/${name}`;
    args.push(`--${mode}`, path);
    // Fetched while the game loads; a run that does not come stops the game before it starts.
    recording = {
      path,
      bytes: fetch(name, { cache: 'no-cache' }).then((r) => {
        if (!r.ok) throw new Error(`${r.status} ${r.statusText}`.trim());
        return r.arrayBuffer();
      }).catch((e) => {
        fail(`The recorded run "${name}" could not be loaded: ${e.message}.`);
        return null;
      }),
    };
  }

  // ---- the settings folder in IndexedDB --------------------------------------------------------

  // The settings live in the browser's IndexedDB. Without it (a private window, storage turned off,
  // a full disk) the game still starts, with the settings it finds or its defaults, and the page
  // says once that they will not be kept; from then on it writes nothing.
  const storagewait = 4000;  // ms an answer from IndexedDB may take before the game starts without it
  function storagelost(why) {
    if (dorvel.storage === 'lost') return;
    dorvel.storage = 'lost';
    console.warn(`The settings will not be kept: ${why}`);
    note('Your settings will not be kept after this visit: this browser does not let the page store them.');
  }
  function indexeddb() {
    try {
      return typeof indexedDB === 'object' && indexedDB !== null && typeof indexedDB.open === 'function';
    } catch (e) {
      return false;  // some browsers throw on the very access when storage is turned off
    }
  }
  // Reads the folder from IndexedDB before main; gives up after `storagewait`.
  function loadsettings(FS) {
    FS.mkdirTree(configfolder);
    if (!indexeddb()) {
      storagelost('this browser has no IndexedDB');
      return;
    }
    try {
      FS.mount(Module.IDBFS, {}, configfolder);
    } catch (e) {
      storagelost(e);
      return;
    }
    Module.addRunDependency('dorvel-settings');
    let answered = false;
    const answer = (err) => {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      if (err) {
        // What was read is kept; the folder is the tab's own from here on.
        storagelost(err);
      } else {
        dorvel.storage = 'kept';
      }
      Module.removeRunDependency('dorvel-settings');
    };
    const timer = setTimeout(() => answer(`IndexedDB did not answer within ${storagewait / 1000} s`), storagewait);
    try {
      FS.syncfs(true, answer);
    } catch (e) {
      answer(e);
    }
  }
  // Writes the settings folder back to IndexedDB; a save asked for while one runs makes one more. A
  // save that fails (a full quota) or never answers ends the keeping.
  let saving = false;
  let saveagain = false;
  function savesettings() {
    if (dorvel.storage !== 'kept') return;
    if (saving) {
      saveagain = true;
      return;
    }
    saving = true;
    let answered = false;
    const answer = (err) => {
      if (answered) return;
      answered = true;
      clearTimeout(timer);
      saving = false;
      if (err) {
        storagelost(err);
        return;
      }
      dorvel.saves += 1;
      if (saveagain) {
        saveagain = false;
        savesettings();
      }
    };
    const timer = setTimeout(() => answer(`IndexedDB did not answer within ${storagewait / 1000} s`), storagewait);
    try {
      Module.FS.syncfs(false, answer);
    } catch (e) {
      answer(e);
    }
  }

  // ---- emscripten's module -------------------------------------------------------------------

  const status = $('status');
  const progress = $('progress');

  const Module = {
    canvas,
    arguments: args,
    // Emscripten asks for dorvel.wasm and dorvel.data by their plain names.
    locateFile: (name, prefix) => (prefix || '') + (gamefiles[name] || name),
    // Before main: the settings folder from IndexedDB, and the recorded run, both awaited.
    preRun: [function () {
      loadsettings(Module.FS);
      if (recording) {
        Module.addRunDependency('dorvel-recording');
        recording.bytes.then((bytes) => {
          if (!bytes) return;  // the game waits for good
          Module.FS.mkdirTree('/recordings');
          Module.FS.writeFile(recording.path, new Uint8Array(bytes));
          Module.removeRunDependency('dorvel-recording');
        });
      }
    }],
    // After a fault no frame runs again.
    preMainLoop: () => !stopped,
    // Emscripten's progress: "Downloading data... (loaded/total)" while dorvel.data comes.
    setStatus(text) {
      if (dorvel.state !== 'loading' || !text) return;
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) {
        progress.max = Number(m[2]);
        progress.value = Number(m[1]);
        status.textContent = `Loading the game… ${Math.floor(100 * Number(m[1]) / Number(m[2]))} %`;
      } else {
        status.textContent = text.replace(/\.\.\.$/, '…');
      }
    },
    monitorRunDependencies(left) {
      if (left === 0) status.textContent = 'Starting…';
    },
    onRuntimeInitialized() {
      if (dorvel.state !== 'loading') return;
      setstate('running');
      $('loading').hidden = true;
    },
    print(text) {
      dorvel.stdout.push(text);
      console.log(text);
      note(text);
    },
    // What the game says on stderr (a settings line it skipped, why it plays without music) is said
    // on the page too, where a terminal would have shown it.
    printErr(text) {
      dorvel.stderr.push(text);
      console.warn(text);
      note(text);
    },
    onAbort(what) {
      if (/fetching of the wasm failed/.test(String(what))) fail('The game could not be loaded: dorvel.wasm did not arrive.');
      else if (!fault(what)) fail(`The game stopped: ${what}`);
    },
    // The game's calls, from platform/core/page.cpp.
    dorvelpage: {
      message,
      download(name, bytes) {
        const blob = new Blob([bytes], { type: name.endsWith('.png') ? 'image/png' : 'application/octet-stream' });
        dorvel.downloads.push({ name, size: bytes.length });
        dorvel.lastdownload = blob;
        const a = document.createElement('a');
        a.href = URL.createObjectURL(blob);
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(a.href), 60000);
      },
      saved: savesettings,
      frames(n) { dorvel.frames = n; },
      ended,
    },
  };
  window.Module = Module;

  // A file that does not arrive (dorvel.data's request throws from its own handler) or a script error
  // while loading: the game cannot start. Once it runs, an error that escapes it is a fault.
  window.addEventListener('error', (e) => {
    if (dorvel.state === 'loading') fail(`The game could not be loaded: ${String(e.message).replace(/^Uncaught (Error: )?/, '')}`);
    else fault(e.error || e.message);
  });
  window.addEventListener('unhandledrejection', (e) => {
    if (dorvel.state === 'loading') fail(`The game could not be loaded: ${e.reason}`);
    else fault(e.reason);
  });

  const script = document.createElement('script');
  script.src = gamefiles['dorvel.js'];
  script.onerror = () => fail('The game could not be loaded: dorvel.js did not arrive.');
  document.body.appendChild(script);
})();
