// Each program on its page in chromium: its first frame appears, it moves, it keeps drawing
// when the page changes size or goes full screen, its own end input ends it through its close
// path, and nothing is reported on the page's console.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const {launch, serveSite, openPage, canvasPixels} = require('./browser.js');

// Each program's end input, and inputs that must not end it.
const otherClicks = ['right', 'middle', 'back', 'forward'].map((button) => (page) => clickMiddle(page, button));
const programs = [
  {name: 'glimmer', title: 'Glimmer · Starfall', end: (page) => page.keyboard.press('Escape'),
   others: [(page) => page.keyboard.press('Space'), (page) => page.keyboard.press('F11'), clickMiddle]},
  {name: 'skiff', title: 'Skiff · Starfall', end: clickMiddle, others: otherClicks},
  {name: 'reel', title: 'Reel · Starfall', end: clickMiddle, others: otherClicks},
];

async function clickMiddle(page, button = 'left') {
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, {button});
}

let browser, site;
before(async () => {
  browser = await launch({width: 960, height: 540});
  site = await serveSite();
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

function litPixels(pixels) {
  let lit = 0;
  for (let i = 0; i < pixels.data.length; i += 4)
    if (pixels.data[i] | pixels.data[i + 1] | pixels.data[i + 2]) lit++;
  return lit;
}

// Waits until the canvas shows something other than `before`.
async function waitForChange(page, before, what) {
  for (let i = 0; i < 100; i++) {
    const now = await canvasPixels(page);
    if (!before || now.width !== before.width || now.height !== before.height || !now.data.equals(before.data))
      return now;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(`${what}: the canvas did not change in 5 s`);
}

for (const p of programs) {
  test(`${p.name}: starts, moves, follows the page's size and full screen, and ends by its own input`, async () => {
    const page = await openPage(browser, `${site.url}${p.name}.html`);
    assert.strictEqual(await page.title(), p.title);
    await page.waitForFunction(() => window.starfall.firstFrame !== null, {timeout: 15000});
    const first = await canvasPixels(page);
    assert.deepStrictEqual([first.width, first.height], [960, 540], 'the canvas is the page in device pixels');
    assert.ok(litPixels(first) > first.width * first.height / 4, 'the first frame is mostly black');
    const moved = await waitForChange(page, first, 'the animation');

    // A phone-sized page: the program's screen takes its new size and goes on drawing.
    await page.setViewport({width: 390, height: 844, deviceScaleFactor: 2});
    await page.waitForFunction(() => document.getElementById('canvas').width === 780, {timeout: 5000});
    const narrow = await waitForChange(page, moved, 'after the resize');
    assert.deepStrictEqual([narrow.width, narrow.height], [780, 1688]);
    await waitForChange(page, narrow, 'drawing at the new size');

    // Full screen through the page's button.
    await page.setViewport({width: 960, height: 540, deviceScaleFactor: 1});
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 5000});
    const full = await waitForChange(page, null, 'in full screen');
    await waitForChange(page, full, 'drawing in full screen');
    await page.evaluate(() => document.exitFullscreen());

    await page.focus('#canvas');
    for (const other of p.others) await other(page);
    // Whatever the program does with them, it has had the time to end.
    await waitForChange(page, await canvasPixels(page), 'after other input');
    assert.strictEqual(await page.evaluate(() => window.starfall.ended), null, 'other input ended it');
    await p.end(page);
    await page.waitForFunction(() => window.starfall.ended !== null, {timeout: 5000});
    assert.deepStrictEqual(await page.evaluate(() => window.starfall.ended), {status: 0});
    assert.ok(await page.$eval('#ended', (e) => !e.hidden), 'the page says how to start it again');
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  });
}

// Squares of `side` device pixels that are not of one colour.
function mixedSquares(pixels, side) {
  const words = new Uint32Array(pixels.data.buffer, pixels.data.byteOffset, pixels.data.length / 4);
  let mixed = 0;
  for (let y = 0; y + side <= pixels.height; y += side)
    for (let x = 0; x + side <= pixels.width; x += side) {
      const first = words[y * pixels.width + x];
      let same = true;
      for (let dy = 0; dy < side && same; dy++)
        for (let dx = 0; dx < side && same; dx++) same = words[(y + dy) * pixels.width + x + dx] === first;
      if (!same) mixed++;
    }
  return mixed;
}

// On a phone or a high-density display the program draws the screen it would on an ordinary
// one, the page's size in CSS pixels, and each of its pixels is a square of device pixels: its
// ships and teletype keep their size instead of shrinking to a third.
for (const p of programs.filter((q) => q.name !== 'glimmer')) {
  for (const view of [{width: 390, height: 844, deviceScaleFactor: 3}, {width: 480, height: 270, deviceScaleFactor: 2}]) {
    test(`${p.name}: at ${view.deviceScaleFactor} device pixels to a CSS pixel, each of its pixels is a square of them`, async () => {
      const page = await openPage(browser, `${site.url}${p.name}.html`, view);
      await page.waitForFunction(() => window.starfall.firstFrame !== null, {timeout: 15000});
      const side = view.deviceScaleFactor;
      const first = await canvasPixels(page);
      assert.deepStrictEqual([first.width, first.height], [view.width * side, view.height * side],
                             'the canvas is the page in device pixels');
      const later = await waitForChange(page, first, 'the animation');
      for (const pixels of [first, later]) {
        assert.ok(litPixels(pixels) > pixels.width * pixels.height / 4, 'the frame is mostly black');
        assert.strictEqual(mixedSquares(pixels, side), 0, `squares of ${side} x ${side} device pixels are not one colour`);
      }
      await p.end(page);
      await page.waitForFunction(() => window.starfall.ended !== null, {timeout: 5000});
      assert.deepStrictEqual(page.problems, []);
      await page.close();
    });
  }
}

test('the start page shows each program with its picture and a link to run it', async () => {
  const page = await openPage(browser, site.url);
  const cards = await page.$$eval('.card a', (links) => links.map((a) => ({
    href: a.getAttribute('href'),
    shown: a.querySelector('img').complete && a.querySelector('img').naturalWidth > 0,
    text: a.textContent.replace(/\s+/g, ' ').trim(),
  })));
  assert.deepStrictEqual(cards.map((c) => c.href), ['glimmer.html', 'skiff.html', 'reel.html']);
  for (const c of cards) {
    assert.ok(c.shown, `${c.href}: its picture did not load`);
    assert.match(c.text, /ends it\.$/);
  }
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});

test('by keyboard alone: Tab reaches the bar\'s controls, Enter takes full screen, and the end panel\'s links work', async () => {
  const page = await openPage(browser, `${site.url}glimmer.html`);
  await page.waitForFunction(() => window.starfall.firstFrame !== null, {timeout: 15000});
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.textContent.trim());
  assert.strictEqual(await focused(), 'canvas', 'the program has the keys from the start');
  await page.keyboard.press('Tab');
  assert.strictEqual(await focused(), '← Starfall');
  await page.keyboard.press('Tab');
  assert.strictEqual(await focused(), 'fullscreen');
  // Enter on the button is the button's, not the program's.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 5000});
  assert.strictEqual(await focused(), 'canvas', 'full screen gives the program the keys again');
  await page.evaluate(() => document.exitFullscreen());
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => window.starfall.ended !== null, {timeout: 5000});
  assert.strictEqual(await focused(), 'again');
  assert.deepStrictEqual(await page.$$eval('#fullscreen, .bar .hint', (es) => es.map((e) => e.checkVisibility())),
                         [false, false], 'nothing is left to take to full screen or to end');
  await page.keyboard.press('Tab');
  assert.strictEqual(await focused(), 'All programs');
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  assert.strictEqual(new URL(page.url()).pathname, '/index.html');
  assert.deepStrictEqual(page.problems, []);
  await page.close();
});
