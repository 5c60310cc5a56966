// The database page's one state object and the page surface its panels share. Only the
// page module creates them; each panel reads and writes the state and calls back through
// DbPage for what another panel shows, so no panel imports another.
import type { CompareSummary, DiffRow, Overview, OverviewItem } from '../api';
import type { PagedRows } from '../shared/paged_rows';
import type { LaunchPaths } from '../shared/launch';
import type { PageFrame } from '../shared/page_frame';

export type OverviewFilter = 'all' | 'different' | 'leftOnly' | 'rightOnly' | 'same' | 'unavailable';
export type RowFilter = 'all' | 'changed' | 'leftOnly' | 'rightOnly' | 'same';
export type Tab = 'structure' | 'rows' | 'migration';
export type Direction = 'leftToRight' | 'rightToLeft';

export interface DbState {
  paths: LaunchPaths | null;
  overview: Overview | null;
  /** Both files are read by the columnar engine: no migration and no report. */
  columnar: boolean;
  overviewFilter: OverviewFilter;
  /** The table search, lower-cased. */
  search: string;
  selectedItem: OverviewItem | null;
  tab: Tab;
  /** A command that would queue behind the worker's long one is running. */
  busy: boolean;
  /** Columns that one side lacks, from the structure of the selected pair. */
  absentColumns: { left: Set<string>; right: Set<string> };
  /** The row comparison of the selected pair, when one ran. */
  summary: CompareSummary | null;
  rowFilter: RowFilter;
  rows: PagedRows<DiffRow> | null;
  selectedRow: number;
  /** The difference stepped to last: its index among the differences and its row in the list. */
  currentDifference: { index: number; row: number } | null;
  /** Merge positions of differences by their index, found by binary search and kept. */
  diffSeqCache: Map<number, number>;
  migrationLoaded: boolean;
  direction: Direction;
  includeDrops: boolean;
}

export function createDbState(): DbState {
  return {
    paths: null,
    overview: null,
    columnar: false,
    overviewFilter: 'all',
    search: '',
    selectedItem: null,
    tab: 'structure',
    busy: false,
    absentColumns: { left: new Set(), right: new Set() },
    summary: null,
    rowFilter: 'all',
    rows: null,
    selectedRow: -1,
    currentDifference: null,
    diffSeqCache: new Map(),
    migrationLoaded: false,
    direction: 'leftToRight',
    includeDrops: true,
  };
}

/** What the panels reach of the page: its frame, its state, and the moves that span panels. */
export interface DbPage {
  readonly frame: PageFrame;
  readonly state: DbState;
  selectItem(item: OverviewItem): void;
  showTab(tab: Tab): void;
  updateStatus(): void;
  /** Next (1) or previous (-1) difference: among the rows on the rows tab, else among the pairs. */
  stepDifference(delta: number): void;
  /** Opens both files again; the selected pair stays selected where it still exists. */
  openDatabases(): Promise<void>;
  /** Shows a fresh overview (after open or sync), selecting `previous` again where it exists. */
  applyOverview(opened: Overview, previous: OverviewItem | null): void;
  /** Disables a button that needs the worker idle, or that cannot act now (`blocked`). */
  block(element: HTMLButtonElement, blocked: boolean): void;
}

export function canCompareRows(item: OverviewItem): boolean {
  return item.left !== null && item.right !== null && item.status !== 'unavailable';
}
