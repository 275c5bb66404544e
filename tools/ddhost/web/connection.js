// The state of the device behind the live tree, and the wait for its upload.
import { $ } from './dom.js';
import { state } from './state.js';

let deviceReady = null;  // resolves waitForDevice()

// The state of the device behind the live tree: connecting, uploading (with its progress),
// online, lost or reconnecting; nothing without a device.
// While the device is lost or being reconnected, the values shown are marked stale.
export function showConnection(data) {
  const p = data.progress;
  $('connection').textContent = data.connection;
  const away = data.state === 'lost' || data.state === 'reconnecting';
  if (!away) state.offlineSince = null;
  else if (!state.offlineSince) state.offlineSince = new Date();
  document.body.classList.toggle('stale', away);
  const since = away ? ' since ' + state.offlineSince.toLocaleTimeString() : '';
  const text = {
    connecting: 'connecting…',
    uploading: `uploading ${p.done} of ${p.total}` + (p.text ? ` (${p.text})` : ''),
    online: 'online', lost: 'offline' + since, reconnecting: 'reconnecting…' + since,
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
  if (busy && deviceReady) $('menu-title').textContent = 'Reading the device\'s values… ' + text;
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
