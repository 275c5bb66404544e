// ddhost serve with a device behind it: ddsim, the simulated Sondrel II, over HART-IP. Values come
// from the device, writes and method runs go to it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closePage, ddhost, openDevicePage, screenshot, startServe, startSimulator } from './support.mjs';

let simulator;
let device;
let server;
let browser;
let page;

const row = (name) => page.locator(`#entries tr.variable[data-name="${name}"]`);

before(async () => {
  ({ simulator, device, server, browser, page } = await openDevicePage());
});

after(() => closePage({ browser, server, simulator }));

test('a value that none of the device\'s read commands carries says so', async () => {
  await page.locator('nav button.menu-link[data-menu="hart_specific"][data-dataset="live"]').click();
  await page.locator('#menu-title .item-name', { hasText: '[hart_specific]' }).waitFor();
  const missing = await page.locator('#entries td.value .no-value').allTextContents();
  assert.ok(missing.length > 0, 'HART OUTPUT has values the device does not report');
  assert.deepEqual([...new Set(missing)], ['— not reported by this device']);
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

test('a write that the device refuses is red in the page, with its reason, and no success in the API', async () => {
  const refusing = await startSimulator(['--code', '145=16']);
  const other = await startServe([], ['--device', refusing.address]);
  const refusedPage = await browser.context.newPage();
  try {
    await refusedPage.goto(other.url);
    await refusedPage.locator('nav button.menu-link[data-menu="CALIBRATION"][data-dataset="live"]').first().click();
    const empty = refusedPage.locator('#entries tr.variable[data-name="empty_value"]');
    await empty.waitFor();
    const kept = await empty.locator('td.value').textContent();
    await empty.locator('input').fill('7.5');
    await empty.locator('button.set').click();
    const message = empty.locator('.message.error');
    await message.waitFor();
    assert.match(await message.textContent(), /^refused – Access restricted: the device refused to write empty_value: response code 16 "Access restricted"/);
    assert.equal(await refusedPage.locator('#entries tr.variable[data-name="empty_value"] td.value').textContent(), kept);
    await refusedPage.locator('#run-state.failed').waitFor();
    assert.match(await refusedPage.locator('#run-state').textContent(), /refused/);
    await refusedPage.locator('#log li.refused').first().waitFor();
    await screenshot(refusedPage, '08-refused-by-the-device');

    // The API answers 409 with the outcome, the device's code and the post-edit run that reported it.
    const variable = new URL('/api/variables/z_distance', other.url);
    const before = (await (await fetch(variable)).json()).value;
    const res = await fetch(variable, {
      method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ value: before + 1 }),
    });
    assert.equal(res.status, 409);
    const refused = await res.json();
    assert.equal(refused.outcome, 'refused');
    assert.deepEqual([refused.response.code, refused.response.description], [16, 'Access restricted']);
    assert.equal(refused.postEdit[0].outcome, 'refused');
    assert.equal(refused.variable.value, before);
    assert.equal((await (await fetch(variable)).json()).value, before);
  } finally {
    await refusedPage.close();
    assert.equal((await other.stop()).code, 0);
    refusing.child.kill('SIGTERM');
  }
});

test('an edit in the offline tree changes what the host holds and sends nothing to the device', async () => {
  const env = { ...process.env, QBX_REGISTRY: join(server.scratch, 'registry.txt') };
  const onDevice = () => JSON.parse(execFileSync(ddhost, ['--device', device, 'read', 'full_value', '--json'], { env }))
    .values.full_value;
  const held = onDevice();
  const logNext = (await (await fetch(new URL('/api/log', server.url))).json()).next;

  await page.locator('nav button.menu-link[data-menu="CALIBRATION"][data-dataset="offline"]').click();
  await page.locator('#menu-dataset .tag.dataset.offline').waitFor();
  await row('full_value').locator('input').fill(String(held + 3));
  await row('full_value').locator('button.set').click();
  await row('full_value').locator('.message.ok').waitFor();
  assert.equal(await row('full_value').locator('td.value').textContent() !== '—', true);
  await screenshot(page, '09-offline-edit');

  const offline = await (await fetch(new URL('/api/variables/full_value?dataset=offline', server.url))).json();
  assert.equal(offline.value, held + 3);
  assert.equal((await (await fetch(new URL('/api/variables/full_value', server.url))).json()).value, held);
  assert.equal(onDevice(), held);
  const log = await (await fetch(new URL(`/api/log?since=${logNext}`, server.url))).json();
  assert.ok(!log.entries.some((e) => e.kind === 'send'), JSON.stringify(log.entries));
});

test('serve --device listens at once and the page shows the upload while it runs', async () => {
  // About a real slow line: every reply comes 60 ms late, so the upload takes seconds.
  const slow = await startSimulator(['--delay', '60']);
  const other = await startServe([], ['--device', slow.address]);
  const slowPage = await browser.context.newPage();
  try {
    const first = await (await fetch(new URL('/api/connection', other.url))).json();
    assert.ok(['connecting', 'uploading'].includes(first.state), JSON.stringify(first));
    await slowPage.goto(other.url);
    await slowPage.locator('#connection-state.uploading').waitFor();
    assert.match(await slowPage.locator('#connection-state').textContent(), /^uploading \d+ of \d+/);
    assert.equal(await slowPage.locator('#upload-progress').isVisible(), true);
    await screenshot(slowPage, '10-uploading');
    await slowPage.locator('#connection-state.online').waitFor({ timeout: 60000 });
    assert.equal(await slowPage.locator('#upload-progress').isVisible(), false);
    await slowPage.locator('#entries tr.variable').first().waitFor();
    const done = await (await fetch(new URL('/api/connection', other.url))).json();
    assert.equal(done.progress.done, done.progress.total);
  } finally {
    await slowPage.close();
    assert.equal((await other.stop()).code, 0);
    slow.child.kill('SIGTERM');
  }
});

test('Print report opens the configuration report of the device in the chosen language', async () => {
  await page.locator('#language').selectOption('de');
  await page.locator('nav button.menu-link', { hasText: 'MATRIXGRUPPENAUSW.' }).first().waitFor();
  const [report] = await Promise.all([page.context().waitForEvent('page'), page.locator('#print-report').click()]);
  await report.waitForLoadState();
  const text = await report.locator('body').textContent();
  // The report's own words and the description's texts, both in German.
  assert.match(text, /Messstelle\s*LT-101/);
  assert.match(text, /Quelle\s*das Gerät/);
  assert.match(text, /ABGLEICH LEER/);
  // Its own stylesheet applies: the identity is a grid.
  assert.equal(await report.locator('dl.identity').evaluate((dl) => getComputedStyle(dl).display), 'grid');
  await screenshot(report, '11-report');
  await report.close();
  await page.locator('#language').selectOption('en');
});

test('Save configuration downloads the device\'s dataset file', async () => {
  const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#save-dataset').click()]);
  assert.equal(download.suggestedFilename(), 'LT-101.json');
  const file = JSON.parse(readFileSync(await download.path(), 'utf8'));
  assert.equal(file.schema, 1);
  assert.equal(file.device.tag, 'LT-101');
  assert.equal(file.configuration.level_damping.unit, 's');
  assert.equal(file.configuration.variable_array_index, undefined);
  assert.ok('fill_height' in file.snapshot);
});

test('Compare with file lists the values in which the device differs from the file', async () => {
  const res = await fetch(new URL('/api/dataset', server.url));
  const saved = await res.json();
  saved.configuration.level_damping.value = 42;
  saved.configuration.message.value = 'FROM THE FILE';
  await page.locator('#compare-file').setInputFiles({
    name: 'edited.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(saved)),
  });
  await page.locator('#compare-state', { hasText: 'edited.json: 2 differ' }).waitFor();
  const rows = await page.locator('#differences tbody tr').evaluateAll((trs) => trs.map((tr) => tr.dataset.name));
  assert.deepEqual(rows.sort(), ['level_damping', 'message']);
  // The menu table marks the rows that differ, with the file's value.
  await page.locator('nav button.menu-link[data-menu="CALIBRATION"][data-dataset="live"]').click();
  await page.locator('#menu-dataset .tag.dataset.live').waitFor();
  await page.locator('#entries tr.variable.differs').first().waitFor();
  assert.deepEqual(await page.locator('#entries tr.variable.differs').evaluateAll((trs) => trs.map((tr) => tr.dataset.name)),
    ['level_damping']);
  assert.equal(await row('level_damping').locator('.tag.file-value').textContent(), 'file: 42 s');
  await screenshot(page, '12-compare-marked');
  await page.locator('#compare-file').setInputFiles({
    name: 'other.json', mimeType: 'application/json',
    buffer: Buffer.from(JSON.stringify({ ...saved, component: { ...saved.component, deviceType: 13 } })),
  });
  await page.locator('#compare-state', { hasText: 'other.json: the dataset describes another device' }).waitFor();
  await screenshot(page, '12-compare');
});

test('Download to the device asks first, listing every change, then writes each and shows its outcome', async () => {
  const saved = await (await fetch(new URL('/api/dataset', server.url))).json();
  const dampingBefore = saved.configuration.level_damping.value;
  saved.configuration.level_damping.value = dampingBefore === 7 ? 8 : 7;
  saved.configuration.message.value = 'DOWNLOADED';
  await page.locator('#compare-file').setInputFiles({
    name: 'wanted.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(saved)),
  });
  await page.locator('#compare-state', { hasText: 'wanted.json: 2 differ' }).waitFor();
  let asked = '';
  page.once('dialog', (dialog) => { asked = dialog.message(); dialog.accept(); });
  await page.locator('#download-dataset').click();
  await page.locator('#compare-state', { hasText: 'downloaded: 2 written, 0 not written; the device equals the file' }).waitFor();
  assert.match(asked, /Download 2 changes to the device\?/);
  assert.match(asked, /OUTPUT DAMPING: .* → /);
  assert.match(asked, /Message: .* → DOWNLOADED/);
  assert.deepEqual(await page.locator('#differences .outcome').allTextContents(), ['written', 'written']);
  // The round trip: the device now holds the file.
  const after = await (await fetch(new URL('/api/dataset/compare', server.url), {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(saved),
  })).json();
  assert.deepEqual(after.differences, []);
  await screenshot(page, '13-downloaded');
});

test('Copy the device makes its configuration the offline dataset, formats included', async () => {
  await page.locator('#copy-device').click();
  await page.locator('#offline-file-message.ok', { hasText: /^the device's configuration copied: \d+ values in the offline dataset$/ }).waitFor();
  const offline = await (await fetch(new URL('/api/dataset/offline', server.url))).json();
  const live = await (await fetch(new URL('/api/dataset', server.url))).json();
  assert.equal(offline.dataset.configuration.tag.value, live.configuration.tag.value);
  // The offline value is shown in the device's display format, not in the component's default.
  const menu = await (await fetch(new URL('/api/menus/CALIBRATION?dataset=offline', server.url))).json();
  const entry = menu.entries.find((e) => e.name === 'display_value_at_20_mA');
  assert.ok(entry, JSON.stringify(menu.entries.map((e) => e.name)));
  assert.match(entry.text, /^\d+\.\d\d$/);
});

test('after a download the open menu shows what the device now holds', async () => {
  await page.locator('nav button.menu-link[data-menu="CALIBRATION"][data-dataset="live"]').first().click();
  await row('level_damping').waitFor();
  const saved = await (await fetch(new URL('/api/dataset', server.url))).json();
  const wanted = saved.configuration.level_damping.value === 11 ? 12 : 11;
  saved.configuration.level_damping.value = wanted;
  await page.locator('#compare-file').setInputFiles({
    name: 'damping.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(saved)),
  });
  await page.locator('#compare-state', { hasText: 'damping.json: 1 differ' }).waitFor();
  page.once('dialog', (dialog) => dialog.accept());
  await page.locator('#download-dataset').click();
  await page.locator('#compare-state', { hasText: 'the device equals the file' }).waitFor();
  await page.locator(`#entries tr.variable[data-name="level_damping"] td.value`, { hasText: String(wanted) }).waitFor();
  assert.equal(await row('level_damping').evaluate((r) => r.classList.contains('stale')), false);
});

test('after a method run the device status shows what the device holds', async () => {
  // A write sets the device's "configuration changed" flag; the reset method clears it.
  await fetch(new URL('/api/variables/level_damping', server.url), {
    method: 'PUT', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ value: 5 }),
  });
  await page.locator('nav button.menu-link[data-menu="__status_pane__"]').click();
  const changed = page.locator('#status-pane tr.condition', { hasText: 'A modification has been made' });
  await changed.waitFor();
  await page.locator('nav button.menu-link[data-menu="menu_Diagnosis"]').first().click();
  await page.locator('#entries tr.method[data-name="__QBX__ResetCCFMethod"] button.run').click();
  await page.locator('#run-state', { hasText: 'Clear Configuration Changed Flag: finished' }).waitFor();
  await page.locator('nav button.menu-link[data-menu="__status_pane__"]').click();
  await page.locator('#status-pane').waitFor();
  await changed.waitFor({ state: 'detached' });
});
