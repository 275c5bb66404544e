// The server's JSON API, with the page's token when it has one.
import { $ } from './dom.js';
import { state } from './state.js';
import { t } from './i18n.js';

export async function api(method, path, body) {
  const headers = {};
  if (state.token) headers.Authorization = 'Bearer ' + state.token;
  const init = { method, headers };
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const res = await fetch(path, init);
  if (res.status === 401) {
    $('token-form').hidden = false;
    throw new Error(t('api.tokenNeeded'));
  }
  const type = res.headers.get('Content-Type') || '';
  const data = type.startsWith('application/json') ? await res.json() : await res.blob();
  return { status: res.status, data };
}

export const withLang = (path) => path + (path.includes('?') ? '&' : '?') + 'lang=' + encodeURIComponent(state.lang);
// The offline tree's requests name its dataset; the server never sends them to a device.
export const withDataset = (path) =>
  (state.dataset === 'offline' ? path + (path.includes('?') ? '&' : '?') + 'dataset=offline' : path);
