// The device picker: scans a line (a HART-IP server or a serial port) for the devices on it,
// connects to one found or used before, and disconnects. The connection's state comes with the
// stream; without a device the page opens on the picker.
import { api } from './api.js';
import { $, element } from './dom.js';
import { t } from './i18n.js';
import { state } from './state.js';

const connected = (s) => ['online', 'lost', 'reconnecting'].includes(s);
const busy = (s) => s === 'connecting' || s === 'uploading';

export function showPicker(open) {
  $('picker').hidden = !open;
  if (open) {
    loadRecent();
    $('picker-url').focus();
  }
}

function say(text, error = false) {
  $('picker-state').className = 'message' + (error ? ' error' : '');
  $('picker-state').textContent = text;
}

async function connect(url, address) {
  say(t('connection.connecting'));
  const { status, data } = await api('POST', '/api/devices/connect', { url, address });
  if (status !== 202) say(data.error, true);
}

// What a found or recent device is, in one line: its address, tag and identity.
function describe(d) {
  const parts = [t('picker.address', { address: d.address })];
  if (d.index !== undefined) parts.push(t('picker.subDevice', { index: d.index, card: d.card, channel: d.channel }));
  if (d.tag) parts.push(t('picker.tag', { tag: d.tag }));
  const hex = (n) => '0x' + n.toString(16).toUpperCase().padStart(2, '0');
  parts.push(d.identity === null ? t('picker.noIdentity') : t('picker.identity', {
    manufacturer: hex(d.identity.manufacturer), type: hex(d.identity.deviceType), revision: d.identity.deviceRevision,
  }));
  return parts.join(', ');
}

// A device found by the scan: it can be connected to when this host's component describes it;
// otherwise the row says which component would.
function foundRow(d) {
  const why = d.described ? null : element('span', { class: 'hint' }, ' ',
    d.component ? t('picker.otherComponent', { component: d.component }) : t('picker.noComponent'));
  const button = d.described
    ? element('button', { type: 'button', class: 'connect', onclick: () => connect(d.url, d.address) }, t('picker.connect'))
    : null;
  return element('li', { dataset: { url: d.url, address: d.address } },
    element('span', {}, describe(d)), why, ' ', button,
    d.subDevices ? element('ul', {}, d.subDevices.map(foundRow)) : null);
}

export async function loadRecent() {
  const { data } = await api('GET', '/api/devices/recent');
  const rows = data.devices.map((d) => element('li', { dataset: { url: d.url, address: d.address } },
    element('span', {}, `${d.url} · ${describe(d)}`), ' ',
    element('span', { class: 'hint' }, t('picker.connectedAt', { time: new Date(d.time).toLocaleString(state.lang) })), ' ',
    element('button', { type: 'button', class: 'connect', onclick: () => connect(d.url, d.address) }, t('picker.connect'))));
  if (data.error) rows.push(element('li', { class: 'message error' }, data.error));
  $('recent').replaceChildren(...(rows.length ? rows : [element('li', { class: 'hint' }, t('picker.noRecent'))]));
}

async function scan(event) {
  event.preventDefault();
  const addresses = $('picker-addresses').value.trim();
  $('scan').disabled = true;
  $('found').replaceChildren();
  say(t('picker.scanning', { addresses }));
  try {
    const { status, data } = await api('POST', '/api/devices/scan', { url: $('picker-url').value.trim(), addresses });
    if (status !== 200) return say(data.error, true);
    const n = data.devices.length;
    say(n === 0 ? t('picker.noneFound') : n === 1 ? t('picker.foundOne') : t('picker.found', { n }));
    $('found').replaceChildren(...data.devices.map(foundRow));
  } finally {
    $('scan').disabled = false;
  }
}

export function initPicker() {
  $('scan-form').addEventListener('submit', scan);
  $('picker-open').addEventListener('click', () => showPicker($('picker').hidden));
  $('picker-close').addEventListener('click', () => showPicker(false));
  $('disconnect').addEventListener('click', async () => {
    const { status, data } = await api('POST', '/api/devices/disconnect', {});
    if (status !== 200) say(data.error, true);
  });
}

// The picker and its buttons as the connection changes: open while there is no device, closed
// once one is being connected; a connect that failed says why.
export function followConnection(data, before) {
  $('picker-open').hidden = !data.picker;
  $('disconnect').hidden = !data.picker || !connected(data.state);
  if (!data.picker) return;
  if (data.state === before) return;
  if (data.state === 'failed') {
    say(t('picker.failed', { error: data.error }), true);
    showPicker(true);
  } else if (data.state === 'none') {
    showPicker(true);
  } else if (busy(data.state) || (connected(data.state) && !connected(before))) {
    say('');
    showPicker(false);
  }
}
