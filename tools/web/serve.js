#!/usr/bin/env node
// Serves a folder of static files on 127.0.0.1 as a static host would: node tools/web/serve.js
// FOLDER [PORT]. PORT 0 (the default 8800 taken) picks a free one. Prints the address once it
// listens. A file with FILE.br or FILE.gz beside it is sent as that when the browser accepts it
// (the site is built so), as nginx's gzip_static does; nothing is compressed while a browser
// waits. Each answer carries the validators nginx sends, so a browser's cached copy is
// revalidated instead of fetched again.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
};

// The real path of `file` when it is a file below root (no '..', no links out of it), else null.
function inside(root, file) {
  let real;
  try {
    real = fs.realpathSync(file);
  } catch {
    return null;
  }
  if (real !== root && !real.startsWith(root + path.sep)) return null;
  return fs.statSync(real).isFile() ? real : null;
}

// What to send for a request of `file`, and its encoding: the precompressed sibling the browser
// accepts, else the file itself.
function variant(root, file, acceptEncoding) {
  const accepted = String(acceptEncoding || '');
  for (const [encoding, ext] of [['br', '.br'], ['gzip', '.gz']]) {
    const sibling = new RegExp(`\\b${encoding}\\b`).test(accepted) && inside(root, file + ext);
    if (sibling) return {file: sibling, encoding};
  }
  return {file, encoding: null};
}

function serve(folder, port, host = '127.0.0.1') {
  const root = fs.realpathSync(folder);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const real = inside(root, path.join(root, path.normalize(name)));
    if (!real || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(real ? 405 : 404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    const type = types[path.extname(real)] || 'application/octet-stream';
    const sent = variant(root, real, req.headers['accept-encoding']);
    const stat = fs.statSync(sent.file);
    const etag = `"${Math.floor(stat.mtimeMs / 1000).toString(16)}-${stat.size.toString(16)}"`;
    const headers = {
      'Content-Type': type,
      'Cache-Control': 'no-cache',
      'ETag': etag,
      'Last-Modified': stat.mtime.toUTCString(),
      'Vary': 'Accept-Encoding',
    };
    if (sent.encoding) headers['Content-Encoding'] = sent.encoding;
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers).end();
      return;
    }
    const body = fs.readFileSync(sent.file);
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const folder = process.argv[2];
  const port = process.argv[3] === undefined ? 8800 : Number(process.argv[3]);
  if (!folder || !fs.existsSync(path.join(folder, 'index.html')) || !Number.isInteger(port)) {
    console.error('usage: serve.js SITE-FOLDER [PORT]  (the folder tools/dev.sh web builds)');
    process.exit(2);
  }
  serve(folder, port).catch((e) => (e.code === 'EADDRINUSE' ? serve(folder, 0) : Promise.reject(e)))
    .then((server) => {
      const {port: p} = server.address();
      console.log(`Starfall is at http://127.0.0.1:${p}/  (Ctrl+C stops it)`);
    })
    .catch((e) => {
      console.error(`serve.js: ${e.message}`);
      process.exit(1);
    });
}
