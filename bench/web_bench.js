// The page's speed and memory in headless Chromium, opened from file://:
// how soon it takes a file, how long the sample's report and picture take
// to show, against the native d88info, --svg and --json of the same image
// run one after the other, the twenty files to be cut, and a 50 MB image of
// 64 disks to be reported; and how many times the page and its worker hold
// the image's bytes. Where mtools are installed, a full PC-98 2HD FAT12
// disk too: its files listed, cut by its directory (beside the native
// d88cut --files of the same image) and saved as one ZIP. It prints
// figures; it checks none.
//
// NODE_PATH=build-web/npm/node_modules node bench/web_bench.js \
//   --page build-web/d88tools.html --native build [--chromium /usr/bin/chromium] [--runs 5]
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { parseArguments, PageSession, makeFatRaw, rawDiskImage } = require('../web/test/harness');

const options = parseArguments(process.argv.slice(2));
const chromium = options.chromium || '/usr/bin/chromium';
const runs = Number(options.runs || 5);
const makeSampleImage = path.resolve(options.native || 'build', 'make_sample_image');
const nativeInfo = path.resolve(options.native || 'build', 'd88info');
const nativeCut = path.resolve(options.native || 'build', 'd88cut');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'd88tools-bench-'));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function show(what, values, unit) {
  const text = values.length > 1
    ? `${median(values).toFixed(0)} ${unit} (median of ${values.length}; ${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)})`
    : `${values[0].toFixed(0)} ${unit}`;
  console.log(`${what.padEnd(58)} ${text}`);
}
// The time in the page from the mark |from| to the mark |to|, which the
// page sets in the browser's performance timeline.
async function between(session, from, to) {
  return session.page.evaluate((a, b) => {
    const mark = (name) => performance.getEntriesByName(name, 'mark').pop();
    return mark(b).startTime - mark(a).startTime;
  }, from, to);
}

// The bytes the page's JavaScript and its workers' hold in array buffers,
// after a garbage collection: where the image's bytes are, if anywhere.
async function heldBytes(session) {
  const held = async (cdp) => {
    await cdp.send('HeapProfiler.enable');
    await cdp.send('HeapProfiler.collectGarbage');
    const usage = await cdp.send('Runtime.getHeapUsage');
    return usage.backingStorageSize;
  };
  const cdp = await session.page.createCDPSession();
  let total = await held(cdp);
  await cdp.detach();
  for (const worker of session.page.workers()) total += await held(worker.client);
  return Number.isFinite(total) ? total : null;
}

// The native d88info's report, picture and JSON report of |image|, one run
// after the other as separate processes, in ms.
function nativeTime(image) {
  const begun = process.hrtime.bigint();
  for (const args of [[], ['--svg'], ['--json']]) {
    const result = spawnSync(nativeInfo, [...args, image], { maxBuffer: 1 << 30 });
    if (result.status !== 0) throw new Error(`${nativeInfo} ${args.join(' ')} failed`);
  }
  return Number(process.hrtime.bigint() - begun) / 1e6;
}

async function main() {
  const sample = path.join(scratch, 'sample.d88');
  if (spawnSync(makeSampleImage, [sample]).status !== 0) throw new Error(`${makeSampleImage} failed`);
  const sampleBytes = fs.readFileSync(sample);
  // 64 disks of the sample one after the other: 50,179,072 bytes.
  const large = path.join(scratch, 'sixty-four.d88');
  fs.writeFileSync(large, Buffer.concat(Array(64).fill(sampleBytes)));
  const largeSize = fs.statSync(large).size;

  // A full PC-98 2HD FAT12 disk (77 cylinders, 2 heads, 8 sectors of 1,024
  // bytes a track): twelve files of 100,000 bytes each that do not shrink
  // in a ZIP. Null without mtools.
  const fatFolder = path.join(scratch, 'fat');
  fs.mkdirSync(fatFolder);
  const fatFiles = {};
  for (let k = 1; k <= 12; ++k) fatFiles[`FILE${String(k).padStart(2, '0')}.BIN`] = crypto.randomBytes(100000);
  const fatRaw = makeFatRaw(fatFolder, ['-t', '77', '-h', '2', '-s', '8', '-S', '3', '-r', '6', '-c', '1', '-m', '0xfe'],
    [], fatFiles);
  const fat = fatRaw && path.join(scratch, 'fat.d88');
  if (fat) fs.writeFileSync(fat, rawDiskImage(fatRaw, { cylinders: 77, heads: 2, sectors: 8, n: 3, media: 0x20 }));

  const figures = {
    ready: [], native: [], picture: [], disk: [], again: [], cut: [], largePicture: [], largeDisk: [], otherDisk: [],
    json: [],
    fatListed: [], fatCut: [], fatZip: [], fatNative: [],
  };
  let memory = null;
  for (let i = 0; i < runs; ++i) {
    const session = await PageSession.open(options.page, chromium, path.join(scratch, 'downloads'));
    try {
      figures.ready.push(session.readyAfter);
      // The native programs just before, on the same machine.
      for (let j = 0; j < 5; ++j) figures.native.push(nativeTime(sample));
      await session.choose(sample);
      figures.picture.push(await between(session, 'd88-chosen', 'd88-picture-shown'));
      figures.disk.push(await between(session, 'd88-chosen', 'd88-disk-shown'));
      await session.choose(sample);
      figures.again.push(await between(session, 'd88-chosen', 'd88-picture-shown'));
      await session.click('#cut-button');
      figures.cut.push(await between(session, 'd88-cut-start', 'd88-cut-shown'));
      const before = await heldBytes(session);
      await session.choose(large);
      const after = await heldBytes(session);
      if (i === 0 && before !== null && after !== null) memory = (after - before) / largeSize;
      figures.largePicture.push(await between(session, 'd88-chosen', 'd88-picture-shown'));
      figures.largeDisk.push(await between(session, 'd88-chosen', 'd88-disk-shown'));
      await session.page.select('#disk', '63');
      await session.settle();
      figures.otherDisk.push(await between(session, 'd88-chosen', 'd88-disk-shown'));
      const begun = process.hrtime.bigint();
      await session.download('#save-json');
      figures.json.push(Number(process.hrtime.bigint() - begun) / 1e6);
      if (fat) {
        await session.choose(fat);
        figures.fatListed.push(await between(session, 'd88-disk-shown', 'd88-files-listed'));
        await session.click('#fs-cut-button');
        figures.fatCut.push(await between(session, 'd88-files-cut-start', 'd88-files-cut-shown'));
        const zipBegun = process.hrtime.bigint();
        await session.download('#fs-zip');
        figures.fatZip.push(Number(process.hrtime.bigint() - zipBegun) / 1e6);
        const into = fs.mkdtempSync(path.join(scratch, 'cut-'));
        const nativeBegun = process.hrtime.bigint();
        if (spawnSync(nativeCut, ['--files', fat], { cwd: into }).status !== 0) throw new Error(`${nativeCut} failed`);
        figures.fatNative.push(Number(process.hrtime.bigint() - nativeBegun) / 1e6);
      }
    } finally {
      await session.close();
    }
  }
  console.log(`d88tools.html in ${chromium} (headless), from file://; ${os.cpus()[0].model}`);
  show('page ready to take a file, after opening it', figures.ready, 'ms');
  show('native d88info, --svg and --json of the sample', figures.native, 'ms');
  show('sample: report and picture shown, after choosing', figures.picture, 'ms');
  show('sample: facts and list of tracks shown too', figures.disk, 'ms');
  show('sample chosen again: report and picture shown', figures.again, 'ms');
  const ratio = (values) => (median(values) / median(figures.native)).toFixed(1);
  console.log(`${'sample: report and picture, in times the native runs'.padEnd(58)} ${ratio(figures.picture)}` +
    ` (facts and tracks too: ${ratio(figures.disk)}; chosen again: ${ratio(figures.again)})`);
  show('sample: the twenty files cut and listed', figures.cut, 'ms');
  show(`64 disks, ${largeSize.toLocaleString('en-US')} bytes: disk 0's report and picture`, figures.largePicture, 'ms');
  show('64 disks: disk 0 with its facts and tracks', figures.largeDisk, 'ms');
  show('64 disks: disk 63 chosen and shown whole', figures.otherDisk, 'ms');
  show('64 disks: the JSON report of all 64 saved', figures.json, 'ms');
  if (fat) {
    show('FAT12 2HD, 1.2 MB in 12 files: listed, after its report', figures.fatListed, 'ms');
    show('FAT12 2HD: cut by the directory and listed', figures.fatCut, 'ms');
    show('FAT12 2HD: the native d88cut --files, started and ended', figures.fatNative, 'ms');
    show('FAT12 2HD: the ZIP of its 12 files saved', figures.fatZip, 'ms');
  } else {
    console.log('FAT12 2HD: not measured: mtools (mformat, mcopy) are not installed');
  }
  console.log(`${'64 disks: copies of the image held by the page and worker'.padEnd(58)} ${memory === null
    ? 'not measured: this Chromium does not give the size of array buffers'
    : `${memory.toFixed(2)} (array buffers grown by the image's size times this)`}`);
  fs.rmSync(scratch, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
