// The dialog of a procedure: its message, what the device reported, a number it asks for, its
// progress, and the buttons it offers (Abort among them while the procedure holds the device).
import { $, element } from './dom.js';

let onCancel = null;

// Shows `title` and `text`, `note` below it, and `buttons` ([{label, action, primary}]); with
// `input` ({label, value}) a number field that dialogInput() reads; `busy` shows progress.
// `cancel` runs on Escape (the dialog stays open: the procedure decides).
export function showDialog({ title, text, note = '', buttons = [], input = null, busy = false, cancel = null }) {
  const dialog = $('procedure');
  $('procedure-title').textContent = title;
  $('procedure-text').textContent = text;
  $('procedure-note').textContent = note;
  $('procedure-input-row').hidden = !input;
  if (input) {
    $('procedure-input-label').textContent = input.label;
    $('procedure-input').value = input.value;
  }
  $('procedure-progress').hidden = !busy;
  $('procedure-buttons').replaceChildren(...buttons.map((b) =>
    element('button', { type: 'button', class: b.primary ? 'primary' : undefined, onclick: b.action }, b.label)));
  onCancel = cancel;
  if (!dialog.open) dialog.showModal();
  const first = dialog.querySelector('#procedure-buttons button.primary') || dialog.querySelector('#procedure-buttons button');
  if (first) first.focus();
}

export function dialogInput() { return Number($('procedure-input').value); }

export function closeDialog() { $('procedure').close(); }

export function initDialog() {
  $('procedure').addEventListener('cancel', (event) => {
    event.preventDefault();
    if (onCancel) onCancel();
  });
}
