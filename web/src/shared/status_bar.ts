// The status bar: named segments in a fixed order (counts, current difference, elapsed
// time, unsaved sides) and the worker's busy state from the bridge.
import type { Bridge } from '../bridge';
import { h, replaceChildren } from './dom';

type Content = Node | string | null;

export class StatusBar {
  readonly element: HTMLElement;
  private readonly segments = new Map<string, HTMLElement>();
  private readonly busy: HTMLElement;
  private legend: HTMLElement | null = null;

  constructor(order: string[]) {
    this.element = h('footer', { className: 'status-bar', role: 'status' });
    for (const name of order) {
      const segment = h('span', { className: 'segment', 'data-segment': name, hidden: true });
      this.segments.set(name, segment);
      this.element.appendChild(segment);
    }
    this.element.appendChild(h('span', { className: 'spacer' }));
    this.busy = h('span', { className: 'segment busy', hidden: true, 'data-segment': 'busy' });
    this.element.appendChild(this.busy);
  }

  /** Puts the status legend at the right end, in place of the one before (a page can show two kinds of comparison). */
  setLegend(legend: HTMLElement): void {
    legend.classList.add('segment');
    if (this.legend) this.legend.replaceWith(legend);
    else this.element.appendChild(legend);
    this.legend = legend;
  }

  set(name: string, ...content: Content[]): void {
    const segment = this.segments.get(name);
    if (!segment) return;
    const shown = content.filter((part) => part !== null && part !== '');
    segment.hidden = shown.length === 0;
    replaceChildren(segment, ...shown);
  }

  /** Shows what the worker is running while it runs. */
  watch(bridge: Bridge, describe: (command: string) => string = (command) => command): void {
    bridge.onBusyChange((state) => {
      this.busy.hidden = state.running === null;
      this.busy.textContent = state.running
        ? `${describe(state.running)}${state.waiting ? ` (+${state.waiting} waiting)` : ''}`
        : '';
    });
  }
}
