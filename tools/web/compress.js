#!/usr/bin/env node
// Writes FILE.br and FILE.gz beside each FILE given, at the strongest settings, as a static host
// sends them (nginx's gzip_static and brotli_static, Caddy's precompressed files): compressing
// at that strength takes seconds for a program, which a server that compresses as it answers
// would spend on every first request. The same input gives the same bytes.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function compress(file) {
  const bytes = fs.readFileSync(file);
  const brotli = zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
  // Node writes no time and no name into the gzip header.
  const gzip = zlib.gzipSync(bytes, {level: zlib.constants.Z_BEST_COMPRESSION});
  fs.writeFileSync(`${file}.br`, brotli);
  fs.writeFileSync(`${file}.gz`, gzip);
}

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: compress.js FILE...  (writes FILE.br and FILE.gz beside each)');
  process.exit(2);
}
try {
  files.forEach(compress);
} catch (e) {
  console.error(`compress.js: ${e.message}`);
  process.exit(1);
}
