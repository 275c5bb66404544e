// The page's identity header: the device's names and icons, the language list and the About box.
import { api } from './api.js';
import { $, element } from './dom.js';
import { state } from './state.js';
import { t } from './i18n.js';

export async function loadIdentity() {
  const { data } = await api('GET', '/api/identity');
  $('language').replaceChildren(...data.languages.map((l) => element('option', { value: l.code }, `${l.name} (${l.code})`)));
  // The language asked for in the address, if it is one the server offers, else the server's.
  const asked = new URLSearchParams(location.search).get('lang');
  state.lang = [...$('language').options].some((o) => o.value === asked) ? asked : data.language;
  $('language').value = state.lang;
  $('device-name').textContent = data.deviceName;
  $('device-meta').textContent = [data.deviceDescription, data.manufacturerName].join(' · ');
  // The library behind the page, for a support request: only in the About box.
  $('about-text').textContent = t('page.library', { name: data.serverName, version: String(data.localVersion).trim() });
  state.connection = data.connection;
  $('connection').textContent = data.connection;
  for (const which of ['device', 'manufacturer']) {
    const { status, data: bmp } = await api('GET', `/api/icons/${which}.bmp`);
    if (status === 200) $(which + '-icon').src = URL.createObjectURL(bmp);
  }
}
