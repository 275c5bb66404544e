// The device's health in the page: a device that reports a failure shows a failure badge naming
// the condition in the chosen language, menu_Header's items beside it, and the host's status
// menu as a status pane.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { after, before, test } from 'node:test';
import { closePage, ddsim, openDevicePage, screenshot } from './support.mjs';

let simulator;
let device;
let server;
let browser;
let page;

// A malfunction with the primary variable out of limits, and a hardware error in command 48's first byte.
const simulatorArgs = ['--status', '0x81', '--status48', '0x10'];

before(async () => {
  ({ simulator, device, server, browser, page } = await openDevicePage(simulatorArgs));
});

after(() => closePage({ browser, server, simulator }));

test('a failing device shows a failure badge naming its conditions, in English and in German', async () => {
  const badge = page.locator('output#health.failure');
  await badge.waitFor();
  const english = await badge.textContent();
  assert.match(english, /^Failure: /);
  assert.ok(english.includes('Field device has malfunctioned due to a hardware error or failure'), english);
  assert.ok(english.includes('HARDWARE ERROR REFER TO OPERATING MANUAL ERROR NO. 115'), english);
  // The warning is not the badge's: it is in the status pane.
  assert.ok(!english.includes('primary variable'), english);
  await page.locator('#language').selectOption('de');
  await page.locator('output#health.failure', { hasText: 'Ausfall: ' }).waitFor();
  const german = await badge.textContent();
  assert.ok(german.includes('HARDWARE-FEHLER SIEHE BETRIEBS- ANLEITUNG FEHLER NR. 115'), german);
  await page.locator('#language').selectOption('en');
  await page.locator('output#health.failure', { hasText: 'Failure: ' }).waitFor();
});

test('the header shows menu_Header\'s items with their values, the PV flagged while the status says the device has failed', async () => {
  const items = page.locator('#header-items .header-item');
  await items.first().waitFor();
  const names = await items.evaluateAll((spans) => spans.map((s) => s.title));
  assert.deepEqual(names, ['device_type', 'software_revision', 'tag', 'measured_parameter', 'output_current',
    'diagnostic_code', 'write_protect']);
  assert.match(await page.locator('#header-items .header-item[title="tag"]').textContent(), /LT-101/);
  // Status 0x81: the device has failed and the PV is outside its limits; only the PV is flagged.
  const flagged = await page.locator('#header-items .header-item:has(.flag)').evaluateAll((spans) => spans.map((s) => s.title));
  assert.deepEqual(flagged, ['measured_parameter']);
  assert.match(await page.locator('#header-items .header-item[title="measured_parameter"] .flag').getAttribute('title'),
    /the device's status flags this value/);
});

test('the host\'s status menu is the status pane, with every condition set', async () => {
  assert.equal(await page.locator('nav .missing').count(), 0);
  await page.locator('nav button.menu-link[data-menu="__status_pane__"]').click();
  await page.locator('#status-pane tr.condition').first().waitFor();
  assert.equal(await page.locator('#menu-title').textContent(), 'Device status');
  assert.ok(await page.locator('#entries').isHidden());
  const rows = await page.locator('#status-pane tr.condition').allTextContents();
  assert.ok(rows.some((r) => r.startsWith('Warning') && r.includes('primary variable is outside')), rows.join('\n'));
  assert.ok(rows.some((r) => r.startsWith('Failure') && r.includes('malfunctioned')), rows.join('\n'));
  await screenshot(page, '08-health');
  // Another menu brings the table back.
  await page.locator('nav button.menu-link[data-menu="SERVICES"]').first().click();
  await page.locator('#entries tr.variable').first().waitFor();
  assert.ok(await page.locator('#status-pane').isHidden());
});

test('after the device stops, the page says offline and greys the values out as stale', async () => {
  await page.locator('#connection-state.online').waitFor();
  simulator.kill('SIGTERM');
  // The server samples the trend every second; its next read finds the device gone.
  await page.locator('#connection-state', { hasText: /^(offline|reconnecting…) since / }).waitFor({ timeout: 10000 });
  assert.ok(await page.locator('body.stale').count() === 1);
  // A sample taken while the device is away has no values: a gap, not the last ones again.
  const history = async () => (await (await fetch(new URL('/api/trend/history?window=60000', server.url))).json()).samples;
  const lost = Date.now();
  for (let i = 0; i < 100 && !(await history()).some((x) => x.time > lost); i++) await new Promise((r) => setTimeout(r, 100));
  const after = (await history()).filter((x) => x.time > lost);
  assert.ok(after.length > 0);
  for (const sample of after) for (const v of sample.values) assert.equal(v.value, null, JSON.stringify(sample));
  await screenshot(page, '09-offline');
});

test('when the device is back, each value of the open menu shows the quality the server holds, a value not read since the loss marked with its time', async () => {
  // The same device on the same port; the server reconnects to it by itself.
  simulator = spawn(ddsim, ['--port', new URL(device.replace('hart-ip:', 'http:')).port, ...simulatorArgs], { stdio: 'ignore' });
  await page.locator('#connection-state.online').waitFor({ timeout: 20000 });
  await page.waitForFunction(() => !document.body.classList.contains('stale'));
  await page.locator('#entries tr.variable[data-name="z_distance"]').waitFor();
  const menu = await (await fetch(new URL('/api/menus/SERVICES', server.url))).json();
  const held = menu.entries.filter((e) => e.kind === 'variable' && !e.error && e.value !== null);
  assert.ok(held.some((e) => e.quality === 'stale'), 'the menu\'s static values are not read again at once');
  for (const e of held) {
    const row = page.locator(`#entries tr.variable[data-name="${e.name}"]`);
    assert.equal(await row.evaluate((r) => r.classList.contains('stale') || r.classList.contains('bad')),
      e.quality !== 'good', e.name);
    if (e.quality !== 'good') assert.match(await row.locator('td.value .as-of').textContent(), /\d\d:\d\d:\d\d/, e.name);
  }
  await screenshot(page, '10-back');
});
