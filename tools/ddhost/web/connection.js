// The state of the device behind the live tree, and the wait for its upload.
import { $ } from './dom.js';
import { state } from './state.js';
import { clockTime, t } from './i18n.js';
import { showMenu } from './menu.js';
import { followConnection } from './picker.js';

let deviceReady = null;  // resolves waitForDevice()

// The state of the device behind the live tree: connecting, uploading (with its progress),
// online, lost or reconnecting; "not connected" without a device.
// While the device is lost or being reconnected, the values shown are marked stale.
export function showConnection(data) {
  const p = data.progress;
  const before = state.deviceState;
  followConnection(data, before);
  state.connection = data.connection;
  $('connection').textContent = data.connection;
  const away = data.state === 'lost' || data.state === 'reconnecting';
  // Back from a loss: the open menu is shown again with each value's quality as the server holds
  // it, so that a value not read since the loss stays marked.
  if (!away && state.offlineSince && data.state === 'online' && state.menu) showMenu(state.menu);
  if (!away) state.offlineSince = null;
  else if (!state.offlineSince) state.offlineSince = new Date();
  document.body.classList.toggle('stale', away);
  const since = away ? t('connection.since', { time: clockTime(state.offlineSince) }) : '';
  const text = {
    connecting: t('connection.connecting'),
    uploading: t('connection.uploading', { done: p.done, total: p.total }) + (p.text ? ` (${p.text})` : ''),
    online: t('connection.online'), lost: t('connection.offline') + since, reconnecting: t('connection.reconnecting') + since,
    none: t('health.not-connected'), failed: t('health.not-connected'),
  }[data.state] || '';
  state.deviceState = data.state;
  const box = $('connection-state');
  box.className = 'state ' + data.state;
  box.textContent = text;
  const bar = $('upload-progress');
  bar.hidden = data.state !== 'uploading' && data.state !== 'connecting';
  if (data.state === 'uploading' && p.total) {
    bar.max = p.total;
    bar.value = p.done;
  } else {
    bar.removeAttribute('value');
  }
  const busy = data.state === 'connecting' || data.state === 'uploading';
  // Nothing to save or compare before a device's values are in; no report while they come.
  const identified = ['online', 'lost', 'reconnecting'].includes(data.state);
  $('save-dataset').disabled = !identified;
  $('compare-file').disabled = !identified;
  $('compare-file').parentElement.classList.toggle('disabled', !identified);
  $('print-report').disabled = busy;
  if (busy && deviceReady) $('menu-title').textContent = t('menu.readingValues', { state: text });
  if (!busy && deviceReady) {
    deviceReady();
    deviceReady = null;
  } else if (state.menu && before && identified !== ['online', 'lost', 'reconnecting'].includes(before)) {
    // A device connected or let go from the picker: the menu again with the values as they are now.
    showMenu(state.menu);
  }
}

// Resolves once the server has connected to the device and uploaded its values (at once without a
// device), as the stream's connection events tell; meanwhile the menu's heading says so.
export function waitForDevice() {
  return new Promise((ready) => { deviceReady = ready; });
}
