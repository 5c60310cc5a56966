// The database page's one state object and the page surface its panels share. Only the
// page module creates them; each panel reads and writes the state and calls back through
// DbPage for what another panel shows, so no panel imports another.
import type { CompareOptions, CompareSummary, DiffRow, Overview, OverviewItem, Structure } from '../api';
import type { PagedRows } from '../shared/paged_rows';
import type { LaunchPaths } from '../shared/launch';
import type { PageFrame } from '../shared/page_frame';

export type OverviewFilter = 'all' | 'different' | 'leftOnly' | 'rightOnly' | 'same' | 'unavailable';
export type RowFilter = 'all' | 'changed' | 'leftOnly' | 'rightOnly' | 'same';
export type Tab = 'structure' | 'rows' | 'migration';
export type Direction = 'leftToRight' | 'rightToLeft';

/** What the next row comparison compares, chosen on the rows tab. */
export interface CompareChoice {
  /** Columnar files: the columns rows pair by; null pairs them by position. */
  keyColumns: string[] | null;
  sharedOnly: boolean;
  ignoreColumns: string[];
  /** Absolute; 0 compares numbers exactly. */
  tolerance: number;
}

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
  /** The structure of the selected pair, once read. */
  structure: Structure | null;
  compareChoice: CompareChoice;
  /** Rows shown only where some value contains this text (SQLite pairs). */
  rowSearch: string;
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
    structure: null,
    compareChoice: defaultCompareChoice(null),
    rowSearch: '',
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

/**
 * The choice a pair starts with: every column compared exactly, rows paired as the engine
 * does; only the shared columns when the two tables differ in which columns they have and
 * in nothing else about their columns.
 */
export function defaultCompareChoice(structure: Structure | null): CompareChoice {
  const columns = structure?.columns ?? [];
  const oneSided = columns.some((column) => column.status === 'leftOnly' || column.status === 'rightOnly');
  const sharedOnly = oneSided && columns.every((column) => column.status !== 'different');
  return { keyColumns: null, sharedOnly, ignoreColumns: [], tolerance: 0 };
}

/** The table.compare options of a choice; an untouched choice asks for nothing. */
export function compareOptionsOf(choice: CompareChoice): CompareOptions {
  const options: CompareOptions = {};
  if (choice.keyColumns && choice.keyColumns.length > 0) options.keyColumns = choice.keyColumns;
  if (choice.sharedOnly) options.columns = 'shared';
  if (choice.ignoreColumns.length > 0) options.ignoreColumns = choice.ignoreColumns;
  if (choice.tolerance > 0) options.numericTolerance = choice.tolerance;
  return options;
}

export function canCompareRows(item: OverviewItem): boolean {
  return item.left !== null && item.right !== null && item.status !== 'unavailable';
}
