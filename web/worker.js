// The programs' side of the page: a Web Worker that runs d88info and d88cut,
// so that a long run never holds up the page. Its script is the two
// programs' module factories followed by this file.
//
// The page hands it the programs compiled once (WebAssembly modules) and
// the image's bytes once; each run is then one call of a program's main in
// a fresh instance of its compiled module, with a file system of its own in
// memory that holds the image (not copied: every instance reads the
// worker's one copy). A fresh instance keeps the programs' globals fresh;
// making one from the compiled module takes a few milliseconds.
//
// Messages from the page:
//   {type: 'programs', modules: {d88info, d88cut}, warmUp}, with |warmUp|
//   answered {type: 'warm'} once both have run on an image of their own
//   {type: 'image', name, bytes}
//   {type: 'run', id, program, args, wantFiles, locale}
// Each run is answered {type: 'done', id, status, stopped, out, err, log,
// files, folders}: the exit status (null when the program stopped, with
// |stopped| its reason), standard output and standard error as bytes, the
// order in which they came as [{stream, from, to}] stretches of them, and
// with |wantFiles| the files the program left beside the image and in
// folders under it, by their paths from there ("SUB/NAME"), in the order
// it finished them, and the folders it made.
'use strict';

(function () {
  const factories = { d88info: self.D88infoModule, d88cut: self.D88cutModule };
  let modules = null;
  let image = null; // the user's: {name, bytes}

  // Bytes as they arrive, in one growing buffer.
  class ByteSink {
    constructor() {
      this.bytes = new Uint8Array(4096);
      this.length = 0;
    }
    append(chunk) {
      if (this.length + chunk.length > this.bytes.length) {
        let size = this.bytes.length * 2;
        while (size < this.length + chunk.length) size *= 2;
        const larger = new Uint8Array(size);
        larger.set(this.view());
        this.bytes = larger;
      }
      this.bytes.set(chunk, this.length);
      this.length += chunk.length;
    }
    view() {
      return this.bytes.subarray(0, this.length);
    }
  }

  async function run({ id, program, args, wantFiles, locale }, image) {
    const sinks = { out: new ByteSink(), err: new ByteSink() };
    const log = [];
    const take = (stream, chunk) => {
      const sink = sinks[stream];
      const last = log[log.length - 1];
      if (last && last.stream === stream) {
        last.to += chunk.length;
      } else {
        log.push({ stream, from: sink.length, to: sink.length + chunk.length });
      }
      sink.append(chunk);
    };
    const instance = await factories[program]({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(modules[program], imports).then((made) => receive(made));
        return {};
      },
      // The program's locale is LANG, set for each run: left alone, it would
      // be the browser's language, whatever the page's words.
      preRun: [(module) => {
        module.ENV.LANG = locale || 'C.UTF-8';
      }],
      // Standard output and standard error as devices of their own, not a
      // terminal, as when a user redirects them.
      stdout(byte) {
        take('out', [byte]);
      },
      stderr(byte) {
        take('err', [byte]);
      },
    });
    const fs = instance.FS;
    // The devices take a whole write at once, not byte by byte.
    for (const [fd, stream] of [[1, 'out'], [2, 'err']]) {
      const device = fs.getStream(fd);
      device.stream_ops = Object.assign({}, device.stream_ops, {
        write(opened, buffer, offset, length) {
          take(stream, buffer.subarray(offset, offset + length));
          return length;
        },
      });
    }
    fs.mkdir('/run');
    // canOwn: the file system keeps the worker's bytes as the file's.
    fs.writeFile('/run/' + image.name, image.bytes, { canOwn: true });
    fs.chdir('/run');
    // The order in which the program finished its files: each is written
    // under a name of its own and then renamed to its name.
    const finished = [];
    if (wantFiles) {
      const rename = fs.rename;
      fs.rename = (from, to) => {
        rename(from, to);
        finished.push(to.replace(/^\/run\//, ''));
      };
    }
    let status = null;
    let stopped = null;
    try {
      status = instance.callMain(args);
    } catch (fault) {
      stopped = fault && fault.message ? fault.message : String(fault);
    }
    const files = [];
    const folders = [];
    if (wantFiles && stopped === null) {
      // Every file and folder under the image's folder, by its path from
      // there, folders as they are walked, before what they hold.
      const walk = (folder) => {
        const names = fs.readdir('/run/' + folder).filter((entry) => entry !== '.' && entry !== '..' &&
          (folder !== '' || entry !== image.name));
        names.sort();
        for (const name of names) {
          const path = folder + name;
          const mode = fs.stat('/run/' + path).mode;
          if (fs.isDir(mode)) {
            folders.push(path);
            walk(path + '/');
          } else if (fs.isFile(mode)) {
            files.push({ name: path, bytes: fs.readFile('/run/' + path) });
          }
        }
      };
      walk('');
      const rank = (file) => (finished.includes(file.name) ? finished.lastIndexOf(file.name) : finished.length);
      files.sort((a, b) => rank(a) - rank(b) || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    }
    return { type: 'done', id, status, stopped, out: sinks.out.view(), err: sinks.err.view(), log, files, folders };
  }

  // A D88 image of a common disk: 80 cylinders, 2 heads, 16 sectors of 256
  // bytes a track. A 688-byte disk header (its size at byte 28, the track
  // table of 32-bit offsets from byte 32), then each track's sectors: a
  // 16-byte header (C, H, R, N, the sector count at byte 4, the data size
  // at byte 14) and its data. All little-endian.
  function commonDisk() {
    const kHeader = 688;
    const kSector = 16 + 256;
    const tracks = 160;
    const bytes = new Uint8Array(kHeader + tracks * 16 * kSector);
    const put32 = (at, value) => bytes.set([value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, value >>> 24], at);
    bytes.set([...'WARM'].map((c) => c.charCodeAt(0)), 0);
    put32(28, bytes.length);
    for (let t = 0; t < tracks; ++t) {
      const start = kHeader + t * 16 * kSector;
      put32(32 + 4 * t, start);
      for (let r = 1; r <= 16; ++r) {
        const at = start + (r - 1) * kSector;
        bytes.set([t >> 1, t & 1, r, 1, 16, 0], at);
        bytes.set([0, 1], at + 14);
      }
    }
    return { name: 'warm.d88', bytes };
  }

  // Each program run once before the first image, on an image of a common
  // disk: the engine then has the code of the programs' busy parts made
  // fast, and the first run of the user's image is as quick as the ones
  // after it.
  async function warmUp() {
    const image = commonDisk();
    try {
      for (const [program, args] of [['d88info', []], ['d88info', ['--svg']], ['d88info', ['--json']],
        ['d88cut', []]]) {
        await run({ program, args: [...args, image.name], wantFiles: program === 'd88cut' }, image);
      }
    } finally {
      // A run that failed here fails again with the user's image, and says
      // so there.
      self.postMessage({ type: 'warm' });
    }
  }

  // Runs one after the other, in the order asked.
  let queue = Promise.resolve();
  self.onmessage = ({ data }) => {
    if (data.type === 'programs') {
      modules = data.modules;
      if (data.warmUp) queue = queue.then(warmUp).catch(() => {});
    } else if (data.type === 'image') {
      image = { name: data.name, bytes: data.bytes };
    } else if (data.type === 'run') {
      queue = queue.then(async () => {
        let answer;
        try {
          answer = await run(data, image);
        } catch (fault) {
          answer = {
            type: 'done', id: data.id, status: null, stopped: fault && fault.message ? fault.message : String(fault),
            out: new Uint8Array(0), err: new Uint8Array(0), log: [], files: [], folders: [],
          };
        }
        self.postMessage(answer, [answer.out.buffer, answer.err.buffer, ...answer.files.map((file) => file.bytes.buffer)]);
      });
    }
  };
})();
