// The small controls of tool rows: a button whose tooltip is also its accessible name
// (icon buttons show only a symbol), and a labelled check box.
import { h } from './dom';

export function toolButton(id: string, text: string, title: string, run: () => void, className = ''): HTMLButtonElement {
  const button = h('button', { type: 'button', id, title, 'aria-label': title, className }, text);
  button.addEventListener('click', run);
  return button;
}

export function checkBox(id: string, label: string, title: string, value: boolean, change: (value: boolean) => void): HTMLLabelElement {
  const box = h('input', { type: 'checkbox', id, checked: value });
  box.addEventListener('change', () => change(box.checked));
  return h('label', { className: 'check', title }, box, label);
}
