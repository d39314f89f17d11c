// The files of a disk's own file system: d88info's listing of those of
// the disk chosen, with the file system found on it or why none was, and
// d88cut's cut by the first disk's directory, each file handed out on its
// own or all of them in one ZIP that keeps their folders.
'use strict';

(function (d88) {
  const { words, say, count, $, element, current, baseName, infoArgs, programs } = d88;

  let cutResult = null; // d88cut --files's run: its files and folders

  function reset() {
    cutResult = null;
    $('files').hidden = true;
    $('fs-cut').hidden = true;
    $('fs-cut-heading').hidden = true;
    $('fs-zip').hidden = true;
    for (const id of ['fs-disk', 'fs-cut-log', 'fs-cut-files']) $(id).replaceChildren();
    for (const id of ['fs-cut-status', 'fs-saved']) $(id).textContent = '';
  }

  // A file as d88info lists it: its path (a folder's ending in "/"), size,
  // kind, attributes and date, and why it is not whole.
  function entryText(file) {
    const facts = file.directory ? [] : [say(words.fsSize, { size: count(file.size) })];
    facts.push(file.kind, ...file.attributes);
    if (file.date) facts.push(file.date);
    const path = file.directory && !file.path.endsWith('/') ? file.path + '/' : file.path;
    return say(file.complete ? words.fsEntry : words.fsEntryShort,
      { path, facts: facts.join(', '), reason: file.reason });
  }

  // The listing of a disk: its file system and the layout it reads, or why
  // none was recognised; then its files.
  function diskPart(disk) {
    const system = disk.file_system;
    const index = disk.index;
    const part = [element('h3', {
      textContent: say(system.kind ? words.fsFound : words.fsNone, { index, kind: system.kind }),
    })];
    if (!system.kind) {
      part.push(element('p', { textContent: system.reason }));
      return part;
    }
    const geometry = system.geometry;
    part.push(element('p', {
      textContent: say(words.fsGeometry, {
        cylinders: geometry.cylinders, heads: geometry.heads, sectors: geometry.sectors_per_track,
        size: count(geometry.sector_size),
      }),
    }));
    if (!disk.files.length) {
      part.push(element('p', { textContent: words.fsNoFiles }));
      return part;
    }
    // A box of its own that scrolls, reached by the tab key for that.
    const list = element('ul', { className: 'fs-list', tabIndex: 0 },
      disk.files.map((file) => element('li', { className: file.complete ? 'whole' : 'short', textContent: entryText(file) })));
    list.dataset.disk = String(index);
    list.setAttribute('aria-label', say(words.fsListLabel, { index }));
    part.push(list);
    return part;
  }

  // The listing of |disk|, asked of d88info after the disk's report, so
  // that it never holds that up; with the cut when it is the first disk
  // and holds a file system. Nothing of either for a file that is not a
  // D88 image. The moment the page's benchmark reads: d88-files-listed.
  async function list(generation, disk) {
    const result = await programs.run('d88info', infoArgs('--files', '--json', '--disk', String(disk)));
    if (!current(generation)) return;
    const report = d88.report.parseReport(result);
    const found = report && report.not_d88 === null && report.disks.length === 1 ? report.disks[0] : null;
    $('files').hidden = !found;
    if (!found) return;
    $('fs-disk').replaceChildren(...diskPart(found));
    $('fs-cut').hidden = !(disk === 0 && found.file_system.kind);
    await d88.paint();
    performance.mark('d88-files-listed');
  }

  // The moments the page's benchmark reads: d88-files-cut-start,
  // d88-files-cut-shown.
  async function cut(generation) {
    performance.mark('d88-files-cut-start');
    const result = await programs.run('d88cut', ['--files', '--', d88.state.name], true);
    if (!current(generation)) return;
    programs.showLog($('fs-cut-log'), result);
    const status = $('fs-cut-status');
    status.textContent = programs.exitWords('d88cut', 'files', result);
    status.classList.toggle('error', result.status !== 0);
    cutResult = result;
    const entries = d88.cut.cutOrder(result);
    $('fs-cut-files').replaceChildren(...entries.map((entry) => d88.cut.fileEntry(entry, 'fs-saved')));
    $('fs-cut-heading').hidden = entries.length === 0;
    $('fs-zip').hidden = result.files.length === 0;
    await d88.paint();
    performance.mark('d88-files-cut-shown');
  }

  // Every folder d88cut made, as an entry of its own ("SUB/"), so that one
  // with nothing in it is kept too, then every file by its path.
  function saveZip() {
    if (!cutResult) return;
    const entries = {};
    for (const folder of cutResult.folders) entries[folder + '/'] = new Uint8Array(0);
    for (const file of cutResult.files) entries[file.name] = [file.bytes, { level: 9 }];
    // As with the twenty files, the moment of saving.
    const zip = window.fflate.zipSync(entries, { mtime: new Date() });
    $('fs-saved').textContent = d88.cut.save(`${baseName()}-disk0-files.zip`, zip, 'application/zip');
  }

  d88.files = { reset, list, cut, saveZip };
})(self.d88page || (self.d88page = {}));
