// The page's side of the game in the browser: checks that the browser can run it, turns the address's
// query into the game's command line, loads dorvel.js with emscripten's Module set up (loading bar,
// the settings folder kept in IndexedDB, a recorded run fetched into the in-memory file system), and
// answers the game's calls (platform/core/page.cpp): messages, downloads, saves and the end. On a touch
// screen it shows controls that stand for the game's keys (platform/input/keyboard.cpp), and it
// registers the service worker (sw.js) that keeps the site for playing offline.
// window.dorvel tells tests (and the curious) where things stand.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const stage = $('stage');

  const dorvel = {
    state: 'loading',   // 'loading' | 'running' | 'ended' | 'error'
    exitcode: null,     // the game's, once it has ended
    messages: [],       // every message shown, the game's and the page's
    stdout: [],         // the lines the game printed
    stderr: [],         // the lines the game printed as errors or warnings
    downloads: [],      // {name, size} of every file offered
    lastdownload: null, // the last file offered, as a Blob
    saves: 0,           // how many times the settings folder was written to IndexedDB
    input: 'keys',      // what the player uses: 'keys', 'pad' or 'touch' (the controls show for touch)
    screenkeys: [],     // every key the on-screen controls gave the game: [virtual-key code, 1 down / 0 up]
    levels: 0,          // how many levels the player has started riding
    offline: 'none',    // the service worker: 'none', 'installing', 'ready' (the site is kept), 'failed'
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

  function ended(code) {
    if (dorvel.state === 'ended') return;
    dorvel.exitcode = code;
    setstate('ended');
    releaseall();
    showhint();
    $('loading').hidden = true;
    // A game that ended on an error said why on stderr, which a page has no other place for.
    const why = code !== 0 && dorvel.stderr.length > 0 ? `: ${dorvel.stderr[dorvel.stderr.length - 1]}` : '.';
    $('endedwhy').textContent = code === 0 ? '' : `The game ended with exit code ${code}${why}`;
    $('ended').hidden = false;
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
    $('again').focus();
  }
  // A tab cannot close itself; starting again is loading the page again.
  $('again').addEventListener('click', () => location.reload());

  // The canvas: 4:3, as large as the window allows, in whole pixels, so that the drawing buffer SDL
  // makes from its size is exactly what shows. Set before SDL's own listener reads it. With the touch
  // controls showing, the picture leaves them room: beside it in landscape (it fills the height), below
  // it in portrait (it fills the width), so no control ever lies over the picture.
  const touch = $('touch');
  function fitcanvas() {
    const W = stage.clientWidth, H = stage.clientHeight;
    let w, h, left, top;
    const touching = !touch.hidden;
    const portrait = H > W;
    // A thumb's control: at least 44 CSS pixels (what phones' own guidelines ask), at most 96; in
    // landscape as large as the room beside a picture of the full height allows.
    const gap = 10;
    const room = portrait ? W / 5.5 : ((W - H * 4 / 3) / 2 - 3 * gap) / 2;
    const btn = Math.max(44, Math.min(96, Math.floor(room)));
    if (!touching) {
      w = Math.floor(Math.min(W, H * 4 / 3));
    } else if (!portrait) {
      // Two controls and their gaps on the left, the jump and its gaps on the right.
      const side = 2 * btn + 3 * gap;
      w = Math.floor(Math.min(H * 4 / 3, W - 2 * side));
    } else {
      // Below the picture: the Esc and keyboard buttons above a row of controls.
      const band = btn + 44 + 3 * gap;
      w = Math.floor(Math.min(W, (H - band) * 4 / 3));
    }
    w = Math.max(1, w);
    h = Math.max(1, Math.floor(w * 3 / 4));
    left = Math.floor((W - w) / 2);
    top = touching && portrait ? Math.max(0, Math.floor((H - (btn + 44 + 3 * gap) - h) / 2)) : Math.floor((H - h) / 2);
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
    canvas.style.left = `${left}px`;
    canvas.style.top = `${top}px`;
    // The help about the controls: in the room beside the picture, else under it (where the touch
    // controls in portrait leave room), else along its bottom edge.
    const hint = $('hint');
    const at = { left: '', right: '', top: '', bottom: '', width: '', textAlign: '' };
    if (left >= 120) {
      Object.assign(at, { left: `${gap}px`, top: `${touching ? 2 * gap + 44 : 3 * gap}px`, width: `${left - 2 * gap}px`, textAlign: 'left' });
    } else if (touching || H - (top + h) >= 40) {
      Object.assign(at, { left: `${left + gap}px`, right: `${W - left - w + gap}px`, top: `${top + h + gap}px` });
    } else {
      Object.assign(at, { left: `${left + gap}px`, right: `${W - left - w + gap}px`, bottom: `${H - top - h + gap}px` });
    }
    Object.assign(hint.style, at);
    hint.style.boxSizing = 'border-box';
    stage.style.setProperty('--btn', `${btn}px`);
    stage.style.setProperty('--gap', `${gap}px`);
    document.body.classList.toggle('portrait', portrait);
  }
  window.addEventListener('resize', fitcanvas);
  window.addEventListener('orientationchange', fitcanvas);
  fitcanvas();

  // Full screen for the whole stage (canvas and messages), asked for by a click as browsers require.
  // In the game Alt+Enter does the same through SDL.
  const fullbutton = $('fullscreen');
  fullbutton.addEventListener('click', () => {
    fullbutton.blur();  // Enter and Space belong to the game, not to this button
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      // A phone played by touch turns to landscape as well, where its browser allows.
      stage.requestFullscreen().then(() => {
        if (dorvel.input === 'touch' && screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(() => {});
      }).catch((e) => message(`Full screen is not available here: ${e.message}`));
    } else if (stage.webkitRequestFullscreen) {
      stage.webkitRequestFullscreen();
    }
  });
  // Safari on a phone has no full screen for a page; there the site added to the home screen starts
  // full screen instead (manifest.webmanifest, apple-mobile-web-app-capable).
  if (!document.fullscreenEnabled && !document.webkitFullscreenEnabled) fullbutton.hidden = true;
  document.addEventListener('fullscreenchange', () => {
    fullbutton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fitcanvas();
  });

  // ---- the on-screen controls -------------------------------------------------------------------

  // Each control stands for a key (data-vk, a virtual-key code): pressed, the game gets the key down
  // as from the keyboard, and key polling sees it held until the last finger on it lets go. Every
  // finger is followed by its own pointer, so right can be held while jump is tapped.
  const controls = Array.from(touch.querySelectorAll('.control'));
  const fingers = new Map(controls.map((c) => [c, new Set()]));  // control -> pointers pressing it

  function sendkey(vk, down) {
    if (dorvel.state !== 'running' || typeof Module._dorvel_screenkey !== 'function') return;
    Module._dorvel_screenkey(vk, down ? 1 : 0);
    dorvel.screenkeys.push([vk, down ? 1 : 0]);
  }
  function press(control, id) {
    const held = fingers.get(control);
    held.add(id);
    if (held.size !== 1) return;
    control.classList.add('held');
    sendkey(Number(control.dataset.vk), true);
  }
  function release(control, id) {
    const held = fingers.get(control);
    if (!held.delete(id) || held.size > 0) return;
    control.classList.remove('held');
    sendkey(Number(control.dataset.vk), false);
  }
  function releaseall() {
    for (const [control, held] of fingers) for (const id of [...held]) release(control, id);
  }
  for (const control of controls) {
    control.addEventListener('pointerdown', (e) => {
      e.preventDefault();  // no focus and no mouse events made up from the touch
      try { control.setPointerCapture(e.pointerId); } catch (_) { /* a pointer already gone */ }
      press(control, e.pointerId);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      control.addEventListener(type, (e) => release(control, e.pointerId));
    }
    // Activated without a pointer (a screen reader, or Enter on a focused button): a short press.
    control.addEventListener('click', (e) => {
      if (e.detail !== 0) return;
      press(control, 'click');
      setTimeout(() => release(control, 'click'), 150);
    });
  }
  // A page out of sight gets no pointer's end: nothing stays held.
  document.addEventListener('visibilitychange', () => { if (document.hidden) releaseall(); });
  window.addEventListener('blur', releaseall);

  // The controls show when the player touches the screen and go when a key or a pad is used.
  function setinput(kind) {
    if (dorvel.input === kind && touch.hidden === (kind !== 'touch')) return;
    dorvel.input = kind;
    document.body.dataset.input = kind;
    if (kind !== 'touch') releaseall();
    touch.hidden = kind !== 'touch';

    if (kind === 'touch') requestAnimationFrame(watchpads);
    showhint();
    // The picture makes room for the controls or takes it back; SDL sizes its drawing buffer anew on a
    // resize.
    window.dispatchEvent(new Event('resize'));
  }
  window.addEventListener('pointerdown', (e) => { if (e.pointerType === 'touch') setinput('touch'); }, true);
  window.addEventListener('touchstart', () => setinput('touch'), { capture: true, passive: true });
  // The game's own full screen (the settings', taken at a key) is the canvas alone, which would hide
  // the controls: the end of a touch, which may ask for full screen, moves it to the whole stage.
  window.addEventListener('pointerup', (e) => {
    if (e.pointerType !== 'touch' || document.fullscreenElement !== canvas) return;
    // Left first: a full screen asked for on top of another goes back to it when left.
    document.exitFullscreen().then(() => stage.requestFullscreen && stage.requestFullscreen()).catch(() => {});
  }, true);
  window.addEventListener('keydown', (e) => { if (e.isTrusted && e.target !== typing) setinput('keys'); }, true);
  // Before any input, a screen that only takes fingers is guessed to be played by touch: the help
  // names the touch controls, which show at the first touch.
  if (matchMedia('(pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches) {
    dorvel.input = 'touch';
    document.body.dataset.input = 'touch';
  }
  // A pad is seen only when asked, once an animation frame, while the touch controls show.
  function watchpads() {
    if (dorvel.input !== 'touch') return;
    for (const pad of navigator.getGamepads ? navigator.getGamepads() : []) {
      if (pad && (pad.buttons.some((b) => b.pressed) || pad.axes.some((a) => Math.abs(a) > 0.5))) {
        setinput('pad');
        return;
      }
    }
    requestAnimationFrame(watchpads);
  }
  // No long-press menu, no text selection, no page dragged or zoomed by a finger while playing.
  document.addEventListener('contextmenu', (e) => { if (e.target !== typing) e.preventDefault(); });
  document.addEventListener('selectstart', (e) => { if (e.target !== typing) e.preventDefault(); });
  stage.addEventListener('touchmove', (e) => { if (e.cancelable) e.preventDefault(); }, { passive: false });
  // Two taps in a row zoom on some browsers whatever touch-action says.
  stage.addEventListener('dblclick', (e) => e.preventDefault());

  // The phone's own keyboard, for what the game reads as typed (the hidden mode's word on the rider
  // choice): a text field that takes the focus, whose characters go to the game as typed text. Its
  // keys stop at the field: SDL's listeners on the window would take them as the game's keys too.
  const typing = $('typing');
  $('touchtype').addEventListener('click', () => {
    typing.value = '';
    typing.focus();
  });
  for (const type of ['keydown', 'keypress', 'keyup']) {
    typing.addEventListener(type, (e) => {
      e.stopPropagation();
      if (type === 'keydown' && (e.key === 'Enter' || e.key === 'Escape')) typing.blur();
    });
  }
  function sendtyped() {
    if (dorvel.state === 'running' && typeof Module._dorvel_screenchar === 'function') {
      for (const ch of typing.value) Module._dorvel_screenchar(ch.codePointAt(0));
    }
    typing.value = '';
  }
  typing.addEventListener('input', (e) => { if (!e.isComposing) sendtyped(); });
  typing.addEventListener('compositionend', sendtyped);

  // What the player learns before the first level: the controls for the input in use.
  const hints = {
    keys: '\u2190 \u2192 ride \u00b7 at the screen\'s edge \u2190 brakes, \u2192 speeds up \u00b7 Ctrl or \u2191 jumps (hold it to jump higher) \u00b7 Esc goes back',
    pad: 'Stick or D-pad rides \u00b7 at the screen\'s edge left brakes, right speeds up \u00b7 A jumps (hold it to jump higher) \u00b7 B goes back',
    touch: '\u25c0 \u25b6 ride \u00b7 at the screen\'s edge \u25c0 brakes, \u25b6 speeds up \u00b7 JUMP: hold it to jump higher \u00b7 Esc goes back \u00b7 abc types',
  };
  let inlevel = false;
  function showhint() {
    const hint = $('hint');
    hint.textContent = hints[dorvel.input];
    hint.hidden = inlevel || dorvel.state !== 'running';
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
  // ?record=FILE records the run; when the game ends the page offers the recording as a download
  // named FILE (the in-memory file system goes with the tab).
  const modes = ['play', 'timedemo', 'record'].filter((m) => params.has(m));
  let recording = null;
  let recordto = null;
  const args = [];
  if (modes.length > 1) {
    fail(`?${modes.join('= and ?')}= do not go together: one recorded run at a time.`);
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
  }
  if (modes[0] === 'record') {
    recordto = { name: params.get('record'), path: `/recordings/${params.get('record')}` };
  } else if (modes.length === 1) {
    const name = params.get(modes[0]);
    const path = `/recordings/${name}`;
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

  // ---- emscripten's module -------------------------------------------------------------------

  const status = $('status');
  const progress = $('progress');
  let dependencies = 0;

  const Module = {
    canvas,
    arguments: args,
    // Before main: the settings folder from IndexedDB, and the recorded run, both awaited.
    preRun: [function () {
      const FS = Module.FS;
      FS.mkdirTree(configfolder);
      FS.mkdirTree('/recordings');
      try {
        FS.mount(Module.IDBFS, {}, configfolder);
        Module.addRunDependency('dorvel-settings');
        FS.syncfs(true, (err) => {
          // Without IndexedDB (a private window, say) the settings last as long as the tab.
          if (err) console.warn(`The settings will not be kept: ${err}`);
          Module.removeRunDependency('dorvel-settings');
        });
      } catch (e) {
        console.warn(`The settings will not be kept: ${e}`);
      }
      if (recording) {
        Module.addRunDependency('dorvel-recording');
        recording.bytes.then((bytes) => {
          if (!bytes) return;  // the game waits for good
          FS.writeFile(recording.path, new Uint8Array(bytes));
          Module.removeRunDependency('dorvel-recording');
        });
      }
    }],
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
      dependencies = Math.max(dependencies, left);
      if (left === 0) status.textContent = 'Starting…';
    },
    onRuntimeInitialized() {
      if (dorvel.state !== 'loading') return;
      setstate('running');
      $('loading').hidden = true;
      showhint();
      keepoffline();
    },
    print(text) {
      dorvel.stdout.push(text);
      console.log(text);
      const out = $('output');
      out.textContent += `${text}\n`;
      out.hidden = false;
    },
    // What the game says on stderr (a settings line it skipped, why it plays without music) is said
    // on the page too, where a terminal would have shown it.
    printErr(text) {
      dorvel.stderr.push(text);
      console.warn(text);
      const out = $('output');
      out.textContent += `${text}\n`;
      out.hidden = false;
    },
    onAbort(what) {
      if (/fetching of the wasm failed/.test(String(what))) fail('The game could not be loaded: dorvel.wasm did not arrive.');
      else fail(`The game stopped: ${what}`);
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
      levelbegins() {
        dorvel.levels += 1;
        inlevel = true;
        showhint();
      },
      ended(code) {
        // A recorded run leaves the browser as a download, as a screenshot does.
        if (recordto) {
          try {
            Module.dorvelpage.download(recordto.name, Module.FS.readFile(recordto.path));
          } catch (e) {
            message(`The recording ${recordto.name} was not made: ${e.message || e}`);
          }
        }
        ended(code);
      },
    },
  };
  window.Module = Module;

  // Writes the settings folder back to IndexedDB; a save asked for while one runs makes one more.
  let saving = false;
  let saveagain = false;
  function savesettings() {
    if (saving) {
      saveagain = true;
      return;
    }
    saving = true;
    Module.FS.syncfs(false, (err) => {
      saving = false;
      if (err) console.warn(`The settings were not saved: ${err}`);
      else dorvel.saves += 1;
      if (saveagain) {
        saveagain = false;
        savesettings();
      }
    });
  }

  // A file that does not arrive (dorvel.data's request throws from its own handler) or a script error
  // while loading: the game cannot start.
  window.addEventListener('error', (e) => {
    if (dorvel.state === 'loading') fail(`The game could not be loaded: ${String(e.message).replace(/^Uncaught (Error: )?/, '')}`);
  });
  window.addEventListener('unhandledrejection', (e) => {
    if (dorvel.state === 'loading') fail(`The game could not be loaded: ${e.reason}`);
  });

  // ---- offline ---------------------------------------------------------------------------------

  // The service worker (sw.js, written at build time with the site's files and their hashes) keeps the
  // whole site, one version at a time, so a later visit starts without a network. Registered once the
  // game runs, so that its downloads never slow the first start.
  function keepoffline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    dorvel.offline = 'installing';
    navigator.serviceWorker.register('sw.js').then((reg) => {
      const settle = (worker) => {
        if (!worker) return;
        const look = () => {
          if (worker.state === 'activated') dorvel.offline = 'ready';
          else if (worker.state === 'redundant' && dorvel.offline !== 'ready') dorvel.offline = 'failed';
        };
        worker.addEventListener('statechange', look);
        look();
      };
      settle(reg.active);
      settle(reg.installing || reg.waiting);
      reg.addEventListener('updatefound', () => settle(reg.installing));
    }).catch((e) => {
      // Offline, the check for a new version fails; the version that serves this page is still kept.
      if (navigator.serviceWorker.controller) {
        dorvel.offline = 'ready';
        return;
      }
      dorvel.offline = 'failed';
      console.warn(`The game will not be kept for playing offline: ${e.message || e}`);
    });
  }

  // A new version of the site that an earlier visit kept, waiting while this page's version served:
  // before the game loads, it is asked to serve from now on and the page loads again, wholly from it.
  function takenewversion() {
    if (!('serviceWorker' in navigator) || !navigator.serviceWorker.controller) return Promise.resolve(false);
    return navigator.serviceWorker.getRegistration().then((reg) => {
      if (!reg || !reg.waiting) return false;
      status.textContent = 'Starting the new version…';
      const reload = () => location.reload();
      navigator.serviceWorker.addEventListener('controllerchange', reload);
      setTimeout(reload, 5000);
      reg.waiting.postMessage('take over');
      return true;
    }).catch(() => false);
  }

  const script = document.createElement('script');
  script.src = 'dorvel.js';
  script.onerror = () => fail('The game could not be loaded: dorvel.js did not arrive.');
  takenewversion().then((reloading) => { if (!reloading) document.body.appendChild(script); });
})();
