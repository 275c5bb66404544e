// The page of ddhost serve: it shows what the server computes through the component and sends
// edits back. This module starts the page once the modules it imports have loaded.
import { api, withLang } from './api.js';
import { showConnection, waitForDevice } from './connection.js';
import { initCompare } from './compare.js';
import { initDatasetFile, showOfflineFile } from './dataset-file.js';
import { initDialog } from './dialog.js';
import { $ } from './dom.js';
import { openEvents, reopenEvents } from './events.js';
import { showHealth, showStatusPane, statusPaneName } from './health.js';
import { loadMessages } from './i18n.js';
import { loadIdentity } from './identity.js';
import { initLoopTest } from './loop-test.js';
import { showDiagnostics, showLog } from './log.js';
import { showMenu, updateValues } from './menu.js';
import { initPicker } from './picker.js';
import { showRun } from './runs.js';
import { state } from './state.js';
import { addTrendSample, exportTrendCsv, loadTrendHistory, toggleTrendPause } from './trend.js';
import { loadTree } from './tree.js';

// What the server pushes, and where the page shows it.
const handlers = {
  connection: showConnection,
  health: showHealth,
  run: showRun,
  log: showLog,
  diagnostics: showDiagnostics,
  trend: addTrendSample,
  values: updateValues,
};

// On a narrow screen the menus are a drawer: the button opens it, choosing a menu or Escape closes it.
function initMenuDrawer() {
  const toggle = $('menus-toggle');
  const show = (open) => {
    $('tree').classList.toggle('open', open);
    toggle.setAttribute('aria-expanded', String(open));
  };
  toggle.addEventListener('click', () => show(!$('tree').classList.contains('open')));
  $('tree').addEventListener('click', (event) => { if (event.target.closest('button')) show(false); });
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && $('tree').classList.contains('open')) {
      show(false);
      toggle.focus();
    }
  });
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
    await loadMessages(state.lang);
    state.logSince = 0;
    $('log').replaceChildren();
    reopenEvents();  // the log again from its start, in the new language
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
  initMenuDrawer();
  initPicker();
  initDialog();
  initLoopTest();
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
  // The page's words before anything is shown: in the language the address asks for, else English
  // until the server's own is known.
  await loadMessages(new URLSearchParams(location.search).get('lang') || 'en');
  // The component's names, icons and languages need no device: shown while it is being read.
  await loadIdentity();
  await loadMessages(state.lang);
  const ready = waitForDevice();
  openEvents(handlers);
  await ready;
  await loadTree();
  await showOfflineFile();
  if (!state.menu) await showMenu('root_menu', 'live');  // unless the user chose one already
  await loadTrendHistory();
}

start().catch((e) => { $('menu-title').textContent = e.message; });
