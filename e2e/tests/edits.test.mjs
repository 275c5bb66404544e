// What a write's outcome shows at its row: only a value written to a device is green; an edit
// kept in the host (no device, or the offline dataset) says so; a refusal stays while other rows
// are written; a write is no method run.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openPage } from './support.mjs';

let server;
let browser;
let page;

const row = (name) => page.locator(`#entries tr.variable[data-name="${name}"]`);
const message = (name) => row(name).locator('.message');

async function write(name, value) {
  await row(name).locator('input').first().fill(value);
  await row(name).locator('button.set').click();
}

async function openServices(dataset) {
  await page.locator(`nav button.menu-link[data-menu="SERVICES"][data-dataset="${dataset}"]`).click();
  await page.locator('#menu-title .item-name', { hasText: '[SERVICES]' }).waitFor();
  await row('z_distance').waitFor();
}

before(async () => {
  ({ server, browser, page } = await openPage());
  await page.locator('#menu-title .item-name', { hasText: '[root_menu]' }).waitFor();
});

after(async () => {
  await browser?.close();
  if (server) assert.equal((await server.stop()).code, 0);
});

test('a refusal stays while another row is written; edits without a device are kept, not green', async () => {
  await openServices('live');
  await write('z_distance', '20000');
  await message('z_distance').and(page.locator('.error')).waitFor();
  const refusal = await message('z_distance').textContent();
  assert.match(refusal, /^rejected, nothing sent: /);

  await write('minimum_sn', '5');
  await message('minimum_sn').and(page.locator('.kept')).waitFor();
  assert.match(await message('minimum_sn').textContent(), /^kept in this host; no device is connected/);
  assert.equal(await message('z_distance').textContent(), refusal, 'the refusal outlasts the other row\'s write');
  // z_distance's post-edit method ran with the write: still no method run to show.
  await write('z_distance', '1.5');
  await message('z_distance').and(page.locator('.kept')).waitFor();
  assert.equal(await page.locator('#run-state').textContent(), 'No method has run yet.');
});

test('an edit of the offline dataset is kept there, not written', async () => {
  await openServices('offline');
  await write('minimum_sn', '6');
  await message('minimum_sn').and(page.locator('.kept')).waitFor();
  assert.match(await message('minimum_sn').textContent(), /^kept in the offline dataset; nothing was sent/);
  assert.equal(await page.locator('#entries .message.ok').count(), 0);
});
