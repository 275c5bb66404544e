// The tree of menus: the device's roots, the host's shortcuts and the menus nothing else reaches.
import { api, withLang } from './api.js';
import { $, element } from './dom.js';
import { statusPaneLink } from './health.js';
import { showMenu } from './menu.js';
import { state } from './state.js';
import { t } from './i18n.js';

function treeNode(node, dataset = 'live') {
  if (node.dataset) dataset = node.dataset;
  if (node.missing && node.stdMenuIds && node.stdMenuIds.includes(6)) return statusPaneLink(node);
  if (node.missing) {
    return element('li', {}, element('span', { class: 'missing', title: t('tree.hostMenu', { name: node.name }) },
      t('tree.noSuchMenu', { name: node.name })));
  }
  // A host's standard entry that the device's tree holds: it opens that menu, it is no copy of it.
  if (node.shortcut) {
    return element('li', {}, element('button', {
      class: 'menu-link shortcut', type: 'button', dataset: { menu: node.name, shortcut: 'true' },
      title: t('tree.opensInDevice', { name: node.name }), onclick: () => showMenu(node.name, 'live'),
    }, '→ ' + (node.label || node.name)));
  }
  const ids = node.stdMenuIds ? ` [${node.stdMenuIds.join(', ')}]` : '';
  const selected = node.name === state.menu && dataset === state.dataset;
  const link = element('button', {
    class: 'menu-link' + (selected ? ' selected' : ''), type: 'button',
    dataset: { menu: node.name, dataset }, title: node.name + ids, onclick: () => showMenu(node.name, dataset),
  }, node.label || node.name);
  const badge = node.dataset ? element('span', { class: 'tag dataset ' + node.dataset },
    node.dataset === 'offline' ? t('tree.offlineBadge') : t('tree.liveBadge')) : null;
  const children = node.children && node.children.length
    ? element('ul', {}, node.children.map((child) => treeNode(child, dataset))) : null;
  return element('li', {}, link, badge, children);
}

export async function loadTree() {
  const { data } = await api('GET', withLang('/api/menus'));
  const groups = [[t('tree.deviceMenus'), data.device], [t('tree.shortcuts'), data.host], [t('tree.moreMenus'), data.other]];
  // The trend shows the variables of menuObserveTrend: its heading names that menu by its label.
  const trendMenu = [...data.device, ...data.host, ...data.other].find((node) => node.name === 'menuObserveTrend');
  $('trend-menu').textContent = trendMenu && trendMenu.label ? `(${trendMenu.label})` : '';
  $('tree').replaceChildren(...groups.flatMap(([title, menus]) =>
    [element('h3', {}, title), element('ul', {}, menus.map((menu) => treeNode(menu)))]));
}
