// Typed calls of the commands the pages use, over the page bridge. Each returns the
// reply's result member; failures reject with CommandError (see bridge.ts).
import { type Bridge, type Envelope, type ProgressListener } from './bridge';

// ---- host commands ----------------------------------------------------------------

export interface FileInfo {
  path: string;
  name: string;
  size: number;
}

/** A file or folder dropped onto the window from a file manager. */
export interface DroppedFile extends FileInfo {
  folder: boolean;
}

export interface FileFilter {
  name: string;
  spec: string;
}

export interface AppInfo {
  version: string;
  platform: string;
  capabilities: string[];
}

// ---- database pages ---------------------------------------------------------------

export type PairStatus = 'same' | 'different' | 'leftOnly' | 'rightOnly' | 'unavailable';

export interface OverviewItem {
  kind: string;
  left: string | null;
  right: string | null;
  status: PairStatus;
  records?: [number | null, number | null];
  virtual?: boolean;
  reason?: string;
  nameCaseDiffers?: boolean;
  structure?: boolean;
  data?: boolean;
}

export interface Overview {
  kind: 'ok';
  formats: { left: string; right: string };
  crossType: boolean;
  items: OverviewItem[];
}

export interface ColumnDef {
  name: string;
  type: string;
  notNull: boolean;
  unique?: boolean;
  default?: string | null;
}

export interface ColumnItem {
  name: string;
  status: 'same' | 'different' | 'leftOnly' | 'rightOnly';
  leftDef?: ColumnDef;
  rightDef?: ColumnDef;
  diff?: string[];
  orderDiffers?: boolean;
}

export interface ObjectItem {
  kind: string;
  name: string;
  status: 'same' | 'different' | 'leftOnly' | 'rightOnly';
  left?: string;
  right?: string;
}

/** A row key the columnar engine found: a declared primary key, or the shortest unique set of columns. */
export interface KeyProposal {
  columns: string[];
  rule: 'primaryKey' | 'unique';
}

export interface Structure {
  crossType: boolean;
  /** Columnar files only: null when no key was found. */
  keyProposal?: KeyProposal | null;
  columns: ColumnItem[];
  objects: ObjectItem[];
  primaryKey: { left: string[]; right: string[] };
  sql: { left: string | null; right: string | null };
  sqlDiffers: boolean;
  differs: boolean;
}

export type RowStatus = 'same' | 'changed' | 'leftOnly' | 'rightOnly';

export interface CompareSummary {
  leftTable: string;
  rightTable: string;
  columns: string[];
  primaryKey: string[];
  totalRows: number;
  counts: Record<RowStatus, number>;
  elapsedMs: number;
  keyProposal?: KeyProposal | null;
  /** Per column, when an option changed what is compared. */
  columnRoles?: ('compared' | 'key' | 'ignored' | 'oneSided')[];
}

/** What table.compare compares; absent members keep the engine's defaults. */
export interface CompareOptions {
  keyColumns?: string[];
  columns?: 'all' | 'shared';
  ignoreColumns?: string[];
  numericTolerance?: number;
}

export interface RowsCopied {
  ok: true;
  direction: string;
  targetPath: string;
  backupPath: string;
  counts: { inserted: number; updated: number; deleted: number };
  summary: CompareSummary;
}

export type CellValue = string | number | null;

export interface DiffRow {
  seq: number;
  status: RowStatus;
  diffCols: number[];
  left: CellValue[] | null;
  right: CellValue[] | null;
}

export interface DiffPage {
  offset: number;
  limit: number;
  filter: string;
  totalFiltered: number;
  columns: string[];
  rows: DiffRow[];
}

export interface MigrationPreview {
  ok: true;
  direction: string;
  statementCount: number;
  totalBytes?: number;
  truncated?: boolean;
  sql?: string;
  outputPath?: string;
}

export interface SyncResult {
  ok: true;
  direction: string;
  targetPath: string;
  backupPath: string;
  statementCount: number;
  overview: Overview | { kind: 'error'; code: string; message: string };
}

export interface ReportResult {
  ok: true;
  outputPath: string;
  tables: number;
  different: number;
}

// ---- JSON page ----------------------------------------------------------------------

export type NodeStatus = 'same' | 'changed' | 'type' | 'leftOnly' | 'rightOnly';

export interface SideInfo {
  kind: 'object' | 'array' | 'value';
  preview: string;
  childCount: number;
  from: number;
  to: number;
  entryFrom: number;
}

export interface ArrayMatch {
  mode: 'key' | 'order' | 'position';
  candidates: string[];
  auto: boolean;
  field?: string;
}

export interface TreeRow {
  id: string;
  label: string;
  kind: 'object' | 'array' | 'value';
  status: NodeStatus;
  hasChildren: boolean;
  counts: { changed: number; added: number; removed: number };
  a: SideInfo | null;
  b: SideInfo | null;
  match?: ArrayMatch;
  orderDiffers?: boolean;
}

export interface ChildPage {
  parentId: string;
  totalChildren: number;
  filteredTotal: number;
  offset: number;
  limit: number;
  items: TreeRow[];
}

export interface SidePair<T> {
  a: T;
  b: T;
}

export interface JsonSnapshot {
  kind: 'ok';
  format: 'json' | 'ndjson';
  leftPath: string;
  rightPath: string;
  leftName: string;
  rightName: string;
  leftSize: number;
  rightSize: number;
  elapsedMs: number;
  dirty: SidePair<boolean>;
  canUndo: SidePair<boolean>;
  canRedo: SidePair<boolean>;
  overrides: Record<string, string>;
  diffLeafTotal: number;
  root: TreeRow;
  expandedIds: string[];
  pages: Record<string, ChildPage>;
  appliedCount?: number;
  skipReason?: 'same' | 'parentMissing';
}

export interface ListingParams {
  onlyDiff?: boolean;
  statusFilter?: string;
  query?: string;
  limit?: number;
  expandedIds?: string[];
}

export interface StepResult {
  targetId: string | null;
  index: number;
  total: number;
  ancestorIds: string[];
  pages: Record<string, ChildPage>;
}

export interface SliceResult {
  side: string;
  exists: boolean;
  from?: number;
  to?: number;
  totalBytes: number;
  truncated: boolean;
  text: string;
}

export interface SaveResult {
  ok: true;
  side: string;
  path: string;
  backupPath: string;
  size: number;
  dirty: SidePair<boolean>;
}

export type Side = 'a' | 'b';

function member<T>(reply: Envelope, name: string): T {
  return reply[name] as T;
}

/** The commands, bound to one bridge. */
export class Api {
  constructor(readonly bridge: Bridge) {}

  // host
  async appInfo(): Promise<AppInfo> {
    const reply = await this.bridge.request('getAppInfo');
    return { version: String(reply.version), platform: String(reply.platform), capabilities: (reply.capabilities as string[]) ?? [] };
  }

  async launchFiles(): Promise<{ left: FileInfo | null; right: FileInfo | null }> {
    const reply = await this.bridge.request('getLaunchFiles');
    return { left: (reply.left as FileInfo | null) ?? null, right: (reply.right as FileInfo | null) ?? null };
  }

  /** The chosen file, or null when the user cancelled. */
  async pickFile(title: string, filters: FileFilter[] = [], folder = false): Promise<FileInfo | null> {
    const params: Record<string, unknown> = { title, filters };
    if (folder) params.folder = true;
    const reply = await this.bridge.request('pickFile', params);
    if (reply.cancelled) return null;
    return { path: String(reply.path), name: String(reply.name), size: Number(reply.size ?? 0) };
  }

  /** The files of the drop that just happened, as the window saw them; empty when none. */
  async takeDroppedFiles(): Promise<DroppedFile[]> {
    const reply = await this.bridge.request('takeDroppedFiles');
    return ((reply.files as DroppedFile[] | undefined) ?? []).map((file) => ({
      path: String(file.path),
      name: String(file.name),
      size: Number(file.size ?? 0),
      folder: Boolean(file.folder),
    }));
  }

  /** The chosen path, or null when the user cancelled. */
  async saveFile(title: string, defaultName: string, filters: FileFilter[] = [], defaultExt = ''): Promise<string | null> {
    const reply = await this.bridge.request('saveFile', { title, defaultName, defaultExt, filters });
    return reply.cancelled ? null : String(reply.path);
  }

  async openExternal(url: string): Promise<void> {
    await this.bridge.request('openExternal', { url });
  }

  // database
  async dbOpen(leftPath: string, rightPath: string): Promise<Overview> {
    return member<Overview>(await this.bridge.request('db.open', { leftPath, rightPath }), 'result');
  }

  async dbStructure(left: string, right: string): Promise<Structure | null> {
    return member<Structure | null>(await this.bridge.request('db.structure', { left, right }), 'diff');
  }

  async tableCompare(left: string, right: string, onProgress?: ProgressListener, options: CompareOptions = {}): Promise<CompareSummary> {
    return member<CompareSummary>(await this.bridge.request('table.compare', { left, right, ...options }, { onProgress }), 'summary');
  }

  async tablePage(offset: number, limit: number, filter: string, search = ''): Promise<DiffPage> {
    return member<DiffPage>(await this.bridge.request('table.page', { offset, limit, filter, ...(search ? { search } : {}) }), 'page');
  }

  /** Stops the command the worker runs; false when none was running. */
  async cancel(): Promise<boolean> {
    const reply = await this.bridge.request('cancel');
    return reply.running === true;
  }

  async copyRows(direction: string, table: string, rows: number[]): Promise<RowsCopied> {
    return member<RowsCopied>(await this.bridge.request('db.copyRows', { direction, table, rows }), 'result');
  }

  async migrationSql(direction: string, includeDrops: boolean, outputPath = ''): Promise<MigrationPreview> {
    return member<MigrationPreview>(
      await this.bridge.request('db.migrationSql', { direction, includeDrops, outputPath }),
      'result',
    );
  }

  async applySync(direction: string, includeDrops: boolean): Promise<SyncResult> {
    return member<SyncResult>(await this.bridge.request('db.applySync', { direction, includeDrops }), 'result');
  }

  async exportReport(outputPath: string): Promise<ReportResult> {
    return member<ReportResult>(await this.bridge.request('db.exportReport', { outputPath }), 'result');
  }

  // JSON
  async jsonOpen(leftPath: string, rightPath: string, listing: ListingParams, onProgress?: ProgressListener): Promise<JsonSnapshot> {
    return member<JsonSnapshot>(
      await this.bridge.request('json.open', { leftPath, rightPath, ...listing }, { onProgress }),
      'result',
    );
  }

  async jsonChildren(parentId: string, offset: number, listing: ListingParams): Promise<ChildPage> {
    return member<ChildPage>(await this.bridge.request('json.children', { parentId, offset, ...listing }), 'result');
  }

  async jsonSlice(side: Side, nodeId: string, maxBytes = 65536): Promise<SliceResult> {
    return member<SliceResult>(await this.bridge.request('json.slice', { side, nodeId, maxBytes }), 'result');
  }

  async jsonStep(currentId: string, delta: number, listing: ListingParams): Promise<StepResult> {
    return member<StepResult>(await this.bridge.request('json.stepDiff', { currentId, delta, ...listing }), 'result');
  }

  async jsonSetMatch(overrides: Record<string, string>, listing: ListingParams): Promise<JsonSnapshot> {
    return member<JsonSnapshot>(await this.bridge.request('json.setMatch', { overrides, ...listing }), 'result');
  }

  async jsonCopy(from: Side, nodeIds: string[], listing: ListingParams): Promise<JsonSnapshot> {
    return member<JsonSnapshot>(await this.bridge.request('json.copyNodes', { from, nodeIds, ...listing }), 'result');
  }

  async jsonUndo(side: Side, listing: ListingParams): Promise<JsonSnapshot> {
    return member<JsonSnapshot>(await this.bridge.request('json.undo', { side, ...listing }), 'result');
  }

  async jsonRedo(side: Side, listing: ListingParams): Promise<JsonSnapshot> {
    return member<JsonSnapshot>(await this.bridge.request('json.redo', { side, ...listing }), 'result');
  }

  async jsonSwap(listing: ListingParams): Promise<JsonSnapshot> {
    return member<JsonSnapshot>(await this.bridge.request('json.swap', { ...listing }), 'result');
  }

  async jsonSave(side: Side, outputPath = ''): Promise<SaveResult> {
    return member<SaveResult>(await this.bridge.request('json.save', { side, outputPath }), 'result');
  }
}
