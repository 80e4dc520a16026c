// Tarvel's page: the program's screens in canvases, the person's mouse and keyboard for it, the
// debug terminal and the state dump as text, and scripted sessions given in the address or
// dropped on the page. The program itself (tarvel.js) runs on a thread of its own and calls the
// page through Module.tarvelPage; the page calls it through the exported tarvel_* functions.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const status = (text) => { $('status').textContent = text; };

  // ---- What the session is: the page's address, or a script dropped on the page -------------

  const params = new URLSearchParams(location.search);
  const DROPPED_KEY = 'tarvel.droppedScript';

  // The script to run, as { name, text }; null for a session driven by the person.
  async function sessionScript() {
    if (params.has('dropped')) {
      const stored = sessionStorage.getItem(DROPPED_KEY);
      if (stored === null) throw new Error('the dropped script is gone (drop it again)');
      return JSON.parse(stored);
    }
    const given = params.get('script');
    if (given === null || given === '') return null;
    // A value with a line break is the script itself; anything else names where it is.
    if (given.includes('\n')) return { name: 'session.script', text: given };
    const response = await fetch(given);
    if (!response.ok) throw new Error(`cannot read the script ${given}: ${response.status} ${response.statusText}`);
    const name = decodeURIComponent(new URL(given, location.href).pathname.split('/').pop() || 'session.script');
    return { name, text: await response.text() };
  }

  function commandLine(script) {
    const args = [];
    const instances = params.get('instances');
    if (instances !== null) args.push('--instances', instances);
    if (params.has('heapwalker')) args.push('--heapwalker');
    if (script) args.push('--script', '/session/' + script.name);
    return args;
  }

  // A script dropped on the page runs in a fresh session: the page opens again with it.
  function acceptDroppedScripts() {
    document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
    document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    document.addEventListener('drop', async (e) => {
      e.preventDefault();
      document.body.classList.remove('dropping');
      const file = e.dataTransfer.files[0];
      if (!file) return;
      sessionStorage.setItem(DROPPED_KEY, JSON.stringify({ name: file.name.replace(/[/\\]/g, '_'), text: await file.text() }));
      location.search = '?dropped';
    });
  }

  // ---- Screens ----------------------------------------------------------------------------

  const screen = $('screen');
  const screenContext = screen.getContext('2d');
  const cursorCanvas = $('cursor');
  const cursorContext = cursorCanvas.getContext('2d');
  const mono = $('mono');
  const monoContext = mono.getContext('2d');
  let arrow = null;  // { canvas, hotX, hotY }
  let scale = 1;
  let firstFrame = null;
  const pictures = [];  // names of the pictures offered, in order

  // The largest whole number at which the desktop fits the page's window (crisp pixels), by the
  // desktop window's rule.
  function fitScale() {
    const room = Math.max(screen.width, document.documentElement.clientWidth - 32);
    const height = Math.max(screen.height, window.innerHeight - 120);
    scale = running ? call('tarvel_fit_scale', room, height) : 1;
    for (const canvas of [screen, cursorCanvas]) {
      canvas.style.width = canvas.width * scale + 'px';
      canvas.style.height = canvas.height * scale + 'px';
    }
    const monoScale = Math.max(1, Math.min(scale, Math.floor(room / Math.max(1, mono.width))));
    mono.style.width = mono.width * monoScale + 'px';
    mono.style.height = mono.height * monoScale + 'px';
  }

  const page = {
    open(width, height, cursorImage, hotX, hotY, takesInput) {
      for (const canvas of [screen, cursorCanvas]) { canvas.width = width; canvas.height = height; }
      const canvas = document.createElement('canvas');
      canvas.width = cursorImage.width;
      canvas.height = cursorImage.height;
      canvas.getContext('2d').putImageData(cursorImage, 0, 0);
      arrow = { canvas, hotX, hotY };
      fitScale();
      if (takesInput) {
        $('dumpbutton').disabled = false;
        $('desktop').focus();
      }
    },
    openMono(width, height, title) {
      mono.width = width;
      mono.height = height;
      $('monoscreen').hidden = false;
      $('monoscreen').querySelector('figcaption').textContent = title;
      fitScale();
    },
    draw(which, image, x, y) {
      (which === 0 ? screenContext : monoContext).putImageData(image, x, y);
      if (which === 0 && firstFrame === null) {
        firstFrame = performance.now();
        if (!params.has('script') && !params.has('dropped')) status('Running');
      }
    },
    cursor(x, y, visible) {
      cursorContext.clearRect(0, 0, cursorCanvas.width, cursorCanvas.height);
      if (visible && arrow) cursorContext.drawImage(arrow.canvas, x - arrow.hotX, y - arrow.hotY);
    },
    debugText(text) { appendText($('debug'), text.replace(/\r\n/g, '\n')); },
    // A picture a script wrote (screenshot, monoshot): offered for download under its name. The
    // link takes its place now, in the script's order, and shows once its PNG is encoded (the
    // encodings may finish in any order).
    picture(name, image) {
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      canvas.getContext('2d').putImageData(image, 0, 0);
      const link = document.createElement('a');
      link.download = name;
      link.textContent = name;
      link.hidden = true;
      $('pictures').append(' ', link);
      canvas.toBlob((blob) => {
        link.href = URL.createObjectURL(blob);
        link.hidden = false;
        const offered = [...$('pictures').querySelectorAll('a:not([hidden])')].map((a) => a.download);
        pictures.splice(0, pictures.length, ...offered);
      }, 'image/png');
      return true;
    },
    stateDump(text) {
      $('dump').textContent = text;
      offerDownload(text, 'state.txt');
      for (const resolve of stateWaiters.splice(0)) resolve(text);
    },
  };

  // Keeps a pane's text bounded (the debug terminal may be written to for ever) and in view.
  function appendText(pane, text) {
    const LIMIT = 200000;
    let all = pane.textContent + text;
    if (all.length > LIMIT) all = all.slice(all.length - LIMIT);
    pane.textContent = all;
    pane.scrollTop = pane.scrollHeight;
  }

  function offerDownload(text, name) {
    const link = $('download');
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
    link.download = name;
    link.textContent = 'Download ' + name;
    link.hidden = false;
  }

  // ---- Input ------------------------------------------------------------------------------

  const SHIFT = 1, CTRL = 2, ALT = 4;
  const modifiersOf = (e) => (e.shiftKey ? SHIFT : 0) | (e.ctrlKey ? CTRL : 0) | (e.altKey ? ALT : 0);
  let running = false;

  function call(name, ...args) {
    if (!running) return 0;
    return Module['_' + name](...args);
  }
  const key = (code, down, modifiers) =>
    running ? Module.ccall('tarvel_key', 'number', ['string', 'number', 'number'], [code, down ? 1 : 0, modifiers]) : 0;

  // Keys the browser (or the window manager) takes before the page sees them, and what the page
  // takes in their place.
  const KEPT_KEYS = [
    { label: 'Ctrl+Alt+N', keys: ['ControlLeft', 'AltLeft', 'KeyN'], modifiers: CTRL | ALT, instead: null, what: 'another instance' },
    { label: 'F11', keys: ['F11'], modifiers: 0, instead: { code: 'F11', modifiers: SHIFT }, what: 'the heap walker' },
    { label: 'Ctrl+F4', keys: ['ControlLeft', 'F4'], modifiers: CTRL, instead: { code: 'F4', modifiers: CTRL | SHIFT }, what: 'close the heap window' },
    { label: 'Ctrl+F6', keys: ['ControlLeft', 'F6'], modifiers: CTRL, instead: { code: 'F6', modifiers: CTRL | SHIFT }, what: 'next heap window' },
    { label: 'Alt+F4', keys: ['AltLeft', 'F4'], modifiers: ALT, instead: { code: 'F4', modifiers: ALT | SHIFT }, what: 'close the frame' },
  ];
  const name = (modifiers, code) =>
    (modifiers & CTRL ? 'Ctrl+' : '') + (modifiers & ALT ? 'Alt+' : '') + (modifiers & SHIFT ? 'Shift+' : '') +
    code.replace(/^Key/, '');

  // Presses the keys in order with their modifiers held, and lets them go in the reverse order.
  function pressKeys(keys, modifiers) {
    for (const code of keys) key(code, true, modifiers);
    for (const code of keys.slice().reverse()) key(code, false, modifiers);
  }

  function showKeptKeys() {
    const box = $('keybuttons');
    for (const kept of KEPT_KEYS) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = kept.label + (kept.instead ? ' (' + name(kept.instead.modifiers, kept.instead.code) + ')' : '');
      if (kept.what) button.title = kept.what;
      button.addEventListener('click', () => { pressKeys(kept.keys, kept.modifiers); $('desktop').focus(); });
      box.appendChild(button);
    }
  }

  // A key that stands in for one the browser keeps: the kept key, or null.
  function substituteFor(e) {
    const modifiers = modifiersOf(e);
    for (const kept of KEPT_KEYS) {
      if (kept.instead && kept.instead.code === e.code && kept.instead.modifiers === modifiers) return kept;
    }
    return null;
  }

  function acceptKeys() {
    const onKey = (e) => {
      if (!running || e.target.closest('button, a, input, textarea')) return;
      const down = e.type === 'keydown';
      const kept = substituteFor(e);
      if (kept) {
        // The modifiers are already down as the person holds them; the key comes with the kept
        // key's modifiers alone.
        key(e.code, down, kept.modifiers);
        e.preventDefault();
        return;
      }
      const known = key(e.code, down, modifiersOf(e));
      // Text no key of the US layout gives comes as a character of its own.
      if (down && e.key.length === 1 && e.key.codePointAt(0) > 0x7F) call('tarvel_char', e.key.codePointAt(0), modifiersOf(e));
      if (known || (down && e.key.length === 1)) e.preventDefault();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
  }

  function acceptMouse() {
    const desktop = $('desktop');
    let last = null;
    const point = (e) => {
      const r = screen.getBoundingClientRect();
      const x = Math.floor((e.clientX - r.left) / scale);
      const y = Math.floor((e.clientY - r.top) / scale);
      // A captured drag may leave the canvas; the platform's pointer stays on its screen.
      return [Math.min(Math.max(x, 0), screen.width - 1), Math.min(Math.max(y, 0), screen.height - 1)];
    };
    desktop.addEventListener('pointermove', (e) => {
      const [x, y] = point(e);
      if (last && last[0] === x && last[1] === y) return;
      last = [x, y];
      call('tarvel_mouse', 0, x, y, 0, modifiersOf(e));
    });
    desktop.addEventListener('pointerdown', (e) => {
      if (e.button !== 0 && e.button !== 2) return;
      desktop.setPointerCapture(e.pointerId);
      desktop.focus();
      const [x, y] = point(e);
      call('tarvel_mouse', 1, x, y, e.button, modifiersOf(e));
      e.preventDefault();
    });
    desktop.addEventListener('pointerup', (e) => {
      if (e.button !== 0 && e.button !== 2) return;
      const [x, y] = point(e);
      call('tarvel_mouse', 2, x, y, e.button, modifiersOf(e));
    });
    desktop.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // ---- The state dump, for the person and for tests ---------------------------------------

  const stateWaiters = [];
  function askState() {
    if (!running) return Promise.reject(new Error('Tarvel is not running'));
    const answer = new Promise((resolve) => stateWaiters.push(resolve));
    call('tarvel_want_state');
    return answer;
  }

  // ---- Start --------------------------------------------------------------------------------

  async function start() {
    showKeptKeys();
    acceptKeys();
    acceptMouse();
    acceptDroppedScripts();
    window.addEventListener('resize', fitScale);
    $('dumpbutton').addEventListener('click', () => askState().catch(() => {}));

    let script = null;
    try {
      script = await sessionScript();
    } catch (error) {
      status('Cannot start: ' + error.message);
      return;
    }
    if (!window.crossOriginIsolated) {
      status('Cannot start: the page needs cross-origin isolation (serve it with scripts/web serve)');
      return;
    }
    // Standard output is the session's dump; standard error (why a script stopped) shows with it
    // but is not part of the dump. The message beep's bell has nothing to ring here.
    const dump = $('dump');
    let output = '';
    const print = (line) => { output += line + '\n'; appendText(dump, line + '\n'); };
    const printErr = (line) => {
      line = line.replace(/\x07/g, '');
      if (line !== '') appendText(dump, line + '\n');
    };
    window.Module = {
      arguments: commandLine(script),
      tarvelPage: page,
      print,
      printErr,
      preRun: [() => {
        if (!script) return;
        Module.FS.mkdir('/session');
        Module.FS.writeFile('/session/' + script.name, script.text);
        status('Running ' + script.name);
      }],
      onRuntimeInitialized() { running = true; },
      onExit(code) {
        running = false;
        $('dumpbutton').disabled = true;
        window.tarvel.exitCode = code;
        status(`Tarvel has ended (exit code ${code}). Reload the page to start it again.`);
        if (script) offerDownload(output, script.name.replace(/\.[^.]*$/, '') + '.out');
      },
    };
    window.tarvel = {
      exitCode: null,
      get output() { return output; },
      pictures,
      get firstFrame() { return firstFrame; },
      get running() { return running; },
      state: askState,
      inputAsks: () => call('tarvel_input_asks'),
      get scale() { return scale; },
    };
    const code = document.createElement('script');
    code.src = 'tarvel.js';
    code.onerror = () => status('Cannot start: tarvel.js did not load (build the page with scripts/web build)');
    document.body.appendChild(code);
  }

  start();
})();
