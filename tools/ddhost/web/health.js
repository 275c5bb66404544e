// The device's health on the page: the badge in the header (OK, warning or failure with the
// conditions that are set), menu_Header's items beside it, and the status pane that stands for
// the host's status menu.
import { $, element } from './dom.js';
import { reopenEvents } from './events.js';
import { t } from './i18n.js';
import { qualityFlag } from './quality.js';
import { state } from './state.js';

const healthText = (key) => t('health.' + key);

let lastHealth = null;

// A condition's text, or its bit where the description gives none.
const conditionText = (c) => c.text || `${c.variable} bit 0x${c.bit.toString(16).padStart(2, '0')}`;

export function showHealth(data) {
  lastHealth = data;
  const badge = $('health');
  badge.className = 'health ' + data.health;
  const shown = data.conditions.filter((c) => c.severity === data.health);
  badge.textContent = healthText(data.health) + (shown.length ? ': ' + shown.map(conditionText).join('; ') : '');
  badge.title = data.error ? healthText('unread') + ': ' + data.error : '';
  $('header-items').replaceChildren(...data.header.map(headerItem));
  if (state.menu === statusPaneName) fillStatusPane();
}

// A value of the header; one the device's status flags (the PV while the device has failed or
// its process is outside the limits) is marked, one that may be out of date is greyed.
function headerItem(item) {
  return element('span', { class: 'header-item ' + item.quality, title: item.name },
    element('span', { class: 'header-label' }, item.label), ' ', [item.text, item.unit].filter(Boolean).join(' '),
    ...qualityFlag(item.quality));
}

// The status pane, shown in place of a menu.
export const statusPaneName = '__status_pane__';

function fillStatusPane() {
  const rows = (lastHealth ? lastHealth.conditions : []).map((c) => element('tr', { class: 'condition ' + c.severity },
    element('td', {}, healthText(c.severity)), element('td', {}, conditionText(c)),
    element('td', { class: 'item-name' }, `${c.variable} 0x${c.bit.toString(16).padStart(2, '0')}`)));
  $('status-pane').replaceChildren(
    element('p', { class: 'health ' + (lastHealth ? lastHealth.health : '') }, lastHealth ? healthText(lastHealth.health) : ''),
    rows.length ? element('table', {}, element('tbody', {}, rows)) : element('p', {}, healthText('none')));
}

export function showStatusPane() {
  state.menu = statusPaneName;
  reopenEvents();
  for (const b of document.querySelectorAll('nav button.menu-link')) b.classList.toggle('selected', b.dataset.menu === statusPaneName);
  $('menu-title').textContent = healthText('pane');
  $('menu-dataset').replaceChildren();
  $('entries').hidden = true;
  $('status-pane').hidden = false;
  fillStatusPane();
}

// The tree's entry for the host's status menu that the component names but does not define.
export function statusPaneLink(node) {
  return element('li', {}, element('button', {
    class: 'menu-link' + (state.menu === statusPaneName ? ' selected' : ''), type: 'button',
    dataset: { menu: statusPaneName }, title: `${node.name} [${node.stdMenuIds.join(', ')}]`, onclick: showStatusPane,
  }, healthText('pane')));
}
