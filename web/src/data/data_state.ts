// The data page's one state object and the page surface its panels share. Only the page
// module creates them; each panel reads and writes the state and reaches what another
// panel shows through DataPage, so no panel imports another. Sides are left and right
// here; the JSON commands name them "a" and "b", and only protocolSide() translates.
import type { ArrayMatch, JsonSnapshot, ListingParams, Side } from '../api';
import type { LaunchPaths } from '../shared/launch';
import type { PageFrame } from '../shared/page_frame';
import type { TreeModel } from './tree_model';

export type DocumentSide = 'left' | 'right';
export type StatusFilter = 'all' | 'changed' | 'leftOnly' | 'rightOnly';

export interface DataState {
  paths: LaunchPaths | null;
  snapshot: JsonSnapshot | null;
  onlyDiff: boolean;
  statusFilter: StatusFilter;
  /** The search, lower-cased. */
  query: string;
  /** Ids of the selected rows (copy works on all of them); the focus row is the cursor. */
  selected: Set<string>;
  focusIndex: number;
  /** Where a Shift selection starts. */
  anchorIndex: number;
  /** The difference stepped to last, with its place among all of them. */
  currentDifference: { id: string; index: number; total: number } | null;
  /** The side the last copy, undo or redo changed: Ctrl+Z, Ctrl+Y and Ctrl+S act on it. */
  lastEditedSide: DocumentSide;
  /** A command that changes the documents is running. */
  busy: boolean;
}

export function createDataState(): DataState {
  return {
    paths: null,
    snapshot: null,
    onlyDiff: true,
    statusFilter: 'all',
    query: '',
    selected: new Set(),
    focusIndex: -1,
    anchorIndex: -1,
    currentDifference: null,
    lastEditedSide: 'right',
    busy: false,
  };
}

export const kPageSize = 200;
export const kRowHeight = 26;

/** What the panels reach of the page: frame, state, the outline's rows and the moves that span panels. */
export interface DataPage {
  readonly frame: PageFrame;
  readonly state: DataState;
  readonly model: TreeModel;
  /** The listing filters of the state, as the JSON commands take them. */
  listing(): ListingParams;
  /** The listing plus the rows opened now, for commands that answer with a new snapshot. */
  snapshotParams(): ListingParams;
  /** Shows a new snapshot; `fresh` drops the selection (a newly opened pair). */
  applySnapshot(next: JsonSnapshot, fresh?: boolean): void;
  /** Lists the rows again under the state's filters, keeping open what is still listed. */
  reloadListing(): Promise<void>;
  step(delta: number): Promise<void>;
  /** Moves the focus to a row, selects it alone and shows it. */
  focusRow(index: number, align?: 'nearest' | 'center'): void;
  /** The selection or focus changed: outline, detail and buttons follow. */
  selectionChanged(): void;
  updateButtons(): void;
  updateStatus(): void;
}

export function protocolSide(side: DocumentSide): Side {
  return side === 'left' ? 'a' : 'b';
}

export function otherSide(side: DocumentSide): DocumentSide {
  return side === 'left' ? 'right' : 'left';
}

/** How an array's elements are matched, in a few words; ✎ marks the user's choice. */
export function matchText(match: ArrayMatch): string {
  if (match.mode === 'key') return `by ${match.field}${match.auto ? '' : ' ✎'}`;
  return match.mode === 'order' ? `by order${match.auto ? '' : ' ✎'}` : 'by position ✎';
}
