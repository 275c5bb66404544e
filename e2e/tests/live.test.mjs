// Values that stay current: with a tank that fills behind the device, the open menu's values
// change without a reload, at the dynamic refresh period.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { closePage, openDevicePage } from './support.mjs';

let simulator;
let server;
let browser;
let page;

before(async () => {
  ({ simulator, server, browser, page } = await openDevicePage(['--fill-rate', '30']));  // half a metre a second
});

after(() => closePage({ browser, server, simulator }));

test('the values of an open menu change without a reload, pushed: the page sends no request meanwhile', async () => {
  await page.locator('nav button.menu-link[data-menu="menuObserveTrend"]').first().click();
  const cell = page.locator('#entries tr.variable[data-name="measured_parameter"] td.value');
  await cell.waitFor();
  const before = await cell.textContent();
  const trendBefore = await page.locator('#trend').getAttribute('data-newest');
  const requests = [];
  const count = (request) => requests.push(request.method() + ' ' + new URL(request.url()).pathname);
  page.on('request', count);
  // The host's default dynamic period is 5 s.
  await page.waitForFunction((shown) => document.querySelector(
    '#entries tr.variable[data-name="measured_parameter"] td.value').textContent !== shown, before, { timeout: 15000 });
  page.off('request', count);
  assert.notEqual(await cell.textContent(), before);
  assert.notEqual(await page.locator('#trend').getAttribute('data-newest'), trendBefore, 'trend samples arrived');
  assert.deepEqual(requests, []);
});

test('the server keeps the trend\'s history: a reload keeps the curves, and it exports as CSV', async () => {
  // The page's own samples cannot be older than its load: an older one is the server's history.
  await page.waitForFunction(() => document.getElementById('trend').dataset.oldest);
  const reloaded = Date.now();
  await page.reload();
  await page.waitForFunction((t) => Number(document.getElementById('trend').dataset.oldest) < t, reloaded);
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#trend-csv').click()]);
  const { readFile } = await import('node:fs/promises');
  const lines = (await readFile(await download.path(), 'utf8')).trim().split('\n');
  assert.match(lines[0], /^time,MEASURED VALUE \[measured_parameter\] \(m\),/);
  assert.ok(lines.length >= 4, lines.join('\n'));
  assert.match(lines.at(-1), /^\d{4}-\d\d-\d\dT[\d:.]+Z,[\d.]+,/);
  // Each value axis shows its numbers whole, with the unit.
  const ticks = JSON.parse(await page.locator('#trend .trend-chart[data-name="measured_parameter"]').getAttribute('data-ticks'));
  assert.ok(ticks.length >= 2, JSON.stringify(ticks));
  for (const tick of ticks) assert.match(tick, /^-?\d+(\.\d+)? m$/);
  await page.locator('#trend-pause').click();
  assert.equal(await page.locator('#trend-pause').textContent(), 'Resume');
});
