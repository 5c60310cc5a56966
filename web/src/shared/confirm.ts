// A modal confirmation for anything that changes a file: names the file and what will
// happen; resolves true only when the user confirms.
import { h } from './dom';

export interface ConfirmOptions {
  title: string;
  body: (Node | string)[];
  confirmLabel: string;
  danger?: boolean;
}

export function confirmDialog(options: ConfirmOptions): Promise<boolean> {
  return new Promise((resolve) => {
    const cancel = h('button', { type: 'button', id: 'confirm-cancel' }, 'Cancel');
    const confirm = h('button', { type: 'button', id: 'confirm-ok', className: options.danger ? 'primary danger' : 'primary' }, options.confirmLabel);
    const dialog = h(
      'dialog',
      { className: 'confirm', 'aria-labelledby': 'confirm-title' },
      h('div', { className: 'dialog-body' }, h('h2', { id: 'confirm-title' }, options.title), ...options.body),
      h('div', { className: 'dialog-buttons' }, cancel, confirm),
    );
    const finish = (answer: boolean) => {
      dialog.close();
      dialog.remove();
      resolve(answer);
    };
    cancel.addEventListener('click', () => finish(false));
    confirm.addEventListener('click', () => finish(true));
    dialog.addEventListener('cancel', (event) => {
      event.preventDefault();
      finish(false);
    });
    document.body.appendChild(dialog);
    dialog.showModal();
    cancel.focus();
  });
}

/** A path shown on its own line inside a dialog. */
export function pathLine(path: string): HTMLElement {
  return h('code', { className: 'path' }, path);
}
