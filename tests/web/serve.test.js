// The site's server: precompressed files sent as the browser accepts them, validators that let a
// cached copy be revalidated, and nothing outside its folder.
'use strict';
const {test, before, after} = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {serve} = require('../../tools/web/serve.js');

let work, server, port;
before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'starfall-serve-'));
  const site = path.join(work, 'site');
  fs.mkdirSync(site);
  const files = {
    'index.html': 'start', 'p.wasm': 'plain wasm', 'p.wasm.br': 'brotli wasm', 'p.wasm.gz': 'gzip wasm',
    'only.js': 'no siblings', 'gz.css': 'plain css', 'gz.css.gz': 'gzip css', 'out.js': 'plain out',
  };
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(site, name), text);
  fs.writeFileSync(path.join(work, 'secret'), 'outside');
  fs.symlinkSync(path.join(work, 'secret'), path.join(site, 'link'));
  fs.symlinkSync(path.join(work, 'secret'), path.join(site, 'out.js.br'));
  server = await serve(site, 0);
  port = server.address().port;
});
after(() => {
  server?.close();
  if (work) fs.rmSync(work, {recursive: true, force: true});
});

// The raw answer, bytes as sent.
function get(pathname, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({host: '127.0.0.1', port, path: pathname, method, headers}, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks).toString()}));
    });
    req.on('error', reject);
    req.end();
  });
}

test('each request is sent the precompressed file its browser accepts, else the file itself', async () => {
  const cases = [
    ['/p.wasm', 'gzip, deflate, br', 'brotli wasm', 'br', 'application/wasm'],
    ['/p.wasm', 'gzip', 'gzip wasm', 'gzip', 'application/wasm'],
    ['/p.wasm', '', 'plain wasm', undefined, 'application/wasm'],
    ['/p.wasm', 'identity', 'plain wasm', undefined, 'application/wasm'],
    ['/gz.css', 'br, gzip', 'gzip css', 'gzip', 'text/css; charset=utf-8'],
    ['/only.js', 'br, gzip', 'no siblings', undefined, 'text/javascript; charset=utf-8'],
    ['/', 'br', 'start', undefined, 'text/html; charset=utf-8'],
    // A sibling that links out of the folder is not sent.
    ['/out.js', 'br', 'plain out', undefined, 'text/javascript; charset=utf-8'],
  ];
  for (const [pathname, accept, body, encoding, type] of cases) {
    const r = await get(pathname, accept ? {'accept-encoding': accept} : {});
    const what = `${pathname} accepting '${accept}'`;
    assert.strictEqual(r.status, 200, what);
    assert.strictEqual(r.body, body, what);
    assert.strictEqual(r.headers['content-encoding'], encoding, what);
    assert.strictEqual(r.headers['content-type'], type, what);
    assert.strictEqual(Number(r.headers['content-length']), body.length, what);
    assert.strictEqual(r.headers.vary, 'Accept-Encoding', what);
  }
});

test('a cached copy is revalidated: its ETag gives 304, another encoding\'s or an old one 200', async () => {
  const br = await get('/p.wasm', {'accept-encoding': 'br'});
  const plain = await get('/p.wasm');
  assert.ok(br.headers.etag && plain.headers.etag && br.headers.etag !== plain.headers.etag);
  assert.ok(br.headers['last-modified']);
  const again = await get('/p.wasm', {'accept-encoding': 'br', 'if-none-match': br.headers.etag});
  assert.strictEqual(again.status, 304);
  assert.strictEqual(again.body, '');
  const other = await get('/p.wasm', {'accept-encoding': 'br', 'if-none-match': plain.headers.etag});
  assert.strictEqual(other.status, 200);
  assert.strictEqual(other.body, 'brotli wasm');
});

test('nothing outside the folder, nor any method but GET and HEAD', async () => {
  for (const pathname of ['/../secret', '/%2e%2e/secret', '/link', '/missing', '/%zz']) {
    const r = await get(pathname);
    assert.ok(r.status === 404 || r.status === 400, `${pathname}: ${r.status}`);
    assert.doesNotMatch(r.body, /outside/, pathname);
  }
  assert.strictEqual((await get('/p.wasm', {}, 'POST')).status, 405);
  const head = await get('/p.wasm', {'accept-encoding': 'br'}, 'HEAD');
  assert.strictEqual(head.status, 200);
  assert.strictEqual(head.body, '');
  assert.strictEqual(Number(head.headers['content-length']), 'brotli wasm'.length);
});
