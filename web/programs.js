// The programs, d88info and d88cut built for the browser from the same
// source, as the page sees them: each run goes to the worker (worker.js),
// which runs them one after the other, and comes back as bytes. Both
// programs' WebAssembly is compiled once, here, when the page opens, and
// handed to the worker; the image is handed to it once when it is chosen.
'use strict';

(function (d88) {
  const { words, say, $, element } = d88;

  let compiled = null; // Promise of {d88info, d88cut}: WebAssembly modules
  let worker = null;
  let broken = null; // why the worker failed, if it did
  let nextId = 1;
  const waiting = new Map(); // run id -> resolve

  function decodeBase64(text) {
    const binary = atob(text.trim());
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // Every run under way ends as one that stopped for |reason|.
  function stopAll(reason) {
    for (const resolve of waiting.values()) {
      resolve({ status: null, stopped: reason, out: new Uint8Array(0), err: new Uint8Array(0), log: [], files: [], folders: [] });
    }
    waiting.clear();
  }

  // The worker runs from a blob: URL made of its script, which the page
  // holds as text; the page's policy lets workers come from blob: URLs
  // only. With |warm| it runs the programs once first and calls |warm|
  // then; it calls |failed| with the reason if it fails.
  function startWorker(modules, warm, failed) {
    broken = null;
    const source = new Blob([$('worker-source').textContent], { type: 'text/javascript' });
    const url = URL.createObjectURL(source);
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    worker.onmessage = ({ data }) => {
      if (data.type === 'warm') {
        if (warm) warm();
        return;
      }
      const resolve = waiting.get(data.id);
      if (!resolve) return;
      waiting.delete(data.id);
      const { out, err } = data;
      resolve({
        status: data.status,
        stopped: data.stopped,
        out,
        err,
        log: data.log.map(({ stream, from, to }) => ({ stream, bytes: (stream === 'out' ? out : err).subarray(from, to) })),
        files: data.files,
        folders: data.folders,
      });
    };
    // A worker that fails (it could not start, or ran out of memory) runs
    // nothing more: every run is then told that it stopped, until a new
    // image starts a new worker.
    worker.onerror = (event) => {
      event.preventDefault();
      broken = event.message || 'the worker failed';
      stopAll(broken);
      if (failed) failed(new Error(broken));
    };
    worker.postMessage({ type: 'programs', modules, warmUp: !!warm });
  }

  // Compiles both programs and starts the worker; resolves when it has run
  // them once.
  function start() {
    compiled = Promise.all(['d88info', 'd88cut'].map((name) => WebAssembly.compile(decodeBase64(
      $(`${name}-wasm`).textContent)))).then(([d88info, d88cut]) => ({ d88info, d88cut }));
    return compiled.then((modules) => new Promise((warm, failed) => startWorker(modules, warm, failed)));
  }

  // The image the runs from now on read, as |name|; the page keeps no copy
  // of |bytes|. Runs of the image before that are still under way are
  // stopped: the worker that runs them is ended and a new one started.
  async function setImage(name, bytes) {
    const modules = await compiled;
    if (waiting.size || broken !== null) {
      worker.terminate();
      stopAll('another image was chosen');
      startWorker(modules);
    }
    worker.postMessage({ type: 'image', name, bytes }, [bytes.buffer]);
  }

  // Runs |program| with |args| in the folder that holds the image, under
  // the locale of the page's language, so that its messages follow the
  // page's words. Resolves
  // to {status, stopped, out, err, log, files, folders}: the exit status
  // (null when the program stopped, with |stopped| its reason), standard
  // output and standard error as bytes, both in the order they came as
  // [{stream, bytes}], and with |wantFiles| the files the program left
  // beside the image and in folders under it ({name: "SUB/NAME", bytes}),
  // in the order it finished them, and the folders it made.
  function run(program, args, wantFiles) {
    d88.showRunning(program);
    const id = nextId++;
    return new Promise((resolve) => {
      waiting.set(id, resolve);
      if (broken !== null) {
        stopAll(broken);
        return;
      }
      worker.postMessage({ type: 'run', id, program, args, wantFiles: !!wantFiles, locale: d88.locale() });
    });
  }

  const utf8Strict = new TextDecoder('utf-8', { fatal: true });
  const shiftJis = new TextDecoder('shift_jis');

  // The programs write UTF-8, save d88cut's line for an image that cannot
  // be opened, which is Shift_JIS: each line is read as UTF-8 when it is
  // UTF-8, and as Shift_JIS otherwise.
  function decodeLines(bytes) {
    const lines = [];
    let start = 0;
    for (let i = 0; i <= bytes.length; ++i) {
      if (i === bytes.length || bytes[i] === 0x0a) {
        if (i > start || i < bytes.length) {
          const line = bytes.subarray(start, i);
          let text;
          try {
            text = utf8Strict.decode(line);
          } catch (notUtf8) {
            text = shiftJis.decode(line);
          }
          lines.push(text);
        }
        start = i + 1;
      }
    }
    return lines;
  }

  // A run's output as [{stream, line}], in the order it came.
  function logLines(result) {
    const lines = [];
    for (const part of result.log) {
      for (const line of decodeLines(part.bytes)) lines.push({ stream: part.stream, line });
    }
    return lines;
  }

  // A program's output as lines, messages marked as such, in the order
  // they came. |shown| ({out, err}: lines), when given, is a listing on the
  // page just above: the lines with which each stream begins there too are
  // left out here.
  function showLog(pre, result, shown) {
    pre.replaceChildren();
    const skip = { out: 0, err: 0 };
    const lines = logLines(result);
    for (const { stream, line } of lines) {
      const theirs = shown ? shown[stream] : [];
      if (skip[stream] >= 0 && skip[stream] < theirs.length && theirs[skip[stream]] === line) {
        skip[stream] += 1;
        continue;
      }
      skip[stream] = -1;
      pre.append(element('span', { className: stream === 'err' ? 'message' : 'line', textContent: line + '\n' }));
    }
    return {
      out: lines.filter((entry) => entry.stream === 'out').map((entry) => entry.line),
      err: lines.filter((entry) => entry.stream === 'err').map((entry) => entry.line),
    };
  }

  // |action| is 'cut', 'report' or 'raw': what the program was asked to do.
  function exitWords(program, action, result) {
    if (result.stopped !== null) return say(words.stopped, { program, reason: result.stopped });
    const meaning = words.status[action][result.status] || words.statusOther;
    return say(words.exitStatus, { program, status: result.status, meaning });
  }

  d88.programs = { start, setImage, run, decodeLines, logLines, showLog, exitWords };
})(self.d88page || (self.d88page = {}));
