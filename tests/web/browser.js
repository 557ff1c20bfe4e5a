// The browser tests' harness: the site served on 127.0.0.1 and Debian's chromium, headless,
// driven through puppeteer-core; nothing reaches past this machine.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {serve} = require('../../tools/web/serve.js');

const source = path.resolve(__dirname, '../..');
// The site tools/dev.sh web builds, or the one STARFALL_WEB_SITE names.
const site = process.env.STARFALL_WEB_SITE || path.join(source, 'build-web/site');

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error('chromium is not on PATH (Debian: apt-get install chromium), nor in CHROMIUM');
}

// A browser of its own, with a profile of its own that goes with it.
async function launch({width = 1280, height = 720, scale = 1} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'starfall-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--mute-audio', '--hide-scrollbars',
  ];
  // Chromium refuses to start as root with its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    defaultViewport: {width, height, deviceScaleFactor: scale},
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

async function serveSite() {
  if (!fs.existsSync(path.join(site, 'index.html')))
    throw new Error(`no site in ${site}: build it with tools/dev.sh web`);
  const server = await serve(site, 0);
  return {server, url: `http://127.0.0.1:${server.address().port}/`};
}

// A page that keeps what its console and the page itself report as errors; `viewport`, where
// given, is its size from the start.
async function openPage(browser, url, viewport) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  page.problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'assert') page.problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => page.problems.push(`page: ${e.message}`));
  page.on('requestfailed', (r) => page.problems.push(`request: ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => {
    if (r.status() >= 400) page.problems.push(`response: ${r.status()} ${r.url()}`);
  });
  await page.goto(url, {waitUntil: 'load'});
  return page;
}

// The canvas's pixels as RGBA bytes, with its size.
async function canvasPixels(page) {
  const {width, height, data} = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 32768) s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));
    return {width: c.width, height: c.height, data: btoa(s)};
  });
  return {width, height, data: Buffer.from(data, 'base64')};
}

module.exports = {launch, serveSite, openPage, canvasPixels, source, site};
