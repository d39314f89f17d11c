// The page in headless Chromium, opened from file://, against the native
// programs of a build of the same tree: on the sample image, the real
// images, a cut-off image, an image named in Japanese, one of several
// disks, one whose name begins with "-", FAT12 disks made by mtools, whole
// and with a sector missing, a file that is not an image, one too large
// and one that cannot be read. What the page shows and every file it
// hands out must be what the native d88info and d88cut give, byte for
// byte, and the page must make no request. At the size of a desktop
// and of a phone (390 x 844) nothing may clip or make the page scroll
// sideways, and axe-core must find no fault; a screenshot of each size is
// written into the --out folder.
//
// node page_test.js --page d88tools.html --native BUILD --images DIR
//                   --chromium /usr/bin/chromium --out DIR
// Exit status 0 when every check passed, 1 when one failed, 77 (skipped)
// without a native build.
'use strict';
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { unzipSync } = require('fflate');
const { parseArguments, PageSession, makeFatRaw, rawDiskImage } = require('./harness');

const options = parseArguments(process.argv.slice(2));
const native = options.native || '';
const tools = ['d88info', 'd88cut', 'make_sample_image'].map((name) => path.resolve(native, name));
if (!native || !tools.every((tool) => fs.existsSync(tool))) {
  console.log('skipped: no native build to compare with: configure the web build with ' +
    '-DD88_NATIVE_BUILD_DIR=<a native build of this tree, with d88info, d88cut and make_sample_image built>');
  process.exit(77);
}
if (!fs.existsSync(options.chromium)) {
  console.log(`skipped: no Chromium at ${options.chromium} (Debian package chromium, or -DD88_CHROMIUM=PATH)`);
  process.exit(77);
}
const [d88info, d88cut, makeSampleImage] = tools;
const out = path.resolve(options.out);
fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

const failures = [];
let checks = 0;
function check(what, ok, detail) {
  checks += 1;
  if (!ok) {
    failures.push(what);
    console.log(`FAIL ${what}${detail ? `\n     ${detail}` : ''}`);
  }
}
function same(what, shown, expected) {
  const equal = Buffer.isBuffer(expected) ? Buffer.compare(Buffer.from(shown), expected) === 0 : shown === expected;
  let detail = '';
  if (!equal) {
    const a = String(shown);
    const b = String(expected);
    let i = 0;
    while (i < a.length && a[i] === b[i]) ++i;
    detail = `differs at ${i}: page ${JSON.stringify(a.slice(i, i + 80))}, native ${JSON.stringify(b.slice(i, i + 80))}`;
  }
  check(what, equal, detail);
}

// The native programs, run as a user runs them: in a folder that holds the
// image under the name the page was given.
let folders = 0;
function nativeFolder(image, name) {
  const folder = path.join(out, 'native', String(++folders));
  fs.mkdirSync(folder, { recursive: true });
  fs.symlinkSync(path.resolve(image), path.join(folder, name));
  return folder;
}
// The locale they run under: the one the page gives its programs in the
// language it is tested in.
let nativeLocale = 'C.UTF-8';
function runNative(program, args, folder) {
  const env = { ...process.env, LANG: nativeLocale };
  for (const name of ['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LC_CTYPE']) delete env[name];
  const result = spawnSync(program, args, { cwd: folder, maxBuffer: 1 << 30, env });
  if (result.error) throw result.error;
  return { status: result.status, out: result.stdout, err: result.stderr };
}
function info(image, name, args) {
  return runNative(d88info, [...args, '--', name], nativeFolder(image, name));
}
function lines(bytes) {
  const text = bytes.toString('utf8');
  return text === '' ? [] : text.replace(/\n$/, '').split('\n');
}

// What a page's program output shows, as the lines of standard output and
// of standard error.
async function shownLog(session, selector) {
  return session.page.$eval(selector, (pre) => ({
    out: [...pre.querySelectorAll('.line')].map((s) => s.textContent.replace(/\n$/, '')),
    err: [...pre.querySelectorAll('.message')].map((s) => s.textContent.replace(/\n$/, '')),
  }));
}
async function sameLog(what, session, selector, expected) {
  const shown = await shownLog(session, selector);
  same(`${what}: standard output`, shown.out.join('\n'), lines(expected.out).join('\n'));
  same(`${what}: messages`, shown.err.join('\n'), lines(expected.err).join('\n'));
}
// A sector's dump as the page shows it, below its track's listing: the
// lines with which each stream of |dump| begins in |listing| too left out.
function afterListing(listing, dump) {
  const rest = (above, below) => {
    const a = lines(above);
    const b = lines(below);
    let i = 0;
    while (i < a.length && i < b.length && a[i] === b[i]) ++i;
    return Buffer.from(b.slice(i).map((line) => line + '\n').join(''));
  };
  return { out: rest(listing.out, dump.out), err: rest(listing.err, dump.err) };
}
function dumpOf(image, name, track, sector) {
  const listing = info(image, name, ['--disk', '0', '--track', track]);
  return afterListing(listing, info(image, name, ['--disk', '0', '--track', track, '--sector', sector, '--dump']));
}
// Focuses the label of |track|'s row in the picture: the control of the
// row that is no sector's cell.
async function focusPictureLabel(session, track) {
  return session.page.$eval('#svg', (svg, t) => {
    const label = [...svg.querySelectorAll('[role="button"]')].find((node) => !node.hasAttribute('data-index') &&
      !node.hasAttribute('data-more') && node.closest('[data-track]').getAttribute('data-track') === t);
    if (label) label.focus();
    return !!label;
  }, track);
}

// The images --------------------------------------------------------------

const made = path.join(out, 'images');
fs.mkdirSync(made);
const sample = path.join(made, 'sample.d88');
if (spawnSync(makeSampleImage, [sample]).status !== 0) throw new Error('make_sample_image failed');
const sampleBytes = fs.readFileSync(sample);
function makeImage(name, bytes) {
  const file = path.join(made, name);
  fs.writeFileSync(file, bytes);
  return file;
}
const truncated = makeImage('truncated.d88', sampleBytes.subarray(0, 500000));
// The disk's name in Shift_JIS: "日本".
const namedBytes = Buffer.from(sampleBytes);
Buffer.from([0x93, 0xfa, 0x96, 0x7b, 0x00]).copy(namedBytes, 0);
const named = makeImage('named.d77', namedBytes);
// A name of characters that code page 932 has and older Shift_JIS has
// not, or has as other characters, and a 0x80 that neither has.
const cp932Bytes = Buffer.from(sampleBytes);
Buffer.from([0x81, 0x60, 0x87, 0x40, 0x81, 0x5f, 0x81, 0x7c, 0xfa, 0x40, 0x80, 0x41, 0x00]).copy(cp932Bytes, 0);
const cp932 = makeImage('cp932.d88', cp932Bytes);
const threeDisks = makeImage('three disks', Buffer.concat([sampleBytes, namedBytes, sampleBytes.subarray(0, 400000)]));
const dashed = makeImage('-v disk.2D', sampleBytes);
const notD88 = makeImage('notes.txt', Buffer.from('These are notes, not a disk image.\n'.repeat(40)));
// Small D88 images built here, byte by byte: a 688-byte disk header (the
// disk's size at byte 28, the 164 track offsets from byte 32, 32 bits
// little-endian each), then sector headers of 16 bytes (C, H, R, N, the
// track's sector count, density, deleted mark, status, five reserved
// bytes, the data size), each followed by its data.
function sectorBytes(c, h, r, n, count, size, fill) {
  const header = Buffer.alloc(16);
  header.set([c, h, r, n]);
  header.writeUInt16LE(count, 4);
  header.writeUInt16LE(size, 14);
  return Buffer.concat([header, Buffer.alloc(size, fill === undefined ? r : fill)]);
}
// |tracks| maps a track's index to the offset of its first header in
// |body|, which follows the disk header.
function d88Image(tracks, body) {
  const header = Buffer.alloc(688);
  header.write('FIXTURE', 0, 'latin1');
  for (const [index, at] of Object.entries(tracks)) header.writeUInt32LE(688 + at, 32 + 4 * Number(index));
  header.writeUInt32LE(688 + body.length, 28);
  return Buffer.concat([header, body]);
}
function headers(count, make) {
  return Buffer.concat(Array.from({ length: count }, (unused, i) => make(i)));
}
// Tracks 0 and 1 start at the same offset, and track 2 at the third
// header of theirs: its first two headers are theirs, its last two its
// own, so its report lists two headers and names the rest as listed
// before; track 3 starts where track 2 does.
const sharedBody = headers(6, (i) => sectorBytes(0, 0, 11 + i, 0, 4, 128));
const shared = makeImage('shared.d88', d88Image({ 0: 0, 1: 0, 2: 2 * 144, 3: 2 * 144 }, sharedBody));
// Tracks 16 bytes apart in one chain of 1024 headers with no data: each
// track after the first holds only headers listed with track 0.
const chain = makeImage('chain.d88', d88Image({ 0: 0, 1: 16, 2: 32, 3: 48 },
  headers(1024, (i) => sectorBytes(0, 0, (i % 250) + 1, 1, 1024, 0))));
// 256 sectors of 16 KiB on one track: a layout no floppy track holds,
// which --raw refuses.
const tooDense = makeImage('too dense.d88', d88Image({ 163: 0 },
  headers(256, (i) => sectorBytes(0, 0, i, 7, 256, 0))));
// A disk header and no track: d88cut can read none of the twenty files.
const noTracks = makeImage('no tracks.d88', d88Image({}, Buffer.alloc(0)));
const tooLarge = path.join(made, 'huge.d88');
fs.writeFileSync(tooLarge, '');
fs.truncateSync(tooLarge, 600 * 1024 * 1024); // sparse: no disk space taken

// FAT12 disks made by mtools where they are installed: a 720 KiB 2DD disk
// (80 cylinders, 2 heads, 9 sectors of 512 bytes a track) with files of
// several sizes, one empty, one two folders deep and a folder that holds
// nothing, as a D88 disk; the same disk without the second sector of
// BIG.BIN, which d88cut --files then cuts short, and the only sector of
// README.TXT, which it then does not write; last, an image of two
// disks, the sample and then that FAT12 disk, of which d88cut --files cuts
// nothing, as it reads the first disk only.
function fileBytes(seed, size) {
  // Each 4-byte group holds the seed and its own number: no two sectors of
  // the disk's files are alike.
  const bytes = Buffer.alloc(size);
  for (let k = 0; k < size; ++k) bytes[k] = (((seed << 20) | (k >> 2)) >>> (8 * (k % 4))) & 0xff;
  return bytes;
}
function makeFatImages() {
  const folder = path.join(made, 'fat');
  fs.mkdirSync(folder);
  const files = {};
  for (const [name, size] of [['README.TXT', 100], ['EMPTY.DAT', 0], ['BIG.BIN', 5000], ['SUB/INNER.DAT', 1500],
    ['SUB/DEEP/LEAF.TXT', 300]]) {
    files[name] = fileBytes(Object.keys(files).length + 1, size);
  }
  const raw = makeFatRaw(folder, ['-f', '720'], ['SUB', 'SUB/DEEP', 'VOID'], files);
  if (!raw) {
    console.log('skipped: the FAT12 disks: mtools (mformat, mmd, mcopy) are not installed');
    return [];
  }
  // The sector that begins with |bytes|, by its number from the disk's start.
  const sectorOf = (bytes) => {
    for (let at = 0; at < raw.length; at += 512) {
      if (raw.subarray(at, at + 4).equals(bytes.subarray(0, 4))) return at / 512;
    }
    throw new Error('a sector of the files is not on the disk');
  };
  const missing = [sectorOf(files['BIG.BIN'].subarray(512)), sectorOf(files['README.TXT'])];
  const geometry = { cylinders: 80, heads: 2, sectors: 9, n: 2, media: 0x10 };
  const whole = rawDiskImage(raw, geometry);
  return [makeImage('fat.d88', whole), makeImage('fat short.d88', rawDiskImage(raw, geometry, missing)),
    makeImage('sample, fat.d88', Buffer.concat([sampleBytes, whole]))];
}
const fatImages = makeFatImages();

const realImages = [];
// Those of them whose files are listed and cut: the D88 and D77 images,
// among them a FAT12 2HD disk.
const realFileImages = [];
if (options.images && fs.existsSync(options.images)) {
  for (const name of fs.readdirSync(options.images).sort()) {
    if (/\.d88$/i.test(name)) realImages.push(path.join(options.images, name));
    if (/\.d(88|77)$/i.test(name)) realFileImages.push(path.join(options.images, name));
  }
} else {
  console.log(`skipped: the real images: ${options.images} is absent`);
}

// The checks --------------------------------------------------------------

// Everything the page shows and hands out for |image| (named |name| in the
// page), against the native programs. |full| also saves the twenty files
// one by one.
async function checkImage(session, image, name, full) {
  const what = name;
  await session.choose(image);
  const size = fs.statSync(image).size.toLocaleString('en-US');
  same(`${what}: status line`, await session.text('#status'),
    nativeLocale === 'C.UTF-8' ? `${name}: ${size} bytes` : `${name}：${size} バイト`);
  const text = info(image, name, ['--disk', '0']);
  await sameLog(`${what}: the text report`, session, '#text-report', text);
  const warnings = lines(Buffer.concat([text.out, text.err])).filter((line) => line.startsWith(nativeLocale === 'C.UTF-8' ? 'warning: ' : '警告: '));
  const shownWarnings = await session.page.$$eval('#warnings-list li:not(.none)', (items) => items.map((li) => li.textContent));
  same(`${what}: the warnings`, shownWarnings.join('\n'), warnings.join('\n'));

  const json = JSON.parse(info(image, name, ['--json', '--disk', '0']).out.toString('utf8'));
  const disk = json.disks[0];
  const facts = await session.page.$$eval('#facts dd', (dds) => dds.map((dd) => dd.textContent));
  check(`${what}: the facts hold the disk's name, media, tracks and layout`,
    facts.includes(disk.name) && facts.some((fact) => fact.startsWith(disk.media.label + ' ')) &&
    facts.includes(disk.tracks_present.toLocaleString('en-US')) &&
    (!disk.layout || facts.includes(disk.layout.summary)), JSON.stringify(facts));
  const rows = await session.page.$$eval('#tracks-body tr', (trs) => trs.length);
  same(`${what}: one row per track`, rows, disk.tracks.length);

  // The picture.
  const svg = info(image, name, ['--svg', '--disk', '0']);
  const saved = await session.download('#save-picture');
  same(`${what}: the picture saved`, saved.bytes, svg.out);
  if (full) {
    // A cell of the picture by pointer, then the picture by keyboard:
    // from track 0's label down one row and right to its first sector.
    await session.click('#svg [data-track="3"][data-index="2"]');
    await sameLog(`${what}: track 3's headers from the picture`, session, '#track-headers',
      info(image, name, ['--disk', '0', '--track', '3']));
    await sameLog(`${what}: sector 2 of track 3 from the picture, below its track's headers`, session, '#dump',
      dumpOf(image, name, '3', '2'));
    // The track drawn below track 0: the next whose label starts where
    // track 0's does (track 1 a track a row, track 2 a cylinder a row).
    const below = await session.page.$eval('#svg', (svg) => {
      const labels = [...svg.querySelectorAll('[role="button"]')].filter((node) =>
        !node.hasAttribute('data-index') && !node.hasAttribute('data-more'));
      const left = (node) => Math.round(node.getBoundingClientRect().left);
      const under = labels.slice(1).find((node) => left(node) === left(labels[0]));
      return under ? under.closest('[data-track]').getAttribute('data-track') : null;
    });
    check(`${what}: the picture has a label for track 0`, await focusPictureLabel(session, '0'));
    for (const key of ['ArrowDown', 'ArrowRight', 'Enter']) await session.page.keyboard.press(key);
    await session.settle();
    await sameLog(`${what}: sector 1 of track ${below}, below track 0, from the picture by keyboard`, session,
      '#dump', dumpOf(image, name, String(below), '1'));
    const opened = await session.page.evaluate(() => {
      const box = document.getElementById('track').getBoundingClientRect();
      const active = document.activeElement;
      return { inTrack: !!active.closest('#track'), sector: active.dataset.sector,
        top: box.top, height: window.innerHeight };
    });
    check(`${what}: after Enter in the picture the track is in view, its sector focused`,
      opened.inTrack && opened.sector === '1' && opened.top >= -1 && opened.top < opened.height / 2,
      JSON.stringify(opened));
  }
  const titles = await session.page.$$eval('#svg title', (nodes) => nodes.length);
  same(`${what}: the picture shown has the native picture's titles`, titles,
    (svg.out.toString('utf8').match(/<title[\s>]/g) || []).length);

  // A track and one of its sectors, by pointer and by keyboard.
  const listed = disk.tracks.find((track) => track.sectors && track.sectors.length >= 2);
  if (listed) {
    const t = String(listed.index);
    await session.click(`#tracks-body button[data-track="${t}"]`);
    await sameLog(`${what}: track ${t}'s headers`, session, '#track-headers',
      info(image, name, ['--disk', '0', '--track', t]));
    await session.page.focus('#sectors button[data-sector="2"]');
    await session.page.keyboard.press('Enter');
    await session.settle();
    await sameLog(`${what}: the dump of sector 2 of track ${t}, by keyboard`, session, '#dump',
      dumpOf(image, name, t, '2'));
  }

  // d88cut.
  const cutFolder = nativeFolder(image, name);
  const cut = runNative(d88cut, [name], cutFolder);
  const cutFiles = fs.readdirSync(cutFolder).filter((file) => file !== name).sort();
  await session.click('#cut-button');
  await sameLog(`${what}: d88cut's progress and messages`, session, '#cut-log', cut);
  check(`${what}: d88cut's exit status in words`,
    (await session.text('#cut-status')).includes(nativeLocale === 'C.UTF-8' ? `exit status ${cut.status}:`
        : `終了ステータス ${cut.status} で`), await session.text('#cut-status'));
  const shownFiles = await session.page.$$eval('#cut-files button', (buttons) => buttons.map((b) => b.dataset.file));
  same(`${what}: the files cut, in the order d88cut cut them`, shownFiles.join(' '),
    cutOrder(cut).filter((file) => cutFiles.includes(file)).join(' '));
  await checkCutMarks(session, what, cut, cutFolder);
  if (full) {
    for (const file of cutFiles) {
      const saved = await session.download(`#cut-files button[data-file="${file}"]`);
      same(`${what}: ${file} saved`, saved.name, file);
      same(`${what}: ${file}'s bytes`, saved.bytes, fs.readFileSync(path.join(cutFolder, file)));
    }
  }
  if (cutFiles.length) {
    const zip = await session.download('#zip');
    const entries = unzipSync(new Uint8Array(zip.bytes));
    same(`${what}: the ZIP's entries`, Object.keys(entries).sort().join(' '), cutFiles.join(' '));
    for (const file of cutFiles) {
      same(`${what}: ${file} in the ZIP`, Buffer.from(entries[file] || []), fs.readFileSync(path.join(cutFolder, file)));
    }
  }

  // What the Save section hands out.
  const raw = info(image, name, ['--disk', '0', '--raw']);
  if (raw.status !== 1) {
    same(`${what}: the raw disk saved`, (await session.download('#save-raw')).bytes, raw.out);
  }
  same(`${what}: the JSON report saved`, (await session.download('#save-json')).bytes,
    info(image, name, ['--json']).out);
}

// The names of the files in the order d88cut cut them: each of its
// progress lines, "cutting ... NAME", names one.
function cutOrder(cut) {
  return lines(cut.out).map((line) => line.replace(/^cutting \.\.\. /, ''));
}

// Each file in the list of cut files (|list|) is marked whole with its
// size, short with its size and d88cut's reason, or not written with the
// reason.
async function checkCutMarks(session, what, cut, cutFolder, list = '#cut-files') {
  const messages = lines(cut.err);
  const expected = cutOrder(cut).map((file) => {
    const said = messages.find((line) => line.startsWith(`${file}: `));
    const message = said === undefined ? null : said.slice(file.length + 2);
    const where = path.join(cutFolder, file);
    const english = nativeLocale === 'C.UTF-8';
    if (!fs.existsSync(where)) return english ? `${file}: not written: ${message}` : `${file}：書き込んでいません：${message}`;
    const size = fs.statSync(where).size.toLocaleString('en-US');
    if (english) return `Save ${file} ${message === null ? `whole, ${size} bytes` : `${size} bytes, short: ${message}`}`;
    return `${file} を保存 ${message === null ? `完全、${size} バイト` : `${size} バイト、不完全：${message}`}`;
  });
  const shown = await session.page.$$eval(`${list} li`, (items) => items.map((li) => li.textContent));
  same(`${what}: each file cut marked whole or short, with d88cut's reason`, shown.join('\n'), expected.join('\n'));
}

// Every file and folder under |folder|, by its path from there: folders
// before what they hold.
function tree(folder, skip) {
  const found = { files: [], folders: [] };
  const walk = (under) => {
    for (const entry of fs.readdirSync(path.join(folder, under), { withFileTypes: true })) {
      const relative = under + entry.name;
      if (relative === skip) continue;
      if (entry.isDirectory()) {
        found.folders.push(relative);
        walk(relative + '/');
      } else {
        found.files.push(relative);
      }
    }
  };
  walk('');
  return found;
}

// The Files part for |image|: for each disk, chosen in turn, d88info
// --files --json's listing of it, its file system or why none, each file's
// path, size, kind, attributes, date and why it is not whole, and the cut
// offered only with the first disk when it holds a file system; then
// d88cut --files's progress, messages and exit status, each file marked
// whole or short, each saved on its own and all in one ZIP with their
// folders, byte for byte as the native d88cut --files writes them.
async function checkFiles(session, image, name) {
  const what = `${name}: files`;
  await session.choose(image);
  const listing = JSON.parse(info(image, name, ['--files', '--json']).out.toString('utf8'));
  for (const disk of listing.disks) {
    if (disk.index > 0) {
      await session.page.select('#disk', String(disk.index));
      await session.settle();
    }
    const system = disk.file_system;
    const g = system.geometry;
    const expected = !system.kind ? [`h3 Disk ${disk.index}: no file system recognised`, `p ${system.reason}`] : [
      `h3 Disk ${disk.index}: ${system.kind}`, `p ${g.cylinders} cylinders, ${g.heads} heads, ` +
      `${g.sectors_per_track} sectors of ${g.sector_size.toLocaleString('en-US')} bytes a track`,
      ...(disk.files.length ? [] : ['p Its directory names no file.'])];
    for (const file of disk.files) {
      const facts = [...(file.directory ? [] : [`${file.size.toLocaleString('en-US')} bytes`]), file.kind,
        ...file.attributes, ...(file.date ? [file.date] : [])].join(', ');
      const shown = `${file.path}${file.directory && file.path !== '/' ? '/' : ''}: ${facts}`;
      expected.push(file.complete ? `li whole ${shown}` : `li short ${shown}; not whole: ${file.reason}`);
    }
    const shown = await session.page.$eval('#fs-disk', (box) => [...box.children].flatMap((node) =>
      (node.tagName === 'UL' ? [...node.children].map((li) => `li ${li.className} ${li.textContent}`)
        : [`${node.tagName.toLowerCase()} ${node.textContent}`])));
    same(`${what}: the listing of disk ${disk.index}`, shown.join('\n'), expected.join('\n'));
    same(`${what}: the cut by the directory offered with disk ${disk.index}`, await session.visible('#fs-cut-button'),
      disk.index === 0 && !!system.kind);
  }
  if (listing.disks.length > 1) {
    await session.page.select('#disk', '0');
    await session.settle();
  }
  if (!listing.disks[0].file_system.kind) return;

  const cutFolder = nativeFolder(image, name);
  const cut = runNative(d88cut, ['--files', '--', name], cutFolder);
  const { files, folders } = tree(cutFolder, name);
  await session.click('#fs-cut-button');
  await sameLog(`${what}: d88cut --files's progress and messages`, session, '#fs-cut-log', cut);
  check(`${what}: d88cut --files's exit status in words`,
    (await session.text('#fs-cut-status')).includes(`exit status ${cut.status}:`), await session.text('#fs-cut-status'));
  const buttons = await session.page.$$eval('#fs-cut-files button', (list) => list.map((b) => b.dataset.file));
  same(`${what}: the files cut, in the order d88cut cut them`, buttons.join(' '),
    cutOrder(cut).filter((file) => files.includes(file)).join(' '));
  await checkCutMarks(session, what, cut, cutFolder, '#fs-cut-files');
  for (const file of files) {
    const saved = await session.download(`#fs-cut-files button[data-file="${file}"]`);
    same(`${what}: ${file} saved under its own name`, saved.name, path.basename(file));
    same(`${what}: ${file}'s bytes`, saved.bytes, fs.readFileSync(path.join(cutFolder, file)));
  }
  same(`${what}: the ZIP offered when a file was written`, await session.visible('#fs-zip'), files.length > 0);
  if (!files.length) return;
  const zip = await session.download('#fs-zip');
  same(`${what}: the ZIP's name`, zip.name, `${name.replace(/\.[^.]*$/, '') || name}-disk0-files.zip`);
  const entries = unzipSync(new Uint8Array(zip.bytes));
  same(`${what}: the ZIP's entries, folders as folders`, Object.keys(entries).sort().join(' '),
    [...folders.map((folder) => folder + '/'), ...files].sort().join(' '));
  for (const file of files) {
    same(`${what}: ${file} in the ZIP`, Buffer.from(entries[file] || []), fs.readFileSync(path.join(cutFolder, file)));
  }
}

// The list of tracks and a track's sector buttons tell each track whole,
// as d88info --track lists it, also where the disk's report gives a
// track's headers once, with an earlier track. The image is the one shown.
async function checkTracks(session, image, name) {
  const json = JSON.parse(info(image, name, ['--json', '--disk', '0']).out.toString('utf8'));
  for (const track of json.disks[0].tracks) {
    const t = String(track.index);
    const what = `${name}: track ${t}`;
    const listing = JSON.parse(info(image, name, ['--json', '--disk', '0', '--track', t]).out.toString('utf8'));
    const whole = listing.disks[0].tracks[0];
    check(`${what}: d88info --track lists every header of it`, whole.index === track.index &&
      whole.same_as === null && whole.elsewhere === undefined && Array.isArray(whole.sectors), JSON.stringify(whole));
    const sectors = whole.sectors || [];
    const row = await session.page.$eval(`#tracks-body button[data-track="${t}"]`,
      (button) => [...button.closest('tr').cells].map((cell) => cell.textContent));
    const n = whole.state === 'empty' ? 0 : sectors.length;
    check(`${what}: the list of tracks gives its ${n} sectors`,
      new RegExp(`^${n.toLocaleString('en-US')}(?![0-9,])`).test(row[2]), row[2]);
    if (track.same_as !== null) {
      check(`${what}: the list of tracks says it is track ${track.same_as}'s`,
        row[2].includes(`track ${track.same_as}`), row[2]);
    }
    if (sectors.length) {
      const first = sectors[0];
      check(`${what}: the list of tracks gives its first ID`,
        row[3].startsWith(`C${first.c} H${first.h} R${first.r} N${first.n}`), row[3]);
    }
    await session.click(`#tracks-body button[data-track="${t}"]`);
    await sameLog(`${what}: its headers`, session, '#track-headers', info(image, name, ['--disk', '0', '--track', t]));
    const labels = await session.page.$$eval('#sectors button', (buttons) => buttons.map((b) => b.textContent));
    same(`${what}: a button for each of its sectors, named by its R`, labels.join(' '),
      sectors.map((sector, i) => `${i + 1} (R${sector.r})`).join(' '));
    if (sectors.length && labels.length === sectors.length) {
      const last = String(sectors.length);
      await session.click(`#sectors button[data-sector="${last}"]`);
      await sameLog(`${what}: the dump of its last sector`, session, '#dump', dumpOf(image, name, t, last));
    }
  }
}

// A file that is not a D88 image: d88info's verdict shown once, and no
// control that needs a disk (the cuts, the raw image, the JSON report) nor
// a listing of files.
async function checkVerdict(session, what, verdict) {
  const said = lines(Buffer.concat([verdict.out, verdict.err]));
  check(`${what}: the verdict is shown`, await session.visible('#verdict'));
  same(`${what}: d88info's verdict and reason`, await session.text('#verdict'), said.join('\n'));
  const shown = await session.page.evaluate((line) => ({
    times: document.body.innerText.split(line).length - 1,
    offered: ['#cut-button', '#fs-heading', '#fs-cut-button', '#save-raw', '#save-json', '#report-details'].filter((selector) =>
      !document.querySelector(selector).closest('[hidden]')),
  }), said[said.length - 1]);
  same(`${what}: the verdict on the page once`, shown.times, 1);
  same(`${what}: no cut, listing of files, raw image, JSON report or text report offered`, shown.offered.join(' '), '');
}

// Nothing on the page reaches past the screen's edge or hides part of its
// words, but the listings in columns (a report, a track's headers, a dump),
// the picture and the list of tracks, which scroll in their own boxes; and
// with |oneLine| (a phone) each row of the list of tracks is one line.
async function checkLayout(session, what, oneLine) {
  const problems = await session.page.evaluate((rowsOneLine) => {
    const width = document.documentElement.clientWidth;
    const found = [];
    const name = (node) => `${node.id ? `#${node.id}` : node.nodeName.toLowerCase()} "${node.textContent.slice(0, 50)}"`;
    if (document.documentElement.scrollWidth > width) {
      found.push(`the page is ${document.documentElement.scrollWidth} px wide in ${width}`);
    }
    const boxes = 'pre.listing, .svg, .tracks';
    for (const node of document.querySelectorAll('body *')) {
      const box = node.closest(boxes);
      if (node.closest('[hidden], .skip, script, style') || (box && box !== node)) continue;
      const rect = node.getBoundingClientRect();
      if (!rect.width && !rect.height) continue;
      if (rect.left < -0.5 || rect.right > width + 0.5) found.push(`${name(node)} reaches past the screen`);
      if (!box && node.scrollWidth > node.clientWidth + 1 && getComputedStyle(node).overflowX !== 'visible') {
        found.push(`${name(node)} hides part of its words`);
      }
    }
    const walker = document.createTreeWalker(document.querySelector('.tracks'), NodeFilter.SHOW_TEXT);
    for (let text = walker.nextNode(); rowsOneLine && text; text = walker.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(text);
      const tops = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
      if (tops.size > 1) found.push(`"${text.textContent}" in the list of tracks on ${tops.size} lines`);
    }
    return found;
  }, oneLine);
  same(`${what}: nothing clips or scrolls sideways but the listings in their boxes`, problems.join('\n'), '');
}

// The sample with a track, a sector, the twenty files and the picture in
// words shown, at |size|: layout and axe-core; then a screenshot of it,
// the words closed, for people to look at.
async function checkSampleShown(session, what, size, screenshot) {
  await session.choose(sample);
  await session.click('#tracks-body button[data-track="3"]');
  await session.click('#sectors button[data-sector="2"]');
  await session.click('#cut-button');
  await session.page.$eval('#picture-words-box', (box) => {
    box.open = true;
  });
  await session.settle();
  await checkLayout(session, `${what}: sample.d88`, size === 'phone');
  await checkAccessibility(session, `${what}: sample.d88`);
  await session.page.$eval('#picture-words-box', (box) => {
    box.open = false;
  });
  const file = path.join(out, screenshot);
  await session.page.screenshot({ path: file, fullPage: true });
  console.log(`screenshot: ${file}`);
}

// axe-core, put into the page by this test only: no fault.
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
async function checkAccessibility(session, what) {
  if (!(await session.page.evaluate(() => !!window.axe))) await session.page.evaluate(axeSource);
  const violations = await session.page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id} on ${v.nodes.length}: ${v.nodes.slice(0, 3)
      .map((n) => n.target.join(' ')).join(', ')}`);
  });
  same(`${what}: axe-core finds no fault`, violations.join('\n'), '');
}

async function main() {
  const session = await PageSession.open(options.page, options.chromium, path.join(out, 'downloads'));
  try {
    const policy = await session.page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content);
    check('the page\'s policy forbids every connection', policy.includes("default-src 'none'") &&
      policy.includes("connect-src 'none'") && !/unsafe-inline[^;]*;/.test(policy.match(/script-src[^;]*;/)[0]) &&
      /(^|; *)worker-src blob:(;|$)/.test(policy), policy);
    check('the page gives itself a label for every control', await session.page.evaluate(() =>
      [...document.querySelectorAll('input, select')].every((control) => control.labels.length > 0)));

    await checkImage(session, sample, 'sample.d88', true);
    await checkFiles(session, sample, 'sample.d88');
    for (const image of [...realFileImages, ...fatImages]) {
      await checkFiles(session, image, path.basename(image));
      if (path.basename(image) === 'fat short.d88') {
        const log = await session.text('#fs-cut-log');
        check('fat short.d88: d88cut --files says why BIG.BIN came up short and README.TXT was not written',
          log.includes('BIG.BIN: only 512 of 5000 bytes could be read: ') &&
          log.includes('README.TXT: only 0 of 100 bytes could be read: '), log);
      }
    }
    for (const image of realImages) await checkImage(session, image, path.basename(image), false);
    await checkImage(session, truncated, 'truncated.d88', false);
    check('truncated.d88: d88cut says why a file came up short',
      (await session.text('#cut-log')).includes('ADPCM: only 45568 of 65500 bytes could be read'));
    await checkImage(session, dashed, '-v disk.2D', false);
    await checkImage(session, noTracks, 'no tracks.d88', false);
    check('no tracks.d88: no file to save, each listed as not written', await session.page.evaluate(() =>
      !document.querySelector('#cut-files button') && document.querySelectorAll('#cut-files li.short').length === 20 &&
      document.getElementById('zip').hidden));

    // Tracks whose headers the disk's report gives with an earlier track.
    await checkImage(session, shared, 'shared.d88', false);
    await checkTracks(session, shared, 'shared.d88');
    await checkImage(session, chain, 'chain.d88', false);
    await checkTracks(session, chain, 'chain.d88');

    // --raw refused: the words say that nothing was saved, beside
    // d88info's own messages.
    await session.choose(tooDense);
    const refused = info(tooDense, 'too dense.d88', ['--disk', '0', '--raw']);
    check('too dense.d88: d88info --raw refuses it', refused.status === 1 && refused.err.length > 0);
    await session.click('#save-raw');
    const refusal = await session.text('#save-status');
    check('too dense.d88: the words of exit status 1 fit --raw', refusal.includes('exit status 1: nothing was saved') &&
      !refusal.includes('could not be read'), refusal);
    await sameLog('too dense.d88: d88info\'s messages beside them', session, '#save-log',
      { out: Buffer.alloc(0), err: refused.err });
    same('too dense.d88: nothing handed out', refusal.includes('is handed to the browser'), false);

    // The keyboard: the list of tracks and a track's sectors are one stop
    // of the tab key each, gone through with the arrow keys, Home and End.
    await session.choose(sample);
    await session.click('#tracks-body button[data-track="3"]');
    const focused = () => session.page.evaluate(() => {
      const node = document.activeElement;
      return { id: node.id, track: node.dataset.track, sector: node.dataset.sector };
    });
    await session.page.focus('#file');
    let tabs = 0;
    while (tabs < 400 && (await focused()).id !== 'cut-button') {
      await session.page.keyboard.press('Tab');
      tabs += 1;
    }
    check('the sample: "Cut the twenty files" within 10 presses of Tab from the file input', tabs <= 10,
      `${tabs} presses`);
    check('the list of tracks and the sectors are one stop of the tab key each', await session.page.evaluate(() =>
      ['#tracks-body', '#sectors'].every((list) =>
        document.querySelectorAll(`${list} button:not([tabindex="-1"])`).length === 1)));
    check('the list of tracks tells its keys to a screen reader', await session.page.evaluate(() => {
      const table = document.querySelector('#tracks-body').closest('table');
      const keys = document.getElementById(table.getAttribute('aria-describedby') || '');
      return !!table.getAttribute('aria-labelledby') && !!keys && keys.textContent.includes('arrow keys');
    }));
    // Presses |keys| one by one; gives |field| of the one focused after each.
    const pressed = async (keys, field) => {
      const moves = [];
      for (const key of keys) {
        await session.page.keyboard.press(key);
        moves.push((await focused())[field]);
      }
      return moves;
    };
    await session.page.focus('#tracks-body button[tabindex="0"]');
    const moves = await pressed(['Home', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home', 'ArrowDown', 'ArrowDown'],
      'track');
    const trackCount = await session.page.$$eval('#tracks-body tr', (rows) => rows.length);
    same('the list of tracks by keyboard', moves.join(' '), `0 1 2 1 ${trackCount - 1} 0 1 2`);
    await session.page.keyboard.press('Enter');
    await session.settle();
    await sameLog('the sample: track 2 opened by keyboard from the list of tracks', session, '#track-headers',
      info(sample, 'sample.d88', ['--disk', '0', '--track', '2']));
    await session.page.focus('#sectors button[tabindex="0"]');
    const sectorMoves = await pressed(['End', 'Home', 'ArrowRight', 'ArrowRight', 'ArrowLeft'], 'sector');
    const sectorCount = await session.page.$$eval('#sectors button', (buttons) => buttons.length);
    same('the sectors by keyboard', sectorMoves.join(' '), `${sectorCount} 1 2 3 2`);
    await session.page.keyboard.press('Enter');
    await session.settle();
    await sameLog('the sample: sector 2 of track 2 by keyboard', session, '#dump',
      dumpOf(sample, 'sample.d88', '2', '2'));

    // An image named as one of the twenty files: d88cut leaves it alone, as
    // in the image's own folder, and the page lists only what was cut.
    const asBios = makeImage('BIOS', sampleBytes);
    await session.choose(asBios);
    await session.click('#cut-button');
    const biosFolder = nativeFolder(asBios, 'BIOS');
    const biosCut = runNative(d88cut, ['BIOS'], biosFolder);
    await sameLog('BIOS: d88cut beside an image of that name', session, '#cut-log', biosCut);
    const biosFiles = fs.readdirSync(biosFolder).filter((file) => file !== 'BIOS');
    same('BIOS: the files listed', (await session.page.$$eval('#cut-files button', (b) => b.map((x) => x.dataset.file))).join(' '),
      cutOrder(biosCut).filter((file) => biosFiles.includes(file)).join(' '));

    // Japanese: the disk's name as d88info converts it.
    await checkImage(session, named, 'named.d77', false);
    check('named.d77: the name in Japanese', (await session.page.$$eval('#facts dd', (dds) =>
      dds.map((dd) => dd.textContent))).includes('日本'));

    await session.choose(cp932);
    await sameLog('cp932.d88: a name in code page 932', session, '#text-report',
      info(cp932, 'cp932.d88', ['--disk', '0']));

    // Several disks: the second chosen.
    await session.choose(threeDisks);
    check('three disks: the disk can be chosen', await session.visible('#disk') &&
      (await session.page.$$eval('#disk option', (o) => o.length)) === 3);
    await session.page.select('#disk', '1');
    await session.settle();
    await sameLog('three disks: disk 1\'s report', session, '#text-report',
      info(threeDisks, 'three disks', ['--disk', '1']));
    same('three disks: disk 1 saved raw', (await session.download('#save-raw')).bytes,
      info(threeDisks, 'three disks', ['--disk', '1', '--raw']).out);
    await session.page.select('#disk', '2');
    await session.settle();
    const third = info(threeDisks, 'three disks', ['--disk', '2']);
    await sameLog('three disks: disk 2\'s report, with its warnings', session, '#text-report', third);

    // A second image replaces the first: nothing of the first is left.
    await session.click('#tracks-body button[data-track="0"]');
    await session.click('#cut-button');
    if (fatImages.length) {
      await session.choose(fatImages[0]);
      await session.click('#fs-cut-button');
    }
    await session.choose(notD88);
    const leftOver = await session.page.evaluate(() => ({
      track: !document.getElementById('track').hidden,
      files: document.querySelectorAll('#cut-files li').length,
      log: document.getElementById('cut-log').textContent,
      picture: document.querySelectorAll('#svg *').length,
      tracks: document.querySelectorAll('#tracks-body tr').length,
      diskHeading: document.getElementById('facts-heading').textContent,
      listing: document.querySelectorAll('#fs-disk *').length,
      filesCut: document.querySelectorAll('#fs-cut-files li').length + document.getElementById('fs-cut-log').textContent,
    }));
    check('a second image leaves nothing of the first', !leftOver.track && leftOver.files === 0 &&
      leftOver.log === '' && leftOver.picture === 0 && leftOver.tracks === 0 && leftOver.diskHeading === '' &&
      leftOver.listing === 0 && leftOver.filesCut === '0',
      JSON.stringify(leftOver));

    // Not an image: d88info's own verdict, once, and nothing offered that
    // needs a disk.
    const verdict = info(notD88, 'notes.txt', ['--disk', '0']);
    await checkVerdict(session, 'notes.txt', verdict);
    const garbage = makeImage('program.bin', fs.readFileSync(process.execPath).subarray(0, 4096));
    await session.choose(garbage);
    const garbageVerdict = info(garbage, 'program.bin', ['--disk', '0']);
    check('program.bin: d88info says why it is not a D88 image',
      garbageVerdict.out.toString().includes('does not look like a D88 image') ||
      garbageVerdict.err.toString().includes('does not look like a D88 image'));
    await checkVerdict(session, 'program.bin', garbageVerdict);

    // A drop on the page, of an image with a name of another kind.
    const opened = await session.page.evaluate(() => document.body.dataset.opened);
    await session.page.evaluate((base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes], 'dropped.2d'));
      document.querySelector('main').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true }));
    }, sampleBytes.toString('base64'));
    await session.page.waitForFunction((before) => document.body.dataset.opened !== before, {}, opened);
    await session.settle();
    await sameLog('dropped.2d: the report of a dropped image', session, '#text-report',
      info(sample, 'dropped.2d', ['--disk', '0']));

    // Too large, and unreadable: a message, and the page still answers.
    await session.choose(tooLarge);
    check('huge.d88: too large, said so', (await session.text('#status')).includes(
      'huge.d88 is 629,145,600 bytes: this page takes images of up to'), await session.text('#status'));
    check('huge.d88: nothing shown of it', !(await session.visible('#report')) && !(await session.visible('#cut')));
    await session.page.evaluate(() => {
      window.realArrayBuffer = Blob.prototype.arrayBuffer;
      Blob.prototype.arrayBuffer = () => Promise.reject(new DOMException(
        'The requested file could not be read', 'NotReadableError'));
    });
    await session.choose(sample);
    check('an unreadable file: said so', (await session.text('#status')).includes(
      'sample.d88 cannot be read: The requested file could not be read'), await session.text('#status'));
    await session.page.evaluate(() => {
      Blob.prototype.arrayBuffer = window.realArrayBuffer;
    });
    check('the page answers after both', await session.page.evaluate(() => 1 + 1) === 2);

    // The programs run in a worker, not in the page's own thread, and the
    // page shows that they run.
    await session.choose(sample);
    check('the programs are not in the page\'s own thread', await session.page.evaluate(() =>
      typeof window.D88infoModule === 'undefined' && typeof window.D88cutModule === 'undefined'));
    await session.page.evaluate(() => {
      const bar = document.getElementById('busy-bar');
      window.barShown = false;
      new MutationObserver(() => {
        window.barShown = window.barShown || !bar.hidden;
      }).observe(bar, { attributes: true });
    });
    await session.click('#cut-button');
    check('a bar moves while d88cut runs', await session.page.evaluate(() => window.barShown));
    // An image handed over while a run of the one before is under way: that
    // run ends as stopped, and a new worker runs the programs on the new
    // image.
    const handedOver = await session.page.evaluate(async () => {
      const { programs } = window.d88page;
      const running = programs.run('d88info', ['--json', '--', 'sample.d88']);
      await programs.setImage('ten bytes', new Uint8Array(10));
      const before = await running;
      const after = await programs.run('d88info', ['--', 'ten bytes']);
      const said = new TextDecoder().decode(after.out) + new TextDecoder().decode(after.err);
      return { stopped: before.stopped, status: after.status, said };
    });
    check('a run under way when another image comes is stopped, and the next runs on that image',
      handedOver.stopped === 'another image was chosen' && handedOver.status === 1 &&
      handedOver.said.includes('ten bytes'), JSON.stringify(handedOver));

    // At the size of a desktop and of a phone: the sample with a track, a
    // sector and the twenty files shown, a cut-off image with files cut
    // short, and a file that is not an image. Nothing may clip or make the
    // page scroll sideways; axe-core finds no fault. Last, the sample's
    // page for people to look at.
    for (const [size, viewport, screenshot] of [
      ['desktop', { width: 1200, height: 900 }, 'd88tools.png'],
      ['phone', { width: 390, height: 844 }, 'd88tools-phone.png']]) {
      await session.page.setViewport(viewport);
      await session.choose(notD88);
      await checkVerdict(session, `${size}: notes.txt`, verdict);
      await checkLayout(session, `${size}: notes.txt`, size === 'phone');
      await checkAccessibility(session, `${size}: notes.txt`);
      await checkImage(session, truncated, 'truncated.d88', false);
      check(`${size}: truncated.d88: ADPCM marked short with d88cut's reason`,
        (await session.page.$$eval('#cut-files li.short', (items) => items.map((li) => li.textContent))).join('\n')
          .includes('Save ADPCM 45,568 bytes, short: only 45568 of 65500 bytes could be read'));
      await checkLayout(session, `${size}: truncated.d88`, size === 'phone');
      await checkAccessibility(session, `${size}: truncated.d88`);
      for (const image of realImages) {
        await session.choose(image);
        await session.click('#cut-button');
        await checkLayout(session, `${size}: ${path.basename(image)}`, size === 'phone');
        await checkAccessibility(session, `${size}: ${path.basename(image)}`);
      }
      for (const image of fatImages.slice(1, 2)) {
        await session.choose(image);
        await session.click('#fs-cut-button');
        check(`${size}: fat short.d88: BIG.BIN and README.TXT marked short in the listing and in the files cut`,
          (await session.page.$$eval('.fs-list li.short, #fs-cut-files li.short', (items) => items.length)) === 4);
        await checkLayout(session, `${size}: fat short.d88`, size === 'phone');
        await checkAccessibility(session, `${size}: fat short.d88`);
      }
      await checkSampleShown(session, size, size, screenshot);
    }

    same('no request beyond the page itself', session.foreignRequests().join(' '), '');
    same('no error or warning in the console', session.problems.join('\n'), '');
  } finally {
    await session.close();
  }
  await checkJapanese();
  console.log(`${checks - failures.length} of ${checks} checks passed`);
  process.exit(failures.length ? 1 : 0);
}

// The page as a browser set to Japanese opens it: its words and its
// programs' messages in Japanese, what it shows and saves the same bytes
// as the native programs' under ja_JP.UTF-8; the switch to English and
// back, by keyboard and by mouse, kept across a reload in the visit; the
// layout and axe-core at both sizes, with a screenshot of each.
async function checkJapanese() {
  nativeLocale = 'ja_JP.UTF-8';
  const session = await PageSession.open(options.page, options.chromium, path.join(out, 'downloads-ja'), 'ja');
  const language = () => session.page.evaluate(() => [document.documentElement.lang,
    [...document.querySelectorAll('#languages button[aria-pressed="true"]')].map((b) => b.dataset.language).join(),
    document.getElementById('open-heading').textContent, document.title].join(' | '));
  try {
    same('ja: the page starts in Japanese', await language(),
      'ja | ja | ディスクイメージ | d88tools：ブラウザで読む D88 フロッピーディスクイメージ');
    await checkImage(session, sample, 'sample.d88', true);
    check('ja: the picture in Japanese', (await session.text('#svg')).includes('sample.d88: 784048 バイト、ディスク 1 枚'),
      (await session.text('#svg')).slice(0, 200));
    const states = await session.page.$$eval('#tracks-body tr', (rows) => rows.map((row) => row.cells[1].textContent));
    check('ja: the list of tracks gives each track\'s state in Japanese', states.length === 160 &&
      states.every((s) => s === 'あり'), states.slice(0, 3).join());
    await checkImage(session, truncated, 'truncated.d88', false);
    const log = await session.text('#cut-log');
    check('ja: d88cut says in Japanese why a file came up short, its progress lines as in English',
      log.includes('ADPCM: 65500 バイト中 45568 バイトしか読めませんでした') && log.includes('cutting ... ADPCM'), log);
    for (const image of fatImages.slice(1, 2)) {
      const name = path.basename(image);
      await session.choose(image);
      const folder = nativeFolder(image, name);
      const cut = runNative(d88cut, ['--files', '--', name], folder);
      await session.click('#fs-cut-button');
      await sameLog(`ja: ${name}: d88cut --files's progress and messages`, session, '#fs-cut-log', cut);
      await checkCutMarks(session, `ja: ${name}`, cut, folder, '#fs-cut-files');
    }

    // To English by keyboard: the page's words and the programs' messages
    // of what is shown follow, and stay English across a reload.
    await session.choose(truncated);
    await session.click('#cut-button');
    await session.page.focus('#languages button[data-language="en"]');
    await session.page.keyboard.press('Enter');
    await session.settle();
    same('ja: switched to English', await language(), 'en | en | Image | d88tools: D88 floppy-disk images in the browser');
    nativeLocale = 'C.UTF-8';
    const folder = nativeFolder(truncated, 'truncated.d88');
    await sameLog('ja: switched to English: d88cut\'s messages', session, '#cut-log',
      runNative(d88cut, ['truncated.d88'], folder));
    await sameLog('ja: switched to English: the text report', session, '#text-report',
      info(truncated, 'truncated.d88', ['--disk', '0']));
    await session.reload();
    same('ja: English kept across a reload', await language(),
      'en | en | Image | d88tools: D88 floppy-disk images in the browser');
    await session.click('#languages button[data-language="ja"]');
    await session.reload();
    nativeLocale = 'ja_JP.UTF-8';
    same('ja: Japanese again, kept across a reload', await language(),
      'ja | ja | ディスクイメージ | d88tools：ブラウザで読む D88 フロッピーディスクイメージ');

    for (const [size, viewport, screenshot] of [
      ['desktop', { width: 1200, height: 900 }, 'd88tools-ja.png'],
      ['phone', { width: 390, height: 844 }, 'd88tools-ja-phone.png']]) {
      await session.page.setViewport(viewport);
      await session.choose(notD88);
      await checkLayout(session, `ja: ${size}: notes.txt`, size === 'phone');
      await checkAccessibility(session, `ja: ${size}: notes.txt`);
      await session.choose(truncated);
      await session.click('#cut-button');
      await checkLayout(session, `ja: ${size}: truncated.d88`, size === 'phone');
      await checkAccessibility(session, `ja: ${size}: truncated.d88`);
      for (const image of fatImages.slice(1, 2)) {
        await session.choose(image);
        await session.click('#fs-cut-button');
        await checkLayout(session, `ja: ${size}: ${path.basename(image)}`, size === 'phone');
        await checkAccessibility(session, `ja: ${size}: ${path.basename(image)}`);
      }
      await checkSampleShown(session, `ja: ${size}`, size, screenshot);
    }
    same('ja: no request beyond the page itself', session.foreignRequests().join(' '), '');
    same('ja: no error or warning in the console', session.problems.join('\n'), '');
  } finally {
    await session.close();
  }
}

main().catch((error) => {
  console.log(`FAIL ${error.stack || error}`);
  process.exit(1);
});
