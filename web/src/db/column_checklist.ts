// A button that chooses columns, for the compare options: "Ignore: none ▾" opens the
// column names with a box each (a long list scrolls inside the panel). Ticking writes
// through onChange at once, and the button says what is chosen; the whole list is on its
// tooltip. It takes one line of the options row however many columns the table has.
import { h } from '../shared/dom';
import { popover } from '../shared/popover';

export interface ColumnChecklist {
  readonly element: HTMLElement;
}

/** "none", the names when one or two, else how many. */
export function chosenSummary(chosen: string[], none: string): string {
  if (chosen.length === 0) return none;
  if (chosen.length <= 2) return chosen.join(', ');
  return `${chosen.length} columns`;
}

export function columnChecklist(
  id: string,
  label: string,
  title: string,
  names: string[],
  initial: string[],
  onChange: (chosen: string[]) => void,
  none = 'none',
): ColumnChecklist {
  const menu = popover(id, label, title);
  let chosen = names.filter((name) => initial.includes(name));
  const boxes = names.map((name) => {
    const box = h('input', { type: 'checkbox', 'data-column': name, checked: chosen.includes(name) });
    box.addEventListener('change', () => {
      chosen = names.filter((_, index) => boxes[index].checked);
      show();
      onChange(chosen);
    });
    return box;
  });
  const clear = h('button', { type: 'button', className: 'ghost', 'data-action': 'clear' }, 'Clear');
  clear.addEventListener('click', () => {
    for (const box of boxes) box.checked = false;
    chosen = [];
    show();
    onChange(chosen);
  });
  menu.panel.classList.add('column-checklist');
  menu.panel.append(
    h('div', { className: 'checklist-items' }, ...names.map((name, index) => h('label', { className: 'check', title: name }, boxes[index], h('span', { className: 'column-name' }, name)))),
    h('div', { className: 'popover-actions' }, clear),
  );

  function show(): void {
    menu.setLabel(`${label}: ${chosenSummary(chosen, none)}`);
    menu.button.title = chosen.length ? `${title}: ${chosen.join(', ')}` : title;
    clear.disabled = chosen.length === 0;
  }
  show();
  return { element: menu.element };
}
