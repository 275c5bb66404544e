// Method runs: started from a menu, followed in the run panel, aborted from there.
import { api, withDataset } from './api.js';
import { $ } from './dom.js';
import { showMenu } from './menu.js';
import { state } from './state.js';
import { t } from './i18n.js';

// A method as users know it: by the label its menu shows, else by its name.
export function methodText(name) {
  return state.methodLabels[name] || name;
}

export async function runMethod(name) {
  const { status, data } = await api('POST', withDataset('/api/methods/' + encodeURIComponent(name) + '/run'), {});
  if (status !== 202) $('run-state').textContent = data.error;
}

// The run in progress or the last one, as the server pushes it.
export async function showRun(data) {
  const box = $('run-state');
  box.classList.toggle('running', data.running);
  box.classList.toggle('failed', !data.running && !['none', 'finished', 'written'].includes(data.outcome));
  box.textContent = data.run === 0 ? t('page.noRunYet') :
    data.running ? t('run.running', { method: methodText(data.method) }) : `${methodText(data.method)}: ${t('outcome.' + data.outcome)}`;
  $('abort').disabled = !data.running;
  const ended = state.running && !data.running;
  state.running = data.running;
  if (ended && state.menu) await showMenu(state.menu);
}
