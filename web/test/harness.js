// What the page's test and its benchmark share: the command line, headless
// Chromium with the page opened from file://, every request the page
// makes, files chosen as a user chooses them, and the files it hands out;
// FAT12 disks made by mtools, as D88 images.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { pathToFileURL } = require('url');
const puppeteer = require('puppeteer-core');

// --name value pairs.
function parseArguments(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--')) throw new Error(`cannot read the arguments at '${argv[i]}'`);
    options[argv[i].slice(2)] = argv[i + 1] === undefined ? '' : argv[i + 1];
  }
  return options;
}

class PageSession {
  // Starts Chromium in |language| (a browser's language tag, 'ja' or
  // 'en-US') and opens |pagePath| from disk. |downloads| is the folder the
  // page's files are saved into.
  static async open(pagePath, chromium, downloads, language = 'en-US') {
    const session = new PageSession();
    session.downloads = downloads;
    fs.mkdirSync(downloads, { recursive: true });
    const args = ['--no-first-run', '--no-default-browser-check', '--disable-gpu', `--lang=${language}`];
    // As root Chromium runs only without its sandbox.
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    session.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'd88tools-chromium-'));
    session.browser = await puppeteer.launch({
      executablePath: chromium,
      headless: true,
      args,
      userDataDir: session.profile,
    });
    session.page = await session.browser.newPage();
    // The browser's languages as a user of |language| has them set.
    await session.page.setExtraHTTPHeaders({ 'Accept-Language': language });
    await session.page.evaluateOnNewDocument((tag) => {
      Object.defineProperty(navigator, 'languages', { get: () => [tag, 'en'] });
      Object.defineProperty(navigator, 'language', { get: () => tag });
    }, language);
    await session.page.setViewport({ width: 1200, height: 900 });
    session.requests = [];
    session.problems = [];
    session.page.on('request', (request) => session.requests.push(request.url()));
    session.page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warning') {
        session.problems.push(`console ${message.type()}: ${message.text()}`);
      }
    });
    session.page.on('pageerror', (error) => session.problems.push(`page error: ${error.message}`));
    session.cdp = await session.browser.target().createCDPSession();
    session.finished = new Map(); // download guid -> state
    session.cdp.on('Browser.downloadProgress', (event) => {
      if (event.state === 'completed' || event.state === 'canceled') {
        session.finished.set(event.guid, event.state);
      }
    });
    session.started = new Map(); // guid -> suggested file name
    session.cdp.on('Browser.downloadWillBegin', (event) => {
      session.started.set(event.guid, event.suggestedFilename);
    });
    await session.cdp.send('Browser.setDownloadBehavior', {
      behavior: 'allowAndName',
      downloadPath: downloads,
      eventsEnabled: true,
    });
    session.url = pathToFileURL(pagePath).href;
    const begun = Date.now();
    await session.page.goto(session.url, { waitUntil: 'load' });
    await session.waitReady();
    session.readyAfter = Date.now() - begun;
    return session;
  }

  async waitReady() {
    await this.page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  }

  // The page opened again, in the same visit.
  async reload() {
    await this.page.reload({ waitUntil: 'load' });
    await this.waitReady();
  }

  // Waits until the page has no read or action under way.
  async settle() {
    await this.page.waitForFunction(() => document.body.dataset.pending === '0', { timeout: 120000 });
  }

  // Chooses |file| in the page's file input, as a user does, and waits
  // until the page has shown what it shows of it.
  async choose(file) {
    const opened = await this.page.evaluate(() => document.body.dataset.opened);
    const input = await this.page.$('#file');
    await input.uploadFile(file);
    await this.page.waitForFunction((before) => document.body.dataset.opened !== before, { timeout: 30000 }, opened);
    await this.settle();
  }

  async click(selector) {
    await this.page.click(selector);
    await this.settle();
  }

  async text(selector) {
    return this.page.$eval(selector, (node) => node.textContent);
  }

  async visible(selector) {
    return this.page.$eval(selector, (node) => !node.closest('[hidden]'));
  }

  // Clicks |selector|, which makes the page hand out one file, and gives
  // that file's name and bytes once the browser has saved it.
  async download(selector) {
    // Chromium drops downloads that one page starts in a quick burst (ten
    // or so at once), as a user never does: one at most every 150 ms.
    const wait = (this.lastDownload || 0) + 150 - Date.now();
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    this.lastDownload = Date.now();
    const before = new Set(this.started.keys());
    await this.click(selector);
    const deadline = Date.now() + 30000;
    for (;;) {
      const guid = [...this.started.keys()].find((key) => !before.has(key));
      if (guid && this.finished.has(guid)) {
        if (this.finished.get(guid) !== 'completed') throw new Error(`the download of ${selector} was canceled`);
        // With allowAndName the browser saves the file under its guid.
        return { name: this.started.get(guid), bytes: fs.readFileSync(path.join(this.downloads, guid)) };
      }
      if (Date.now() > deadline) throw new Error(`no download came of ${selector}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  }

  // The requests that went beyond the page itself: anything but the
  // page's own file:// URL, data: and blob: URLs.
  foreignRequests() {
    return this.requests.filter((url) => url !== this.url && !url.startsWith('data:') && !url.startsWith('blob:'));
  }

  async close() {
    await this.browser.close();
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

// A raw FAT12 image made by mtools in |folder|: mformat with |format|, the
// folders |folders| ("SUB", "SUB/DEEP") made, and each file of |files| ({
// "SUB/NAME": bytes }) copied in. Null when mtools are not installed.
function makeFatRaw(folder, format, folders, files) {
  if (spawnSync('mformat', ['--version']).error) return null;
  const raw = path.join(folder, 'fat.img');
  const mtools = (tool, args) => {
    const result = spawnSync(tool, ['-i', raw, ...args], { env: { ...process.env, MTOOLS_SKIP_CHECK: '1' } });
    if (result.error) throw result.error;
    if (result.status !== 0) throw new Error(`${tool} ${args.join(' ')}: ${result.stderr}`);
  };
  mtools('mformat', ['-C', ...format, '::']);
  if (folders.length) mtools('mmd', folders.map((name) => `::/${name}`));
  let number = 0;
  for (const [name, bytes] of Object.entries(files)) {
    const local = path.join(folder, `local${++number}`);
    fs.writeFileSync(local, bytes);
    mtools('mcopy', [local, `::/${name}`]);
  }
  return fs.readFileSync(raw);
}

// A D88 image of one disk holding |raw|, a disk of |geometry| ({cylinders,
// heads, sectors, n, media}) sector after sector: track 2c + h (c with one
// head) holds its sectors as R = 1, 2, ... with size code n, but those
// whose numbers from the disk's start are in |missing|. The 688-byte disk
// header holds the media byte at 27, the disk's size at 28 and the
// tracks' offsets from 32; each sector's 16-byte header C, H, R, N, the
// track's sector count at 4 and the data size at 14; all little-endian.
function rawDiskImage(raw, geometry, missing = []) {
  const { cylinders, heads, sectors, n, media } = geometry;
  const size = 128 << n;
  const header = Buffer.alloc(688);
  const parts = [header];
  let at = header.length;
  for (let t = 0; t < cylinders * heads; ++t) {
    const present = [...Array(sectors).keys()].filter((k) => !missing.includes(sectors * t + k));
    if (present.length) header.writeUInt32LE(at, 32 + 4 * t);
    for (const k of present) {
      const sector = Buffer.alloc(16 + size);
      sector.set([Math.floor(t / heads), t % heads, k + 1, n]);
      sector.writeUInt16LE(present.length, 4);
      sector.writeUInt16LE(size, 14);
      raw.copy(sector, 16, size * (sectors * t + k), size * (sectors * t + k + 1));
      parts.push(sector);
      at += sector.length;
    }
  }
  header[27] = media;
  header.writeUInt32LE(at, 28);
  return Buffer.concat(parts);
}

module.exports = { parseArguments, PageSession, makeFatRaw, rawDiskImage };
