// Assembles the page: the template with its style, the ZIP library, the
// page's scripts (--script, once for each, in order), both programs'
// WebAssembly, and the text of its worker (both programs' scripts and
// --worker) put inside it, so that the result is one file that needs
// nothing else. Each script's hash goes into the page's
// Content-Security-Policy, so that these scripts and no others run in it;
// the worker's text is data, which the page makes a worker of.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');

function fail(message) {
  process.stderr.write(`assemble.js: ${message}\n`);
  process.exit(1);
}

const options = { script: [] };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  if (!argv[i].startsWith('--') || i + 1 >= argv.length) fail(`cannot read the arguments at '${argv[i]}'`);
  const name = argv[i].slice(2);
  if (name === 'script') {
    options.script.push(argv[i + 1]);
  } else {
    options[name] = argv[i + 1];
  }
}
if (!options.script.length) fail('--script is missing');
for (const name of ['template', 'style', 'worker', 'fflate', 'd88info', 'd88cut', 'version', 'out']) {
  if (options[name] === undefined) fail(`--${name} is missing`);
}

function read(file, encoding) {
  try {
    return fs.readFileSync(file, encoding);
  } catch (error) {
    return fail(`cannot read ${file}: ${error.message}`);
  }
}

// A script goes into the page as it is; one that holds "</script" or "<!--"
// would end or change its element early, so it stops the build instead.
function checkInlinable(text, file) {
  if (/<\/script|<!--/i.test(text)) fail(`${file} holds "</script" or "<!--" and cannot be put inline`);
  return text;
}

// The WebAssembly of a program built as NAME.js lies beside it as NAME.wasm.
function wasmOf(script) {
  return read(script.replace(/\.js$/, '') + '.wasm').toString('base64');
}

const scripts = [
  checkInlinable(read(options.fflate, 'utf8'), options.fflate),
  ...options.script.map((file) =>
    checkInlinable(read(file, 'utf8').replace(/@D88_VERSION@/g, options.version), file)),
];
const worker = [options.d88info, options.d88cut, options.worker].map((file) =>
  checkInlinable(read(file, 'utf8'), file)).join('\n');
const hashes = scripts.map(
  (text) => `'sha256-${crypto.createHash('sha256').update(text, 'utf8').digest('base64')}'`);

const parts = {
  '@CSP_SCRIPT_HASHES@': hashes.join(' '),
  '@D88_VERSION@': options.version,
  '@STYLE@': read(options.style, 'utf8'),
  '@D88INFO_WASM@': wasmOf(options.d88info),
  '@D88CUT_WASM@': wasmOf(options.d88cut),
  '@WORKER@': worker,
  '@SCRIPTS@': scripts.map((text) => `<script>${text}</script>`).join('\n'),
};
let page = read(options.template, 'utf8');
for (const [mark, text] of Object.entries(parts)) {
  if (!page.includes(mark)) fail(`${options.template} has no ${mark}`);
  page = page.split(mark).join(text);
}
// Outside the scripts put in, whose own text may hold anything.
const unfilled = page.replace(/<script[^>]*>[\s\S]*?<\/script>/g, '').match(/@[A-Z0-9_]+@/);
if (unfilled) fail(`${options.template} holds a mark that nothing fills: ${unfilled[0]}`);

// Written beside the output and moved over it once whole, so that a failed
// build leaves no half page.
const temporary = path.join(path.dirname(options.out), `.${path.basename(options.out)}.tmp`);
try {
  fs.writeFileSync(temporary, page);
  fs.renameSync(temporary, options.out);
} catch (error) {
  fail(`cannot write ${options.out}: ${error.message}`);
}
