// Two folder trees as one: entries paired by name, one status per pair, folder statuses
// and counts from their contents, and the flat list of rows a tree view shows (open
// folders, hidden equal rows). The file system is reached through FolderSource, so this
// logic runs without a page.
import type { ListEntry } from '../shared/file_sides';
import { pairRenamed, type HashSource } from './folder_renames';

/** "renamed": one half of a one-sided pair with equal bytes (see folder_renames.ts). */
export type EntryStatus = 'same' | 'different' | 'leftOnly' | 'rightOnly' | 'binary' | 'renamed' | 'pending';

export interface FolderSource extends HashSource {
  list(side: 'left' | 'right', path: string): Promise<ListEntry[]>;
  compare(path: string): Promise<{ same: boolean; binary: boolean }>;
}

export interface Counts {
  same: number;
  different: number;
  leftOnly: number;
  rightOnly: number;
  binary: number;
  /** Both halves of each renamed pair. */
  renamed: number;
  pending: number;
}

export interface FolderNode {
  name: string;
  /** Relative path with "/" separators ("" for the roots). */
  path: string;
  /** A folder on at least one side (a file on the other side makes it "different"). */
  dir: boolean;
  left: ListEntry | null;
  right: ListEntry | null;
  status: EntryStatus;
  /** Why the pair differs, where a word helps (a folder against a file). */
  note?: string;
  /** The other half of a renamed pair. */
  partner?: FolderNode;
  children: FolderNode[];
  depth: number;
  parent: FolderNode | null;
  /** Files below a folder, by status. */
  counts: Counts;
}

const emptyCounts = (): Counts => ({ same: 0, different: 0, leftOnly: 0, rightOnly: 0, binary: 0, renamed: 0, pending: 0 });

/** Ignore patterns: names, or wildcards with * and ?, separated by commas or semicolons. */
export function parsePatterns(text: string): RegExp[] {
  return text
    .split(/[,;]/)
    .map((part) => part.trim())
    .filter(Boolean)
    .map((pattern) => new RegExp(`^${pattern.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.')}$`));
}

export function isIgnored(name: string, patterns: RegExp[]): boolean {
  return patterns.some((pattern) => pattern.test(name));
}

/**
 * Limits of one scan: links are followed, so a link to a folder above it would make the
 * tree endless; deeper folders are not entered and a scan stops after this many entries.
 */
export const kMaxDepth = 48;
export const kMaxEntries = 400_000;

/** Compared by contents only when this small, for files whose sizes already differ (to tell binary apart). */
const kProbeBytes = 1 << 20;

/**
 * How file pairs are compared: by their bytes, or (quick, for large trees) as the same when
 * size and modification time to the second agree. "auto" takes the quick way once the
 * listing found more than kQuickCompareFiles files.
 */
export type CompareBy = 'auto' | 'sizeTime' | 'content';
export const kQuickCompareFiles = 10_000;

/** Size and modification time to the second agree: the quick comparison's "same". */
export function sameSizeAndTime(left: ListEntry, right: ListEntry): boolean {
  return left.size === right.size && Math.floor(left.mtime / 1000) === Math.floor(right.mtime / 1000);
}

export interface ScanProgress {
  folders: number;
  files: number;
  compared: number;
  toCompare: number;
  /** Files read for their digests while looking for renamed ones. */
  hashed: number;
  toHash: number;
}

const byName = (a: FolderNode, b: FolderNode) => (a.dir !== b.dir ? (a.dir ? -1 : 1) : a.name < b.name ? -1 : a.name > b.name ? 1 : 0);

function join(path: string, name: string): string {
  return path ? `${path}/${name}` : name;
}

/**
 * Walks both trees below `path` and compares the files; several requests are kept in
 * flight so the worker is never idle, few enough that other commands are not starved.
 */
export class FolderScan {
  readonly progress: ScanProgress = { folders: 0, files: 0, compared: 0, toCompare: 0, hashed: 0, toHash: 0 };
  private stopped = false;
  /** Set when a limit cut the scan short (deep folders left out, or too many entries). */
  truncated = false;
  private entries = 0;
  /** Set before scan(); a refresh of part of a tree passes the way the whole was compared. */
  compareBy: CompareBy = 'auto';
  /** The way the last scan compared its files, once its listing was done. */
  comparedBy: 'sizeTime' | 'content' = 'content';

  constructor(
    private readonly source: FolderSource,
    private readonly patterns: RegExp[],
    private readonly onProgress: (progress: ScanProgress) => void = () => {},
    private readonly parallel = 16,
  ) {}

  stop(): void {
    this.stopped = true;
  }

  get isStopped(): boolean {
    return this.stopped;
  }

  /** Fills node's children (recursively) and then the file statuses. */
  async scan(node: FolderNode): Promise<void> {
    const files: FolderNode[] = [];
    await this.pool([node], async (folder, push) => {
      const children = await this.pairChildren(folder);
      this.progress.folders++;
      this.entries += children.length;
      if (this.entries > kMaxEntries) {
        this.truncated = true;
        this.stopped = true;
      }
      for (const child of children) {
        if (child.dir && child.status !== 'different') {
          if (child.depth < kMaxDepth) push(child);
          else this.truncated = true;
        }
        else if (!child.dir) {
          this.progress.files++;
          if (child.status === 'pending') files.push(child);
        }
      }
      this.onProgress(this.progress);
    });
    this.comparedBy = this.compareBy === 'sizeTime' || (this.compareBy === 'auto' && this.progress.files > kQuickCompareFiles) ? 'sizeTime' : 'content';
    if (this.comparedBy === 'sizeTime') {
      for (const file of files) file.status = sameSizeAndTime(file.left!, file.right!) ? 'same' : 'different';
      files.length = 0;
    }
    this.progress.toCompare += files.length;
    await this.pool(files, async (file) => {
      await this.compareFile(file);
      this.progress.compared++;
      this.onProgress(this.progress);
    });
    this.onProgress(this.progress);
    // A file may have moved to or from another part of the tree, so the whole tree pairs.
    let top = node;
    while (top.parent) top = top.parent;
    if (!this.stopped) {
      await pairRenamed(top, this.source, this.comparedBy, () => this.stopped, (hashed, toHash) => {
        this.progress.hashed = hashed;
        this.progress.toHash = toHash;
        this.onProgress(this.progress);
      });
    }
    updateFolderStatuses(top);
  }

  private async pool(start: FolderNode[], work: (node: FolderNode, push: (node: FolderNode) => void) => Promise<void>): Promise<void> {
    const queue = [...start];
    let running = 0;
    let failure: unknown = null;
    await new Promise<void>((resolve) => {
      const pump = () => {
        if (failure !== null || this.stopped) {
          if (running === 0) resolve();
          return;
        }
        while (running < this.parallel && queue.length) {
          const node = queue.shift()!;
          running++;
          work(node, (next) => queue.push(next))
            .catch((error) => {
              failure ??= error;
            })
            .finally(() => {
              running--;
              pump();
            });
        }
        if (running === 0 && queue.length === 0) resolve();
      };
      pump();
    });
    if (failure !== null) throw failure;
  }

  private async pairChildren(folder: FolderNode): Promise<FolderNode[]> {
    const [left, right] = await Promise.all([
      folder.left?.dir ? this.source.list('left', folder.path) : Promise.resolve([]),
      folder.right?.dir ? this.source.list('right', folder.path) : Promise.resolve([]),
    ]);
    const names = new Map<string, { left: ListEntry | null; right: ListEntry | null }>();
    for (const entry of left) if (!isIgnored(entry.name, this.patterns)) names.set(entry.name, { left: entry, right: null });
    for (const entry of right) {
      if (isIgnored(entry.name, this.patterns)) continue;
      const pair = names.get(entry.name);
      if (pair) pair.right = entry;
      else names.set(entry.name, { left: null, right: entry });
    }
    const children: FolderNode[] = [];
    for (const [name, pair] of names) {
      const dir = !!(pair.left?.dir || pair.right?.dir);
      const node: FolderNode = {
        name,
        path: join(folder.path, name),
        dir,
        left: pair.left,
        right: pair.right,
        status: !pair.left ? 'rightOnly' : !pair.right ? 'leftOnly' : 'pending',
        children: [],
        depth: folder.depth + 1,
        parent: folder,
        counts: emptyCounts(),
      };
      if (pair.left && pair.right && pair.left.dir !== pair.right.dir) {
        node.status = 'different';
        node.note = pair.left.dir ? 'a folder on the left, a file on the right' : 'a file on the left, a folder on the right';
      } else if (pair.left && pair.right && !dir && pair.left.size !== pair.right.size && (pair.left.size > kProbeBytes || pair.right.size > kProbeBytes)) {
        // Different sizes decide it; large files are not read just to learn whether they are binary.
        node.status = 'different';
      }
      children.push(node);
    }
    children.sort(byName);
    folder.children = children;
    return children;
  }

  private async compareFile(file: FolderNode): Promise<void> {
    const result = await this.source.compare(file.path);
    file.status = result.same ? 'same' : result.binary ? 'binary' : 'different';
  }
}

/** Statuses and counts of the folders below (and including) node, from their files. */
export function updateFolderStatuses(node: FolderNode): Counts {
  const counts = emptyCounts();
  if (!node.dir || node.note) {
    counts[node.status]++;
    return counts;
  }
  for (const child of node.children) {
    const below = updateFolderStatuses(child);
    for (const key of Object.keys(counts) as (keyof Counts)[]) counts[key] += below[key];
  }
  node.counts = counts;
  if (node.left && node.right) {
    node.status = counts.pending ? 'pending' : counts.different || counts.leftOnly || counts.rightOnly || counts.binary || counts.renamed ? 'different' : 'same';
  } else {
    node.status = node.left ? 'leftOnly' : 'rightOnly';
  }
  return counts;
}

/** Recomputes the folders above node after node changed. */
export function updateAncestors(node: FolderNode): void {
  let top = node;
  while (top.parent) top = top.parent;
  updateFolderStatuses(top);
}

export function rootNode(): FolderNode {
  const entry: ListEntry = { name: '', dir: true, size: 0, mtime: 0 };
  return { name: '', path: '', dir: true, left: entry, right: { ...entry }, status: 'pending', children: [], depth: -1, parent: null, counts: emptyCounts() };
}

export interface VisibleRow {
  node: FolderNode;
  open: boolean;
}

/** The statuses the "Show" choices name; a binary or renamed pair counts as different. */
export type ShownKind = 'different' | 'leftOnly' | 'rightOnly' | 'same';
export const kShowAll: ReadonlySet<ShownKind> = new Set(['different', 'leftOnly', 'rightOnly', 'same']);

export function shownKindOf(status: EntryStatus): ShownKind | null {
  if (status === 'pending') return null;
  return status === 'binary' || status === 'renamed' ? 'different' : status;
}

/**
 * Where stepping stops, in tree order: every differing file and every one-sided folder (or
 * folder against a file, taken whole) that the "Show" choices list; a renamed pair stops
 * once, at its first half. Example: left "a.txt" renamed to right "b.txt" and a left-only
 * folder "old" give the stops a.txt, old.
 */
export function differenceStops(root: FolderNode, shown: ReadonlySet<ShownKind>): FolderNode[] {
  const stops: FolderNode[] = [];
  const stopped = new Set<FolderNode>();
  const isShown = (node: FolderNode) => shown.has(shownKindOf(node.status) ?? 'different');
  const visit = (node: FolderNode) =>
    node.children.forEach((child) => {
      if (child.dir && (child.status === 'leftOnly' || child.status === 'rightOnly' || child.note)) {
        if (isShown(child)) stops.push(child);
      } else if (child.dir) visit(child);
      else if (child.status !== 'same' && child.status !== 'pending' && isShown(child) && !(child.partner && stopped.has(child.partner))) {
        stops.push(child);
        stopped.add(child);
      }
    });
  visit(root);
  return stops;
}


/**
 * The rows shown: children of open folders, in order. A file (or a folder against a file,
 * or a folder on one side only) is listed when its status is among `shown` and it is not
 * equal while hideSame; one still being compared always is. A folder on both sides is
 * listed when something below it is, so that it can be opened to it; an empty one counts
 * as a file of its own status. Example: showing only left-only entries lists the folder
 * "src" (different) because "src/old.c" is only on the left, but not "src/same.c".
 */
export function visibleRows(root: FolderNode, open: Set<string>, hideSame: boolean, shown: ReadonlySet<ShownKind> = kShowAll): VisibleRow[] {
  // A folder's answer is kept: its parent asked for it before the rows reach it.
  const known = new Map<FolderNode, boolean>();
  const isListed = (node: FolderNode): boolean => {
    const remembered = known.get(node);
    if (remembered !== undefined) return remembered;
    const kind = shownKindOf(node.status);
    let answer: boolean;
    if (kind === null) answer = true;
    else if (node.dir && node.left && node.right && !node.note && node.children.length > 0) answer = node.children.some(isListed);
    else answer = shown.has(kind) && !(hideSame && kind === 'same');
    known.set(node, answer);
    return answer;
  };
  const rows: VisibleRow[] = [];
  const visit = (node: FolderNode) => {
    for (const child of node.children) {
      if (!isListed(child)) continue;
      const isOpen = child.dir && open.has(child.path);
      rows.push({ node: child, open: isOpen });
      if (isOpen) visit(child);
    }
  };
  visit(root);
  return rows;
}

/** Every file below node, depth first (copying and deleting a folder). */
export function filesBelow(node: FolderNode): FolderNode[] {
  const out: FolderNode[] = [];
  const visit = (current: FolderNode) => {
    for (const child of current.children) {
      if (child.dir) visit(child);
      else out.push(child);
    }
  };
  visit(node);
  return out;
}

/** Folders to open so that a first look shows the differences (all of them in smaller trees). */
export function initiallyOpen(root: FolderNode, limitRows = 4000): Set<string> {
  const open = new Set<string>();
  let rows = root.children.length;
  const queue = root.children.filter((child) => child.dir && child.status !== 'same');
  while (queue.length) {
    const folder = queue.shift()!;
    if (rows + folder.children.length > limitRows) continue;
    open.add(folder.path);
    rows += folder.children.length;
    for (const child of folder.children) if (child.dir && child.status !== 'same') queue.push(child);
  }
  return open;
}
