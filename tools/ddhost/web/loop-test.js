// The loop test: a warning to confirm, then each current fixed and what the device confirms, the
// default steps 4, 12 and 20 mA or a current typed in, and the end; the server leaves
// fixed-current mode on End and Abort, and by itself when this page goes away.
import { api } from './api.js';
import { $ } from './dom.js';
import { closeDialog, dialogInput, showDialog } from './dialog.js';
import { t } from './i18n.js';

const steps = [4, 12, 20];
const mA = (value) => (value === null || value === undefined ? '?' : `${value} mA`);
const title = () => t('loopTest.title');

export function initLoopTest() {
  $('loop-test').addEventListener('click', () =>
    showDialog({
      title: title(),
      text: t('loopTest.warning'),
      buttons: [{ label: t('loopTest.start'), primary: true, action: () => fix(steps[0], 1) },
        { label: t('dialog.cancel'), action: closeDialog }],
      cancel: closeDialog,
    }));
}

// The buttons while the test holds the loop current; `next` indexes the next default step.
function holding(next, current) {
  const buttons = [];
  if (next < steps.length)
    buttons.push({ label: t('loopTest.next', { current: mA(steps[next]) }), primary: true, action: () => fix(steps[next], next + 1) });
  buttons.push({ label: t('loopTest.set'), action: () => fix(dialogInput(), next) });
  buttons.push({ label: t('loopTest.end'), primary: next >= steps.length, action: () => end(false) });
  buttons.push({ label: t('page.abort'), action: () => end(true) });
  return { buttons, input: { label: t('loopTest.chosen'), value: current }, cancel: () => end(true) };
}

async function fix(current, next) {
  showDialog({ title: title(), text: t('loopTest.setting', { current: mA(current) }), busy: true,
    buttons: [{ label: t('page.abort'), action: () => end(true) }], cancel: () => end(true) });
  const { status, data } = await api('POST', '/api/loop-test', { current });
  if (status === 200) {
    showDialog({ title: title(), text: t('loopTest.fixed', { asked: mA(data.asked), confirmed: mA(data.confirmed) }),
      note: data.fixedOutput ? t('loopTest.fixedOutput') : '', ...holding(next, current) });
  } else {
    // Refused, or the link failed: the test may hold the loop current still, so End stays offered.
    showDialog({ title: title(), text: data.error, note: status === 502 ? t('loopTest.endPending') : '', ...holding(next, current) });
  }
}

async function end(aborted) {
  showDialog({ title: title(), text: t('loopTest.ending'), busy: true });
  const { status, data } = await api('POST', '/api/loop-test/end', {});
  if (status === 200) {
    showDialog({ title: title(), text: t(aborted ? 'loopTest.aborted' : 'loopTest.ended'),
      buttons: [{ label: t('dialog.close'), primary: true, action: closeDialog }], cancel: closeDialog });
  } else {
    showDialog({ title: title(), text: data.error, note: t('loopTest.endPending'),
      buttons: [{ label: t('loopTest.end'), primary: true, action: () => end(aborted) },
        { label: t('dialog.close'), action: closeDialog }],
      cancel: closeDialog });
  }
}
