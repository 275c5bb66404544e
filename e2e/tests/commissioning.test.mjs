// The loop test in the page against ddsim: each step fixes the device's loop current, and
// fixed-current mode is left on Abort and, by the server, when the page goes away.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closePage, ddhost, openDevicePage, screenshot } from './support.mjs';

let simulator;
let device;
let server;
let browser;
let page;

before(async () => {
  ({ simulator, device, server, browser, page } = await openDevicePage());
});

after(() => closePage({ browser, server, simulator }));

// The loop current as another host reads it from ddsim, and whether the device reports it fixed.
function deviceCurrent() {
  const env = { ...process.env, QBX_REGISTRY: join(server.scratch, 'registry.txt') };
  const read = JSON.parse(execFileSync(ddhost, ['--device', device, 'read', 'output_current', '--json'], { env }));
  return { current: read.values.output_current, fixed: read.exchanges.some((e) => (e.deviceStatus & 0x08) !== 0) };
}

async function waitFor(check, what) {
  const end = Date.now() + 15000;
  while (!check()) {
    if (Date.now() > end) assert.fail(what);
    await new Promise((done) => setTimeout(done, 250));
  }
}

async function startLoopTest(p) {
  await p.locator('#loop-test').click();
  await p.locator('#procedure-text', { hasText: 'put the control loop in manual first' }).waitFor();
  await p.locator('#procedure-buttons button', { hasText: 'The loop is in manual: start' }).click();
  await p.locator('#procedure-text', { hasText: 'Fixed at 4 mA: the device confirms 4 mA.' }).waitFor();
}

test('a loop test steps 4, 12 and 20 mA, the device follows, and a closed page leaves fixed-current mode', async () => {
  const atProcess = deviceCurrent();
  assert.equal(atProcess.fixed, false);
  await page.locator('#loop-test').click();
  await page.locator('#procedure[open]').waitFor();
  await screenshot(page, '20-loop-test-warning');
  await page.locator('#procedure-buttons button', { hasText: 'The loop is in manual: start' }).click();
  await page.locator('#procedure-text', { hasText: 'Fixed at 4 mA: the device confirms 4 mA.' }).waitFor();
  assert.equal(await page.locator('#procedure-note').textContent(), 'The device reports its loop current fixed.');
  assert.deepEqual(deviceCurrent(), { current: 4, fixed: true });
  for (const mA of [12, 20]) {
    await page.locator('#procedure-buttons button', { hasText: `Next: ${mA} mA` }).click();
    await page.locator('#procedure-text', { hasText: `Fixed at ${mA} mA: the device confirms ${mA} mA.` }).waitFor();
    assert.deepEqual(deviceCurrent(), { current: mA, fixed: true });
  }
  // A current typed in.
  await page.locator('#procedure-input').fill('8.5');
  await page.locator('#procedure-buttons button', { hasText: 'Set' }).click();
  await page.locator('#procedure-text', { hasText: 'Fixed at 8.5 mA: the device confirms 8.5 mA.' }).waitFor();
  await screenshot(page, '21-loop-test-step');
  assert.deepEqual(deviceCurrent(), { current: 8.5, fixed: true });

  // The page goes away in the middle of the test: the server ends fixed-current mode.
  await page.close();
  await waitFor(() => !deviceCurrent().fixed, 'the device stayed in fixed-current mode after the page closed');
  assert.deepEqual(deviceCurrent(), atProcess);
  const trail = readFileSync(join(server.scratch, 'audit.jsonl'), 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  const loopTest = trail.filter((r) => r.variable === 'loop test');
  assert.deepEqual(loopTest.map((r) => [r.after, r.outcome]),
    [['4 mA', 'fixed'], ['12 mA', 'fixed'], ['20 mA', 'fixed'], ['8.5 mA', 'fixed'], ['process current', 'left']]);
  assert.ok(loopTest.every((r) => r.who.startsWith('page (')), JSON.stringify(loopTest));
});

test('Abort leaves fixed-current mode and says so', async () => {
  page = await browser.context.newPage();
  await page.goto(server.url);
  await startLoopTest(page);
  assert.equal(deviceCurrent().fixed, true);
  await page.locator('#procedure-buttons button', { hasText: 'Abort' }).click();
  await page.locator('#procedure-text', { hasText: 'Aborted: fixed-current mode is left' }).waitFor();
  await screenshot(page, '22-loop-test-aborted');
  assert.equal(deviceCurrent().fixed, false);
});
