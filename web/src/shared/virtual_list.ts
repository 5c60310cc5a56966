// A virtualised list of fixed-height rows: only the rows in view (plus a few) are in the
// DOM. Beyond the height a browser can scroll, the scroll position maps onto the rows
// proportionally, so a million rows scroll as smoothly as a thousand. Rows are not
// replaced while a button is held on one: the click would otherwise reach no row.

/** Largest spacer height used; browsers cap element heights somewhere above this. */
const kMaxScrollPixels = 8_000_000;

/** Longest wait for a press to end (a release outside the window is never seen). */
const kMaxHoldMs = 1000;

export interface ListWindow {
  first: number;
  count: number;
  /** Offset of the first rendered row from the top of the scroll container's content. */
  top: number;
  spacerHeight: number;
}

/** Which rows to draw for a scroll position; pure, so it can be tested without a DOM. */
export function computeWindow(total: number, rowHeight: number, scrollTop: number, viewport: number, overscan: number): ListWindow {
  const fullHeight = total * rowHeight;
  const spacerHeight = Math.min(fullHeight, kMaxScrollPixels);
  const maxScroll = Math.max(0, spacerHeight - viewport);
  const maxVirtual = Math.max(0, fullHeight - viewport);
  const clampedScroll = Math.max(0, Math.min(scrollTop, maxScroll));
  const scaled = spacerHeight < fullHeight;
  const virtualTop = !scaled ? clampedScroll : maxScroll > 0 ? (clampedScroll / maxScroll) * maxVirtual : 0;
  const firstVisible = Math.floor(virtualTop / rowHeight);
  const first = Math.max(0, firstVisible - overscan);
  const last = Math.min(total, Math.ceil((virtualTop + viewport) / rowHeight) + overscan);
  const top = clampedScroll - (virtualTop - first * rowHeight);
  return { first, count: Math.max(0, last - first), top, spacerHeight };
}

/** The scrollTop that shows row index at the top of the viewport. */
export function scrollTopFor(total: number, rowHeight: number, index: number, viewport: number): number {
  const fullHeight = total * rowHeight;
  const spacerHeight = Math.min(fullHeight, kMaxScrollPixels);
  const maxScroll = Math.max(0, spacerHeight - viewport);
  const maxVirtual = Math.max(0, fullHeight - viewport);
  if (maxVirtual === 0) return 0;
  if (spacerHeight === fullHeight) return Math.max(0, Math.min(index * rowHeight, maxScroll));
  const virtual = Math.max(0, Math.min(index * rowHeight, maxVirtual));
  return (virtual / maxVirtual) * maxScroll;
}

export interface VirtualListOptions {
  rowHeight: number;
  renderRow: (index: number) => HTMLElement;
  overscan?: number;
  /** Called before drawing with the range of rows about to be drawn (to aim page loads). */
  beforeRender?: (first: number, count: number) => void;
  /** Called after drawing with the range of rows now in view. */
  onRender?: (first: number, count: number) => void;
  className?: string;
  label?: string;
}

export class VirtualList {
  readonly element: HTMLDivElement;
  private readonly spacer: HTMLDivElement;
  private readonly layer: HTMLDivElement;
  private total = 0;
  private frame = 0;
  private timer = 0;
  private lastWindow: ListWindow = { first: 0, count: 0, top: 0, spacerHeight: 0 };
  /** Set from a press on a row until its click (and double click) went out. */
  private holding = false;
  private holdTimer = 0;
  private renderHeld = false;

  constructor(private readonly options: VirtualListOptions) {
    this.element = document.createElement('div');
    this.element.className = `vlist ${options.className ?? ''}`;
    this.element.tabIndex = 0;
    this.element.setAttribute('role', 'grid');
    if (options.label) this.element.setAttribute('aria-label', options.label);
    this.spacer = document.createElement('div');
    this.spacer.className = 'vlist-spacer';
    this.layer = document.createElement('div');
    this.layer.className = 'vlist-rows';
    this.element.append(this.spacer, this.layer);
    this.element.addEventListener('scroll', () => this.schedule());
    new ResizeObserver(() => this.schedule()).observe(this.element);
    // A browser sends a click only to the element both the press and the release hit; a
    // redraw in between (data arriving, the list resized) would swallow it.
    this.layer.addEventListener('pointerdown', (event) => {
      if (event.button === 0) this.holdRows();
    });
  }

  get count(): number {
    return this.total;
  }

  setCount(total: number): void {
    this.total = total;
    this.render();
  }

  /** Width of the content, for grids wider than the view. */
  setContentWidth(pixels: number | null): void {
    const width = pixels === null ? '' : `${pixels}px`;
    this.spacer.style.width = width || '1px';
    this.layer.style.width = width;
    this.layer.style.right = pixels === null ? '0' : '';
  }

  /** Redraws the rows in view (after their data arrived or changed). */
  refresh(): void {
    this.render();
  }

  visibleRange(): { first: number; count: number } {
    const viewport = this.element.clientHeight;
    const window = computeWindow(this.total, this.options.rowHeight, this.element.scrollTop, viewport, 0);
    return { first: window.first, count: window.count };
  }

  /** Scrolls so that the row is in view; "center" puts it in the middle. */
  scrollToIndex(index: number, align: 'nearest' | 'center' = 'nearest'): void {
    const viewport = this.element.clientHeight;
    const rowHeight = this.options.rowHeight;
    const range = this.visibleRange();
    if (align !== 'nearest' || index <= range.first || index >= range.first + range.count - 1) {
      const rowsInView = Math.max(1, Math.floor(viewport / rowHeight));
      const topIndex =
        align === 'center' ? index - Math.floor(rowsInView / 2) : index <= range.first ? index : index - rowsInView + 1;
      this.element.scrollTop = scrollTopFor(this.total, rowHeight, Math.max(0, topIndex), viewport);
      this.render();
    }
    this.reveal(index);
  }

  /**
   * In a short window (or zoomed in) the list itself may lie partly outside a scrolled panel
   * around it: that panel scrolls, as little as shows the row (drawn, so in the list's view).
   * Pages call it again once what they draw beside the list has changed the layout.
   */
  reveal(index: number): void {
    this.layer.querySelector<HTMLElement>(`[data-index="${index}"]`)?.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  private schedule(): void {
    if (this.frame) return;
    // Animation frames stop while a window is not painted (hidden, or some virtual
    // displays); the timer keeps the rows right there too.
    const run = () => {
      if (!this.frame) return;
      cancelAnimationFrame(this.frame);
      window.clearTimeout(this.timer);
      this.frame = 0;
      this.render();
    };
    this.frame = requestAnimationFrame(run);
    this.timer = window.setTimeout(run, 50);
  }

  private holdRows(): void {
    this.holding = true;
    window.clearTimeout(this.holdTimer);
    this.holdTimer = window.setTimeout(() => this.releaseRows(), kMaxHoldMs);
    const end = () => {
      window.removeEventListener('pointerup', end, true);
      window.removeEventListener('pointercancel', end, true);
      // The click and double click of this release are sent after pointerup, in this task.
      window.clearTimeout(this.holdTimer);
      this.holdTimer = window.setTimeout(() => this.releaseRows(), 0);
    };
    window.addEventListener('pointerup', end, true);
    window.addEventListener('pointercancel', end, true);
  }

  private releaseRows(): void {
    window.clearTimeout(this.holdTimer);
    this.holding = false;
    if (this.renderHeld) {
      this.renderHeld = false;
      this.render();
    }
  }

  private render(): void {
    if (this.holding) {
      this.renderHeld = true;
      return;
    }
    const viewport = this.element.clientHeight || 600;
    const window = computeWindow(this.total, this.options.rowHeight, this.element.scrollTop, viewport, this.options.overscan ?? 6);
    this.lastWindow = window;
    this.spacer.style.height = `${window.spacerHeight}px`;
    this.layer.style.transform = `translateY(${window.top}px)`;
    this.options.beforeRender?.(window.first, window.count);
    const rows: HTMLElement[] = [];
    for (let index = window.first; index < window.first + window.count; index++) {
      const row = this.options.renderRow(index);
      row.dataset.index = String(index);
      rows.push(row);
    }
    this.layer.replaceChildren(...rows);
    this.options.onRender?.(window.first, window.count);
  }

  /** The rows drawn last, for tests and page logic. */
  renderedWindow(): ListWindow {
    return this.lastWindow;
  }
}
