// The merged JSON tree as a flat, scrollable outline. Only opened rows have their
// children listed, a page at a time; a node's listing is its filtered child count plus
// the listings of its opened children, so a million-element array costs one number
// until its pages are looked at. Row 0 is the root row.
import type { ChildPage, JsonSnapshot, StepResult, TreeRow } from '../api';

export type ChildrenLoader = (parentId: string, offset: number, limit: number) => Promise<ChildPage>;

interface OpenNode {
  id: string;
  depth: number;
  /** Child rows that pass the filters. */
  total: number;
  pages: Map<number, TreeRow[]>;
  /** Opened children, by position among the filtered children, ascending. */
  opened: { position: number; node: OpenNode }[];
}

export interface FlatRow {
  index: number;
  /** undefined while its page loads. */
  row: TreeRow | undefined;
  depth: number;
  parentId: string | null;
  position: number;
  open: boolean;
}

export class TreeModel {
  private rootRow: TreeRow | null = null;
  private rootNode: OpenNode | null = null;
  private readonly nodes = new Map<string, OpenNode>();
  private readonly wanted = new Map<string, { node: OpenNode; page: number }>();
  private inFlight = false;
  private generation = 0;
  /** Page use order for dropping pages far from view ("id#page"). */
  private readonly recent: string[] = [];
  lastError: unknown = null;

  constructor(
    readonly pageSize: number,
    private readonly load: ChildrenLoader,
    private readonly onChange: () => void,
    readonly maxPages = 40,
  ) {}

  get root(): TreeRow | null {
    return this.rootRow;
  }

  /** Rows in the outline: the root row and everything listed under it. */
  get count(): number {
    if (!this.rootRow) return 0;
    return 1 + (this.rootNode ? this.size(this.rootNode) : 0);
  }

  /** Rebuilds from a snapshot: its root, the ids it opened and their first pages. */
  loadSnapshot(snapshot: Pick<JsonSnapshot, 'root' | 'expandedIds' | 'pages'>): void {
    this.clear();
    this.rootRow = snapshot.root;
    const open = (id: string, depth: number): OpenNode | null => {
      const page = snapshot.pages[id];
      if (!page) return null;
      const node: OpenNode = { id, depth, total: page.filteredTotal, pages: new Map(), opened: [] };
      this.putPage(node, page);
      this.nodes.set(id, node);
      return node;
    };
    this.rootNode = open(snapshot.root.id, 0);
    if (!this.rootNode) return;
    // Breadth first, so that each opened id finds its parent already open.
    const wantedIds = new Set(snapshot.expandedIds);
    const queue = [this.rootNode];
    while (queue.length) {
      const parent = queue.shift()!;
      const items = parent.pages.get(0) ?? [];
      items.forEach((item, position) => {
        if (!wantedIds.has(item.id) || this.nodes.has(item.id)) return;
        const child = open(item.id, parent.depth + 1);
        if (!child) return;
        parent.opened.push({ position, node: child });
        queue.push(child);
      });
    }
  }

  /** Ids of every opened row, parents before children (for the next snapshot). */
  openIds(): string[] {
    const ids: string[] = [];
    const walk = (node: OpenNode) => {
      ids.push(node.id);
      for (const child of node.opened) walk(child.node);
    };
    if (this.rootNode) walk(this.rootNode);
    return ids;
  }

  isOpen(id: string): boolean {
    return this.nodes.has(id);
  }

  /** Forgets the page requests of the last frame; call before drawing. */
  beginFrame(): void {
    this.wanted.clear();
  }

  rowAt(index: number): FlatRow {
    if (index === 0 || !this.rootNode) {
      return { index, row: this.rootRow ?? undefined, depth: 0, parentId: null, position: 0, open: this.rootNode !== null };
    }
    const { node, position } = this.locate(this.rootNode, index - 1);
    const page = Math.floor(position / this.pageSize);
    const rows = node.pages.get(page);
    if (rows) this.touch(node, page);
    else this.want(node, page);
    const row = rows?.[position - page * this.pageSize];
    return { index, row, depth: node.depth + 1, parentId: node.id, position, open: row ? this.nodes.has(row.id) : false };
  }

  /** Opens a listed row: loads its first page of children. */
  async open(index: number): Promise<void> {
    const flat = this.rowAt(index);
    if (!flat.row || !flat.row.hasChildren || flat.open) return;
    const parent = flat.parentId === null ? null : this.nodes.get(flat.parentId);
    if (!parent && flat.parentId !== null) return;
    const generation = this.generation;
    const page = await this.load(flat.row.id, 0, this.pageSize);
    if (generation !== this.generation || this.nodes.has(flat.row.id)) return;
    const node: OpenNode = { id: flat.row.id, depth: flat.depth, total: page.filteredTotal, pages: new Map(), opened: [] };
    this.putPage(node, page);
    this.nodes.set(node.id, node);
    if (parent) this.insertOpened(parent, flat.position, node);
    else this.rootNode = node;
    this.onChange();
  }

  close(index: number): void {
    const flat = this.rowAt(index);
    if (!flat.row || index === 0) return;
    const parent = flat.parentId ? this.nodes.get(flat.parentId) : null;
    const node = this.nodes.get(flat.row.id);
    if (!parent || !node) return;
    parent.opened = parent.opened.filter((entry) => entry.node !== node);
    this.forget(node);
    this.onChange();
  }

  /** Opens the path a step result names and returns the target's index, or -1. */
  reveal(step: StepResult): number {
    if (!step.targetId || !this.rootRow) return -1;
    if (step.ancestorIds.length === 0) return step.targetId === this.rootRow.id ? 0 : -1;
    let node: OpenNode | null = null;
    for (let i = 0; i < step.ancestorIds.length; i++) {
      const id = step.ancestorIds[i];
      const page = step.pages[id];
      if (!page) return -1;
      let current = this.nodes.get(id);
      if (!current) {
        if (!node) return -1;
        const position = this.positionIn(node, id);
        if (position < 0) return -1;
        current = { id, depth: node.depth + 1, total: page.filteredTotal, pages: new Map(), opened: [] };
        this.nodes.set(id, current);
        this.insertOpened(node, position, current);
      }
      current.total = page.filteredTotal;
      this.putPage(current, page);
      node = current;
    }
    const position = this.positionIn(node!, step.targetId);
    if (position < 0) return -1;
    return this.indexOf(node!, position);
  }

  /** The outline index of a listed row by id, when its page is here; -1 otherwise. */
  findIndex(id: string): number {
    if (this.rootRow?.id === id) return 0;
    for (const node of this.nodes.values()) {
      const position = this.positionIn(node, id);
      if (position >= 0 && this.isReachable(node)) return this.indexOf(node, position);
    }
    return -1;
  }

  private isReachable(node: OpenNode): boolean {
    return this.nodes.get(node.id) === node;
  }

  private positionIn(node: OpenNode, id: string): number {
    for (const [page, rows] of node.pages) {
      const found = rows.findIndex((row) => row.id === id);
      if (found >= 0) return page * this.pageSize + found;
    }
    return -1;
  }

  /** Flat index of child position of node. */
  private indexOf(node: OpenNode, position: number): number {
    // Walk up from node: its listing starts right after its own row.
    let index = this.startOf(node) + position;
    for (const entry of node.opened) {
      if (entry.position < position) index += this.size(entry.node);
    }
    return index;
  }

  /** Flat index of the first child row of node. */
  private startOf(node: OpenNode): number {
    if (node === this.rootNode) return 1;
    const parent = this.parentOf(node);
    if (!parent) return 1;
    const entry = parent.opened.find((candidate) => candidate.node === node)!;
    return this.indexOf(parent, entry.position) + 1;
  }

  private parentOf(node: OpenNode): OpenNode | null {
    for (const candidate of this.nodes.values()) {
      if (candidate.opened.some((entry) => entry.node === node)) return candidate;
    }
    return null;
  }

  private size(node: OpenNode): number {
    let total = node.total;
    for (const entry of node.opened) total += this.size(entry.node);
    return total;
  }

  private locate(node: OpenNode, index: number): { node: OpenNode; position: number } {
    let cursor = 0;
    let previous = 0;
    for (const entry of node.opened) {
      const span = entry.position - previous;
      if (index < cursor + span) return { node, position: previous + (index - cursor) };
      cursor += span;
      if (index === cursor) return { node, position: entry.position };
      cursor += 1;
      const inner = this.size(entry.node);
      if (index < cursor + inner) return this.locate(entry.node, index - cursor);
      cursor += inner;
      previous = entry.position + 1;
    }
    return { node, position: previous + (index - cursor) };
  }

  private insertOpened(parent: OpenNode, position: number, node: OpenNode): void {
    parent.opened = parent.opened.filter((entry) => entry.position !== position);
    parent.opened.push({ position, node });
    parent.opened.sort((a, b) => a.position - b.position);
  }

  private forget(node: OpenNode): void {
    this.nodes.delete(node.id);
    for (const entry of node.opened) this.forget(entry.node);
  }

  private putPage(node: OpenNode, page: ChildPage): void {
    if (page.offset % this.pageSize !== 0) return;
    const index = page.offset / this.pageSize;
    node.pages.set(index, page.items);
    this.touch(node, index);
  }

  private touch(node: OpenNode, page: number): void {
    const key = `${node.id}#${page}`;
    const at = this.recent.indexOf(key);
    if (at >= 0) this.recent.splice(at, 1);
    this.recent.push(key);
    while (this.recent.length > this.maxPages) {
      const dropped = this.recent.shift()!;
      const split = dropped.lastIndexOf('#');
      const owner = this.nodes.get(dropped.slice(0, split));
      owner?.pages.delete(Number(dropped.slice(split + 1)));
    }
  }

  private want(node: OpenNode, page: number): void {
    if (this.lastError !== null) return;
    const key = `${node.id}#${page}`;
    this.wanted.delete(key);
    this.wanted.set(key, { node, page });
    this.pump();
  }

  /** Loads again after a failure (a failed page is not retried on its own). */
  retry(): void {
    this.lastError = null;
    this.onChange();
  }

  private pump(): void {
    if (this.inFlight || this.wanted.size === 0) return;
    // The page asked for last is the one in view.
    const [key, next] = [...this.wanted.entries()].pop()!;
    this.wanted.delete(key);
    this.inFlight = true;
    const generation = this.generation;
    this.load(next.node.id, next.page * this.pageSize, this.pageSize).then(
      (page) => {
        if (generation !== this.generation) return;
        this.inFlight = false;
        if (this.nodes.get(next.node.id) === next.node) {
          next.node.total = page.filteredTotal;
          this.putPage(next.node, page);
        }
        this.onChange();
        this.pump();
      },
      (error) => {
        if (generation !== this.generation) return;
        this.inFlight = false;
        this.lastError = error;
        this.onChange();
      },
    );
  }

  private clear(): void {
    this.generation++;
    this.nodes.clear();
    this.wanted.clear();
    this.recent.length = 0;
    this.inFlight = false;
    this.lastError = null;
    this.rootNode = null;
  }
}
