// The page's one stream from the server: server-sent events read through fetch (so that the
// stream carries the page's token in its header like every other request), reopened a second
// after it ends. The server sends every event once at the start, then what changes.
import { state } from './state.js';

let current = null;  // the stream open now: its AbortController
let lastHandlers = {};

// Opens the stream for the page's language and, in the live tree, its open menu (whose values the
// server then reads again at the host's refresh periods); `handlers` maps an event's name to a
// function of its data. Another call replaces the stream.
export function openEvents(handlers) {
  lastHandlers = handlers;
  current?.abort();
  const controller = new AbortController();
  current = controller;
  // The logs go on from what the page shows already.
  const params = new URLSearchParams({ lang: state.lang, log: state.logSince, diagnostics: state.diagnosticsSince });
  if (state.menu && state.dataset === 'live') params.set('menu', state.menu);
  const headers = state.token ? { Authorization: 'Bearer ' + state.token } : {};
  const reopen = () => {
    if (current === controller) setTimeout(() => { if (current === controller) openEvents(handlers); }, 1000);
  };
  fetch('/api/events?' + params, { headers, signal: controller.signal }).then(async (res) => {
    if (res.status !== 200) return reopen();
    const reader = res.body.pipeThrough(new TextDecoderStream()).getReader();
    let buffer = '';
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      buffer += value;
      let end;
      while ((end = buffer.indexOf('\n\n')) >= 0) {
        const block = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        const name = /^event: (.*)$/m.exec(block)?.[1];
        const data = /^data: (.*)$/m.exec(block)?.[1];
        if (name && data !== undefined && handlers[name]) handlers[name](JSON.parse(data));
      }
    }
    reopen();
  }).catch(() => { if (!controller.signal.aborted) reopen(); });
}

// The stream again with the same handlers, for another menu or language.
export function reopenEvents() {
  if (current) openEvents(lastHandlers);
}
