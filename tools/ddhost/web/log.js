// The event log and the diagnostic log, appended to as entries come.
import { $, element } from './dom.js';
import { methodText } from './runs.js';
import { state } from './state.js';
import { t } from './i18n.js';

function logText(e) {
  switch (e.kind) {
    case 'run': return `▶ ${methodText(e.method)} (${e.why})`;
    case 'send': return t('log.send', { command: e.command, name: e.name });
    case 'response': return t('log.response', { command: e.command, code: e.code }) + (e.description ? ` – ${e.description}` : '');
    case 'end': return `■ ${methodText(e.method)} ${t('outcome.' + e.outcome)}` + (e.error ? `: ${e.error}` : '');
    case 'write': return `✎ ${e.variable} := ${JSON.stringify(e.value)}` + (e.offline ? t('log.offline') : '');
    case 'written': return `✓ ${e.message}`;
    case 'rejected': return t('log.rejected', { message: e.message });
    case 'refused': return `✗ ${e.message}`;
    case 'unknown': return `? ${e.message}`;
    case 'link-failure': return `✗ ${e.message}`;
    case 'comm-error': return t('log.commError', { command: e.command, status: e.status });
    case 'refresh': return t('log.refresh', { variable: e.variable, items: e.items.join(', ') });
    case 'abort': return t('log.abort', { method: e.method });
    case 'kept': return e.message;
    case 'device-error': return t('log.device', { variable: e.variable, error: e.error });
    case 'loop-test':
      return `⊙ ${t('loopTest.title')}: ` + (e.event === 'step' ? `${e.asked} mA → ${e.confirmed ?? '?'} mA`
        : e.event === 'end' ? `${t('loopTest.end')} (${e.why})` : '▶');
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
  appendLines($('diagnostics'), data.entries.map((text) => element('li', {}, text)));
}
