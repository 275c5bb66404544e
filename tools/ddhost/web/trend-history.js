// The trend's history, which the server keeps: loaded when the page opens (so that a reload keeps
// the curves) and when another window is chosen, exported as CSV, and the trend paused and
// resumed. Uses api(), state, drawTrend() and $ from app.js.
'use strict';

async function loadTrendHistory() {
  const { status, data } = await api('GET', withLang('/api/trend/history'));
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

async function exportTrendCsv() {
  const { data } = await api('GET', withLang('/api/trend/history'));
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

function toggleTrendPause() {
  state.trendPaused = !state.trendPaused;
  $('trend-pause').textContent = state.trendPaused ? 'Resume' : 'Pause';
}
