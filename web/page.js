// The page of d88cut and d88info: it runs the two programs, built for the
// browser from the same source, on the image the user chooses, and shows
// what they write. Every fact on the page comes from the programs' own
// output; the page only lays it out and hands their files out.
//
// Each action is one run of a program's main in a fresh instance with a
// file system of its own in memory: the image is put into it (not copied:
// the instance reads the page's one copy), the program runs with the same
// arguments a user would type, and its standard output and standard error
// arrive as bytes.
'use strict';

(function () {
  // Every word of the page, in one place, so that another language can be
  // added beside English. {name} marks are filled in by say().
  const kWords = {
    en: {
      pageTitle: 'd88tools: D88 floppy-disk images in the browser',
      skip: 'Skip to the page',
      title: 'd88tools',
      subtitle: 'd88info and d88cut for D88 floppy-disk images, in your browser',
      privacy: 'Nothing leaves this machine: the page makes no connection, and the image is read only here, in this browser.',
      openHeading: 'Image',
      chooseLabel: 'Choose a D88 image (any name or extension), or drop one anywhere on this page',
      dropHere: 'Drop the image to read it',
      loading: 'Reading {name}…',
      running: 'Running {what}…',
      loaded: '{name}: {size} bytes',
      tooLarge: '{name} is {size} bytes: this page takes images of up to {limit} bytes. The command-line d88info and d88cut read it.',
      noRoom: '{name} is {size} bytes, more than this page has room for now. The command-line d88info and d88cut read it.',
      unreadable: '{name} cannot be read: {reason}',
      noFile: 'No file was dropped.',
      onlyFirst: '{count} files were dropped: only the first, {name}, is read.',
      thePage: 'the page',
      notStarted: '{program} could not be started: {reason}',
      stopped: '{program} stopped before its end: {reason}',
      reportHeading: 'Report',
      diskLabel: 'Disk',
      diskOption: 'Disk {index}',
      factsHeading: 'Disk {index}',
      factOffset: 'Offset',
      factSize: 'Size',
      factMedia: 'Media',
      factProtect: 'Write-protected',
      factName: 'Name',
      factTracks: 'Tracks present',
      factLayout: 'Layout',
      yes: 'yes',
      no: 'no',
      warningsHeading: 'Warnings',
      noWarnings: 'd88info gives no warning for this disk.',
      textReport: 'The report as d88info writes it',
      verdictHeading: 'Not read as a D88 image',
      pictureHeading: 'Picture of disk {index}',
      pictureHint: 'Select a track, in the picture or in the list of tracks, to see its sector headers.',
      pictureNone: 'd88info drew no picture: {reason}',
      pictureKeys: 'In the picture, the arrow keys move from sector to sector and from track to track, and Enter opens the one selected.',
      pictureWords: 'The picture in words',
      savePicture: 'Save the picture (SVG)',
      tracksHeading: 'Tracks',
      columnTrack: 'Track',
      columnState: 'State',
      columnSectors: 'Sectors',
      columnFirstId: 'First ID',
      columnWarnings: 'Warnings',
      tracksKeys: 'In the list of tracks, the arrow keys move from track to track, Home and End to the first and the last, and Enter opens the one selected.',
      trackButton: 'Track {index}',
      sectorsNoted: '{count} ({notes})',
      sectorsSameAs: 'the same headers as track {track}, which starts there too',
      sectorsWith: '{count} listed with track {track}',
      sectorsWithDisk: '{count} listed with disk {disk}, track {track}',
      firstWith: 'listed with track {track}',
      firstWithDisk: 'listed with disk {disk}, track {track}',
      trackHeading: 'Track {track} of disk {disk}',
      sectorsLabel: 'Sectors of track {track}: select one to see its data in hex',
      sectorsKeys: 'Among the sectors, the arrow keys move from sector to sector, Home and End to the first and the last, and Enter shows the one selected.',
      sectorButton: '{position} (R{r})',
      sectorButtonNoId: '{position}',
      dumpHeading: 'Sector {position} of track {track}',
      cutHeading: 'The twenty files',
      cutButton: 'Cut the twenty files',
      cutIntro: 'd88cut cuts its twenty files out of the first disk of the image.',
      cutLog: 'What d88cut wrote',
      filesHeading: 'Files cut',
      saveFile: 'Save {name}',
      fileSize: '{size} bytes',
      saveZip: 'Save all as one ZIP',
      saveHeading: 'Save',
      saveRaw: 'Save disk {index} as a raw image',
      saveJson: 'Save the JSON report',
      saved: '{name} is handed to the browser to save ({size} bytes).',
      exitStatus: '{program} ended with exit status {status}: {meaning}',
      // The meaning of an exit status depends on what the program was
      // asked to do: d88cut's cut, d88info's report (text, JSON or
      // picture), d88info's raw image of a disk.
      status: {
        cut: {
          0: 'every file was cut whole.',
          1: 'nothing was cut: the image could not be opened, or it holds no disk.',
          2: 'the cut ran, but at least one file came up short or could not be written: see the messages.',
        },
        report: {
          0: 'the image could be read.',
          1: 'the image could not be read as a D88 image: see the messages.',
          2: 'the report gave a warning: see the messages.',
        },
        raw: {
          0: 'the bytes of the disk were written as stored.',
          1: 'nothing was saved: d88info wrote no raw image of this disk; see its messages.',
          2: 'sectors or tracks were filled in: see the messages.',
        },
      },
      statusOther: 'a status that this page does not know.',
      footer: 'd88tools {version}: d88info and d88cut, built for the browser from the same source.',
    },
  };
  const words = kWords.en;
  const kVersion = '@D88_VERSION@';

  // An image larger than this is not read into the page: a tab's memory
  // holds it with room to spare, and no real disk image comes near it.
  const kMaxImageBytes = 512 * 1024 * 1024;

  function say(text, values) {
    return text.replace(/\{(\w+)\}/g, (all, name) =>
      values && values[name] !== undefined ? String(values[name]) : all);
  }

  function count(number) {
    return Number(number).toLocaleString('en-US');
  }

  const $ = (id) => document.getElementById(id);

  function element(tag, properties, children) {
    const node = document.createElement(tag);
    Object.assign(node, properties || {});
    for (const child of children || []) {
      node.append(child);
    }
    return node;
  }

  // The programs -------------------------------------------------------

  // Bytes as they arrive, in one growing buffer.
  class ByteSink {
    constructor() {
      this.bytes = new Uint8Array(4096);
      this.length = 0;
    }
    room(more) {
      if (this.length + more <= this.bytes.length) return;
      let size = this.bytes.length * 2;
      while (size < this.length + more) size *= 2;
      const larger = new Uint8Array(size);
      larger.set(this.view());
      this.bytes = larger;
    }
    append(chunk) {
      this.room(chunk.length);
      this.bytes.set(chunk, this.length);
      this.length += chunk.length;
    }
    view() {
      return this.bytes.subarray(0, this.length);
    }
  }

  const programs = {
    d88info: { factory: () => window.D88infoModule, wasm: 'd88info-wasm', compiled: null },
    d88cut: { factory: () => window.D88cutModule, wasm: 'd88cut-wasm', compiled: null },
  };

  // Each program's WebAssembly is compiled once, from the page itself, and
  // instantiated afresh for every run.
  function compiled(program) {
    if (!program.compiled) {
      const text = $(program.wasm).textContent.trim();
      const binary = atob(text);
      const bytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
      program.compiled = WebAssembly.compile(bytes);
    }
    return program.compiled;
  }

  // Runs |name| with |args| in the folder /run, which holds the image as
  // |imageName|. Resolves to {status, out, err, log, files}: the exit status
  // (null when the program stopped), standard output and standard error as
  // bytes, both in the order they came as [{stream, bytes}] (views into
  // |out| and |err|, not copies), and with |wantFiles| the files the
  // program left in /run beside the image.
  async function run(name, args, image, imageName, wantFiles) {
    const program = programs[name];
    const sinks = { out: new ByteSink(), err: new ByteSink() };
    // The order of the two streams, as stretches of their sinks.
    const log = []; // [{stream, from, to}]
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
    const wasmModule = await compiled(program);
    const instance = await program.factory()({
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasmModule, imports).then((made) => receive(made));
        return {};
      },
      // Standard output and standard error as devices of their own, not
      // a terminal, as when a user redirects them.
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
    // canOwn: the file system keeps the page's bytes as the file's, no copy.
    fs.writeFile('/run/' + imageName, image, { canOwn: true });
    fs.chdir('/run');
    let status = null;
    let stopped = null;
    try {
      status = instance.callMain(args);
    } catch (fault) {
      stopped = fault && fault.message ? fault.message : String(fault);
    }
    const files = [];
    if (wantFiles && stopped === null) {
      for (const entry of fs.readdir('/run').sort()) {
        if (entry === '.' || entry === '..' || entry === imageName) continue;
        const where = '/run/' + entry;
        if (!fs.isFile(fs.stat(where).mode)) continue;
        files.push({ name: entry, bytes: fs.readFile(where) });
      }
    }
    const views = { out: sinks.out.view(), err: sinks.err.view() };
    return {
      status,
      stopped,
      out: views.out,
      err: views.err,
      log: log.map(({ stream, from, to }) => ({ stream, bytes: views[stream].subarray(from, to) })),
      files,
    };
  }

  const utf8 = new TextDecoder('utf-8');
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

  // The page's state -----------------------------------------------------

  const state = {
    generation: 0, // raised by every new image; older runs then show nothing
    name: null,
    bytes: null, // the image: the page's one copy of it
    disk: 0,
    picture: null, // the selected disk's SVG as bytes
    files: [], // d88cut's files
    urls: [],
  };

  // How many reads and actions are under way, on the body as data-pending,
  // so that a script driving the page (its tests) knows when it is done.
  let pending = 0;
  function busyWith(promise) {
    document.body.dataset.pending = String(++pending);
    const done = () => {
      document.body.dataset.pending = String(--pending);
    };
    promise.then(done, done);
    return promise;
  }

  // Actions run one after the other, so that a click during a run waits.
  let queue = Promise.resolve();
  function act(work) {
    const generation = state.generation;
    const next = queue.then(async () => {
      if (generation !== state.generation) return null;
      // The page shows that it works before a run takes the thread.
      document.body.classList.add('busy');
      await paint();
      try {
        return await work(generation);
      } finally {
        $('busy').textContent = '';
        document.body.classList.remove('busy');
      }
    });
    queue = next.catch((fault) => {
      showStatus(say(words.stopped, { program: words.thePage, reason: fault && fault.message }), true);
    });
    busyWith(queue);
    return next;
  }

  function current(generation) {
    return generation === state.generation;
  }

  function showStatus(text, isError) {
    const status = $('status');
    status.textContent = text;
    status.classList.toggle('error', !!isError);
  }

  // Lets the browser show what changed before a run takes the thread.
  function paint() {
    return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  }

  async function runShown(name, args, wantFiles) {
    $('busy').textContent = say(words.running, { what: name });
    return run(name, args, state.bytes, state.name, wantFiles);
  }

  // d88info's arguments for the chosen image: the options, then "--" so
  // that an image whose name begins with "-" is still an image.
  function infoArgs(...options) {
    return [...options, '--', state.name];
  }

  // |action| is 'cut', 'report' or 'raw': what the program was asked to do.
  function exitWords(program, action, result) {
    if (result.stopped !== null) return say(words.stopped, { program, reason: result.stopped });
    const meaning = words.status[action][result.status] || words.statusOther;
    return say(words.exitStatus, { program, status: result.status, meaning });
  }

  // A program's output as lines, messages marked as such, in the order
  // they came.
  function showLog(pre, result) {
    pre.replaceChildren();
    for (const part of result.log) {
      for (const line of decodeLines(part.bytes)) {
        const span = element('span', { className: part.stream === 'err' ? 'message' : 'line' });
        span.textContent = line + '\n';
        pre.append(span);
      }
    }
  }

  function save(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
    state.urls.push(url);
    const link = element('a', { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    return say(words.saved, { name, size: count(bytes.length) });
  }

  function baseName() {
    return state.name.replace(/\.[^.]*$/, '') || state.name;
  }

  // Choosing an image ---------------------------------------------------------

  function reset() {
    state.generation += 1;
    state.bytes = null;
    state.name = null;
    state.disk = 0;
    state.picture = null;
    state.files = [];
    for (const url of state.urls) URL.revokeObjectURL(url);
    state.urls = [];
    for (const id of ['report', 'picture', 'track', 'cut', 'save']) $(id).hidden = true;
    for (const id of ['facts', 'warnings-list', 'text-report', 'svg', 'picture-words', 'tracks-body',
      'track-headers', 'sectors', 'dump', 'cut-log', 'cut-files', 'save-log']) {
      $(id).replaceChildren();
    }
    for (const id of ['cut-status', 'save-status', 'dump-heading', 'facts-heading', 'verdict', 'picture-saved',
      'cut-saved']) {
      $(id).textContent = '';
    }
    $('report-details').open = false;
    $('verdict-box').hidden = true;
    $('picture-keys').hidden = true;
    $('disk-choice').hidden = true;
    $('zip').hidden = true;
    $('files-heading').hidden = true;
  }

  // The moments the page's benchmark reads, in the browser's performance
  // timeline: d88-chosen (an image or a disk), d88-picture-shown (the report's text and the
  // picture of the disk on the screen), d88-disk-shown (its facts and list
  // of tracks too), d88-cut-start, d88-cut-shown.
  async function open(file) {
    performance.clearMarks();
    performance.mark('d88-chosen');
    reset();
    document.body.dataset.opened = String(state.generation);
    const generation = state.generation;
    if (file.size > kMaxImageBytes) {
      showStatus(say(words.tooLarge,
        { name: file.name, size: count(file.size), limit: count(kMaxImageBytes) }), true);
      return;
    }
    showStatus(say(words.loading, { name: file.name }));
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (fault) {
      if (!current(generation)) return;
      if (fault instanceof RangeError) {
        // The browser could not find room for the file's bytes.
        showStatus(say(words.noRoom, { name: file.name, size: count(file.size) }), true);
      } else {
        showStatus(say(words.unreadable,
          { name: file.name, reason: (fault && (fault.message || fault.name)) || String(fault) }), true);
      }
      return;
    }
    if (!current(generation)) return;
    state.bytes = bytes;
    state.name = file.name;
    showStatus(say(words.loaded, { name: file.name, size: count(bytes.length) }));
    $('cut').hidden = false;
    await act((g) => showDisk(g, 0));
  }

  // The report of one disk: its text, its JSON for the facts and the list
  // of tracks, and its picture.
  async function showDisk(generation, disk) {
    state.disk = disk;
    $('track').hidden = true;
    const text = await runShown('d88info', infoArgs('--disk', String(disk)));
    if (!current(generation)) return;
    $('report').hidden = false;
    showLog($('text-report'), text);
    if (text.status !== 0) {
      // Not a D88 image, or none that d88info can read: its own verdict.
      $('verdict-box').hidden = false;
      $('verdict').textContent = decodeLines(text.out).concat(decodeLines(text.err)).join('\n');
      $('report-details').open = true;
      $('facts').replaceChildren();
      $('warnings-box').hidden = true;
      return;
    }
    $('verdict-box').hidden = true;
    $('warnings-box').hidden = false;
    showWarnings(text);
    $('save').hidden = false;
    $('save-raw').textContent = say(words.saveRaw, { index: disk });
    // The report's text and the picture first; then the facts laid out and
    // the list of tracks, from the JSON report.
    await showPicture(generation, disk);
    if (!current(generation)) return;
    await paint();
    performance.mark('d88-picture-shown');
    const json = await runShown('d88info', infoArgs('--json', '--disk', String(disk)));
    if (!current(generation)) return;
    const report = parseReport(json);
    if (report) {
      showDiskChoice(report.file.disks_indexed, disk);
      showFacts(report.disks[0]);
      showTracks(report.disks[0]);
    }
    await paint();
    performance.mark('d88-disk-shown');
  }

  // d88info's JSON report from a run, or null when it wrote none.
  function parseReport(result) {
    try {
      return JSON.parse(utf8.decode(result.out));
    } catch (fault) {
      return null;
    }
  }

  function showWarnings(text) {
    const list = $('warnings-list');
    list.replaceChildren();
    for (const line of decodeLines(text.out).concat(decodeLines(text.err))) {
      if (line.startsWith('warning: ')) list.append(element('li', { textContent: line }));
    }
    if (!list.children.length) list.append(element('li', { textContent: words.noWarnings, className: 'none' }));
  }

  function showDiskChoice(disks, selected) {
    const select = $('disk');
    select.replaceChildren();
    for (let i = 0; i < disks; ++i) {
      select.append(element('option', { value: String(i), textContent: say(words.diskOption, { index: i }) }));
    }
    select.value = String(selected);
    $('disk-choice').hidden = disks < 2;
  }

  function hex(number, digits) {
    return '0x' + Number(number).toString(16).padStart(digits, '0');
  }

  function showFacts(disk) {
    $('facts-heading').textContent = say(words.factsHeading, { index: disk.index });
    const facts = [
      [words.factName, disk.name],
      [words.factMedia, `${disk.media.label} (${hex(disk.media.byte, 2)})`],
      [words.factProtect, disk.protect ? `${words.yes} (${hex(disk.protect, 2)})` : words.no],
      [words.factOffset, `${count(disk.offset)} (${hex(disk.offset, 8)})`],
      [words.factSize, count(disk.size)],
      [words.factTracks, count(disk.tracks_present)],
      [words.factLayout, disk.layout && disk.layout.summary],
    ];
    const list = $('facts');
    list.replaceChildren();
    for (const [term, value] of facts) {
      if (value === undefined || value === null) continue;
      list.append(element('dt', { textContent: term }), element('dd', { textContent: String(value) }));
    }
  }

  function sectorId(sector) {
    return `C${sector.c} H${sector.h} R${sector.r} N${sector.n}`;
  }

  // A track's headers by position, as a report lists them. No header is
  // listed twice in one report: a track that starts where an earlier one
  // does has same_as and no sectors, and a track whose headers lie partly
  // in a stretch listed before names those as runs in |elsewhere|
  // ({sector, count, disk, track, offset}: the first position, how many,
  // where they are listed, the file offset of the run's first header);
  // its |sectors| are the others, in position order. Gives [{position,
  // sector, run}] with |sector| null where the header is listed elsewhere.
  function trackPositions(track) {
    const own = track.sectors || [];
    const runs = track.elsewhere || [];
    const total = runs.reduce((sum, run) => sum + run.count, own.length);
    const positions = [];
    let next = 0;
    let r = 0;
    for (let position = 1; position <= total; ++position) {
      while (r < runs.length && position >= runs[r].sector + runs[r].count) ++r;
      if (r < runs.length && position >= runs[r].sector) {
        positions.push({ position, sector: null, run: runs[r] });
      } else {
        positions.push({ position, sector: own[next++] || null, run: null });
      }
    }
    return positions;
  }

  // What the list of tracks says of each track: how many sectors it holds
  // and the ID of its first, both true also for a track whose headers the
  // report gives with another track. The first ID of such a track is
  // found by the offset of its header among the headers the disk's report
  // lists; when that is in another disk it is named, not shown.
  function trackSummaries(disk) {
    const byIndex = new Map();
    const byHeader = new Map(); // file offset of a header -> its sector object
    for (const track of disk.tracks || []) {
      byIndex.set(track.index, track);
      for (const sector of track.sectors || []) byHeader.set(sector.data_offset - 16, sector);
    }
    const summaries = new Map();
    const summary = (track) => {
      if (summaries.has(track.index)) return summaries.get(track.index);
      let result;
      const sameAs = track.same_as ?? null;
      const earlier = sameAs === null ? null : byIndex.get(sameAs);
      if (sameAs !== null) {
        // The earlier track tells the count and the first ID; it starts
        // at the same offset and has no same_as of its own.
        const theirs = earlier && earlier.index < track.index ? summary(earlier)
          : { count: null, first: '' };
        result = { count: theirs.count, notes: [say(words.sectorsSameAs, { track: sameAs })], first: theirs.first };
      } else {
        const positions = trackPositions(track);
        const notes = (track.elsewhere || []).map((run) => say(run.disk === disk.index ? words.sectorsWith
          : words.sectorsWithDisk, { count: count(run.count), disk: run.disk, track: run.track }));
        let first = '';
        const at = positions[0];
        if (at && at.sector) {
          first = sectorId(at.sector);
        } else if (at && at.run) {
          const found = at.run.disk === disk.index ? byHeader.get(at.run.offset) : undefined;
          first = found ? sectorId(found) : say(at.run.disk === disk.index ? words.firstWith : words.firstWithDisk,
            { disk: at.run.disk, track: at.run.track });
        }
        // An empty track's one header says that it holds no sector.
        result = { count: track.state === 'empty' ? 0 : positions.length, notes, first };
      }
      summaries.set(track.index, result);
      return result;
    };
    return (disk.tracks || []).map((track) => ({ track, ...summary(track) }));
  }

  function showTracks(disk) {
    const body = $('tracks-body');
    body.replaceChildren();
    for (const { track, count: sectors, notes, first } of trackSummaries(disk)) {
      const button = element('button', {
        type: 'button',
        className: 'track-button',
        textContent: say(words.trackButton, { index: track.index }),
        tabIndex: body.children.length ? -1 : 0,
      });
      button.dataset.track = String(track.index);
      button.addEventListener('click', () => act((g) => showTrack(g, track.index)));
      const warnings = (track.warnings || []).map((w) => w.text).join('; ');
      body.append(element('tr', {}, [
        element('td', {}, [button]),
        element('td', { textContent: track.state }),
        element('td', {
          textContent: sectors === null ? notes.join('; ')
            : notes.length ? say(words.sectorsNoted, { count: count(sectors), notes: notes.join('; ') })
              : count(sectors),
        }),
        element('td', { textContent: first }),
        element('td', { textContent: warnings }),
      ]));
    }
  }

  // A list of buttons that is one stop of the tab key: the arrow keys move
  // among them, Home and End to the first and the last, Enter and Space
  // press the one selected. Only that one has tabindex 0.
  function rove(container) {
    const buttons = () => [...container.querySelectorAll('button')];
    container.addEventListener('keydown', (event) => {
      const all = buttons();
      const at = all.indexOf(event.target);
      if (at < 0) return;
      const to = {
        ArrowUp: at - 1, ArrowLeft: at - 1, ArrowDown: at + 1, ArrowRight: at + 1, Home: 0, End: all.length - 1,
      }[event.key];
      if (to === undefined) return;
      event.preventDefault();
      if (to >= 0 && to < all.length) all[to].focus();
    });
    // The one focused, by keyboard, pointer or screen reader, becomes the
    // stop.
    container.addEventListener('focusin', (event) => {
      if (event.target.closest('button')) selectIn(container, event.target.closest('button'));
    });
  }

  function selectIn(container, button) {
    if (!button || button.tabIndex === 0) return;
    for (const other of container.querySelectorAll('button[tabindex="0"]')) other.tabIndex = -1;
    button.tabIndex = 0;
  }

  async function showPicture(generation, disk) {
    const result = await runShown('d88info', infoArgs('--svg', '--disk', String(disk)));
    if (!current(generation)) return;
    $('picture').hidden = false;
    $('picture-heading').textContent = say(words.pictureHeading, { index: disk });
    const box = $('svg');
    box.replaceChildren();
    $('picture-words').replaceChildren();
    state.picture = null;
    // The HTML parser takes the picture as inline SVG, faster than the XML
    // parser would.
    const holder = document.createElement('div');
    if (result.status === 0) holder.innerHTML = utf8.decode(result.out);
    const svg = holder.querySelector('svg');
    if (!svg) {
      $('picture-hint').textContent = say(words.pictureNone,
        { reason: [exitWords('d88info', 'report', result)].concat(decodeLines(result.err)).join(' ') });
      $('save-picture').hidden = true;
      $('picture-words-box').hidden = true;
      return;
    }
    state.picture = result.out;
    $('save-picture').hidden = false;
    $('picture-words-box').hidden = false;
    $('picture-hint').textContent = words.pictureHint;
    box.append(svg);
    linkPicture(svg);
    // A picture whose cells can be chosen is a group of them to a screen
    // reader, not one image.
    const linked = !!svg.querySelector('.linked');
    svg.setAttribute('role', linked ? 'group' : 'img');
    svg.setAttribute('aria-labelledby', 'picture-heading');
    $('picture-keys').hidden = !linked;
    $('picture-words-box').open = false;
  }

  // The picture's words, each of its texts and titles once, in order: put
  // on the page when they are asked for.
  function showPictureWords() {
    const list = $('picture-words');
    const svg = $('svg').querySelector('svg');
    if (!$('picture-words-box').open || !svg || list.children.length) return;
    const seen = new Set();
    const items = [];
    for (const node of svg.querySelectorAll('text, title')) {
      const words = node.textContent.trim();
      if (!words || seen.has(words)) continue;
      seen.add(words);
      items.push(element('li', { textContent: words }));
    }
    list.append(...items);
  }

  // The picture's tracks and sectors open what the list of tracks opens,
  // by pointer and by keyboard. The picture names them in its own words: a
  // row's label begins with the track's index, and a cell's title with
  // "track T, sector K"; the page takes them from there. The picture is one
  // stop of the tab key; the arrow keys move from cell to cell within it.
  function linkPicture(svg) {
    const rows = []; // [{track, nodes: [label, cells...]}] in drawn order
    const rowOf = new Map();
    const place = (node, track, sector) => {
      node.setAttribute('data-track', track);
      if (sector !== undefined) node.setAttribute('data-sector', sector);
      node.setAttribute('role', 'button');
      node.setAttribute('tabindex', '-1');
      node.setAttribute('class', (node.getAttribute('class') || '') + ' linked');
      let row = rowOf.get(track);
      if (!row) {
        row = { track, nodes: [] };
        rowOf.set(track, row);
        rows.push(row);
      }
      row.nodes.push(node);
    };
    const named = /(?:^|, )track (\d+)(?:, sector (\d+))?/;
    const label = /^(\d+)\b/;
    for (const node of svg.querySelectorAll('text.d88-id, :not(svg) > title')) {
      if (node.nodeName === 'title') {
        const match = named.exec(node.textContent);
        if (match) place(node.parentNode, match[1], match[2]);
      } else {
        const match = label.exec(node.textContent);
        if (match) {
          node.setAttribute('aria-label', say(words.trackButton, { index: match[1] }));
          place(node, match[1]);
        }
      }
    }
    if (!rows.length) return;
    let focused = rows[0].nodes[0];
    focused.setAttribute('tabindex', '0');
    const moveTo = (node) => {
      if (!node) return;
      focused.setAttribute('tabindex', '-1');
      focused = node;
      focused.setAttribute('tabindex', '0');
      if (document.activeElement !== node) focused.focus();
    };
    const open = (node) => {
      const track = Number(node.dataset.track);
      const sector = node.dataset.sector === undefined ? null : Number(node.dataset.sector);
      act(async (g) => {
        await showTrack(g, track);
        if (sector !== null) await showSector(g, track, sector);
      });
    };
    svg.addEventListener('click', (event) => {
      const node = event.target.closest('.linked');
      if (!node) return;
      moveTo(node);
      open(node);
    });
    svg.addEventListener('keydown', (event) => {
      const node = event.target.closest('.linked');
      if (!node) return;
      const row = rowOf.get(node.dataset.track);
      const rowIndex = rows.indexOf(row);
      const at = row.nodes.indexOf(node);
      const step = { ArrowLeft: [0, -1], ArrowRight: [0, 1], ArrowUp: [-1, 0], ArrowDown: [1, 0] }[event.key];
      if (event.key === 'Enter' || event.key === ' ') {
        open(node);
      } else if (step) {
        const next = rows[rowIndex + step[0]];
        if (step[0] !== 0 && next) {
          moveTo(next.nodes[Math.min(at, next.nodes.length - 1)]);
        } else if (step[1] !== 0) {
          moveTo(row.nodes[at + step[1]]);
        }
      } else if (event.key === 'Home') {
        moveTo(row.nodes[0]);
      } else if (event.key === 'End') {
        moveTo(row.nodes[row.nodes.length - 1]);
      } else {
        return;
      }
      event.preventDefault();
    });
    // Only the one selected is a stop of the tab key; a cell that gets the
    // focus otherwise (a click, a screen reader) becomes it.
    svg.addEventListener('focusin', (event) => {
      const node = event.target.closest('.linked');
      if (node && node !== focused) moveTo(node);
    });
  }

  async function showTrack(generation, track) {
    const result = await runShown('d88info', infoArgs('--disk', String(state.disk), '--track', String(track)));
    if (!current(generation)) return;
    $('track').hidden = false;
    $('track-heading').textContent = say(words.trackHeading, { track, disk: state.disk });
    showLog($('track-headers'), result);
    $('dump').replaceChildren();
    $('dump-heading').textContent = '';
    const sectors = $('sectors');
    sectors.replaceChildren();
    sectors.setAttribute('aria-label', say(words.sectorsLabel, { track }));
    selectIn($('tracks-body'), $('tracks-body').querySelector(`button[data-track="${track}"]`));
    // The buttons come from d88info's listing of this one track, which
    // gives every header of it: the disk's report gives a header once, with
    // the first track that holds it.
    const json = await runShown('d88info',
      infoArgs('--json', '--disk', String(state.disk), '--track', String(track)));
    if (!current(generation)) return;
    const report = parseReport(json);
    const listed = report?.disks?.[0]?.tracks?.find((t) => t.index === track) ?? null;
    for (const { position, sector } of listed ? trackPositions(listed) : []) {
      const button = element('button', {
        type: 'button',
        textContent: sector ? say(words.sectorButton, { position, r: sector.r })
          : say(words.sectorButtonNoId, { position }),
        tabIndex: position === 1 ? 0 : -1,
      });
      button.dataset.sector = String(position);
      button.addEventListener('click', () => act((g) => showSector(g, track, position)));
      sectors.append(button);
    }
    $('track').scrollIntoView({ block: 'nearest' });
  }

  async function showSector(generation, track, position) {
    const result = await runShown('d88info', infoArgs('--disk', String(state.disk), '--track',
      String(track), '--sector', String(position), '--dump'));
    if (!current(generation)) return;
    $('dump-heading').textContent = say(words.dumpHeading, { position, track });
    showLog($('dump'), result);
  }

  // What the page hands out ----------------------------------------------------

  async function cut(generation) {
    performance.mark('d88-cut-start');
    const result = await runShown('d88cut', [state.name], true);
    if (!current(generation)) return;
    showLog($('cut-log'), result);
    const status = $('cut-status');
    status.textContent = exitWords('d88cut', 'cut', result);
    status.classList.toggle('error', result.status !== 0);
    state.files = result.files;
    const list = $('cut-files');
    list.replaceChildren();
    for (const file of result.files) {
      const button = element('button', { type: 'button', textContent: say(words.saveFile, { name: file.name }) });
      button.dataset.file = file.name;
      button.addEventListener('click', () => {
        $('cut-saved').textContent = save(file.name, file.bytes);
      });
      list.append(element('li', {}, [
        button, ' ', element('span', { textContent: say(words.fileSize, { size: count(file.bytes.length) }) })]));
    }
    $('files-heading').hidden = result.files.length === 0;
    $('zip').hidden = result.files.length === 0;
    await paint();
    performance.mark('d88-cut-shown');
  }

  function saveZip() {
    const entries = {};
    for (const file of state.files) entries[file.name] = [file.bytes, { level: 9 }];
    // The files' times in the ZIP: the moment they were cut is not kept, so
    // they carry the moment of saving.
    const zip = window.fflate.zipSync(entries, { mtime: new Date() });
    $('cut-saved').textContent = save(`${baseName()}-files.zip`, zip, 'application/zip');
  }

  // A file d88info writes on its standard output, handed out to save when
  // |holds| says the run gave one; its messages and its exit status in
  // words are shown either way.
  async function saveOutput(generation, options, action, holds, name, type) {
    const result = await runShown('d88info', infoArgs(...options));
    if (!current(generation)) return;
    showLog($('save-log'), { log: result.log.filter((part) => part.stream === 'err') });
    let text = exitWords('d88info', action, result);
    if (result.stopped === null && holds(result)) {
      text = save(name, result.out, type) + ' ' + text;
    }
    $('save-status').textContent = text;
  }

  function saveRaw(generation) {
    return saveOutput(generation, ['--disk', String(state.disk), '--raw'], 'raw',
      (result) => result.status !== 1, `${baseName()}-disk${state.disk}.img`);
  }

  function saveJson(generation) {
    return saveOutput(generation, ['--json'], 'report',
      (result) => result.out.length > 0, `${baseName()}.json`, 'application/json');
  }

  // Wiring ---------------------------------------------------------------------

  function fillWords() {
    document.title = words.pageTitle;
    $('cut-log').setAttribute('aria-label', words.cutLog);
    for (const node of document.querySelectorAll('[data-word]')) {
      node.textContent = say(words[node.dataset.word], { version: kVersion });
    }
  }

  function start() {
    document.body.dataset.pending = '0';
    fillWords();
    reset();
    const input = $('file');
    input.addEventListener('change', () => {
      if (!input.files.length) return;
      const file = input.files[0];
      // Cleared, so that choosing the same file again reads it again.
      input.value = '';
      busyWith(open(file));
    });
    // A drop anywhere on the page.
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dropping');
    });
    document.addEventListener('dragleave', (event) => {
      if (!event.relatedTarget) document.body.classList.remove('dropping');
    });
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dropping');
      const files = event.dataTransfer ? event.dataTransfer.files : [];
      if (!files.length) {
        showStatus(words.noFile, true);
        return;
      }
      busyWith(open(files[0])).then(() => {
        if (files.length > 1) {
          showStatus(say(words.onlyFirst, { count: files.length, name: files[0].name }));
        }
      });
    });
    $('picture-words-box').addEventListener('toggle', showPictureWords);
    rove($('tracks-body'));
    rove($('sectors'));
    $('disk').addEventListener('change', () => {
      const disk = Number($('disk').value);
      performance.clearMarks();
      performance.mark('d88-chosen');
      act((g) => showDisk(g, disk));
    });
    $('cut-button').addEventListener('click', () => act(cut));
    $('zip').addEventListener('click', saveZip);
    $('save-raw').addEventListener('click', () => act(saveRaw));
    $('save-json').addEventListener('click', () => act(saveJson));
    $('save-picture').addEventListener('click', () => {
      if (state.picture) {
        $('picture-saved').textContent =
          save(`${baseName()}-disk${state.disk}.svg`, state.picture, 'image/svg+xml');
      }
    });
    // Both programs compiled while the user chooses a file.
    Promise.all([compiled(programs.d88info), compiled(programs.d88cut)]).then(
      () => document.body.setAttribute('data-ready', 'true'),
      (fault) => showStatus(say(words.notStarted, { program: 'd88info', reason: fault.message }), true));
  }

  start();
})();
