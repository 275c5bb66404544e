// The device's configuration against dataset files: saved as a file, compared with one (the rows
// that differ listed and marked in the menu shown), and the file's values downloaded to the device.
import { api, withLang } from './api.js';
import { $, element } from './dom.js';
import { state } from './state.js';
import { t } from './i18n.js';

// The rows of the live menu shown whose value differs from the compared file, with the file's value.
export function markChangedRows() {
  const differences = new Map(state.compared.map((d) => [d.name, d]));
  for (const row of document.querySelectorAll('#entries tr.variable')) {
    const d = state.dataset === 'live' ? differences.get(row.dataset.name) : undefined;
    row.classList.toggle('differs', d !== undefined);
    row.querySelector('.tag.file-value')?.remove();
    if (d) {
      row.querySelector('td.label').append(element('span', { class: 'tag file-value', title: t('compare.fileValueTitle') },
        t('compare.fileValue', { value: d.file ?? '—' })));
    }
  }
}

export function initCompare() {
  // The device's configuration, downloaded by the browser as a dataset file.
  $('save-dataset').addEventListener('click', async () => {
    const { status, data } = await api('GET', '/api/dataset');
    if (status !== 200) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([JSON.stringify(data, null, 2) + '\n'], { type: 'application/json' }));
    link.download = (data.device.tag || 'device') + '.json';
    link.click();
  });
  // A dataset file compared with the device: the rows that differ.
  $('compare-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    $('compare').hidden = false;
    $('differences').tBodies[0].replaceChildren();
    let body;
    try {
      body = JSON.parse(await file.text());
    } catch (e) {
      $('compare-state').textContent = t('compare.notDataset', { file: file.name, error: e.message });
      return;
    }
    const { status, data } = await api('POST', withLang('/api/dataset/compare'), body);
    if (status !== 200) {
      $('compare-state').textContent = file.name + ': ' + data.error;
      return;
    }
    $('compare-state').textContent = data.differences.length === 0 ? t('compare.same', { file: file.name })
      : t('compare.differ', { file: file.name, n: data.differences.length });
    state.compared = data.differences;
    markChangedRows();
    // The download writes the server's plan (units first, then every value stored in a unit that
    // changes), never for a file of another kind of device; whose file it is is named first.
    state.differences = data.plan;
    state.identity = data.identity;
    state.comparedFile = body;
    $('download-choice').hidden = true;
    $('download-dataset').hidden = data.plan.length === 0 || data.identity.verdict === 'refused';
    $('differences').tBodies[0].replaceChildren(...data.differences.map((d) =>
      element('tr', { class: 'changed', dataset: { name: d.name } },
        element('td', {}, d.label), element('td', {}, d.file ?? '—'), element('td', {}, d.device ?? '—'),
        element('td', { class: 'outcome' }))));
    event.target.value = '';
  });
  // The file's values to the device, after a confirmation that lists every change. The server
  // downloads it as `ddhost download` does and compares the device with the file at the end; a
  // download written in part offers to finish it or to restore what the device held before.
  $('download-dataset').addEventListener('click', async () => {
    const changes = state.differences;
    const list = changes.map((d) => `${d.label}: ${d.device ?? '—'} → ${d.file}`).join('\n');
    const whose = state.identity.differences.map((d) => d + '\n').join('');
    if (!window.confirm(`${whose ? whose + '\n' : ''}${t('compare.confirm', { n: changes.length })}\n\n${list}`)) return;
    $('download-dataset').hidden = true;
    await download(state.comparedFile, 'compare.downloaded');
  });
  $('finish-download').addEventListener('click', () => download(state.comparedFile, 'compare.downloaded'));
  $('restore-download').addEventListener('click', () => download(state.beforeDownload, 'compare.restored'));
}

// Downloads `file` to the device; `said` names the line that tells what the download did.
async function download(file, said) {
  $('download-choice').hidden = true;
  $('compare-state').textContent = t('compare.downloading');
  const otherDevice = state.identity?.verdict === 'otherDevice';
  const { data } = await api('POST', withLang(`/api/dataset/download?otherDevice=${otherDevice}`), file);
  if (!data.steps) {
    $('compare-state').textContent = data.error;
    return;
  }
  for (const step of data.steps) {
    // A value written again for its unit has no row of its own.
    const cell = document.querySelector(`#differences tr[data-name="${CSS.escape(step.name)}"] .outcome`);
    if (!cell) continue;
    cell.textContent = step.done ? t('outcome.written') : `${t('outcome.' + step.outcome)}: ${step.message}`;
    cell.className = 'outcome ' + (step.done ? 'ok' : 'error');
  }
  const remaining = data.remaining ?? [];
  state.compared = state.compared.filter((c) => remaining.some((r) => r.name === c.name));
  markChangedRows();
  let text = t(said, { written: data.written, failed: data.steps.length - data.written + data.notSent });
  if (data.equal === true) text += '; ' + t('compare.equal');
  else if (data.equal === false) text += '; ' + t('compare.remaining', { names: remaining.map((r) => r.name).join(', ') });
  else text += '; ' + data.error;
  $('compare-state').textContent = text;
  if (data.partial) {
    state.beforeDownload = data.before;
    $('download-state').textContent = t('compare.partial', { done: data.done.join(', '), open: data.open.join(', ') });
    $('download-choice').hidden = false;
  }
}
