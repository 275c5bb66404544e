// The API's own guards, as any client meets them: the bearer token of a server bound with
// --bind, the Host and Origin of a loopback server, JSON bodies only, and writes that are refused
// leaving the value as it was.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { request } from 'node:http';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { startServe } from './support.mjs';

// One request with exactly these headers (and a Content-Length with a body: the server takes no
// chunked body); resolves with the status and the parsed JSON body.
function call(url, method, path, headers = {}, body = undefined) {
  if (body !== undefined) headers = { ...headers, 'Content-Length': Buffer.byteLength(body) };
  return new Promise((done, failed) => {
    const req = request(new URL(path, url), { method, headers }, (res) => {
      let text = '';
      res.on('data', (chunk) => { text += chunk; });
      res.on('end', () => done({ status: res.statusCode, body: text ? JSON.parse(text) : null }));
    });
    req.on('error', failed);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

test('a loopback server answers only under its own name and takes only JSON bodies', async () => {
  const server = await startServe();
  try {
    const port = new URL(server.url).port;
    assert.equal((await call(server.url, 'GET', '/api/run')).status, 200);
    assert.equal((await call(server.url, 'GET', '/api/run', { Host: `localhost:${port}` })).status, 200);
    const rebound = await call(server.url, 'GET', '/api/identity', { Host: `attacker.example:${port}` });
    assert.equal(rebound.status, 403);
    const json = { 'Content-Type': 'application/json' };
    const foreign = await call(server.url, 'PUT', '/api/variables/tag', { ...json, Origin: 'http://attacker.example' },
      '{"value":"EVIL"}');
    assert.equal(foreign.status, 403);
    const form = await call(server.url, 'PUT', '/api/variables/tag', { 'Content-Type': 'text/plain' }, '{"value":"EVIL"}');
    assert.equal(form.status, 415);
    assert.equal((await call(server.url, 'GET', '/api/variables/tag')).body.value, null);
    // The page itself is served to anyone: it holds no data of the device.
    assert.equal((await fetch(server.url)).status, 200);
  } finally {
    assert.equal((await server.stop()).code, 0);
  }
});

test('a server bound with --bind needs the token from its file on every API request', async () => {
  const token = randomBytes(24).toString('base64url');
  const folder = mkdtempSync(join(tmpdir(), 'ddhost-token-'));
  const file = join(folder, 'token');
  writeFileSync(file, token + '\n', { mode: 0o600 });
  const bound = await startServe(['--bind', '127.0.0.1', '--token-file', file]);
  try {
    // Where it is reached; the link with the token only on a terminal, which a pipe is not.
    await new Promise((r) => setTimeout(r, 200));
    assert.match(bound.stdout(), new RegExp(`^  reachable at ${bound.url.replace(/[.]/g, '\\.')}$`, 'm'));
    assert.match(bound.stdout(), /the link that carries the token is shown on a terminal only/);
    assert.ok(!bound.stdout().includes(token));
    const json = { 'Content-Type': 'application/json' };
    assert.equal((await call(bound.url, 'GET', '/api/identity')).status, 401);
    assert.equal((await call(bound.url, 'GET', '/api/identity', { Authorization: 'Bearer wrong' })).status, 401);
    assert.equal((await call(bound.url, 'PUT', '/api/variables/tag', { ...json, Authorization: 'Bearer wrong' },
      '{"value":"EVIL"}')).status, 401);
    const auth = { Authorization: 'Bearer ' + token };
    const identity = await call(bound.url, 'GET', '/api/identity', auth);
    assert.equal(identity.status, 200);
    assert.equal(identity.body.tokenRequired, true);
    const written = await call(bound.url, 'PUT', '/api/variables/tag', { ...json, ...auth }, '{"value":"PUMP 7"}');
    assert.equal(written.status, 200);
    assert.equal(written.body.variable.value, 'PUMP 7');
    const refused = await call(bound.url, 'PUT', '/api/variables/tag', { ...json, ...auth }, '{"value":"TOO-LONG-TAG"}');
    assert.deepEqual([refused.status, refused.body.reason], [422, 'length']);
    assert.equal((await call(bound.url, 'GET', '/api/variables/tag', auth)).body.value, 'PUMP 7');
    const malformed = await call(bound.url, 'PUT', '/api/variables/tag', { ...json, ...auth }, '{"val');
    assert.equal(malformed.status, 400);
  } finally {
    assert.equal((await bound.stop()).code, 0);
    rmSync(folder, { recursive: true, force: true });
  }
});
