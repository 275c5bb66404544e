// The page of ddhost serve. It shows what the server computes through the component and sends
// edits back; the server checks every value again, so the checks here only help the user.
'use strict';

const state = {
  lang: 'en',
  token: sessionStorage.getItem('ddhost-token') || '',
  menu: null,
  dataset: 'live',  // the tree the shown menu belongs to: 'live' or 'offline'
  logSince: 0,
  diagnosticsSince: 0,
  running: false,
  lastRun: 0,
  trend: new Map(),  // variable name -> {label, unit, points: [{t, v}]}
  offlineSince: null,  // when the device was lost
  trendPaused: false,
  trendWindow: 120000,  // ms of the trend shown, up to the server's day of history
  deviceState: 'none',  // the device behind the live tree: none, connecting, uploading, online, ...
  methodLabels: {},  // method name -> the label its menu row shows
};

const $ = (id) => document.getElementById(id);

function element(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  for (const [key, value] of Object.entries(props)) {
    if (key === 'class') e.className = value;
    else if (key === 'dataset') Object.assign(e.dataset, value);
    else if (key.startsWith('on')) e.addEventListener(key.slice(2), value);
    else if (value !== undefined && value !== null && value !== false) e.setAttribute(key, value === true ? '' : value);
  }
  for (const c of children.flat()) if (c !== null && c !== undefined) e.append(c);
  return e;
}

async function api(method, path, body) {
  const headers = {};
  if (state.token) headers.Authorization = 'Bearer ' + state.token;
  const init = { method, headers };
  if (body !== undefined) {
    headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const res = await fetch(path, init);
  if (res.status === 401) {
    $('token-form').hidden = false;
    throw new Error('the server needs its access token');
  }
  const type = res.headers.get('Content-Type') || '';
  const data = type.startsWith('application/json') ? await res.json() : await res.blob();
  return { status: res.status, data };
}

const withLang = (path) => path + (path.includes('?') ? '&' : '?') + 'lang=' + encodeURIComponent(state.lang);
// The offline tree's requests name its dataset; the server never sends them to a device.
const withDataset = (path) => (state.dataset === 'offline' ? path + (path.includes('?') ? '&' : '?') + 'dataset=offline' : path);

// ---------------------------------------------------------------- identity

async function loadIdentity() {
  const { data } = await api('GET', '/api/identity');
  $('language').replaceChildren(...data.languages.map((l) => element('option', { value: l.code }, `${l.name} (${l.code})`)));
  // The language asked for in the address, if it is one the server offers, else the server's.
  const asked = new URLSearchParams(location.search).get('lang');
  state.lang = [...$('language').options].some((o) => o.value === asked) ? asked : data.language;
  $('language').value = state.lang;
  $('device-name').textContent = data.deviceName;
  $('device-meta').textContent = [data.deviceDescription, data.manufacturerName].join(' · ');
  // The library behind the page, for a support request: only in the About box.
  $('about-text').textContent = `Device description library ${data.serverName}, version ${String(data.localVersion).trim()}`;
  state.connection = data.connection;
  $('connection').textContent = data.connection;
  for (const which of ['device', 'manufacturer']) {
    const { status, data: bmp } = await api('GET', `/api/icons/${which}.bmp`);
    if (status === 200) $(which + '-icon').src = URL.createObjectURL(bmp);
  }
}

// ---------------------------------------------------------------- connection

// The state of the device behind the live tree: connecting, uploading (with its progress),
// online, lost or reconnecting; nothing without a device.
// While the device is lost or being reconnected, the values shown are marked stale.
function showConnection(data) {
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
async function waitForDevice() {
  for (;;) {
    const { data } = await api('GET', '/api/connection');
    $('connection').textContent = data.connection;
    showConnection(data);
    if (data.state !== 'connecting' && data.state !== 'uploading') return;
    $('menu-title').textContent = 'Reading the device\'s values… ' + $('connection-state').textContent;
    await new Promise((resume) => setTimeout(resume, 250));
  }
}

async function pollConnection() {
  const { data } = await api('GET', '/api/connection');
  showConnection(data);
}

// ---------------------------------------------------------------- menu tree

function treeNode(node, dataset = 'live') {
  if (node.dataset) dataset = node.dataset;
  if (node.missing && node.stdMenuIds && node.stdMenuIds.includes(6)) return statusPaneLink(node);
  if (node.missing) {
    return element('li', {}, element('span', { class: 'missing', title: 'a menu that hosts show: ' + node.name },
      `${node.name} (this device has no such menu)`));
  }
  // A host's standard entry that the device's tree holds: it opens that menu, it is no copy of it.
  if (node.shortcut) {
    return element('li', {}, element('button', {
      class: 'menu-link shortcut', type: 'button', dataset: { menu: node.name, shortcut: 'true' },
      title: 'opens ' + node.name + ' in the device\'s menus', onclick: () => showMenu(node.name, 'live'),
    }, '→ ' + (node.label || node.name)));
  }
  const ids = node.stdMenuIds ? ` [${node.stdMenuIds.join(', ')}]` : '';
  const selected = node.name === state.menu && dataset === state.dataset;
  const link = element('button', {
    class: 'menu-link' + (selected ? ' selected' : ''), type: 'button',
    dataset: { menu: node.name, dataset }, title: node.name + ids, onclick: () => showMenu(node.name, dataset),
  }, node.label || node.name);
  const badge = node.dataset ? element('span', { class: 'tag dataset ' + node.dataset },
    node.dataset === 'offline' ? 'offline: held here, never sent' : 'live') : null;
  const children = node.children && node.children.length
    ? element('ul', {}, node.children.map((child) => treeNode(child, dataset))) : null;
  return element('li', {}, link, badge, children);
}

async function loadTree() {
  const { data } = await api('GET', withLang('/api/menus'));
  const groups = [['Device menus', data.device], ['Shortcuts', data.host], ['More menus', data.other]];
  // The trend shows the variables of menuObserveTrend: its heading names that menu by its label.
  const trendMenu = [...data.device, ...data.host, ...data.other].find((node) => node.name === 'menuObserveTrend');
  $('trend-menu').textContent = trendMenu && trendMenu.label ? `(${trendMenu.label})` : '';
  $('tree').replaceChildren(...groups.flatMap(([title, menus]) =>
    [element('h3', {}, title), element('ul', {}, menus.map((menu) => treeNode(menu)))]));
}

// ---------------------------------------------------------------- menu entries

function decimalsStep(type) {
  return type.decimals === undefined ? 'any' : (type.decimals === 0 ? '1' : (10 ** -type.decimals).toFixed(type.decimals));
}

// A list of [value, text] to choose from. Until the user chooses, a value that is none of them
// reads as null, which the server refuses, rather than as whichever entry comes first.
function choice(v, options) {
  const select = element('select', { disabled: !v.valid, 'aria-label': v.label },
    options.map(([value, text]) => element('option', { value, selected: value === v.value }, text)));
  if (!options.some(([value]) => value === v.value)) {
    select.prepend(element('option', { value: '', selected: true, disabled: true }, v.value === null ? '(no value)' : String(v.value)));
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
        type.bits.map((b, i) => element('label', {}, boxes[i], ' ', b.text || 'bit ' + b.bit)));
      return [list, () => boxes.reduce((sum, box) => sum + (box.checked ? Number(box.value) : 0), 0)];
    }
    case 'float':
    case 'unsigned': {
      const input = element('input', {
        type: 'number', step: decimalsStep(type), min: type.min, max: type.max, value: v.editText, disabled,
        'aria-label': v.label, title: `edit format ${type.editFormat}` +
          (type.min !== undefined ? `, from ${type.min}` : '') + (type.max !== undefined ? ` to ${type.max}` : ''),
      });
      // Surplus decimals are refused, never rounded: the value written is the value typed.
      const rule = type.decimals === undefined ? null : element('span', { class: 'hint decimals' },
        type.decimals === 0 ? 'whole numbers; decimals are refused, not rounded'
          : `at most ${type.decimals} decimals; more are refused, not rounded`);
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
    title: unsupported ? 'None of the device\'s read commands carries this value.' : 'No value yet.',
  }, unsupported ? '— not reported by this device' : '—');
}

function variableRow(v) {
  if (v.error) {
    return element('tr', { class: 'variable', dataset: { name: v.name } },
      element('td', {}, v.name), element('td', { colspan: 3, class: 'message error' }, v.error));
  }
  const row = element('tr', { class: 'variable' + (v.valid ? '' : ' invalid'), dataset: { name: v.name } });
  const labelCell = element('td', { class: 'label', title: v.help || '' },
    element('span', { class: 'label-text' }, v.label || v.name), ' ', element('span', { class: 'item-name' }, `[${v.name}]`),
    v.writable ? null : element('span', { class: 'tag read-only' }, 'read-only'),
    v.valid ? null : element('span', { class: 'tag invalid' }, 'invalid'));
  const valueCell = element('td', { class: 'value' }, v.value === null ? noValue() : v.text);
  const unitCell = element('td', { class: 'unit' }, v.unit);
  const editCell = element('td', {});
  if (v.writable) {
    const [control, read] = editControl(v);
    if (control) {
      const message = element('div', { class: 'message', role: 'status' });
      const set = element('button', { type: 'button', class: 'set', disabled: !v.valid }, 'Set');
      set.addEventListener('click', () => writeValue(v.name, read(), message));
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
        element('td', { colspan: 3 }, element('button', { type: 'button', class: 'run', onclick: () => runMethod(entry.name) }, 'Run')));
    case 'unresolved':
      return element('tr', {}, element('td', { colspan: 4, class: 'message error' }, '(unresolved reference)'));
    default:
      return element('tr', {}, element('td', { colspan: 4 }, `${entry.name} (item kind ${entry.itemKind})`));
  }
}

async function showMenu(name, dataset = state.dataset) {
  state.menu = name;
  state.dataset = dataset;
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
    ? element('span', { class: 'tag dataset offline' }, 'offline dataset: edits stay in this host, nothing is sent')
    : element('span', { class: 'tag dataset live' }, 'live: ' + state.connection));
  document.querySelector('#entries tbody').replaceChildren(...data.entries.map(entryRow));
  markChangedRows();
}

// The outcome of a write as the server reports it: written, rejected (nothing sent), refused by
// the device (its reason), unknown or a failure of the link. Only "written" is green.
function outcomeText(status, data) {
  if (!data.outcome) return data.error || `failed (${status})`;
  const ran = (data.postEdit || []).map((r) => `${r.method} ${r.outcome}` +
    r.codes.filter((c) => c.code !== 0).map((c) => ` (response code ${c.code}${c.description ? ' ' + c.description : ''})`).join(''));
  if (data.outcome === 'written') {
    return 'written' + (ran.length ? '; ' + ran.join(', ') : '') +
      (data.refreshed.length ? '; refreshed ' + data.refreshed.join(', ') : '');
  }
  if (data.outcome === 'rejected') return `rejected, nothing sent: ${data.error}`;
  const reason = data.response && data.response.description ? ` – ${data.response.description}` : '';
  return `${data.outcome}${reason}: ${data.error}`;
}

async function writeValue(name, value, message) {
  message.className = 'message';
  message.textContent = 'writing…';
  const { status, data } = await api('PUT', withDataset(withLang('/api/variables/' + encodeURIComponent(name))), { value });
  // A rejected value changed nothing; any other outcome shows what the host holds now.
  if (data.outcome && data.outcome !== 'rejected') await showMenu(state.menu);
  const row = document.querySelector(`#entries tr.variable[data-name="${name}"] .message`) || message;
  row.className = 'message ' + (status === 200 ? 'ok' : 'error');
  row.dataset.outcome = data.outcome || 'failed';
  row.textContent = outcomeText(status, data);
}

// ---------------------------------------------------------------- method runs

// A method as users know it: by the label its menu shows, else by its name.
function methodText(name) {
  return state.methodLabels[name] || name;
}

async function runMethod(name) {
  const { status, data } = await api('POST', withDataset('/api/methods/' + encodeURIComponent(name) + '/run'), {});
  if (status !== 202) $('run-state').textContent = data.error;
  await pollRun();
}

async function pollRun() {
  const { data } = await api('GET', '/api/run');
  const box = $('run-state');
  box.classList.toggle('running', data.running);
  box.classList.toggle('failed', !data.running && !['none', 'finished', 'written'].includes(data.outcome));
  box.textContent = data.run === 0 ? 'No method has run yet.' :
    data.running ? `${methodText(data.method)} is running…` : `${methodText(data.method)}: ${data.outcome}`;
  $('abort').disabled = !data.running;
  const ended = state.running && !data.running;
  state.running = data.running;
  if (ended && state.menu) await showMenu(state.menu);
}

// ---------------------------------------------------------------- log and diagnostics

function logText(e) {
  switch (e.kind) {
    case 'run': return `▶ ${methodText(e.method)} (${e.why})`;
    case 'send': return `→ command ${e.command} ${e.name}`;
    case 'response': return `← command ${e.command}: response code ${e.code}` + (e.description ? ` – ${e.description}` : '');
    case 'end': return `■ ${methodText(e.method)} ${e.outcome}` + (e.error ? `: ${e.error}` : '');
    case 'write': return `✎ ${e.variable} := ${JSON.stringify(e.value)}` + (e.offline ? ' (offline dataset)' : '');
    case 'written': return `✓ ${e.message}`;
    case 'rejected': return `✗ rejected, nothing sent: ${e.message}`;
    case 'refused': return `✗ ${e.message}`;
    case 'unknown': return `? ${e.message}`;
    case 'link-failure': return `✗ ${e.message}`;
    case 'comm-error': return `✗ command ${e.command}: the device reported a communication error (status ${e.status})`;
    case 'refresh': return `↻ ${e.variable} changed: refreshed ${e.items.join(', ')}`;
    case 'abort': return `abort requested for ${e.method}`;
    case 'kept': return e.message;
    case 'device-error': return `✗ device: ${e.variable}: ${e.error}`;
    default: return JSON.stringify(e);
  }
}

function appendLines(list, lines) {
  if (!lines.length) return;
  const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 4;
  list.append(...lines);
  if (atEnd) list.scrollTop = list.scrollHeight;
}

async function pollLog() {
  const { data } = await api('GET', withLang('/api/log?since=' + state.logSince));
  state.logSince = data.next;
  appendLines($('log'), data.entries.map((e) =>
    element('li', { class: `${e.kind} ${e.outcome || ''}`, dataset: { kind: e.kind } }, logText(e))));
}

async function pollDiagnostics() {
  const { data } = await api('GET', '/api/diagnostics?since=' + state.diagnosticsSince);
  state.diagnosticsSince = data.next;
  appendLines($('diagnostics'), data.entries.map((t) => element('li', {}, t)));
}

// ---------------------------------------------------------------- trend

async function pollTrend() {
  const { status, data } = await api('GET', withLang('/api/trend'));
  if (status !== 200) return;  // the device is busy (503): the next poll reads it
  for (const v of data.values) {
    let series = state.trend.get(v.name);
    if (!series) state.trend.set(v.name, series = { points: [] });
    Object.assign(series, { label: v.label, unit: v.unit, text: v.text });
    series.points.push({ t: data.time, v: typeof v.value === 'number' ? v.value : null });
    while (series.points.length && series.points[0].t < data.time - state.trendWindow) series.points.shift();
  }
  drawTrend();
}

const trendColours = ['#0b5cad', '#1a7f37', '#bf3989', '#9a6700', '#6639ba'];
const trendTime = (t) => new Date(t).toLocaleTimeString(state.lang, { hour12: false });
// A value axis label: enough digits to tell the ends of a band apart.
const axisNumber = (v, span) => v.toFixed(span >= 100 ? 0 : span >= 1 ? 2 : 3);

// One band per variable, each scaled to its own range with its ends and unit on the value axis;
// the time axis below spans the chosen window, the newest poll on the right.
function drawTrend() {
  const canvas = $('trend');
  const g = canvas.getContext('2d');
  const series = [...state.trend.values()];
  const left = 56, bottom = 16;
  const width = canvas.width - left, band = (canvas.height - bottom) / Math.max(series.length, 1);
  const end = Math.max(0, ...series.flatMap((s) => s.points.map((p) => p.t))) || Date.now();
  const start = end - state.trendWindow;
  const xOf = (t) => left + ((t - start) / state.trendWindow) * width;
  g.clearRect(0, 0, canvas.width, canvas.height);
  g.font = '11px sans-serif';
  series.forEach((s, i) => {
    const top = i * band;
    g.strokeStyle = '#eaeef2';
    g.strokeRect(left, top, width, band);
    const values = s.points.map((p) => p.v).filter((v) => v !== null);
    g.fillStyle = '#1f2328';
    g.textAlign = 'left';
    const current = values.length ? `${s.text} ${s.unit}` : 'no value';
    g.fillText(`${s.label}: ${current}`, left + 4, top + 12);
    if (!values.length) return;
    const lo = Math.min(...values), hi = Math.max(...values);
    const span = hi - lo || 1;
    const yOf = (v) => top + band - 6 - ((v - lo) / span) * (band - 22);
    g.fillStyle = '#57606a';
    g.textAlign = 'right';
    g.fillText(`${axisNumber(hi, span)} ${s.unit}`.trim(), left - 4, yOf(hi) + 4);
    if (hi !== lo) g.fillText(`${axisNumber(lo, span)} ${s.unit}`.trim(), left - 4, yOf(lo) + 4);
    g.strokeStyle = trendColours[i % trendColours.length];
    g.beginPath();
    let started = false;
    for (const p of s.points) {
      if (p.v === null || p.t < start) { started = false; continue; }
      if (started) g.lineTo(xOf(p.t), yOf(p.v)); else g.moveTo(xOf(p.t), yOf(p.v));
      started = true;
    }
    g.stroke();
  });
  g.fillStyle = '#57606a';
  [[start, 'left'], [start + state.trendWindow / 2, 'center'], [end, 'right']].forEach(([t, align]) => {
    g.textAlign = align;
    g.fillText(trendTime(t), xOf(t), canvas.height - 4);
  });
  g.textAlign = 'left';
}

// ---------------------------------------------------------------- start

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

// Compares dataset file `body` (named `name`) with the device: the rows that differ, whose file
// it is, and the server's download plan; whether the device equals the file. `rows` false keeps
// the table of differences as it is (with the outcomes of a download).
async function compareWithFile(name, body, rows = true) {
  const { status, data } = await api('POST', withLang('/api/dataset/compare'), body);
  if (status !== 200) {
    $('compare-state').textContent = name + ': ' + data.error;
    $('download-dataset').hidden = true;
    return false;
  }
  const whose = data.identity.differences.length === 0 ? '' : ' (saved from another device: ' +
    data.identity.differences.join('; ') + ')';
  $('compare-state').textContent = name + ': ' +
    (data.differences.length === 0 ? 'the same as the device' : data.differences.length + ' differ') + whose;
  state.compared = data.differences;
  markChangedRows();
  state.download = { plan: data.plan, identity: data.identity, name, body };
  $('download-dataset').hidden = data.plan.length === 0 || data.identity.verdict === 'refused';
  if (rows) $('differences').tBodies[0].replaceChildren(...data.differences.map((d) =>
    element('tr', { class: 'changed', dataset: { name: d.name } },
      element('td', {}, d.label), element('td', {}, d.file ?? '—'), element('td', {}, d.device ?? '—'),
      element('td', { class: 'outcome' }))));
  return data.plan.length === 0;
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
      $('compare-state').textContent = file.name + ': not a dataset: ' + e.message;
      return;
    }
    await compareWithFile(file.name, body);
    event.target.value = '';
  });
  // The file's values to the device in the server's plan (units first, then every value stored in
  // a unit that changes), after a confirmation that names whose file it is and lists every change;
  // each write goes through the same write as a Set and shows its outcome on its row. The first
  // write that does not end written stops it; a compare with the file closes it.
  $('download-dataset').addEventListener('click', async () => {
    const { plan, identity, name, body } = state.download;
    const whose = identity.differences.length === 0 ? '' : 'The file was saved from another device:\n' +
      identity.differences.join('\n') + '\n\n';
    const list = plan.map((d) => `${d.label}: ${d.device ?? '—'} → ${d.file}`).join('\n');
    if (!window.confirm(`${whose}Download ${plan.length} changes to the device?\n\n${list}`)) return;
    if (identity.verdict === 'otherDevice' &&
        !window.confirm('The file belongs to another device (another device id). Download it to this device anyway?')) return;
    $('download-dataset').hidden = true;
    const written = [];
    let stopped = null;
    for (const [i, d] of plan.entries()) {
      $('compare-state').textContent = `downloading ${i + 1}/${plan.length}: ${d.label}`;
      const { data } = await api('PUT', withLang('/api/variables/' + encodeURIComponent(d.name)), { value: d.value });
      const cell = document.querySelector(`#differences tr[data-name="${CSS.escape(d.name)}"] .outcome`);
      if (cell) {
        cell.textContent = data.outcome === 'written' ? 'written' : `${data.outcome}: ${data.error ?? data.message ?? ''}`;
        cell.className = 'outcome ' + (data.outcome === 'written' ? 'ok' : 'error');
      }
      if (data.outcome !== 'written') {
        stopped = d;
        break;
      }
      written.push(d.label);
    }
    const notWritten = plan.filter((d) => !written.includes(d.label)).map((d) => d.label);
    const equal = await compareWithFile(name, body, false);
    $('compare-state').textContent = `downloaded: ${written.length} written, ${notWritten.length} not written` +
      (stopped ? ` (stopped at ${stopped.label}; not written: ${notWritten.join(', ')})` : '') +
      (equal ? '; the device equals the file' : '; the device does not hold every value of the file');
  });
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

// Once every deferred script has run: start() calls into the ones after this file, and its first
// answers can come back before those have loaded.
document.addEventListener('DOMContentLoaded', () => start().catch((e) => { $('menu-title').textContent = e.message; }));
