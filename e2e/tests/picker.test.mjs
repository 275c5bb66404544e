// The device picker: `serve` without `--device` opens on it; it scans ddsim's HART-IP server,
// connects to the device found, disconnects, and offers it again among the recent devices; in
// German it shows none of the page's own English words. At a laptop's and a phone's size.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { englishOnPage, openPage, screenshot, startSimulator } from './support.mjs';

let simulator;
let device;
let server;
let browser;
let page;

before(async () => {
  ({ child: simulator, address: device } = await startSimulator());
  ({ server, browser, page } = await openPage());
});

after(async () => {
  await browser?.close();
  if (server) assert.equal((await server.stop()).code, 0);
  simulator?.kill('SIGTERM');
});

const wider = () => page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);

test('without a device the page opens on the picker, which scans ddsim and connects', async () => {
  await page.setViewportSize({ width: 1366, height: 900 });
  await page.locator('#picker').waitFor();
  assert.equal(await page.locator('#connection-state').textContent(), 'not connected');
  assert.equal(await page.locator('#recent li').textContent(), 'none yet');
  await page.locator('#picker-url').fill(device);
  await page.locator('#picker-addresses').fill('0-2');
  await page.locator('#picker-addresses').press('Enter');
  const found = page.locator('#found > li');
  await found.first().waitFor();
  assert.equal(await found.count(), 1);
  assert.equal(await found.locator('> span').first().textContent(),
    'polling address 0, tag LT-101, manufacturer 0x11, device type 0x0C, device revision 2');
  assert.equal(await page.locator('#picker-state').textContent(), '1 device answers');
  await screenshot(page, 'picker-1366x900');

  await found.locator('button.connect').click();
  await page.locator('#connection-state.online').waitFor({ timeout: 30000 });
  assert.equal(await page.locator('#picker').isHidden(), true);
  assert.equal(await page.locator('#connection').textContent(), device);
  await page.locator('#menu-dataset', { hasText: 'live: ' + device }).waitFor();
  const health = await (await fetch(new URL('/api/health', server.url))).json();
  assert.notEqual(health.health, 'not-connected');
});

test('disconnect lets the device go; the picker offers it again on a phone', async () => {
  await page.locator('#disconnect').click();
  await page.locator('#connection-state.none').waitFor();
  await page.locator('#picker').waitFor();
  assert.equal(await page.locator('#disconnect').isHidden(), true);
  const recent = page.locator('#recent li');
  await recent.locator('button.connect').waitFor();
  assert.match(await recent.first().textContent(), new RegExp('^' + device.replace(/[.]/g, '\\.') + ' · polling address 0, tag LT-101'));

  await page.setViewportSize({ width: 390, height: 844 });
  assert.ok(await wider() <= 0, `the page is ${await wider()} px wider than the screen`);
  await screenshot(page, 'picker-390x844');
  await recent.first().locator('button.connect').click();
  await page.locator('#connection-state.online').waitFor({ timeout: 30000 });
  await page.setViewportSize({ width: 1366, height: 900 });
});

test('a device that cannot be reached leaves the picker open with the reason', async () => {
  await page.locator('#disconnect').click();
  await page.locator('#connection-state.none').waitFor();
  const { status } = await page.evaluate(async () => {
    const res = await fetch('/api/devices/connect', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ url: 'hart-ip://127.0.0.1:1', address: 0 }),
    });
    return { status: res.status };
  });
  assert.equal(status, 202);
  await page.locator('#picker-state.error', { hasText: /^not connected: / }).waitFor({ timeout: 20000 });
  assert.equal(await page.locator('#picker').isVisible(), true);
});

test('in German the picker shows none of the page\'s English words', async () => {
  await page.goto(server.url + '?lang=de');
  await page.locator('#picker').waitFor();
  await page.locator('#picker-url').fill(device);
  await page.locator('#picker-addresses').fill('0');
  await page.locator('#scan').click();
  await page.locator('#found > li').first().waitFor();
  const { english, texts } = await englishOnPage(page, server.url, 'de');
  assert.deepEqual(english, []);
  assert.ok(texts.includes('Mit einem Gerät verbinden'));
  await screenshot(page, 'picker-de');
});
