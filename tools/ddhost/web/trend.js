// The trend of menuObserveTrend's variables: the newest samples, the server's history (loaded when
// the page opens, so that a reload keeps the curves, and when another window is chosen), drawn one
// band per variable, exported as CSV, paused and resumed.
import { api, withLang } from './api.js';
import { $, element } from './dom.js';
import { state } from './state.js';
import uPlot from './uplot.js';
import { clockTime, t } from './i18n.js';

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
const chartHeight = 150;

// A value axis's numbers: whole numbers when the ticks are whole, else as many decimals as the
// ticks' step needs; with the unit. The texts shown are kept on `holder` for whoever checks them.
function axisTexts(unit, holder) {
  return (u, splits) => {
    const step = splits.length > 1 ? Math.abs(splits[1] - splits[0]) : 1;
    const decimals = step >= 1 || step === 0 ? 0 : Math.min(6, Math.ceil(-Math.log10(step)));
    const texts = splits.map((v) => (v === null ? '' : v.toFixed(decimals) + (unit ? ' ' + unit : '')));
    holder.dataset.ticks = JSON.stringify(texts);
    return texts;
  };
}

// The time axis in the page's language, on a 24-hour clock: with seconds up to a 10-minute window.
function timeTexts(u, splits) {
  const options = { hour: '2-digit', minute: '2-digit', hour12: false };
  if (state.trendWindow <= 600000) options.second = '2-digit';
  return splits.map((s) => new Date(s * 1000).toLocaleTimeString(state.lang, options));
}

// The width a value axis needs for its longest text, so that no digit is cut.
function axisSize(u, values) {
  const longest = Math.max(0, ...(values || []).map((v) => String(v).length));
  return Math.max(48, longest * 7 + 18);
}

const charts = new Map();  // variable name -> {plot, zoomed}
let chartsFor = '';  // the variables and the language the charts were made for

// One chart per variable, each with its own value axis and unit: grid, a cursor whose readout is
// the legend, zoom by dragging across (a double click zooms out), gaps where no value was read.
function makeCharts(series) {
  const box = $('trend');
  for (const c of charts.values()) c.plot.destroy();
  charts.clear();
  box.replaceChildren();
  const width = Math.max(200, box.clientWidth || 400);
  series.forEach(([name, s], i) => {
    const holder = element('div', { class: 'trend-chart', dataset: { name } });
    box.append(holder);
    const chart = { zoomed: false, plot: null };
    chart.plot = new uPlot({
      width,
      height: chartHeight,
      cursor: { drag: { x: true, y: false } },
      scales: { x: { time: true } },
      axes: [
        { grid: { stroke: '#eaeef2' }, values: timeTexts },
        { grid: { stroke: '#eaeef2' }, values: axisTexts(s.unit, holder), size: axisSize },
      ],
      series: [
        { label: t('page.time'),
          value: (u, time) => (time === null ? '' : clockTime(time * 1000)) },
        { label: s.label, stroke: trendColours[i % trendColours.length], width: 1.5, spanGaps: false,
          value: (u, v) => (v === null ? '—' : `${v} ${s.unit}`.trim()) },
      ],
      hooks: {
        setSelect: [(u) => { if (u.select.width > 0) chart.zoomed = true; }],
      },
    }, [[], []], holder);
    holder.addEventListener('dblclick', () => { chart.zoomed = false; drawTrend(); });
    charts.set(name, chart);
  });
}

// Another width of the page: the charts are made again to fit it.
window.addEventListener('resize', () => {
  chartsFor = '';
  drawTrend();
});

// The charts over the chosen window, the newest sample on the right.
function drawTrend() {
  const series = [...state.trend.entries()];
  const key = state.lang + '|' + series.map(([name, s]) => `${name}:${s.label}:${s.unit}`).join(',');
  if (key !== chartsFor || charts.size !== series.length) {
    makeCharts(series);
    chartsFor = key;
  }
  const box = $('trend');
  // The times of the oldest and newest samples drawn (ms since the epoch), for whoever checks what
  // the chart holds.
  const times = series.flatMap(([, s]) => s.points.map((p) => p.t));
  if (times.length) {
    box.dataset.oldest = Math.min(...times);
    box.dataset.newest = Math.max(...times);
  }
  const end = (times.length ? Math.max(...times) : Date.now()) / 1000;
  for (const [name, s] of series) {
    const chart = charts.get(name);
    chart.plot.setData([s.points.map((p) => p.t / 1000), s.points.map((p) => p.v)], false);
    if (!chart.zoomed) chart.plot.setScale('x', { min: end - state.trendWindow / 1000, max: end });
  }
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
  $('trend-pause').dataset.i18n = state.trendPaused ? 'page.resume' : 'page.pause';
  $('trend-pause').textContent = t($('trend-pause').dataset.i18n);
}
