// The report of one disk: d88info's text, or its verdict on a file that is
// not a D88 image; the warnings; the facts of the disk and the choice of
// disk, from its JSON report.
'use strict';

(function (d88) {
  const { words, say, count, hex, $, element, state, current, paint, infoArgs, programs } = d88;

  // The moments the page's benchmark reads, in the browser's performance
  // timeline: d88-chosen (an image or a disk, set by the caller),
  // d88-picture-shown (the report's text and the picture of the disk on
  // the screen), d88-disk-shown (its facts and list of tracks too).
  async function showDisk(generation, disk) {
    state.disk = disk;
    state.track = null;
    state.sector = null;
    $('track').hidden = true;
    // All three asked at once, the picture first, whose drawing on the page
    // takes longest: the worker makes the text and the JSON report while
    // the page draws the picture.
    const run = (...options) => programs.run('d88info', infoArgs(...options, '--disk', String(disk)));
    const svgRun = run('--svg');
    const textRun = run();
    const jsonRun = run('--json');
    const text = await textRun;
    if (!current(generation)) return;
    $('report').hidden = false;
    programs.showLog($('text-report'), text);
    const readable = text.status === 0;
    // Not a D88 image, or none that d88info can read: its own verdict,
    // once, and nothing offered that needs a disk.
    $('verdict-box').hidden = readable;
    $('report-details').hidden = !readable;
    $('warnings-box').hidden = !readable;
    $('save').hidden = !readable;
    if (disk === 0) $('cut').hidden = !readable;
    if (!readable) {
      $('verdict').textContent = programs.decodeLines(text.out).concat(programs.decodeLines(text.err)).join('\n');
      $('facts').replaceChildren();
      return;
    }
    showWarnings(text);
    $('save-raw').textContent = say(words.saveRaw, { index: disk });
    // The report's text and the picture first; then the facts laid out and
    // the list of tracks, from the JSON report.
    const svg = await svgRun;
    if (!current(generation)) return;
    d88.picture.show(svg, disk);
    await paint();
    performance.mark('d88-picture-shown');
    const json = await jsonRun;
    if (!current(generation)) return;
    const report = parseReport(json);
    if (report) {
      showDiskChoice(report.file.disks_indexed, disk);
      showFacts(report.disks[0]);
      d88.tracks.showList(report.disks[0]);
    }
    await paint();
    performance.mark('d88-disk-shown');
  }

  // d88info's JSON report from a run, or null when it wrote none.
  function parseReport(result) {
    try {
      return JSON.parse(new TextDecoder('utf-8').decode(result.out));
    } catch (fault) {
      return null;
    }
  }

  function showWarnings(text) {
    const list = $('warnings-list');
    list.replaceChildren();
    for (const line of programs.decodeLines(text.out).concat(programs.decodeLines(text.err))) {
      if (line.startsWith(words.warningPrefix)) list.append(element('li', { textContent: line }));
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

  function showFacts(disk) {
    $('facts-heading').textContent = say(words.factsHeading, { index: disk.index });
    $('facts-heading').hidden = false;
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

  d88.report = { showDisk, parseReport };
})(self.d88page || (self.d88page = {}));
