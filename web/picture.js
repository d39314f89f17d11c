// The picture of a disk as d88info --svg draws it, put on the page as it
// is, with its tracks and sectors made into controls that open them, and
// its words listed on request.
'use strict';

(function (d88) {
  const { words, say, $, element, state, act } = d88;

  // Shows the picture of disk |disk| from |result|, the run that drew it.
  function show(result, disk) {
    $('picture').hidden = false;
    $('picture-heading').textContent = say(words.pictureHeading, { index: disk });
    const box = $('svg');
    box.replaceChildren();
    $('picture-words').replaceChildren();
    state.picture = null;
    // The HTML parser takes the picture as inline SVG, faster than the XML
    // parser would; it is linked before it is put on the page, so that the
    // browser lays it out once.
    const holder = document.createElement('div');
    if (result.status === 0) holder.innerHTML = new TextDecoder('utf-8').decode(result.out);
    const svg = holder.querySelector('svg');
    if (!svg) {
      $('picture-hint').textContent = say(words.pictureNone, {
        reason: [d88.programs.exitWords('d88info', 'report', result)].concat(d88.programs.decodeLines(result.err))
          .join(' '),
      });
      $('save-picture').hidden = true;
      $('picture-words-box').hidden = true;
      return;
    }
    state.picture = result.out;
    $('save-picture').hidden = false;
    $('picture-words-box').hidden = false;
    $('picture-hint').textContent = words.pictureHint;
    // A picture whose cells can be chosen is a group of them to a screen
    // reader, not one image.
    const linked = link(svg);
    svg.setAttribute('role', linked ? 'group' : 'img');
    svg.setAttribute('aria-labelledby', 'picture-heading');
    $('picture-keys').hidden = !linked;
    $('picture-words-box').open = false;
    box.append(svg);
  }

  // The picture's words, each of its texts and titles once, in order: put
  // on the page when they are asked for.
  function showWords() {
    const list = $('picture-words');
    const svg = $('svg').querySelector('svg');
    if (!$('picture-words-box').open || !svg || list.children.length) return;
    const seen = new Set();
    const items = [];
    for (const node of svg.querySelectorAll('text, title')) {
      const text = node.textContent.trim();
      if (!text || seen.has(text)) continue;
      seen.add(text);
      items.push(element('li', { textContent: text }));
    }
    list.append(...items);
  }

  // The controls of the picture, by track in drawn order: [[track, nodes]],
  // where a track's nodes are its label (the text of its row, which opens
  // the track) and its cells (each sector, data-index its position, and the
  // cell of the sectors past those drawn, data-more, which opens the
  // track). A row is a group with data-track; its cells have data-track
  // too.
  function controls(svg) {
    const rows = new Map();
    const add = (track, node) => {
      if (!rows.has(track)) rows.set(track, []);
      rows.get(track).push(node);
    };
    for (const node of svg.querySelectorAll('[data-track]')) {
      const track = node.getAttribute('data-track');
      if (node.hasAttribute('data-index') || node.hasAttribute('data-more')) {
        add(track, node);
      } else {
        const label = node.querySelector(':scope > text');
        if (label) add(track, label);
      }
    }
    return [...rows];
  }

  // The picture's tracks and sectors open what the list of tracks opens,
  // by pointer and by keyboard. The picture is one stop of the tab key;
  // the arrow keys move from cell to cell within it, Enter opens the one
  // selected and brings it into view with the focus. Gives whether the
  // picture has any.
  function link(svg) {
    const rows = controls(svg);
    if (!rows.length) return false;
    // Each is a button that can take the focus; only the one selected is a
    // stop of the tab key.
    const rowOf = new Map(); // node -> [row index, position in row]
    rows.forEach(([track, nodes], r) => {
      nodes.forEach((node, at) => {
        rowOf.set(node, [r, at]);
        node.setAttribute('role', 'button');
        node.setAttribute('tabindex', '-1');
        if (!node.hasAttribute('data-index') && !node.hasAttribute('data-more')) {
          // A label's name begins with its own visible words.
          node.setAttribute('aria-label', say(words.trackLabel, { text: node.textContent.trim(), index: track }));
        }
      });
    });
    // The nodes of the nearest row in drawn order after (|step| 1) or
    // before (-1) row |r| whose first node lies at the same |side| as its
    // own: 'left', the row above or below it, on the same side of a disk
    // drawn a cylinder a row; 'top', the row next to it on the same line.
    const rowBeside = (r, step, side) => {
      const at = (nodes) => nodes[0].getBoundingClientRect()[side];
      const here = at(rows[r][1]);
      for (let i = r + step; i >= 0 && i < rows.length; i += step) {
        if (Math.abs(at(rows[i][1]) - here) < 2) return rows[i][1];
        if (side === 'top') break;
      }
      return null;
    };
    let focused = rows[0][1][0];
    focused.setAttribute('tabindex', '0');
    const moveTo = (node) => {
      if (!node) return;
      focused.setAttribute('tabindex', '-1');
      focused = node;
      focused.setAttribute('tabindex', '0');
      if (document.activeElement !== node) focused.focus();
    };
    const open = (node, byKeyboard) => {
      const track = Number(node.closest('[data-track]').getAttribute('data-track'));
      const index = node.getAttribute('data-index');
      act(async (g) => {
        await d88.tracks.showTrack(g, track, { focus: byKeyboard, sector: index === null ? null : Number(index) });
        if (index !== null) await d88.tracks.showSector(g, track, Number(index));
      });
    };
    const target = (event) => {
      const node = event.target.closest('[role="button"]');
      return node && rowOf.has(node) ? node : null;
    };
    svg.addEventListener('click', (event) => {
      const node = target(event);
      if (!node) return;
      moveTo(node);
      open(node, false);
    });
    svg.addEventListener('keydown', (event) => {
      const node = target(event);
      if (!node) return;
      const [r, at] = rowOf.get(node);
      const row = rows[r][1];
      const step = { ArrowUp: -1, ArrowDown: 1, ArrowLeft: -1, ArrowRight: 1 }[event.key];
      if (event.key === 'Enter' || event.key === ' ') {
        open(node, true);
      } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
        const next = rowBeside(r, step, 'left');
        if (next) moveTo(next[Math.min(at, next.length - 1)]);
      } else if (step) {
        // Past a row's end, on to the row drawn beside it on the same line
        // (the other side of the same cylinder), if any.
        const next = row[at + step] || rowBeside(r, step, 'top')?.at(step < 0 ? -1 : 0);
        moveTo(next);
      } else if (event.key === 'Home') {
        moveTo(row[0]);
      } else if (event.key === 'End') {
        moveTo(row[row.length - 1]);
      } else {
        return;
      }
      event.preventDefault();
    });
    // Only the one selected is a stop of the tab key; a cell that gets the
    // focus otherwise (a click, a screen reader) becomes it.
    svg.addEventListener('focusin', (event) => {
      const node = target(event);
      if (node && node !== focused) moveTo(node);
    });
    return true;
  }

  d88.picture = { show, showWords };
})(self.d88page || (self.d88page = {}));
