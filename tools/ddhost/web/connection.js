// The state of the device behind the live tree, and the wait for its upload.
import { api } from './api.js';
import { $ } from './dom.js';
import { state } from './state.js';


// The state of the device behind the live tree: connecting, uploading (with its progress),
// online, lost or reconnecting; nothing without a device.
// While the device is lost or being reconnected, the values shown are marked stale.
export function showConnection(data) {
  const p = data.progress;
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
}

// The page waits while the server connects to the device and uploads its values.
export async function waitForDevice() {
  for (;;) {
    const { data } = await api('GET', '/api/connection');
    $('connection').textContent = data.connection;
    showConnection(data);
    if (data.state !== 'connecting' && data.state !== 'uploading') return;
    $('menu-title').textContent = 'Reading the device\'s values… ' + $('connection-state').textContent;
    await new Promise((resume) => setTimeout(resume, 250));
  }
}

export async function pollConnection() {
  const { data } = await api('GET', '/api/connection');
  showConnection(data);
}
