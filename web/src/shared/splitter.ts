// A bar above a bottom panel (the record of a row, the values of a JSON node) that drags to
// resize it and, with its button or a double click, collapses and opens it. The panel never
// takes more than half of its container, so the list above keeps at least half.
import { h } from './dom';

export interface Splitter {
  readonly element: HTMLElement;
}

const kKeyStep = 24;
const kHeadRoom = 60;

export function createSplitter(panel: HTMLElement, container: HTMLElement, label: string, initialFraction = 0.35): Splitter {
  let height: number | null = null;
  let collapsed = false;
  const toggle = h('button', { type: 'button', className: 'ghost icon splitter-toggle', title: `Hide the ${label}`, 'aria-label': `Hide the ${label}` }, '▾');
  const element = h('div', { className: 'splitter', role: 'separator', 'aria-orientation': 'horizontal', 'aria-label': `Resize the ${label}`, tabindex: '0' }, toggle);

  // Half of the container less the headers and bars around the list, so the list itself
  // keeps at least as much height as the panel.
  const limit = () => Math.max(0, Math.floor((container.clientHeight - kHeadRoom) / 2));
  function apply(): void {
    const shown = collapsed ? 0 : Math.min(limit(), height ?? Math.round(container.clientHeight * initialFraction));
    panel.style.height = `${shown}px`;
    panel.classList.toggle('split-collapsed', collapsed);
    toggle.textContent = collapsed ? '▴' : '▾';
    toggle.title = `${collapsed ? 'Show' : 'Hide'} the ${label}`;
    toggle.setAttribute('aria-label', toggle.title);
  }
  function setCollapsed(value: boolean): void {
    collapsed = value;
    apply();
  }

  toggle.addEventListener('click', (event) => {
    event.stopPropagation();
    setCollapsed(!collapsed);
  });
  element.addEventListener('dblclick', () => setCollapsed(!collapsed));
  element.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    event.preventDefault();
    collapsed = false;
    height = Math.max(0, Math.min(limit(), panel.clientHeight + (event.key === 'ArrowUp' ? kKeyStep : -kKeyStep)));
    apply();
  });
  element.addEventListener('pointerdown', (event) => {
    if (event.target === toggle) return;
    const startY = event.clientY;
    const startHeight = collapsed ? 0 : panel.clientHeight;
    element.setPointerCapture(event.pointerId);
    const move = (moved: PointerEvent) => {
      collapsed = false;
      height = Math.max(0, Math.min(limit(), startHeight - (moved.clientY - startY)));
      apply();
    };
    const stop = () => {
      element.removeEventListener('pointermove', move);
      element.removeEventListener('pointerup', stop);
    };
    element.addEventListener('pointermove', move);
    element.addEventListener('pointerup', stop);
  });
  new ResizeObserver(() => apply()).observe(container);
  apply();
  return { element };
}
