// Modal questions in the page's own dialog: a confirmation for anything that changes a
// file (names the file and what will happen; resolves true only when the user confirms),
// and a choice among a few answers. Escape answers as the first, safe choice does.
import { h } from './dom';

export interface ConfirmOptions {
  title: string;
  body: (Node | string)[];
  confirmLabel: string;
  danger?: boolean;
}

export interface Choice<T> {
  value: T;
  label: string;
  id: string;
  look?: 'primary' | 'danger';
}

/** Resolves with the chosen value; the first choice is the safe one (focused, and Escape's answer). */
export function chooseDialog<T>(title: string, body: (Node | string)[], choices: Choice<T>[]): Promise<T> {
  return new Promise((resolve) => {
    const buttons = choices.map((choice) =>
      h('button', { type: 'button', id: choice.id, className: choice.look === 'danger' ? 'primary danger' : choice.look ?? '' }, choice.label),
    );
    const dialog = h(
      'dialog',
      { className: 'confirm', 'aria-labelledby': 'confirm-title' },
      h('div', { className: 'dialog-body' }, h('h2', { id: 'confirm-title' }, title), ...body),
      h('div', { className: 'dialog-buttons' }, ...buttons),
    );
    const finish = (value: T) => {
      dialog.close();
      dialog.remove();
      resolve(value);
    };
    buttons.forEach((button, index) => button.addEventListener('click', () => finish(choices[index].value)));
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      finish(choices[0].value);
    });
    document.body.appendChild(dialog);
    dialog.showModal();
    buttons[0].focus();
  });
}

export function confirmDialog(options: ConfirmOptions): Promise<boolean> {
  return chooseDialog(options.title, options.body, [
    { value: false, label: 'Cancel', id: 'confirm-cancel' },
    { value: true, label: options.confirmLabel, id: 'confirm-ok', look: options.danger ? 'danger' : 'primary' },
  ]);
}

/** A path shown on its own line inside a dialog. */
export function pathLine(path: string): HTMLElement {
  return h('code', { className: 'path' }, path);
}
