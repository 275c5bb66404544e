// A user's paths through the page of ddhost serve, in Debian's chromium. Each path leaves a
// screenshot in the artifacts folder.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launchBrowser, screenshot, startServe } from './support.mjs';

let server;
let browser;
let page;

const row = (name) => page.locator(`#entries tr.variable[data-name="${name}"]`);
const logLines = () => page.locator('#log li').allTextContents();

async function openMenu(name) {
  await page.locator(`nav button.menu-link[data-menu="${name}"]`).first().click();
  await page.locator('#menu-title .item-name', { hasText: `[${name}]` }).waitFor();
}

async function setValue(name, value) {
  await row(name).locator('input').first().fill(String(value));
  await row(name).locator('button.set').click();
}

async function fetchJson(path) {
  const res = await fetch(new URL(path, server.url));
  return res.json();
}

before(async () => {
  server = await startServe();
  browser = await launchBrowser();
  page = await browser.context.newPage();
  await page.goto(server.url);
});

after(async () => {
  await browser?.close();
  if (server) {
    const { code, stderr } = await server.stop();
    assert.equal(code, 0, 'ddhost serve ends cleanly on SIGTERM: ' + stderr);
  }
});

test('the page opens on the root menu with the device identity and both icons', async () => {
  await page.locator('#menu-title .item-name', { hasText: '[root_menu]' }).waitFor();
  assert.equal(await page.locator('#device-name').textContent(), 'Sondrel II / QTR 23x / V2.0');
  assert.equal(await page.locator('#device-meta').textContent(), 'Level (Microwave) · Orvane');
  for (const [icon, size] of [['#device-icon', 48], ['#manufacturer-icon', 32]]) {
    await page.waitForFunction((sel) => document.querySelector(sel).naturalWidth > 0, icon);
    assert.equal(await page.locator(icon).evaluate((img) => img.naturalWidth), size);
  }
  assert.equal(await page.locator('#menu-title').textContent(), 'Online [root_menu]');
  const submenus = await page.locator('#entries tr.submenu button').allTextContents();
  assert.deepEqual(submenus, ['▸ MATRIX GROUP SEL.', '▸ DEVICE DATA', '▸ HART OUTPUT']);
  assert.equal(await row('measured_parameter').locator('.label-text').textContent(), 'MEASURED VALUE');
  assert.equal(await row('measured_parameter').locator('.tag.read-only').count(), 1);
  assert.equal(await row('measured_parameter').locator('button.set').count(), 0);
  // The host menus that StdMenuEntry names; the status menu, which the component does not define, is the status pane.
  assert.equal(await page.locator('nav button.menu-link[data-menu="__status_pane__"]').textContent(), 'Device status');
  assert.equal(await page.locator('nav .missing').count(), 0);
  await screenshot(page, '01-root-menu');
});

test('the header names the device only; the library and its version are in the About box', async () => {
  const header = await page.locator('header').textContent();
  assert.doesNotMatch(header, /\.(dll|so)\b|version|StdMenuEntry/);
  await page.locator('#about summary').click();
  assert.match(await page.locator('#about-text').textContent(), /^Device description library \S+, version 1\.4\.188\.39$/);
  await page.locator('#about summary').click();
});

test('the tree holds each menu once per dataset; the host\'s entries are shortcuts to it', async () => {
  assert.deepEqual(await page.locator('nav h3').allTextContents(), ['Device menus', 'Shortcuts', 'More menus']);
  assert.doesNotMatch(await page.locator('nav').textContent(), /StdMenuEntry/);
  const menus = await page.locator('nav button.menu-link:not(.shortcut)').evaluateAll((buttons) =>
    buttons.map((b) => b.dataset.menu + '/' + b.dataset.dataset));
  const twice = menus.filter((m, i) => menus.indexOf(m) !== i);
  assert.deepEqual(twice, [], 'menus shown more than once');
  assert.ok(menus.includes('matrix_parameters/live'));
  // The shortcut opens the device's menu and has no tree of its own; one button is selected.
  const shortcut = page.locator('nav button.shortcut[data-menu="matrix_parameters"]');
  assert.equal(await shortcut.textContent(), '→ MATRIX GROUP SEL.');
  assert.equal(await shortcut.locator('xpath=following-sibling::ul').count(), 0);
  await shortcut.click();
  await page.locator('#menu-title', { hasText: '[matrix_parameters]' }).waitFor();
  assert.equal(await page.locator('nav button.menu-link.selected').count(), 1);
  await screenshot(page, '01b-tree-shortcuts');
});

test('dates are DD.MM.YYYY in the edit field too, and the rule for surplus decimals is stated', async () => {
  await openMenu('device_data');
  const date = row('date').locator('input');
  assert.equal(await date.getAttribute('type'), 'text');
  assert.equal(await date.getAttribute('placeholder'), 'DD.MM.YYYY');
  await openMenu('SERVICES');
  assert.equal(await row('z_distance').locator('.hint.decimals').textContent(),
    'at most 3 decimals; more are refused, not rounded');
  await openMenu('root_menu');
});

test('the languages are offered by their own names, and the trend is headed by its menu\'s label', async () => {
  assert.deepEqual(await page.locator('#language option').allTextContents(),
    ['English (en)', 'Deutsch (de)', 'Français (fr)', 'Italiano (it)', 'Nihongo, Japanese in Latin letters (kt)']);
  assert.equal(await page.locator('#trend-menu').textContent(), '(Observe)');
  assert.doesNotMatch(await page.locator('aside').textContent(), /menuObserveTrend/);
});

test('switching to German shows the German sections of the labels', async () => {
  await page.locator('#language').selectOption('de');
  await page.locator('nav button.menu-link', { hasText: 'MATRIXGRUPPENAUSW.' }).first().waitFor();
  await openMenu('CALIBRATION');
  assert.equal(await page.locator('#menu-title').textContent(), 'GRUNDABGLEICH [CALIBRATION]');
  assert.equal(await row('empty_value').locator('.label-text').textContent(), 'ABGLEICH LEER');
  await screenshot(page, '02-german');
  await page.locator('#language').selectOption('en');
  await page.locator('#menu-title', { hasText: 'CALIBRATION [CALIBRATION]' }).waitFor();
});

test('a language in the address is taken when the server offers it, else the server\'s', async () => {
  const other = await browser.context.newPage();
  for (const [asked, shown, root] of [['de', 'de', 'MATRIXGRUPPENAUSW.'], ['xx', 'en', 'MATRIX GROUP SEL.'],
    ['DE', 'en', 'MATRIX GROUP SEL.']]) {
    await other.goto(`${server.url}?lang=${asked}`);
    await other.locator('nav button.menu-link', { hasText: root }).first().waitFor();
    assert.equal(await other.locator('#language').inputValue(), shown, asked);
  }
  await other.close();
});

test('in SERVICES a service layer other than 0 brings the service labels and greys out what is invalid', async () => {
  await openMenu('SERVICES');
  const label = (name) => row(name).locator('.label-text').textContent();
  assert.equal(await label('z_distance'), 'Z-DISTANCE');
  assert.equal(await row('module_type').getAttribute('class'), 'variable');
  await setValue('service_index', 3);
  await page.locator('#entries tr.variable[data-name="service_index"] .message.kept').waitFor();
  assert.equal(await label('z_distance'), 'SERVICE DATA');
  assert.equal(await label('type_of_antenna'), 'SERVICE DATA');
  assert.equal(await row('service_index').locator('td.value').textContent(), '003');
  for (const invalid of ['module_type', 'record_tvg', 'uncorrected_distance']) {
    assert.equal(await row(invalid).getAttribute('class'), 'variable invalid');
    assert.equal(await row(invalid).evaluate((tr) => getComputedStyle(tr.cells[0]).color), 'rgb(160, 167, 174)');
  }
  // tank_status became writable under the service layer, minimum_sn read only.
  assert.equal(await row('tank_status').locator('button.set').count(), 1);
  assert.equal(await row('minimum_sn').locator('button.set').count(), 0);
  await screenshot(page, '03-services-layer-3');
});

test('a new z_distance runs post_edit_V7H1, which sends command 145', async () => {
  await setValue('z_distance', 1.25);
  const message = row('z_distance').locator('.message.kept');
  await message.waitFor();
  assert.match(await message.textContent(), /post_edit_V7H1 finished/);
  assert.equal(await row('z_distance').locator('td.value').textContent(), '1.250');
  await page.locator('#log li', { hasText: '■ post_edit_V7H1 finished' }).waitFor();
  const lines = await logLines();
  const start = lines.lastIndexOf('▶ post_edit_V7H1 (post-edit of z_distance)');
  assert.ok(start >= 0, lines.join('\n'));
  assert.deepEqual(lines.slice(start, start + 3),
    ['▶ post_edit_V7H1 (post-edit of z_distance)', '→ command 145 write_unit_parameter', '■ post_edit_V7H1 finished']);
  await screenshot(page, '04-z-distance-written');
});

test('a value outside the limits is rejected and nothing is written', async () => {
  const sendsBefore = (await logLines()).filter((l) => l.startsWith('→')).length;
  await setValue('z_distance', 20000);
  const message = row('z_distance').locator('.message.error');
  await message.waitFor();
  assert.equal(await message.textContent(), 'rejected, nothing sent: z_distance must be from -19999 to 19999; 20000 is outside');
  assert.equal((await fetchJson('/api/variables/z_distance')).value, 1.25);
  await page.locator('#log li.rejected').last().waitFor();
  assert.equal((await logLines()).filter((l) => l.startsWith('→')).length, sendsBefore);
  await screenshot(page, '05-refused');
});

test('the reset method runs from menu_Diagnosis by its label and logs command 38', async () => {
  await openMenu('menu_Diagnosis');
  const method = page.locator('#entries tr.method[data-name="__QBX__ResetCCFMethod"]');
  assert.equal(await method.locator('td').first().textContent(), 'Clear Configuration Changed Flag');
  await method.locator('button.run').click();
  await page.locator('#run-state', { hasText: 'Clear Configuration Changed Flag: finished' }).waitFor();
  await page.locator('#log li', { hasText: '■ Clear Configuration Changed Flag finished' }).waitFor();
  const lines = await logLines();
  const start = lines.lastIndexOf('▶ Clear Configuration Changed Flag (button)');
  assert.deepEqual(lines.slice(start, start + 3),
    ['▶ Clear Configuration Changed Flag (button)', '→ command 38 reset_configuration_change_flag', '■ Clear Configuration Changed Flag finished']);
  assert.doesNotMatch(await page.locator('#run-state').textContent(), /__QBX__/);
  assert.equal(await page.locator('#abort').isDisabled(), true);
  await screenshot(page, '06-reset-method');
});

test('an enumeration without a value writes nothing until an entry is chosen', async () => {
  await openMenu('OPERATOR');
  const select = row('current_output_mode').locator('select');
  assert.equal(await select.inputValue(), '');
  await row('current_output_mode').locator('button.set').click();
  const message = row('current_output_mode').locator('.message.kept, .message.error');
  await message.waitFor();
  assert.equal(await message.getAttribute('class'), 'message error');
  assert.equal((await fetchJson('/api/variables/current_output_mode')).value, null);
  await select.selectOption('1');
  await row('current_output_mode').locator('button.set').click();
  await row('current_output_mode').locator('.message.kept').waitFor();
  assert.equal((await fetchJson('/api/variables/current_output_mode')).value, 1);
});
