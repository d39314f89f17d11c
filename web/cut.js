// What the page hands out: d88cut's twenty files, one by one or in one
// ZIP, each listed whole or short with d88cut's reason; d88info's raw
// image of a disk, its JSON report and its picture.
'use strict';

(function (d88) {
  const { words, say, count, $, element, state, current, baseName, infoArgs, programs } = d88;

  // Hands |bytes| to the browser to save as |name|; gives the words that
  // say so.
  function save(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
    state.urls.push(url);
    const link = element('a', { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    return say(words.saved, { name, size: count(bytes.length) });
  }

  // The files in the order d88cut cut them, from its output: each progress
  // line, "cutting ... NAME", names the file it begins, and d88cut says what
  // kept a file short, or unwritten, right after that line, in a message
  // that begins with the file's name. Gives [{name, file, message}]: the
  // file written (null when none was) and the message's words after the
  // name (null when the file is whole).
  const kProgress = 'cutting ... ';
  function cutOrder(result) {
    const entries = [];
    const byName = new Map(result.files.map((file) => [file.name, file]));
    for (const { stream, line } of programs.logLines(result)) {
      if (stream === 'out') {
        const name = line.startsWith(kProgress) ? line.slice(kProgress.length) : line;
        entries.push({ name, file: byName.get(name) || null, message: null });
        byName.delete(name);
      } else {
        const last = entries[entries.length - 1];
        if (last && last.message === null && line.startsWith(last.name + ': ')) {
          last.message = line.slice(last.name.length + 2);
        }
      }
    }
    // A file left that no progress line named, last, as it is.
    for (const [name, file] of byName) entries.push({ name, file, message: null });
    return entries;
  }

  // An entry of cutOrder() as an item of a list of files cut: a button that
  // saves the file under its own name, without its folders, and says so in
  // the element |savedId|; whole, or short with d88cut's reason.
  function fileEntry({ name, file, message }, savedId) {
    if (!file) {
      return element('li', { className: 'short', textContent: say(words.fileNotWritten, { name, message }) });
    }
    const button = element('button', { type: 'button', textContent: say(words.saveFile, { name }) });
    button.dataset.file = name;
    button.addEventListener('click', () => {
      $(savedId).textContent = save(name.slice(name.lastIndexOf('/') + 1), file.bytes);
    });
    const size = count(file.bytes.length);
    return element('li', { className: message === null ? 'whole' : 'short' }, [
      button, ' ',
      element('span', {
        textContent: message === null ? say(words.fileWhole, { size }) : say(words.fileShort, { size, message }),
      })]);
  }

  // The moments the page's benchmark reads: d88-cut-start, d88-cut-shown.
  async function cut(generation) {
    performance.mark('d88-cut-start');
    const result = await programs.run('d88cut', [state.name], true);
    if (!current(generation)) return;
    programs.showLog($('cut-log'), result);
    const status = $('cut-status');
    status.textContent = programs.exitWords('d88cut', 'cut', result);
    status.classList.toggle('error', result.status !== 0);
    state.files = result.files;
    const entries = cutOrder(result);
    $('cut-files').replaceChildren(...entries.map((entry) => fileEntry(entry, 'cut-saved')));
    $('files-heading').hidden = entries.length === 0;
    $('zip').hidden = result.files.length === 0;
    await d88.paint();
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
    const result = await programs.run('d88info', infoArgs(...options));
    if (!current(generation)) return;
    programs.showLog($('save-log'), { log: result.log.filter((part) => part.stream === 'err') });
    let text = programs.exitWords('d88info', action, result);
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

  function savePicture() {
    if (state.picture) {
      $('picture-saved').textContent = save(`${baseName()}-disk${state.disk}.svg`, state.picture, 'image/svg+xml');
    }
  }

  d88.cut = { save, cutOrder, fileEntry, cut, saveZip, saveRaw, saveJson, savePicture };
})(self.d88page || (self.d88page = {}));
