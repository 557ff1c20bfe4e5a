#!/usr/bin/env node
// Serves a folder of static files on 127.0.0.1 as any static host would, compressed when the
// browser accepts it: node tools/web/serve.js FOLDER [PORT]. PORT 0 (the default 8800 taken)
// picks a free one. Prints the address once it listens.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
};

function serve(folder, port, host = '127.0.0.1') {
  const root = fs.realpathSync(folder);
  const compressed = new Map(); // path and encoding -> bytes
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    // Only files below the folder: no '..', no links out of it.
    const file = path.join(root, path.normalize(name));
    let real;
    try {
      real = fs.realpathSync(file);
    } catch {
      real = null;
    }
    if (!real || (real !== root && !real.startsWith(root + path.sep)) ||
        !fs.statSync(real).isFile() || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(real ? 405 : 404, {'Content-Type': 'text/plain'}).end('not found\n');
      return;
    }
    const type = types[path.extname(real)] || 'application/octet-stream';
    const accepted = String(req.headers['accept-encoding'] || '');
    const encoding = /\bbr\b/.test(accepted) ? 'br' : /\bgzip\b/.test(accepted) ? 'gzip' : null;
    let body = fs.readFileSync(real);
    const headers = {'Content-Type': type, 'Cache-Control': 'no-cache'};
    if (encoding && type !== 'image/png') {
      const key = `${real}\0${encoding}\0${fs.statSync(real).mtimeMs}`;
      if (!compressed.has(key))
        compressed.set(key, encoding === 'br' ? zlib.brotliCompressSync(body) : zlib.gzipSync(body, {level: 9}));
      body = compressed.get(key);
      headers['Content-Encoding'] = encoding;
      headers['Vary'] = 'Accept-Encoding';
    }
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
