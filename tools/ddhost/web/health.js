// The device's health on the page: the badge in the header (OK, warning or failure with the
// conditions that are set), menu_Header's items beside it, and the status pane that stands for
// the host's status menu. Uses api(), withLang(), element(), $ and state from app.js.
'use strict';

const healthTexts = {
  en: { ok: 'OK', 'not-connected': 'not connected', unknown: 'unknown', warning: 'Warning', failure: 'Failure', info: 'Note', pane: 'Device status', none: 'No status bit is set.',
    unread: 'status not read' },
  de: { ok: 'OK', 'not-connected': 'nicht verbunden', unknown: 'unbekannt', warning: 'Warnung', failure: 'Ausfall', info: 'Hinweis', pane: 'Gerätestatus', none: 'Kein Statusbit gesetzt.',
    unread: 'Status nicht gelesen' },
  fr: { ok: 'OK', 'not-connected': 'non connecté', unknown: 'inconnu', warning: 'Avertissement', failure: 'Défaillance', info: 'Remarque', pane: 'État de l\'appareil',
    none: 'Aucun bit d\'état n\'est activé.', unread: 'état non lu' },
  it: { ok: 'OK', 'not-connected': 'non connesso', unknown: 'sconosciuto', warning: 'Avviso', failure: 'Guasto', info: 'Nota', pane: 'Stato del dispositivo',
    none: 'Nessun bit di stato attivo.', unread: 'stato non letto' },
  kt: { ok: 'OK', 'not-connected': 'setsuzoku nashi', unknown: 'fumei', warning: 'keikoku', failure: 'koshou', info: 'oshirase', pane: 'debaisu sute-tasu',
    none: 'sute-tasu bitto wa arimasenn.', unread: 'sute-tasu mi-yomitori' },
};
const healthText = (key) => (healthTexts[state.lang] || healthTexts.en)[key];

let lastHealth = null;

// A condition's text, or its bit where the description gives none.
const conditionText = (c) => c.text || `${c.variable} bit 0x${c.bit.toString(16).padStart(2, '0')}`;

function showHealth(data) {
  lastHealth = data;
  const badge = $('health');
  badge.className = 'health ' + data.health;
  const shown = data.conditions.filter((c) => c.severity === data.health);
  badge.textContent = healthText(data.health) + (shown.length ? ': ' + shown.map(conditionText).join('; ') : '');
  badge.title = data.error ? healthText('unread') + ': ' + data.error : '';
  $('header-items').replaceChildren(...data.header.map((item) => element('span', { class: 'header-item', title: item.name },
    element('span', { class: 'header-label' }, item.label), ' ', [item.text, item.unit].filter(Boolean).join(' '))));
  if (state.menu === statusPaneName) fillStatusPane();
}

async function pollHealth() {
  const { status, data } = await api('GET', withLang('/api/health'));
  if (status === 200) showHealth(data);
}

// The status pane, shown in place of a menu.
const statusPaneName = '__status_pane__';

function fillStatusPane() {
  const rows = (lastHealth ? lastHealth.conditions : []).map((c) => element('tr', { class: 'condition ' + c.severity },
    element('td', {}, healthText(c.severity)), element('td', {}, conditionText(c)),
    element('td', { class: 'item-name' }, `${c.variable} 0x${c.bit.toString(16).padStart(2, '0')}`)));
  $('status-pane').replaceChildren(
    element('p', { class: 'health ' + (lastHealth ? lastHealth.health : '') }, lastHealth ? healthText(lastHealth.health) : ''),
    rows.length ? element('table', {}, element('tbody', {}, rows)) : element('p', {}, healthText('none')));
}

function showStatusPane() {
  state.menu = statusPaneName;
  for (const b of document.querySelectorAll('nav button.menu-link')) b.classList.toggle('selected', b.dataset.menu === statusPaneName);
  $('menu-title').textContent = healthText('pane');
  $('menu-dataset').replaceChildren();
  $('entries').hidden = true;
  $('status-pane').hidden = false;
  fillStatusPane();
}

// The tree's entry for the host's status menu that the component names but does not define.
function statusPaneLink(node) {
  return element('li', {}, element('button', {
    class: 'menu-link' + (state.menu === statusPaneName ? ' selected' : ''), type: 'button',
    dataset: { menu: statusPaneName }, title: `${node.name} [${node.stdMenuIds.join(', ')}]`, onclick: showStatusPane,
  }, healthText('pane')));
}
