// The web benchmarks, in Debian's chromium on 127.0.0.1: each program's download as a static
// server compresses it, the time from navigation to its first painted frame (median of nine
// loads), and its main-thread script time per frame (glimmer) or per tick (skiff, reel) on a
// 1920 x 1080 canvas. Figure lines go to $STARFALL_BENCH_RESULTS/web_bench.txt.
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {launch, serveSite, site} = require('../../tests/web/browser.js');

const quick = process.env.STARFALL_BENCH_QUICK === '1';
const loads = quick ? 3 : 9;
const lines = [];
function figure(what, value, most, unit, decimals) {
  const line = `${what}: ${value.toFixed(decimals)}${unit} target <= ${most.toFixed(decimals)}${unit} ` +
               (value <= most ? 'met' : 'missed');
  lines.push(line);
  console.log(line);
}
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  for (const program of ['glimmer', 'skiff', 'reel']) {
    const files = [`${program}.html`, 'play.js', 'style.css', `programs/${program}.js`, `programs/${program}.wasm`];
    let gzip = 0, brotli = 0;
    for (const f of files) {
      const bytes = fs.readFileSync(path.join(site, f));
      gzip += zlib.gzipSync(bytes, {level: 9}).length;
      brotli += zlib.brotliCompressSync(bytes).length;
    }
    console.log(`${program} download: gzip ${(gzip / 1e6).toFixed(2)} MB, brotli ${(brotli / 1e6).toFixed(2)} MB`);
    figure(`${program} download, gzip`, gzip / 1e6, 1.5, ' MB', 2);
  }

  const {server, url} = await serveSite();
  const browser = await launch({width: 1920, height: 1080});
  try {
    for (const program of ['glimmer', 'skiff', 'reel']) {
      const times = [];
      for (let i = 0; i < loads; i++) {
        const page = await browser.newPage();
        await page.goto(`${url}${program}.html`);
        await page.waitForFunction(() => performance.getEntriesByName('starfall-first-frame').length > 0,
                                   {timeout: 20000});
        times.push(await page.evaluate(() => performance.getEntriesByName('starfall-first-frame')[0].startTime));
        await page.close();
      }
      console.log(`${program} first frame: ${times.map((t) => t.toFixed(0)).join(' ')} ms`);
      figure(`${program} first frame after navigation`, median(times), 1000, ' ms', 0);

      const page = await browser.newPage();
      await page.goto(`${url}${program}.html`);
      await page.waitForFunction(() => window.starfall.firstFrame !== null, {timeout: 20000});
      await new Promise((r) => setTimeout(r, 1000));
      const cdp = await page.createCDPSession();
      await cdp.send('Performance.enable');
      const script = async () => (await cdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'ScriptDuration').value;
      const counts = () => page.evaluate(() => Module.starfallCounts());
      const s0 = await script(), c0 = await counts();
      await new Promise((r) => setTimeout(r, quick ? 2000 : 5000));
      const s1 = await script(), c1 = await counts();
      const per = program === 'glimmer' ? c1.frames - c0.frames : c1.woken - c0.woken;
      const ms = per > 0 ? ((s1 - s0) * 1000) / per : Infinity;
      console.log(`${program} at 1920x1080: ${per} ${program === 'glimmer' ? 'frames' : 'ticks'}, ` +
                  `${((s1 - s0) * 1000).toFixed(0)} ms of script`);
      figure(`${program} script per ${program === 'glimmer' ? 'frame' : 'tick'}, 1920x1080`, ms,
             program === 'glimmer' ? 2 : 1, ' ms', 2);
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
  if (process.env.STARFALL_BENCH_RESULTS)
    fs.writeFileSync(path.join(process.env.STARFALL_BENCH_RESULTS, 'web_bench.txt'), lines.join('\n') + '\n');
}

main().catch((e) => {
  console.error(`web_bench: ${e.message}`);
  process.exit(1);
});
