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

test('the values of an open menu change without a reload while the tank moves', async () => {
  await page.locator('nav button.menu-link[data-menu="menuObserveTrend"]').first().click();
  const cell = page.locator('#entries tr.variable[data-name="measured_parameter"] td.value');
  await cell.waitFor();
  const before = await cell.textContent();
  // The host's default dynamic period is 5 s.
  await page.waitForFunction((shown) => document.querySelector(
    '#entries tr.variable[data-name="measured_parameter"] td.value').textContent !== shown, before, { timeout: 15000 });
  assert.notEqual(await cell.textContent(), before);
});

test('the server keeps the trend\'s history: a reload keeps the curves, and it exports as CSV', async () => {
  await page.waitForFunction(() => [...state.trend.values()].some((s) => s.points.length >= 3));
  await page.reload();
  await page.locator('#entries tr.variable').first().waitFor();
  // Right after the reload, before the page's own polls could gather three points.
  const kept = await page.evaluate(() => Math.max(...[...state.trend.values()].map((s) => s.points.length)));
  assert.ok(kept >= 3, `points after the reload: ${kept}`);
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#trend-csv').click()]);
  const { readFile } = await import('node:fs/promises');
  const lines = (await readFile(await download.path(), 'utf8')).trim().split('\n');
  assert.match(lines[0], /^time,MEASURED VALUE \[measured_parameter\] \(m\),/);
  assert.ok(lines.length >= 4, lines.join('\n'));
  assert.match(lines.at(-1), /^\d{4}-\d\d-\d\dT[\d:.]+Z,[\d.]+,/);
  await page.locator('#trend-pause').click();
  assert.equal(await page.locator('#trend-pause').textContent(), 'Resume');
});
