// The offline dataset as a file: `serve --dataset FILE` edits FILE in the offline tree and saves it
// back; a file opened from the page replaces the offline dataset; a file refused changes nothing.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closePage, ddhost, openPage, screenshot } from './support.mjs';

const scratch = mkdtempSync(join(tmpdir(), 'ddhost-dataset-'));
const env = { ...process.env, QBX_REGISTRY: join(scratch, 'registry.txt'), HOME: scratch };
const file = join(scratch, 'desk.json');
let server;
let browser;
let page;

const row = (name) => page.locator(`#entries tr.variable[data-name="${name}"]`);
const readDataset = (path) => JSON.parse(readFileSync(path, 'utf8'));

// A dataset of the component's defaults with `values` set, as `ddhost new` and `ddhost set` write it.
function prepared(path, values) {
  execFileSync(ddhost, ['new', path], { env });
  execFileSync(ddhost, ['set', path, ...Object.entries(values).map(([k, v]) => `${k}=${v}`)], { env });
  return path;
}

async function openOfflineMenu(name) {
  await page.locator(`nav button.menu-link[data-menu="${name}"][data-dataset="offline"]`).click();
  await page.locator('#menu-title .item-name', { hasText: `[${name}]` }).waitFor();
  await page.locator('#menu-dataset .tag.dataset.offline').waitFor();
}

before(async () => {
  execFileSync(ddhost, ['register'], { env, stdio: 'ignore' });
  prepared(file, { level_damping: 4, full_value: 12.5 });
  ({ server, browser, page } = await openPage(['--dataset', file]));
});

after(async () => {
  await closePage({ browser, server });
  rmSync(scratch, { recursive: true, force: true });
});

test('serve refuses a dataset file of another device, of a newer schema or that does not parse, and writes nothing', () => {
  const good = readDataset(file);
  const cases = [
    ['other.json', JSON.stringify({ ...good, component: { ...good.component, deviceType: 13 } }), /describes another device/],
    ['newer.json', JSON.stringify({ ...good, schema: 2 }), /schema version 2 is newer/],
    ['broken.json', '{"schema": 1, "component": ', /not a dataset/],
  ];
  for (const [name, text, message] of cases) {
    const path = join(scratch, name);
    writeFileSync(path, text);
    const run = spawnSync(ddhost, ['serve', '--port', '0', '--dataset', path], { env, encoding: 'utf8', timeout: 30000 });
    assert.equal(run.status, 2, name + ': ' + run.stderr);
    assert.match(run.stderr, message, name);
    assert.match(run.stderr, /nothing was written/, name);
    assert.equal(readFileSync(path, 'utf8'), text, name);
  }
});

test('the offline tree shows the file\'s values; an edit is checked as a write, and Save writes the file back', async () => {
  await page.locator('#offline-file-state', { hasText: `from ${file}` }).waitFor();
  await openOfflineMenu('CALIBRATION');
  assert.equal(await row('level_damping').locator('td.value').textContent(), '4');
  // Refused as a device write would be: nothing changes.
  await row('level_damping').locator('input').fill('5000');
  await row('level_damping').locator('button.set').click();
  await row('level_damping').locator('.message.error').waitFor();
  await row('level_damping').locator('input').fill('9');
  await row('level_damping').locator('button.set').click();
  await row('level_damping').locator('.message.kept').waitFor();
  assert.equal(readDataset(file).configuration.level_damping.value, 4, 'nothing is written before Save');
  await page.locator('#save-offline').click();
  await page.locator('#offline-file-message.ok', { hasText: `saved to ${file}` }).waitFor();
  const saved = readDataset(file);
  assert.equal(saved.configuration.level_damping.value, 9);
  assert.equal(saved.configuration.full_value.value, 12.5);
  assert.equal(saved.component.deviceType, 12);
  await screenshot(page, '14-offline-file-saved');
});

test('a file opened from the page becomes the offline dataset; a file refused changes nothing', async () => {
  const other = prepared(join(scratch, 'other-desk.json'), { level_damping: 17 });
  await page.locator('#open-file').setInputFiles(other);
  await page.locator('#offline-file-message.ok', { hasText: 'other-desk.json:' }).waitFor();
  await page.locator('#offline-file-state', { hasText: 'Save downloads it' }).waitFor();
  await openOfflineMenu('CALIBRATION');
  assert.equal(await row('level_damping').locator('td.value').textContent(), '17');
  // full_value has no value in this file: the first file's value is gone.
  assert.equal(await row('full_value').locator('td.value').textContent(), '—');

  const refused = readDataset(other);
  refused.component.deviceType = 13;
  await page.locator('#open-file').setInputFiles({
    name: 'refused.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(refused)),
  });
  await page.locator('#offline-file-message.error', { hasText: 'refused.json: the dataset describes another device' }).waitFor();
  await openOfflineMenu('CALIBRATION');
  assert.equal(await row('level_damping').locator('td.value').textContent(), '17');

  // Saved by the browser now; the server's own file keeps what was saved to it.
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#save-offline').click()]);
  assert.equal(readDataset(await download.path()).configuration.level_damping.value, 17);
  assert.equal(readDataset(file).configuration.level_damping.value, 9);
  await screenshot(page, '15-offline-file-opened');
});
