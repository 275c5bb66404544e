// The event log and the diagnostic log, appended to as entries come.
import { $, element } from './dom.js';
import { methodText } from './runs.js';
import { state } from './state.js';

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

// New entries of the event log, as the server pushes them.
export function showLog(data) {
  state.logSince = data.next;
  appendLines($('log'), data.entries.map((e) =>
    element('li', { class: `${e.kind} ${e.outcome || ''}`, dataset: { kind: e.kind } }, logText(e))));
}

export function showDiagnostics(data) {
  state.diagnosticsSince = data.next;
  appendLines($('diagnostics'), data.entries.map((t) => element('li', {}, t)));
}
