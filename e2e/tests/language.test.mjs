// One language at a time: a German page shows none of the page's own English words. Every text
// of the page (text nodes, titles, labels, alternative texts) is checked against the message
// catalogue: none may read as a message's English text where its German one differs.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openDevicePage, screenshot } from './support.mjs';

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

// A message's text as a pattern of a whole text: its values ({name}) any text.
const pattern = (text) => new RegExp('^' + text.trim().split(/\{\w+\}/).map((part) =>
  part.replace(/[.*+?^$()|[\]\\]/g, '\\$&')).join('.+') + '$');

test('a German page shows no English word of its own', async () => {
  const catalogue = async (lang) => (await fetch(new URL('/api/messages?lang=' + lang, server.url))).json();
  const [en, de] = [await catalogue('en'), await catalogue('de')];
  const english = Object.keys(en).filter((key) => en[key] !== de[key] && /[a-z]{2}/i.test(en[key]))
    .map((key) => [key, pattern(en[key])]);
  assert.ok(english.length > 50);
  // Open what shows more words: a menu with values and edit fields, and the status pane.
  await page.locator('nav button.menu-link[data-menu="SERVICES"]').first().click();
  await page.locator('#menu-title .item-name', { hasText: '[SERVICES]' }).waitFor();
  await page.locator('#run-state').waitFor();
  const texts = await page.evaluate(() => {
    const out = [];
    const walker = document.createTreeWalker(document.documentElement, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.parentElement.closest('script, style, [hidden]')) continue;
      if (node.textContent.trim()) out.push(node.textContent.trim());
    }
    for (const e of document.querySelectorAll('[title], [aria-label], [alt], [placeholder]')) {
      for (const a of ['title', 'aria-label', 'alt', 'placeholder']) if (e.getAttribute(a)) out.push(e.getAttribute(a).trim());
    }
    return out;
  });
  const found = texts.flatMap((text) => english.filter(([, p]) => p.test(text)).map(([key]) => `${key}: "${text}"`));
  assert.deepEqual(found, []);
  assert.ok(texts.includes('Konfiguration speichern'));
  await screenshot(page, 'language-de');
});
