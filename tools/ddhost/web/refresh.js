// Keeps the open menu's values current without a reload: its dynamic values every
// __QBX__DynAvailTime seconds, all its values every __QBX__StaticAvailTime seconds (the host's
// defaults while they are unset; 0: no refresh). Only the value and unit cells change, so that an
// edit under way is kept.
import { api, withLang } from './api.js';
import { statusPaneName } from './health.js';
import { state } from './state.js';

const refreshDefaults = { dynamic: 5, static: 300 };  // seconds, entries of the two settings
const lastRefresh = { dynamic: Date.now(), all: Date.now() };

async function refreshPeriod(variable, fallback) {
  const { status, data } = await api('GET', '/api/variables/' + variable);
  return status === 200 && typeof data.value === 'number' ? data.value : fallback;
}

function updateValues(entries) {
  for (const entry of entries) {
    if (entry.kind !== 'variable' || entry.error) continue;
    const row = document.querySelector(`#entries tr.variable[data-name="${CSS.escape(entry.name)}"]`);
    if (!row) continue;
    row.querySelector('td.value').textContent = entry.value === null ? '—' : entry.text;
    row.querySelector('td.unit').textContent = entry.unit;
  }
}

async function refreshValues() {
  const menu = state.menu;
  if (!menu || menu === statusPaneName || state.dataset !== 'live' || document.body.classList.contains('stale')) return;
  const periods = {
    all: await refreshPeriod('__QBX__StaticAvailTime', refreshDefaults.static),
    dynamic: await refreshPeriod('__QBX__DynAvailTime', refreshDefaults.dynamic),
  };
  const due = ['all', 'dynamic'].find((which) => periods[which] > 0 && Date.now() - lastRefresh[which] >= periods[which] * 1000);
  if (!due) return;
  const { status, data } = await api('GET', withLang(`/api/menus/${encodeURIComponent(menu)}?refresh=${due}`));
  lastRefresh[due] = lastRefresh.dynamic = Date.now();
  if (status === 200 && state.menu === menu && state.dataset === 'live') updateValues(data.entries);
}

export async function keepValuesCurrent() {
  try {
    await refreshValues();
  } catch (e) {
    // The connection's state tells the user; the next period tries again.
  }
  setTimeout(keepValuesCurrent, 1000);
}
