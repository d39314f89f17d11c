// The page's speed and memory in headless Chromium, opened from file://:
// how soon it takes a file, how long the sample's report and picture take
// to show, the twenty files to be cut, and a 50 MB image of 64 disks to be
// reported; and how many times the page's memory holds the image's bytes.
// It prints figures; it checks none.
//
// NODE_PATH=build-web/npm/node_modules node bench/web_bench.js \
//   --page build-web/d88tools.html --native build [--chromium /usr/bin/chromium] [--runs 5]
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { parseArguments, PageSession } = require('../web/test/harness');

const options = parseArguments(process.argv.slice(2));
const chromium = options.chromium || '/usr/bin/chromium';
const runs = Number(options.runs || 5);
const makeSampleImage = path.resolve(options.native || 'build', 'make_sample_image');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'd88tools-bench-'));

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function show(what, values, unit) {
  const text = values.length > 1
    ? `${median(values).toFixed(0)} ${unit} (median of ${values.length}; ${Math.min(...values).toFixed(0)}-${Math.max(...values).toFixed(0)})`
    : `${values[0].toFixed(0)} ${unit}`;
  console.log(`${what.padEnd(52)} ${text}`);
}
async function timed(work) {
  const begun = process.hrtime.bigint();
  await work();
  return Number(process.hrtime.bigint() - begun) / 1e6;
}

// The bytes the page's JavaScript holds in array buffers, after a garbage
// collection: where the image's bytes are, if anywhere.
async function heldBytes(session) {
  const cdp = await session.page.createCDPSession();
  await cdp.send('HeapProfiler.enable');
  await cdp.send('HeapProfiler.collectGarbage');
  const usage = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  return usage.backingStorageSize !== undefined ? usage.backingStorageSize : null;
}

async function main() {
  const sample = path.join(scratch, 'sample.d88');
  if (spawnSync(makeSampleImage, [sample]).status !== 0) throw new Error(`${makeSampleImage} failed`);
  const sampleBytes = fs.readFileSync(sample);
  // 64 disks of the sample one after the other: 50,179,072 bytes.
  const large = path.join(scratch, 'sixty-four.d88');
  fs.writeFileSync(large, Buffer.concat(Array(64).fill(sampleBytes)));
  const largeSize = fs.statSync(large).size;

  const ready = [];
  const report = [];
  const cut = [];
  const largeReport = [];
  const largeDisk = [];
  const largeJson = [];
  let memory = null;
  for (let i = 0; i < runs; ++i) {
    const session = await PageSession.open(options.page, chromium, path.join(scratch, 'downloads'));
    try {
      ready.push(session.readyAfter);
      report.push(await timed(() => session.choose(sample)));
      cut.push(await timed(() => session.click('#cut-button')));
      const before = await heldBytes(session);
      largeReport.push(await timed(() => session.choose(large)));
      const after = await heldBytes(session);
      if (i === 0 && before !== null && after !== null) memory = (after - before) / largeSize;
      largeDisk.push(await timed(async () => {
        await session.page.select('#disk', '63');
        await session.settle();
      }));
      largeJson.push(await timed(() => session.download('#save-json')));
    } finally {
      await session.close();
    }
  }
  console.log(`d88tools.html in ${chromium} (headless), from file://; ${os.cpus()[0].model}`);
  show('page ready to take a file, after opening it', ready, 'ms');
  show('sample: report and picture shown, after choosing', report, 'ms');
  show('sample: the twenty files cut', cut, 'ms');
  show(`64 disks, ${largeSize.toLocaleString('en-US')} bytes: disk 0 reported`, largeReport, 'ms');
  show('64 disks: disk 63 chosen and reported', largeDisk, 'ms');
  show('64 disks: the JSON report of all of them saved', largeJson, 'ms');
  console.log(`${'64 disks: copies of the image held by the page'.padEnd(52)} ${memory === null
    ? 'not measured: this Chromium does not give the size of array buffers'
    : `${memory.toFixed(2)} (array buffers grown by the image's size times this)`}`);
  fs.rmSync(scratch, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(error.stack || String(error));
  process.exit(1);
});
