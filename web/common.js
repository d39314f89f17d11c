// What every part of the page shares: its elements, its state, and the
// queue of actions, each of which runs the programs and shows what they
// write.
'use strict';

(function (d88) {
  const { words, say } = d88;

  const $ = (id) => document.getElementById(id);

  function element(tag, properties, children) {
    const node = document.createElement(tag);
    Object.assign(node, properties || {});
    for (const child of children || []) {
      node.append(child);
    }
    return node;
  }

  const state = {
    generation: 0, // raised by every new image; older runs then show nothing
    name: null,
    size: 0, // of the image, in bytes
    disk: 0,
    picture: null, // the selected disk's SVG as bytes
    files: [], // d88cut's files
    trackLog: null, // the listing of the track shown, as {out, err} lines
    track: null, // the track shown and the sector of it dumped, if any
    sector: null,
    urls: [],
  };

  function current(generation) {
    return generation === state.generation;
  }

  function showStatus(text, isError) {
    const status = $('status');
    status.textContent = text;
    status.classList.toggle('error', !!isError);
  }

  // The next frame: what changed is then on the screen.
  function paint() {
    return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  }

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
  // The programs run in a worker, so the page answers meanwhile, and shows
  // that they run.
  let queue = Promise.resolve();
  function act(work) {
    const generation = state.generation;
    const next = queue.then(async () => {
      if (!current(generation)) return null;
      document.body.classList.add('busy');
      try {
        return await work(generation);
      } finally {
        $('busy').textContent = '';
        $('busy-bar').hidden = true;
        document.body.classList.remove('busy');
      }
    });
    queue = next.catch((fault) => {
      showStatus(say(words.stopped, { program: words.thePage, reason: fault && fault.message }), true);
    });
    busyWith(queue);
    return next;
  }

  // Says which program runs, with a bar that moves while it does.
  function showRunning(program) {
    $('busy').textContent = say(words.running, { what: program });
    $('busy-bar').hidden = false;
  }

  function baseName() {
    return state.name.replace(/\.[^.]*$/, '') || state.name;
  }

  // d88info's arguments for the chosen image: the options, then "--" so
  // that an image whose name begins with "-" is still an image.
  function infoArgs(...options) {
    return [...options, '--', state.name];
  }

  Object.assign(d88, {
    $, element, state, current, showStatus, paint, busyWith, act, showRunning, baseName, infoArgs,
  });
})(self.d88page || (self.d88page = {}));
