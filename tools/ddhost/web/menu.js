// A menu's entries: each variable with its value, unit and the control that edits it, sub-menus
// and methods; and a write with its outcome. The server checks every value again, so the checks
// here only help the user.
import { api, withDataset, withLang } from './api.js';
import { markChangedRows } from './compare.js';
import { $, element } from './dom.js';
import { reopenEvents } from './events.js';
import { runMethod } from './runs.js';
import { state } from './state.js';
import { clockTime, t } from './i18n.js';
import { qualityFlag } from './quality.js';

function decimalsStep(type) {
  return type.decimals === undefined ? 'any' : (type.decimals === 0 ? '1' : (10 ** -type.decimals).toFixed(type.decimals));
}

// A list of [value, text] to choose from. Until the user chooses, a value that is none of them
// reads as null, which the server refuses, rather than as whichever entry comes first.
function choice(v, options) {
  const select = element('select', { disabled: !v.valid, 'aria-label': v.label },
    options.map(([value, text]) => element('option', { value, selected: value === v.value }, text)));
  if (!options.some(([value]) => value === v.value)) {
    select.prepend(element('option', { value: '', selected: true, disabled: true }, v.value === null ? t('value.none') : String(v.value)));
  }
  return [select, () => (select.value === '' ? null : Number(select.value))];
}

// The control that edits a variable of this type, and a function that reads the value from it.
function editControl(v) {
  const type = v.type;
  const disabled = !v.valid;
  switch (type.kind) {
    case 'enumerated':
      return choice(v, type.entries.map((e) => [e.value, e.text || String(e.value)]));
    case 'index':
      return choice(v, type.indexValues.map((i) => [i, String(i)]));
    case 'bitEnumerated': {
      const boxes = type.bits.map((b) => element('input', {
        type: 'checkbox', value: b.bit, disabled, checked: (Number(v.value) & b.bit) !== 0,
      }));
      const list = element('div', { class: 'bits' },
        type.bits.map((b, i) => element('label', {}, boxes[i], ' ', b.text || t('value.bit', { bit: b.bit }))));
      return [list, () => boxes.reduce((sum, box) => sum + (box.checked ? Number(box.value) : 0), 0)];
    }
    case 'float':
    case 'unsigned': {
      const input = element('input', {
        type: 'number', step: decimalsStep(type), min: type.min, max: type.max, value: v.editText, disabled,
        'aria-label': v.label, title: t('value.editFormat', { format: type.editFormat }) +
          (type.min !== undefined ? t('value.from', { min: type.min }) : '') +
          (type.max !== undefined ? t('value.to', { max: type.max }) : ''),
      });
      // Surplus decimals are refused, never rounded: the value written is the value typed.
      const rule = type.decimals === undefined ? null : element('span', { class: 'hint decimals' },
        type.decimals === 0 ? t('value.wholeNumbers') : t('value.atMostDecimals', { n: type.decimals }));
      return [element('span', {}, input, rule), () => (input.value.trim() === '' ? null : Number(input.value))];
    }
    case 'packedAscii': {
      const input = element('input', { type: 'text', value: v.value ?? '', disabled, 'aria-label': v.label });
      const counter = element('span', { class: 'counter' });
      const count = () => { counter.textContent = `${[...input.value].length}/${type.maxLength}`; };
      input.addEventListener('input', count);
      count();
      return [element('span', {}, input, counter), () => input.value];
    }
    case 'date': {
      // Dates are DD.MM.YYYY everywhere: in the value column, here and on the command line (a
      // browser's date field would show the browser's own format).
      const input = element('input', {
        type: 'text', value: typeof v.value === 'string' ? v.value : '', disabled, placeholder: 'DD.MM.YYYY',
        pattern: '[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}', size: 10, 'aria-label': v.label,
      });
      return [input, () => input.value.trim()];
    }
    default:
      return [null, null];
  }
}

// A missing value. Once the device's values are read, a value still missing is one that none of
// the device's read commands carries: the page says so rather than showing a bare dash.
function noValue() {
  const unsupported = state.dataset === 'live' && state.deviceState === 'online';
  return element('span', {
    class: 'no-value' + (unsupported ? ' unsupported' : ''),
    title: unsupported ? t('value.notReportedTitle') : t('value.notYet'),
  }, unsupported ? t('value.notReported') : '—');
}


// A value that may no longer be the device's is greyed, with the time it was read: the row's
// class and its value cell, drawn alike when the menu is shown and when the stream updates it.
function doubtful(v) {
  return v.value !== null && (v.quality === 'stale' || v.quality === 'bad');
}
function fillValue(row, cell, v) {
  row.classList.remove('stale', 'bad');
  if (doubtful(v)) row.classList.add(v.quality);
  cell.replaceChildren(v.value === null ? noValue() : v.text, ...(v.value === null ? [] : qualityFlag(v.quality)),
    ...(doubtful(v) && v.time ? [element('span', { class: 'as-of' }, ' ' + t('value.asOf', { time: clockTime(v.time) }))] : []));
}

function variableRow(v) {
  if (v.error) {
    return element('tr', { class: 'variable', dataset: { name: v.name } },
      element('td', {}, v.name), element('td', { colspan: 3, class: 'message error' }, v.error));
  }
  const row = element('tr', { class: 'variable' + (v.valid ? '' : ' invalid'), dataset: { name: v.name } });
  const labelCell = element('td', { class: 'label', title: v.help || '' },
    element('span', { class: 'label-text' }, v.label || v.name), ' ', element('span', { class: 'item-name' }, `[${v.name}]`),
    v.writable ? null : element('span', { class: 'tag read-only' }, t('value.readOnly')),
    v.valid ? null : element('span', { class: 'tag invalid' }, t('value.invalid')));
  const valueCell = element('td', { class: 'value' });
  fillValue(row, valueCell, v);
  const unitCell = element('td', { class: 'unit' }, v.unit);
  const editCell = element('td', {});
  if (v.writable) {
    const [control, read] = editControl(v);
    if (control) {
      const message = element('div', { class: 'message', role: 'status' });
      const set = element('button', { type: 'button', class: 'set', disabled: !v.valid }, t('value.set'));
      set.addEventListener('click', () => writeValue(v.name, read(), message));
      // Enter sets the value; Escape puts back the value the row was shown with.
      editCell.addEventListener('keydown', (event) => {
        if (event.key === 'Enter' && event.target.tagName !== 'BUTTON' && !set.disabled) {
          event.preventDefault();
          set.click();
        } else if (event.key === 'Escape') {
          event.preventDefault();
          const fresh = variableRow(v);
          row.replaceWith(fresh);
          fresh.querySelector('input, select')?.focus();
        }
      });
      editCell.append(element('div', { class: 'edit' }, control, set, message));
    }
  }
  row.append(labelCell, valueCell, unitCell, editCell);
  return row;
}

function entryRow(entry) {
  switch (entry.kind) {
    case 'variable': return variableRow(entry);
    case 'menu':
      return element('tr', { class: 'submenu' }, element('td', { colspan: 4 },
        element('button', { type: 'button', class: 'menu-link', dataset: { menu: entry.name },
          onclick: () => showMenu(entry.name, state.dataset) },
          '▸ ' + (entry.label || entry.name))));
    case 'method':
      if (entry.label) state.methodLabels[entry.name] = entry.label;
      // A method is shown by its label only: its name may be one of the host's internal ones.
      return element('tr', { class: 'method', dataset: { name: entry.name } },
        element('td', { title: entry.help || '' }, entry.label || entry.name),
        element('td', { colspan: 3 }, element('button', { type: 'button', class: 'run', onclick: () => runMethod(entry.name) }, t('value.run'))));
    case 'unresolved':
      return element('tr', {}, element('td', { colspan: 4, class: 'message error' }, t('value.unresolved')));
    default:
      return element('tr', {}, element('td', { colspan: 4 }, t('value.itemKind', { name: entry.name, kind: entry.itemKind })));
  }
}

// The outcome messages of the menu shown, each with the value its row showed: a row shown again
// with the same value keeps its message, so that a refusal stays until that row changes.
function shownMessages() {
  const kept = new Map();
  for (const row of document.querySelectorAll('#entries tr.variable')) {
    const message = row.querySelector('.message');
    if (message?.textContent) kept.set(row.dataset.name, { message, value: row.querySelector('td.value')?.textContent });
  }
  return kept;
}

function keepMessages(kept) {
  for (const [name, { message, value }] of kept) {
    const row = document.querySelector(`#entries tr.variable[data-name="${CSS.escape(name)}"]`);
    if (row && row.querySelector('td.value')?.textContent === value) row.querySelector('.message')?.replaceWith(message);
  }
}

export async function showMenu(name, dataset = state.dataset) {
  const another = state.menu !== name || state.dataset !== dataset;
  state.menu = name;
  state.dataset = dataset;
  // The stream pushes the values of the menu shown as the server reads them again.
  if (another) reopenEvents();
  $('entries').hidden = false;
  $('status-pane').hidden = true;
  for (const b of document.querySelectorAll('nav button.menu-link')) {
    b.classList.toggle('selected', b.dataset.menu === name && b.dataset.dataset === dataset);
  }
  const { status, data } = await api('GET', withDataset(withLang('/api/menus/' + encodeURIComponent(name))));
  if (state.menu !== name || state.dataset !== dataset) return;  // another menu was chosen meanwhile
  if (status !== 200) {
    $('menu-title').textContent = data.error;
    return;
  }
  $('menu-title').replaceChildren(data.label || name, ' ', element('span', { class: 'item-name' }, `[${name}]`));
  $('menu-dataset').replaceChildren(data.dataset === 'offline'
    ? element('span', { class: 'tag dataset offline' }, t('menu.offlineDataset'))
    : element('span', { class: 'tag dataset live' },
      state.connection ? t('menu.live', { connection: state.connection }) : t('tree.liveBadge')));
  const kept = another ? new Map() : shownMessages();
  document.querySelector('#entries tbody').replaceChildren(...data.entries.map(entryRow));
  keepMessages(kept);
  markChangedRows();
}

// The outcome of a write as the server reports it: written, kept in the host only (the offline
// dataset, or no device), rejected (nothing sent), refused by the device (its reason), unknown or a
// failure of the link. Only "written" to a device is green.
function outcomeText(status, data) {
  if (!data.outcome) return data.error || t('outcome.failedStatus', { status });
  const ran = (data.postEdit || []).map((r) => `${r.method} ${t('outcome.' + r.outcome)}` +
    r.codes.filter((c) => c.code !== 0).map((c) =>
      ` (${t('outcome.responseCode', { code: c.code })}${c.description ? ' ' + c.description : ''})`).join(''));
  if (data.outcome === 'written') {
    const where = data.sent ? t('outcome.written') : t(state.dataset === 'offline' ? 'outcome.keptOffline' : 'outcome.keptHost');
    return where + (ran.length ? '; ' + ran.join(', ') : '') +
      (data.refreshed.length ? '; ' + t('outcome.refreshed', { items: data.refreshed.join(', ') }) : '');
  }
  if (data.outcome === 'rejected') return `${t('outcome.rejectedNothingSent')}: ${data.error}`;
  const reason = data.response && data.response.description ? ` – ${data.response.description}` : '';
  return `${t('outcome.' + data.outcome)}${reason}: ${data.error}`;
}

async function writeValue(name, value, message) {
  message.className = 'message';
  message.textContent = t('outcome.writing');
  const { status, data } = await api('PUT', withDataset(withLang('/api/variables/' + encodeURIComponent(name))), { value });
  // A rejected value changed nothing; any other outcome shows what the host holds now.
  if (data.outcome && data.outcome !== 'rejected') await showMenu(state.menu);
  const row = document.querySelector(`#entries tr.variable[data-name="${CSS.escape(name)}"] .message`) || message;
  row.className = 'message ' + (status !== 200 ? 'error' : data.sent ? 'ok' : 'kept');
  row.dataset.outcome = data.outcome || 'failed';
  row.textContent = outcomeText(status, data);
}

// The open menu's values after the server read them again: only the value and unit cells change,
// so that an edit under way is kept.
export function updateValues(data) {
  if (data.name !== state.menu || state.dataset !== 'live') return;
  for (const entry of data.entries) {
    if (entry.kind !== 'variable' || entry.error) continue;
    const row = document.querySelector(`#entries tr.variable[data-name="${CSS.escape(entry.name)}"]`);
    if (!row) continue;
    fillValue(row, row.querySelector('td.value'), entry);
    row.querySelector('td.unit').textContent = entry.unit;
  }
}
