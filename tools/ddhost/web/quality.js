// The mark of a value the device's status flags (the PV while the device has failed or its
// process is outside the limits), the same in the header and in a menu's rows.
import { element } from './dom.js';
import { t } from './i18n.js';

export const qualityFlag = (quality) => (quality === 'bad'
  ? [' ', element('span', { class: 'flag', title: t('value.flagged'), role: 'img', 'aria-label': t('value.flagged') }, '⚠')]
  : []);
