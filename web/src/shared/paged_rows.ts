// Rows of a long server-side list, fetched a page at a time as the user scrolls. The
// worker answers one request at a time, so at most one page is in flight; the page
// wanted last is fetched next, and pages far from it are dropped to bound memory.

export interface PageResult<T> {
  rows: T[];
  total: number;
}

export type PageLoader<T> = (offset: number, limit: number) => Promise<PageResult<T>>;

export class PagedRows<T> {
  private pages = new Map<number, T[]>();
  private wanted = new Set<number>();
  private inFlight: number | null = null;
  private focusPage = 0;
  private generation = 0;
  private knownTotal: number;
  /** The last failure of a page load, shown by the page; cleared by a good load. */
  lastError: unknown = null;

  constructor(
    readonly pageSize: number,
    private readonly load: PageLoader<T>,
    private readonly onChange: () => void,
    readonly maxPages = 8,
    total = 0,
  ) {
    this.knownTotal = total;
  }

  get total(): number {
    return this.knownTotal;
  }

  /** The row if its page is here; otherwise undefined and its page is asked for. */
  get(index: number): T | undefined {
    const page = Math.floor(index / this.pageSize);
    const rows = this.pages.get(page);
    if (rows) return rows[index - page * this.pageSize];
    this.want(page);
    return undefined;
  }

  /** Marks the page of index as the one the user looks at (for fetch order and eviction). */
  focus(index: number): void {
    this.focusPage = Math.floor(index / this.pageSize);
  }

  /** Puts rows that arrived some other way (for example with a first reply). */
  seed(offset: number, rows: T[], total: number): void {
    if (offset % this.pageSize !== 0) return;
    this.pages.set(offset / this.pageSize, rows);
    this.knownTotal = total;
  }

  /** Forgets every page; results of loads started before are ignored. */
  reset(total = 0): void {
    this.generation++;
    this.pages.clear();
    this.wanted.clear();
    this.inFlight = null;
    this.knownTotal = total;
    this.lastError = null;
  }

  loadedPages(): number[] {
    return [...this.pages.keys()].sort((a, b) => a - b);
  }

  get loading(): boolean {
    return this.inFlight !== null;
  }

  /** Loads again after a failure (a failed page is not retried on its own). */
  retry(): void {
    this.lastError = null;
    this.onChange();
  }

  private want(page: number): void {
    if (page === this.inFlight || this.lastError !== null) return;
    this.wanted.add(page);
    this.pump();
  }

  private pump(): void {
    if (this.inFlight !== null || this.wanted.size === 0) return;
    // Nearest to where the user is looking first; pages scrolled past meanwhile are skipped.
    let next = -1;
    let best = Infinity;
    for (const page of this.wanted) {
      const distance = Math.abs(page - this.focusPage);
      if (distance < best) {
        best = distance;
        next = page;
      }
    }
    this.wanted.delete(next);
    if (Math.abs(next - this.focusPage) > this.maxPages) {
      this.wanted.clear();
      return;
    }
    this.inFlight = next;
    const generation = this.generation;
    this.load(next * this.pageSize, this.pageSize).then(
      (result) => {
        if (generation !== this.generation) return;
        this.inFlight = null;
        this.lastError = null;
        this.pages.set(next, result.rows);
        this.knownTotal = result.total;
        this.evict();
        this.onChange();
        this.pump();
      },
      (error) => {
        if (generation !== this.generation) return;
        this.inFlight = null;
        this.lastError = error;
        this.wanted.clear();
        this.onChange();
      },
    );
  }

  private evict(): void {
    while (this.pages.size > this.maxPages) {
      let farthest = -1;
      let distance = -1;
      for (const page of this.pages.keys()) {
        const d = Math.abs(page - this.focusPage);
        if (d > distance) {
          distance = d;
          farthest = page;
        }
      }
      this.pages.delete(farthest);
    }
  }
}
