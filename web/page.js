// The page of d88cut and d88info: it runs the two programs, built for the
// browser from the same source, on the image the user chooses, and shows
// what they write. Every fact on the page comes from the programs' own
// output; the page only lays it out and hands their files out.
//
// This part chooses the image and wires the page's controls to the other
// parts: words.js (the words), common.js (state and the queue of
// actions), programs.js and worker.js (the programs), report.js,
// picture.js, tracks.js, cut.js and files.js (what is shown and handed
// out).
'use strict';

(function (d88) {
  const {
    words, say, count, $, state, current, showStatus, busyWith, act, programs, startingLanguage, setLanguage,
    currentLanguage,
  } = d88;
  const kVersion = '@D88_VERSION@';

  // An image larger than this is not read into the page: a tab's memory
  // holds it with room to spare, and no real disk image comes near it.
  const kMaxImageBytes = 512 * 1024 * 1024;

  function reset() {
    state.generation += 1;
    state.name = null;
    state.disk = 0;
    state.picture = null;
    state.files = [];
    state.trackLog = null;
    state.track = null;
    state.sector = null;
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
    $('dump-heading').hidden = true;
    $('facts-heading').hidden = true;
    d88.files.reset();
  }

  // The moment the page's benchmark reads first, in the browser's
  // performance timeline: d88-chosen (an image or a disk).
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
    state.name = file.name;
    const size = bytes.length;
    state.size = size;
    // The worker takes the bytes: the page keeps no copy.
    await programs.setImage(file.name, bytes);
    if (!current(generation)) return;
    showStatus(say(words.loaded, { name: file.name, size: count(size) }));
    await act((g) => d88.report.showDisk(g, 0));
    await act((g) => d88.files.list(g, 0));
  }

  function fillWords() {
    document.documentElement.lang = currentLanguage();
    for (const button of document.querySelectorAll('#languages button')) {
      button.setAttribute('aria-pressed', String(button.dataset.language === currentLanguage()));
    }
    $('languages').setAttribute('aria-label', words.languages);
    document.title = words.pageTitle;
    $('cut-log').setAttribute('aria-label', words.cutLog);
    $('fs-cut-log').setAttribute('aria-label', words.fsCutLog);
    for (const node of document.querySelectorAll('[data-word]')) {
      node.textContent = say(words[node.dataset.word], { version: kVersion });
    }
  }

  // The page in |chosen|: its own words, and what the programs wrote for
  // what is shown, run again under that language's locale. What was
  // saved is not said again.
  function switchTo(chosen) {
    if (chosen === currentLanguage()) return;
    setLanguage(chosen, true);
    fillWords();
    if (state.name === null) return;
    showStatus(say(words.loaded, { name: state.name, size: count(state.size) }));
    for (const id of ['save-status', 'picture-saved', 'cut-saved', 'fs-saved']) $(id).textContent = '';
    $('save-log').replaceChildren();
    const { disk, track, sector } = state;
    const cutShown = $('cut-log').childNodes.length > 0 || !$('files-heading').hidden;
    const filesCutShown = $('fs-cut-log').childNodes.length > 0 || !$('fs-cut-heading').hidden;
    act((g) => d88.report.showDisk(g, disk));
    act((g) => d88.files.list(g, disk));
    if (track !== null) act((g) => d88.tracks.showTrack(g, track, { quiet: true }));
    if (track !== null && sector !== null) act((g) => d88.tracks.showSector(g, track, sector));
    if (cutShown) act(d88.cut.cut);
    if (filesCutShown) act(d88.files.cut);
  }

  function start() {
    document.body.dataset.pending = '0';
    setLanguage(startingLanguage(), false);
    fillWords();
    for (const button of document.querySelectorAll('#languages button')) {
      button.addEventListener('click', () => switchTo(button.dataset.language));
    }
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
    $('picture-words-box').addEventListener('toggle', d88.picture.showWords);
    d88.tracks.rove($('tracks-body'));
    d88.tracks.rove($('sectors'));
    $('disk').addEventListener('change', () => {
      const disk = Number($('disk').value);
      performance.clearMarks();
      performance.mark('d88-chosen');
      act((g) => d88.report.showDisk(g, disk));
      act((g) => d88.files.list(g, disk));
    });
    $('cut-button').addEventListener('click', () => act(d88.cut.cut));
    $('zip').addEventListener('click', d88.cut.saveZip);
    $('fs-cut-button').addEventListener('click', () => act(d88.files.cut));
    $('fs-zip').addEventListener('click', d88.files.saveZip);
    $('save-raw').addEventListener('click', () => act(d88.cut.saveRaw));
    $('save-json').addEventListener('click', () => act(d88.cut.saveJson));
    $('save-picture').addEventListener('click', d88.cut.savePicture);
    // Both programs compiled while the user chooses a file.
    programs.start().then(
      () => document.body.setAttribute('data-ready', 'true'),
      (fault) => showStatus(say(words.notStarted, { program: 'd88info', reason: fault.message }), true));
  }

  start();
})(self.d88page || (self.d88page = {}));
