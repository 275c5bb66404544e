// A download from the page that the device refuses in part: the page says what was written and
// what not, and restores the values the device held before when asked.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { closePage, openDevicePage, screenshot } from './support.mjs';

let simulator;
let server;
let browser;
let page;

before(async () => {
  // The device refuses to write its message (command 17): everything else is written.
  ({ simulator, server, browser, page } = await openDevicePage(['--code', '17=16']));
});

after(() => closePage({ browser, server, simulator }));

const compare = async (file) => (await fetch(new URL('/api/dataset/compare', server.url), {
  method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(file),
})).json();

test('a download written in part says so, and Restore puts the earlier values back', async () => {
  const saved = await (await fetch(new URL('/api/dataset', server.url))).json();
  const wanted = structuredClone(saved);
  wanted.configuration.level_damping.value = saved.configuration.level_damping.value === 7 ? 8 : 7;
  wanted.configuration.message.value = 'REFUSED';
  await page.locator('#compare-file').setInputFiles({
    name: 'half.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(wanted)),
  });
  await page.locator('#compare-state', { hasText: 'half.json: 2 differ' }).waitFor();
  page.once('dialog', (dialog) => dialog.accept());
  await page.locator('#download-dataset').click();
  await page.locator('#compare-state', { hasText: 'downloaded: 1 written, 1 not written; the device differs from the file in: message' }).waitFor();
  assert.equal(await page.locator('#download-state').textContent(), 'written: level_damping; not written: message');
  const outcomes = await page.locator('#differences .outcome').allTextContents();
  assert.equal(outcomes[0], 'written');
  assert.match(outcomes[1], /^refused: the device refused to write message: response code 16/);
  // The device holds the damping of the file now, not its message.
  assert.deepEqual((await compare(wanted)).differences.map((d) => d.name), ['message']);
  await screenshot(page, '13-download-in-part');

  await page.locator('#restore-download').click();
  await page.locator('#compare-state', { hasText: 'restored: 1 written, 0 not written; the device equals the file' }).waitFor();
  assert.equal(await page.locator('#download-choice').isHidden(), true);
  assert.deepEqual((await compare(saved)).differences, []);
});
