// The page's own words in the language chosen, from the server's message catalogue: t() for the
// texts the scripts write, data-i18n attributes for those of index.html.

let texts = {};

// Loads the words of `lang`; the page's static texts follow.
export async function loadMessages(lang) {
  document.documentElement.lang = lang;
  const res = await fetch('/api/messages?lang=' + encodeURIComponent(lang));
  if (res.status === 200) texts = await res.json();
  translatePage();
}

// The text of `key` with each {name} replaced by values[name]; the key itself while none is loaded.
export function t(key, values = {}) {
  return (texts[key] ?? key).replace(/\{(\w+)\}/g, (mark, name) => (name in values ? String(values[name]) : mark));
}

// index.html's texts: data-i18n for the text, data-i18n-title and data-i18n-label for the
// attributes title and aria-label.
export function translatePage() {
  for (const e of document.querySelectorAll('[data-i18n]')) e.textContent = t(e.dataset.i18n);
  for (const e of document.querySelectorAll('[data-i18n-title]')) e.title = t(e.dataset.i18nTitle);
  for (const e of document.querySelectorAll('[data-i18n-label]')) e.setAttribute('aria-label', t(e.dataset.i18nLabel));
  for (const e of document.querySelectorAll('[data-i18n-alt]')) e.alt = t(e.dataset.i18nAlt);
}

// A time as a person reads it on this page: local "HH:MM:SS", on a 24-hour clock whatever the
// language. `time` is a Date, an ISO 8601 text or milliseconds since the epoch.
export const clockTime = (time) => new Date(time).toLocaleTimeString([], { hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23' });
