// The web benchmarks, in Debian's chromium on 127.0.0.1:
// - each program's download, as the site's precompressed files a static server sends;
// - the time from navigation to its first painted frame, median of nine loads: each in a new
//   browser with a fresh profile (a first visit: nothing cached, nothing compiled), and nine
//   more in one browser after a first visit (the page and its compiled module cached);
// - its main-thread script time per frame (glimmer) or per tick (skiff, reel) on a 1920 x 1080
//   canvas, beside the native program's CPU per frame or tick on a 1920 x 1080 Xvfb, measured
//   in turn in each round.
// Figure lines go to $STARFALL_BENCH_RESULTS/web_bench.txt.
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const path = require('path');
const {launch, serveSite, site} = require('../../tests/web/browser.js');

const quick = process.env.STARFALL_BENCH_QUICK === '1';
const loads = quick ? 3 : 9;
const rounds = quick ? 1 : 3;
const spanSeconds = quick ? 2 : 4;
const programs = ['glimmer', 'skiff', 'reel'];
// skiff and reel tick on a 10 ms timer; glimmer flips once a refresh.
const tickMs = 10;
const per = (program) => (program === 'glimmer' ? 'frame' : 'tick');

const lines = [];
function median(xs) {
  return [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
}
function figure(what, values, most, unit, decimals) {
  const m = median(values);
  const spread = values.length > 1
    ? ` (min ${Math.min(...values).toFixed(decimals)}, max ${Math.max(...values).toFixed(decimals)})` : '';
  const line = `${what}: ${m.toFixed(decimals)}${unit}${spread} target <= ${most.toFixed(decimals)}${unit} ` +
               (m <= most ? 'met' : 'missed');
  lines.push(line);
  console.log(line);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function downloads() {
  for (const program of programs) {
    const files = [`${program}.html`, 'play.js', 'style.css', `programs/${program}.js`, `programs/${program}.wasm`];
    const size = (ext) => files.reduce((sum, f) => sum + fs.statSync(path.join(site, f + ext)).size, 0);
    console.log(`${program} download: brotli ${(size('.br') / 1e6).toFixed(2)} MB, gzip ` +
                `${(size('.gz') / 1e6).toFixed(2)} MB, ${(size('') / 1e6).toFixed(2)} MB as built`);
    figure(`${program} download, gzip`, [size('.gz') / 1e6], 1.5, ' MB', 2);
  }
}

// Navigation to the first painted frame, in ms.
async function firstFrame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName('starfall-first-frame').length > 0,
                             {timeout: 20000});
  return page.evaluate(() => performance.getEntriesByName('starfall-first-frame')[0].startTime);
}

async function firstFrames(url) {
  const fresh = Object.fromEntries(programs.map((p) => [p, []]));
  for (let i = 0; i < loads; i++) {
    for (const program of programs) {
      const browser = await launch({width: 1920, height: 1080});
      try {
        fresh[program].push(await firstFrame(await browser.newPage(), `${url}${program}.html`));
      } finally {
        await browser.close();
      }
    }
  }
  for (const program of programs) {
    const browser = await launch({width: 1920, height: 1080});
    const cached = [];
    try {
      const first = await browser.newPage();
      await firstFrame(first, `${url}${program}.html`);
      await sleep(1000); // the browser keeps the compiled module once it has run a while
      await first.close();
      for (let i = 0; i < loads; i++) {
        const page = await browser.newPage();
        cached.push(await firstFrame(page, `${url}${program}.html`));
        await page.close();
      }
    } finally {
      await browser.close();
    }
    console.log(`${program} first frame, first visit: ${fresh[program].map((t) => t.toFixed(0)).join(' ')} ms; ` +
                `cached: ${cached.map((t) => t.toFixed(0)).join(' ')} ms`);
    figure(`${program} first frame after navigation, first visit`, fresh[program], 1000, ' ms', 0);
    figure(`${program} first frame after navigation, cached`, cached, 1000, ' ms', 0);
  }
}

// Main-thread script time per frame or tick over a span, and the page's counts.
async function webSpan(browser, url, program) {
  const page = await browser.newPage();
  try {
    await page.goto(`${url}${program}.html`);
    await page.waitForFunction(() => window.starfall.firstFrame !== null, {timeout: 20000});
    await sleep(1000);
    const cdp = await page.createCDPSession();
    await cdp.send('Performance.enable');
    const metrics = async () => Object.fromEntries(
      (await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const counts = () => page.evaluate(() => Module.starfallCounts());
    const m0 = await metrics(), c0 = await counts(), t0 = Date.now();
    await sleep(spanSeconds * 1000);
    const m1 = await metrics(), c1 = await counts(), t1 = Date.now();
    const n = program === 'glimmer' ? c1.frames - c0.frames : c1.deadlines - c0.deadlines;
    return {
      n,
      rate: (n * 1000) / (t1 - t0),
      script: ((m1.ScriptDuration - m0.ScriptDuration) * 1000) / n,
      task: ((m1.TaskDuration - m0.TaskDuration) * 1000) / n,
    };
  } finally {
    await page.close();
  }
}

// The native program's CPU per frame (each frame shown is an update the server counts) or per
// tick of its timer.
function nativeSpan(program) {
  const helper = process.env.STARFALL_NATIVE_CPU;
  const bin = process.env.STARFALL_NATIVE_BIN;
  const out = execFileSync(helper, ['1920x1080', String(spanSeconds), path.join(bin, program)],
                           {encoding: 'utf8'});
  const r = JSON.parse(out);
  const n = program === 'glimmer' ? r.updates : (r.seconds * 1000) / tickMs;
  return {n, rate: n / r.seconds, cpu: (r.cpu * 1000) / n, server: (r.server * 1000) / n};
}

async function perFrame(url) {
  const web = Object.fromEntries(programs.map((p) => [p, []]));
  const native = Object.fromEntries(programs.map((p) => [p, []]));
  const browser = await launch({width: 1920, height: 1080});
  try {
    for (let r = 0; r < rounds; r++) {
      for (const program of programs) {
        web[program].push(await webSpan(browser, url, program));
        native[program].push(nativeSpan(program));
      }
    }
  } finally {
    await browser.close();
  }
  for (const program of programs) {
    const w = web[program], n = native[program];
    const ms = (xs, key) => median(xs.map((x) => x[key]));
    console.log(`${program} per ${per(program)} at 1920x1080: web ${ms(w, 'script').toFixed(3)} ms of script ` +
                `(${ms(w, 'task').toFixed(3)} ms of main-thread tasks, ${ms(w, 'rate').toFixed(1)} a second); ` +
                `native ${ms(n, 'cpu').toFixed(3)} ms of CPU (X server ${ms(n, 'server').toFixed(3)} ms, ` +
                `${ms(n, 'rate').toFixed(1)} a second); web script / native CPU ` +
                `${(ms(w, 'script') / ms(n, 'cpu')).toFixed(2)}x`);
    figure(`${program} script per ${per(program)}, 1920x1080 (native CPU ${ms(n, 'cpu').toFixed(3)} ms)`,
           w.map((x) => x.script),
           program === 'glimmer' ? 2 : 1, ' ms', 3);
  }
}

async function main() {
  downloads();
  const {server, url} = await serveSite();
  try {
    await firstFrames(url);
    await perFrame(url);
  } finally {
    server.close();
  }
  if (process.env.STARFALL_BENCH_RESULTS)
    fs.writeFileSync(path.join(process.env.STARFALL_BENCH_RESULTS, 'web_bench.txt'), lines.join('\n') + '\n');
}

main().catch((e) => {
  console.error(`web_bench: ${e.message}`);
  process.exit(1);
});
