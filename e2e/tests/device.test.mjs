// ddhost serve with a device behind it: ddsim, the simulated Sondrel II, over HART-IP. Values come
// from the device, writes and method runs go to it.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { ddhost, ddsim, launchBrowser, screenshot, startServe } from './support.mjs';

let simulator;
let device;
let server;
let browser;
let page;

const row = (name) => page.locator(`#entries tr.variable[data-name="${name}"]`);

// Starts `ddsim --port 0 ARGS...`; resolves with the process and its hart-ip:// address.
async function startSimulator(args = []) {
  const child = spawn(ddsim, ['--port', '0', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = await new Promise((found, failed) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /ddsim listening on (\S+):(\d+)/.exec(out);
      if (match) found(`hart-ip://127.0.0.1:${match[2]}`);
    });
    child.on('exit', (code) => failed(new Error(`ddsim ended with ${code}`)));
  });
  return { child, address };
}

before(async () => {
  ({ child: simulator, address: device } = await startSimulator());
  server = await startServe([], ['--device', device]);
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(server.url);
});

after(async () => {
  await browser?.close();
  if (server) assert.equal((await server.stop()).code, 0);
  simulator?.kill('SIGTERM');
});

test('the values come from the device, and a write goes to it', async () => {
  assert.match(await page.locator('#connection').textContent(), /^hart-ip:\/\/127\.0\.0\.1:\d+$/);
  await page.locator('nav button.menu-link[data-menu="SERVICES"]').first().click();
  await row('z_distance').waitFor();
  assert.notEqual(await row('z_distance').locator('td.value').textContent(), '—');
  await row('z_distance').locator('input').fill('2.5');
  await row('z_distance').locator('button.set').click();
  await row('z_distance').locator('.message.ok').waitFor();
  await page.locator('#log li', { hasText: '■ post_edit_V7H1 finished' }).waitFor();
  const lines = await page.locator('#log li').allTextContents();
  assert.ok(lines.includes('✎ z_distance := 2.5'), lines.join('\n'));
  // The post-edit method writes the value; nothing else sends it a second time.
  assert.equal(lines.filter((l) => l === '→ command 145 write_unit_parameter').length, 1, lines.join('\n'));
  // The device itself holds the new value: another host reads it back with command 144.
  const env = { ...process.env, QBX_REGISTRY: join(server.scratch, 'registry.txt') };
  const readBack = JSON.parse(execFileSync(ddhost, ['--device', device, 'read', 'z_distance', '--json'], { env }));
  assert.deepEqual(readBack.exchanges.map((e) => e.command).filter((c) => c !== 0), [144]);
  assert.equal(readBack.values.z_distance, 2.5);
  await screenshot(page, '07-device');
});

test('the trend shows what the device holds', async () => {
  const trend = await (await fetch(new URL('/api/trend', server.url))).json();
  assert.ok(trend.values.length > 0);
  const env = { ...process.env, QBX_REGISTRY: join(server.scratch, 'registry.txt') };
  for (const { name, value, error } of trend.values) {
    assert.equal(error, '', name);
    const read = JSON.parse(execFileSync(ddhost, ['--device', device, 'read', name, '--json'], { env }));
    assert.deepEqual(value, read.values[name], name);
  }
});

test('a post-edit write that the device refuses shows the value the device kept', async () => {
  const refusing = await startSimulator(['--code', '145=3']);
  const other = await startServe([], ['--device', refusing.address]);
  try {
    const variable = new URL('/api/variables/z_distance', other.url);
    const kept = (await (await fetch(variable)).json()).value;
    const res = await fetch(variable, {
      method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ value: kept + 1 }),
    });
    assert.equal(res.status, 200);
    const written = await res.json();
    assert.deepEqual(written.postEdit, [{ method: 'post_edit_V7H1', outcome: 'finished' }]);
    assert.equal(written.variable.value, kept);
    assert.equal((await (await fetch(variable)).json()).value, kept);
    const log = await (await fetch(new URL('/api/log', other.url))).json();
    assert.ok(log.entries.some((e) => e.kind === 'response' && e.command === 145 && e.code === 3), JSON.stringify(log));
  } finally {
    assert.equal((await other.stop()).code, 0);
    refusing.child.kill('SIGTERM');
  }
});
