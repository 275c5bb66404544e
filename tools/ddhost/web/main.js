// The page of ddhost serve: it shows what the server computes through the component and sends
// edits back. This module starts the page once the modules it imports have loaded.
import { api, withLang } from './api.js';
import { pollConnection, waitForDevice } from './connection.js';
import { initCompare } from './compare.js';
import { initDatasetFile, showOfflineFile } from './dataset-file.js';
import { $ } from './dom.js';
import { pollHealth, showStatusPane, statusPaneName } from './health.js';
import { loadIdentity } from './identity.js';
import { pollDiagnostics, pollLog } from './log.js';
import { showMenu } from './menu.js';
import { keepValuesCurrent } from './refresh.js';
import { pollRun } from './runs.js';
import { state } from './state.js';
import { exportTrendCsv, loadTrendHistory, pollTrend, toggleTrendPause } from './trend.js';
import { loadTree } from './tree.js';

async function poll() {
  try {
    await pollConnection();
    await pollHealth();
    await pollRun();
    await pollLog();
    await pollDiagnostics();
    if (!state.trendPaused) await pollTrend();
  } catch (e) {
    $('run-state').textContent = e.message;
  }
  setTimeout(poll, 1000);
}

async function start() {
  const fragment = new URLSearchParams(location.hash.slice(1));
  if (fragment.get('token')) {
    state.token = fragment.get('token');
    sessionStorage.setItem('ddhost-token', state.token);
    history.replaceState(null, '', location.pathname + location.search);
  }
  $('language').addEventListener('change', async (event) => {
    state.lang = event.target.value;
    state.logSince = 0;
    $('log').replaceChildren();
    await loadTree();
    if (state.menu === statusPaneName) showStatusPane();
    else if (state.menu) await showMenu(state.menu, state.dataset);
  });
  $('abort').addEventListener('click', () => api('POST', '/api/run/abort', {}));
  $('trend-pause').addEventListener('click', () => toggleTrendPause());
  $('trend-csv').addEventListener('click', () => exportTrendCsv());
  $('trend-window').addEventListener('change', (event) => {
    state.trendWindow = Number(event.target.value);
    loadTrendHistory();
  });
  initCompare();
  initDatasetFile();
  // The report opens as a page of its own, to print from there. A server that needs its token
  // gets it in the request's header only: its report comes as a copy, which this page's content
  // policy shows without the report's own styles.
  $('print-report').addEventListener('click', async () => {
    if (!state.token) return window.open(withLang('/api/report'), '_blank');
    const { status, data } = await api('GET', withLang('/api/report'));
    if (status === 200) window.open(URL.createObjectURL(data), '_blank');
  });
  $('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    state.token = $('token').value;
    sessionStorage.setItem('ddhost-token', state.token);
    location.reload();
  });
  await waitForDevice();
  await loadIdentity();
  await loadTree();
  await showOfflineFile();
  if (!state.menu) await showMenu('root_menu', 'live');  // unless the user chose one already
  await loadTrendHistory();
  poll();
  keepValuesCurrent();
}

start().catch((e) => { $('menu-title').textContent = e.message; });
