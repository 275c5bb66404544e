// The trend of menuObserveTrend's variables: the newest samples, the server's history (loaded when
// the page opens, so that a reload keeps the curves, and when another window is chosen), drawn one
// band per variable, exported as CSV, paused and resumed.
import { api, withLang } from './api.js';
import { $, element } from './dom.js';
import { state } from './state.js';

// A new sample as the server pushes it; a value that was not read is a gap.
export function addTrendSample(data) {
  if (state.trendPaused) return;
  for (const v of data.values) {
    let series = state.trend.get(v.name);
    if (!series) state.trend.set(v.name, series = { points: [] });
    Object.assign(series, { label: v.label, unit: v.unit, text: v.text });
    if (series.points.length && series.points.at(-1).t >= data.time) continue;  // sent again on a reopened stream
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
  // The times of the oldest and newest samples drawn (ms since the epoch), for whoever checks what
  // the chart holds.
  const times = series.flatMap((s) => s.points.map((p) => p.t));
  if (times.length) {
    canvas.dataset.oldest = Math.min(...times);
    canvas.dataset.newest = Math.max(...times);
  }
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
// The samples of the window shown, at most as many as the chart has room for.
const historyPoints = 2000;

export async function loadTrendHistory() {
  const { status, data } = await api('GET', withLang(`/api/trend/history?window=${state.trendWindow}&points=${historyPoints}`));
  if (status !== 200) return;
  const known = state.trend;
  state.trend = new Map(data.series.map((s) => [s.name, { label: s.label, unit: s.unit, text: known.get(s.name)?.text ?? '', points: [] }]));
  const from = (data.samples.at(-1)?.time ?? 0) - state.trendWindow;
  for (const sample of data.samples.filter((x) => x.time >= from)) {
    for (const v of sample.values) {
      const series = state.trend.get(v.name);
      if (series) series.points.push({ t: sample.time, v: typeof v.value === 'number' ? v.value : null });
    }
  }
  drawTrend();
}

// A CSV field: quoted when it holds a separator, a quote or a line break.
const csvField = (text) => (/[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text);

export async function exportTrendCsv() {
  const { data } = await api('GET', withLang(`/api/trend/history?window=${state.trendWindow}&points=4000`));
  const header = ['time', ...data.series.map((s) => `${s.label} [${s.name}]` + (s.unit ? ` (${s.unit})` : ''))];
  const rows = data.samples.map((sample) => [new Date(sample.time).toISOString(),
    ...data.series.map((s) => {
      const v = sample.values.find((x) => x.name === s.name);
      return v && typeof v.value === 'number' ? String(v.value) : '';
    })]);
  const text = [header, ...rows].map((row) => row.map(csvField).join(',')).join('\n') + '\n';
  const link = element('a', { href: URL.createObjectURL(new Blob([text], { type: 'text/csv' })), download: 'trend.csv' });
  link.click();
  URL.revokeObjectURL(link.href);
}

export function toggleTrendPause() {
  state.trendPaused = !state.trendPaused;
  $('trend-pause').textContent = state.trendPaused ? 'Resume' : 'Pause';
}
