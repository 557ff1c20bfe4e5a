// The page's film is the desktop recorder's film: for each program, the same seed, size and
// rate give the same canvas at each frame asked for, byte for byte, text included.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launch, serveSite, openPage, canvasPixels, source} = require('./browser.js');
const {decodePng} = require('./png.js');

const native = process.env.STARFALL_NATIVE_BIN || path.join(source, 'build/bin');
const size = {width: 800, height: 450};
const fps = 30, seed = 7;
const frames = [1, 20, 75, 110]; // the first picture, and 0.67 s, 2.5 s and 3.67 s in

let browser, site, work;
before(async () => {
  browser = await launch();
  site = await serveSite();
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'starfall-film-'));
});
after(async () => {
  await browser?.close();
  site?.server.close();
  if (work) fs.rmSync(work, {recursive: true, force: true});
});

// The first pixel that differs, to say where two pictures part.
function firstDifference(a, b, width) {
  for (let i = 0; i < a.length; i++)
    if (a[i] !== b[i]) {
      const p = i >> 2;
      return `at (${p % width}, ${Math.floor(p / width)}): canvas ${[...a.subarray(p * 4, p * 4 + 3)]} ` +
             `desktop ${[...b.subarray(p * 4, p * 4 + 3)]}`;
    }
  return 'nowhere';
}

for (const program of ['glimmer', 'skiff', 'reel']) {
  test(`${program}: the page's film is the desktop recorder's, frame for frame`, async () => {
    const folder = path.join(work, program) + '/';
    const seconds = (frames[frames.length - 1] + 2) / fps;
    execFileSync(path.join(native, program), [`--record=${folder}`, `--size=${size.width}x${size.height}`,
      `--fps=${fps}`, `--seed=${seed}`, `--seconds=${seconds}`], {stdio: 'pipe'});

    const query = `?film&seed=${seed}&fps=${fps}&size=${size.width}x${size.height}&frames=${frames}`;
    const page = await openPage(browser, `${site.url}${program}.html${query}`);
    let changed = false, last = null;
    for (const frame of frames) {
      await page.waitForFunction((k) => window.starfall.film?.frame === k, {timeout: 20000}, frame);
      const canvas = await canvasPixels(page);
      // Frame k of the recorder's series is the file numbered k + 1.
      const file = path.join(folder, `frame-${String(frame + 1).padStart(5, '0')}.png`);
      const desktop = decodePng(fs.readFileSync(file));
      assert.deepStrictEqual([canvas.width, canvas.height], [desktop.width, desktop.height]);
      assert.ok(canvas.data.equals(desktop.data),
        `frame ${frame} differs ${firstDifference(canvas.data, desktop.data, desktop.width)}`);
      if (last && !last.equals(canvas.data)) changed = true;
      last = canvas.data;
      await page.evaluate(() => window.starfall.film.next());
    }
    // Still pictures would make the comparison say little.
    assert.ok(changed, 'the frames compared are all the same picture');
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}
