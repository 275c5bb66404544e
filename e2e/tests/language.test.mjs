// One language at a time: a German page shows none of the page's own English words. Every text
// of the page (text nodes, titles, labels, alternative texts) is checked against the message
// catalogue: none may read as a message's English text where its German one differs.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { englishOnPage, openDevicePage, screenshot } from './support.mjs';

let simulator;
let server;
let browser;
let page;

before(async () => {
  ({ simulator, server, browser, page } = await openDevicePage());
  await page.goto(server.url + '?lang=de');
  await page.locator('#menu-title .item-name', { hasText: '[root_menu]' }).waitFor();
  await page.locator('#connection-state.online').waitFor();
});

after(async () => {
  await browser?.close();
  if (server) assert.equal((await server.stop()).code, 0);
  simulator?.kill('SIGTERM');
});

test('a German page shows no English word of its own', async () => {
  // Open what shows more words: a menu with values and edit fields, and the status pane.
  await page.locator('nav button.menu-link[data-menu="SERVICES"]').first().click();
  await page.locator('#menu-title .item-name', { hasText: '[SERVICES]' }).waitFor();
  await page.locator('#run-state').waitFor();
  const { english, texts } = await englishOnPage(page, server.url, 'de');
  assert.deepEqual(english, []);
  assert.ok(texts.includes('Konfiguration speichern'));
  await screenshot(page, 'language-de');
});
