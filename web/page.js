// The page's side of the game in the browser: checks that the browser can run it, turns the address's
// query into the game's command line, loads dorvel.js with emscripten's Module set up (loading bar,
// the settings folder kept in IndexedDB, a recorded run fetched into the in-memory file system), and
// answers the game's calls (platform/core/page.cpp): messages, downloads, saves and the end.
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
  // makes from its size is exactly what shows. Set before SDL's own listener reads it.
  function fitcanvas() {
    const w = Math.max(1, Math.floor(Math.min(stage.clientWidth, stage.clientHeight * 4 / 3)));
    const h = Math.max(1, Math.floor(w * 3 / 4));
    canvas.style.width = `${w}px`;
    canvas.style.height = `${h}px`;
  }
  window.addEventListener('resize', fitcanvas);
  fitcanvas();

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
  document.addEventListener('fullscreenchange', () => {
    fullbutton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fitcanvas();
  });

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
          FS.mkdirTree('/recordings');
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
      ended,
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

  const script = document.createElement('script');
  script.src = 'dorvel.js';
  script.onerror = () => fail('The game could not be loaded: dorvel.js did not arrive.');
  document.body.appendChild(script);
})();
