// A tool-row button that opens a small panel of controls under it: options too rare to
// take room in the row, or a list to tick. The panel is the browser's own popover, opened
// and closed by its button (drawn above everything, so no scrolling box cuts it off; a
// click outside or Escape closes it); this module places it under the button, inside the
// window, and keeps the button's aria-expanded true while it is open.
import { h } from './dom';

export interface Popover {
  /** The button and its panel, to put in a row. */
  readonly element: HTMLElement;
  readonly button: HTMLButtonElement;
  readonly panel: HTMLElement;
  /** Shows the button's text (a summary of what the panel holds); the tooltip stays. */
  setLabel(text: string): void;
  close(): void;
}

const kMargin = 8;

export function popover(id: string, label: string, title: string, className = ''): Popover {
  const text = h('span', { className: 'popover-label' }, label);
  const button = h(
    'button',
    { type: 'button', id, title, className: `popover-button ${className}`.trim(), 'aria-haspopup': 'true', 'aria-expanded': 'false', 'aria-controls': `${id}-panel` },
    text,
    h('span', { className: 'popover-caret', 'aria-hidden': 'true' }, '▾'),
  );
  const panel = h('div', { className: 'popover-panel', id: `${id}-panel`, popover: 'auto', role: 'group', 'aria-label': title });
  button.popoverTargetElement = panel;
  const isOpen = () => panel.matches(':popover-open');

  function place(): void {
    const anchor = button.getBoundingClientRect();
    const top = anchor.bottom + 4;
    panel.style.top = `${top}px`;
    panel.style.maxHeight = `${Math.max(120, window.innerHeight - top - kMargin)}px`;
    // Measured at the left edge, where it has the whole window's width to take.
    panel.style.left = '0px';
    panel.style.left = `${Math.max(kMargin, Math.min(anchor.left, window.innerWidth - panel.offsetWidth - kMargin))}px`;
  }

  panel.addEventListener('toggle', (event) => {
    const open = (event as ToggleEvent).newState === 'open';
    button.setAttribute('aria-expanded', String(open));
    if (!open) return;
    place();
    panel.querySelector<HTMLElement>('input:not([disabled]), select:not([disabled]), textarea, button:not([disabled])')?.focus();
  });
  // Escape closes the panel only, not what the page does with Escape.
  panel.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    event.stopPropagation();
    panel.hidePopover();
    button.focus();
  });
  window.addEventListener('resize', () => {
    if (isOpen()) place();
  });

  return {
    element: h('span', { className: 'popover' }, button, panel),
    button,
    panel,
    setLabel: (next) => {
      text.textContent = next;
    },
    close: () => {
      if (isOpen()) panel.hidePopover();
    },
  };
}
