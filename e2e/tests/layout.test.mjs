// The page at a laptop's 1366x900 and a phone's 390x844: no horizontal scroll on the phone, the
// menus as a drawer there, the keyboard (Enter sets a value, Escape puts the shown one back), and
// axe-core's accessibility rules without a serious or critical violation at either size.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { after, before, test } from 'node:test';
import { openPage, screenshot } from './support.mjs';

const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

let server;
let browser;
let page;

const row = (name) => page.locator(`#entries tr.variable[data-name="${name}"]`);

before(async () => {
  ({ server, browser, page } = await openPage());
  await page.locator('#menu-title .item-name', { hasText: '[root_menu]' }).waitFor();
});

after(async () => {
  await browser?.close();
  if (server) assert.equal((await server.stop()).code, 0);
});

async function seriousViolations() {
  await page.evaluate(axeSource);
  const results = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return results.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
}

for (const [width, height] of [[1366, 900], [390, 844]]) {
  test(`at ${width}x${height} axe-core finds no serious violation`, async () => {
    await page.setViewportSize({ width, height });
    assert.deepEqual(await seriousViolations(), []);
    await screenshot(page, `layout-${width}x${height}`);
  });
}

test('on a phone nothing scrolls sideways, and the menus are a drawer', async () => {
  await page.setViewportSize({ width: 390, height: 844 });
  const wider = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(wider <= 0, `the page is ${wider} px wider than the screen`);
  assert.equal(await page.locator('#tree').isVisible(), false);
  await page.locator('#menus-toggle').click();
  await page.locator('nav button.menu-link[data-menu="SERVICES"]').first().click();
  await page.locator('#menu-title .item-name', { hasText: '[SERVICES]' }).waitFor();
  assert.equal(await page.locator('#tree').isVisible(), false, 'choosing a menu closes the drawer');
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth));
  await screenshot(page, 'phone-services');
});

test('Enter sets the value typed, Escape puts back the value shown', async () => {
  const input = () => row('z_distance').locator('input').first();
  await input().fill('1.5');
  await input().press('Enter');
  await row('z_distance').locator('.message.ok').waitFor();
  assert.equal(await row('z_distance').locator('td.value').textContent(), '1.500');
  const shown = await input().inputValue();
  await input().fill('7');
  await input().press('Escape');
  assert.equal(await input().inputValue(), shown);
  await page.setViewportSize({ width: 1366, height: 900 });
});
