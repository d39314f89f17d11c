// The tracks of a disk: the list of them from the disk's JSON report, and
// one track opened, with its sector headers as d88info lists them, a button
// for each sector, and a sector's data in hex.
'use strict';

(function (d88) {
  const { words, say, count, $, element, state, current, act, infoArgs, programs } = d88;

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

  // The list of tracks: a row for each, with a button that opens it.
  function showList(disk) {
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
        element('td', { textContent: words.trackState[track.state] ?? track.state }),
        element('td', {
          textContent: sectors === null ? notes.join('; ')
            : notes.length ? say(words.sectorsNoted, { count: count(sectors), notes: notes.join('; ') })
              : count(sectors),
        }),
        element('td', { textContent: first }),
        element('td', { className: 'track-warnings', textContent: warnings }),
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

  // Opens |track| of the disk shown: its headers and its sectors' buttons.
  // With |how.focus| (an Enter in the picture) the track is brought into
  // view with the focus on the button of sector |how.sector|, or on its
  // first; with |how.quiet| (the page's words changed) it is left where
  // it is.
  async function showTrack(generation, track, how) {
    const { focus = false, sector = null, quiet = false } = how || {};
    const listingRun = programs.run('d88info', infoArgs('--disk', String(state.disk), '--track', String(track)));
    // The buttons come from d88info's listing of this one track, which
    // gives every header of it: the disk's report gives a header once, with
    // the first track that holds it.
    const jsonRun = programs.run('d88info',
      infoArgs('--json', '--disk', String(state.disk), '--track', String(track)));
    const result = await listingRun;
    if (!current(generation)) return;
    $('track').hidden = false;
    state.track = track;
    state.sector = null;
    $('track-heading').textContent = say(words.trackHeading, { track, disk: state.disk });
    state.trackLog = programs.showLog($('track-headers'), result);
    $('dump').replaceChildren();
    $('dump-heading').textContent = '';
    $('dump-heading').hidden = true;
    const sectors = $('sectors');
    sectors.replaceChildren();
    sectors.setAttribute('aria-label', say(words.sectorsLabel, { track }));
    selectIn($('tracks-body'), $('tracks-body').querySelector(`button[data-track="${track}"]`));
    const json = await jsonRun;
    if (!current(generation)) return;
    const report = d88.report.parseReport(json);
    const listed = report?.disks?.[0]?.tracks?.find((t) => t.index === track) ?? null;
    for (const { position, sector: header } of listed ? trackPositions(listed) : []) {
      const button = element('button', {
        type: 'button',
        textContent: header ? say(words.sectorButton, { position, r: header.r })
          : say(words.sectorButtonNoId, { position }),
        tabIndex: position === 1 ? 0 : -1,
      });
      button.dataset.sector = String(position);
      button.addEventListener('click', () => act((g) => showSector(g, track, position)));
      sectors.append(button);
    }
    if (focus) {
      const chosen = sectors.querySelector(`button[data-sector="${sector === null ? 1 : sector}"]`) ||
        sectors.querySelector('button') || $('track-headers');
      if (chosen.parentNode === sectors) selectIn(sectors, chosen);
      chosen.focus({ preventScroll: true });
      $('track').scrollIntoView({ block: 'start' });
    } else if (!quiet) {
      $('track').scrollIntoView({ block: 'nearest' });
    }
  }

  // A sector's data in hex. d88info's dump of it begins with the listing
  // of its track, which is on the page just above: only what follows it is
  // shown.
  async function showSector(generation, track, position) {
    const result = await programs.run('d88info', infoArgs('--disk', String(state.disk), '--track',
      String(track), '--sector', String(position), '--dump'));
    if (!current(generation)) return;
    state.sector = position;
    $('dump-heading').hidden = false;
    $('dump-heading').textContent = say(words.dumpHeading, { position, track });
    programs.showLog($('dump'), result, state.trackLog);
  }

  d88.tracks = { showList, showTrack, showSector, rove };
})(self.d88page || (self.d88page = {}));
