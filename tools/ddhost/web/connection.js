// The state of the device behind the live tree, and the wait for its upload.
import { $ } from './dom.js';
import { state } from './state.js';
import { t } from './i18n.js';
import { showMenu } from './menu.js';

let deviceReady = null;  // resolves waitForDevice()

// The state of the device behind the live tree: connecting, uploading (with its progress),
// online, lost or reconnecting; nothing without a device.
// While the device is lost or being reconnected, the values shown are marked stale.
export function showConnection(data) {
  const p = data.progress;
  $('connection').textContent = data.connection;
  const away = data.state === 'lost' || data.state === 'reconnecting';
  // Back from a loss: the open menu is shown again with each value's quality as the server holds
  // it, so that a value not read since the loss stays marked.
  if (!away && state.offlineSince && data.state === 'online' && state.menu) showMenu(state.menu);
  if (!away) state.offlineSince = null;
  else if (!state.offlineSince) state.offlineSince = new Date();
  document.body.classList.toggle('stale', away);
  const since = away ? t('connection.since', { time: state.offlineSince.toLocaleTimeString(state.lang) }) : '';
  const text = {
    connecting: t('connection.connecting'),
    uploading: t('connection.uploading', { done: p.done, total: p.total }) + (p.text ? ` (${p.text})` : ''),
    online: t('connection.online'), lost: t('connection.offline') + since, reconnecting: t('connection.reconnecting') + since,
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
  if (busy && deviceReady) $('menu-title').textContent = t('menu.readingValues', { state: text });
  if (!busy && deviceReady) {
    deviceReady();
    deviceReady = null;
  }
}

// Resolves once the server has connected to the device and uploaded its values (at once without a
// device), as the stream's connection events tell; meanwhile the menu's heading says so.
export function waitForDevice() {
  return new Promise((ready) => { deviceReady = ready; });
}
