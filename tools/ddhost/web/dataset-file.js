// The offline dataset as a file: open one, save it (to the server's file when serve was started
// with --dataset, else by the browser).
import { api } from './api.js';
import { $ } from './dom.js';
import { showMenu } from './menu.js';
import { t } from './i18n.js';

export async function showOfflineFile() {
  const { status, data } = await api('GET', '/api/dataset/offline');
  $('offline-section').hidden = status !== 200;
  if (status !== 200) return;
  $('offline-file-state').textContent = data.file
    ? t('offline.fromFile', { file: data.file })
    : t('offline.notFromFile');
  $('save-offline').dataset.file = data.file || '';
}

async function openOfflineFile(file) {
  const message = $('offline-file-message');
  message.className = 'message';
  let body;
  try {
    body = JSON.parse(await file.text());
  } catch (e) {
    message.className = 'message error';
    message.textContent = t('offline.notDataset', { file: file.name, error: e.message });
    return;
  }
  const { status, data } = await api('POST', '/api/dataset/offline', body);
  message.className = 'message ' + (status === 200 ? 'ok' : 'error');
  message.textContent = status === 200 ? t('offline.opened', { file: file.name, n: data.values }) : `${file.name}: ${data.error}`;
  if (status !== 200) return;
  await showOfflineFile();
  await showMenu('offline_root_menu', 'offline');
}

// The device's configuration as the offline dataset, to plan changes from what the device holds.
async function copyDeviceToOffline() {
  const message = $('offline-file-message');
  const { status, data } = await api('POST', '/api/dataset/offline/from-device', {});
  message.className = 'message ' + (status === 200 ? 'ok' : 'error');
  message.textContent = status === 200 ? t('offline.copied', { n: data.values }) : data.error;
  if (status !== 200) return;
  await showOfflineFile();
  await showMenu('offline_root_menu', 'offline');
}

async function saveOfflineFile() {
  const message = $('offline-file-message');
  if ($('save-offline').dataset.file) {
    const { status, data } = await api('POST', '/api/dataset/offline/save', {});
    message.className = 'message ' + (status === 200 ? 'ok' : 'error');
    message.textContent = status === 200 ? t('offline.saved', { file: data.file }) : data.error;
    return;
  }
  const { status, data } = await api('GET', '/api/dataset/offline');
  if (status !== 200) return;
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([JSON.stringify(data.dataset, null, 2) + '\n'], { type: 'application/json' }));
  link.download = 'offline-dataset.json';
  link.click();
}

export function initDatasetFile() {
  $('open-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (file) await openOfflineFile(file);
    event.target.value = '';
  });
  $('save-offline').addEventListener('click', saveOfflineFile);
  $('copy-device').addEventListener('click', copyDeviceToOffline);
}
