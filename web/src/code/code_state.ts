// The folders and code page's one state object and the page surface its parts share. Only
// the page module creates them; the folder tree and the entry actions read and write the
// state and reach each other through CodePage, so neither imports the other.
import type { FileSides, FsSession } from '../shared/file_sides';
import type { PageFrame } from '../shared/page_frame';
import type { DiffViewHandle } from '../text/diff_view';
import { kShowAll, rootNode, type CompareBy, type FolderNode, type FolderScan, type ShownKind, type VisibleRow } from './folder_model';

export interface CodeState {
  session: FsSession | null;
  root: FolderNode;
  /** Paths of the open folders. */
  open: Set<string>;
  hideSame: boolean;
  /** The statuses the "Show" choices list. */
  shown: Set<ShownKind>;
  /** How files are compared by the next full scan, and how the last one compared them. */
  compareBy: CompareBy;
  comparedBy: 'sizeTime' | 'content';
  /** When the tree was last compared (ms since 1970), for the report. */
  comparedAt: number;
  /** The rows the tree shows now, from root, open, hideSame and shown. */
  rows: VisibleRow[];
  selectedPath: string | null;
  /** The walk of the folders that runs now. */
  scan: FolderScan | null;
  /** A scan, copy or move to the Trash runs: the tools that change files wait. */
  busy: boolean;
  /** The file pair open in the code view. */
  diffView: DiffViewHandle | null;
}

export function createCodeState(): CodeState {
  return {
    session: null,
    root: rootNode(),
    open: new Set(),
    hideSame: false,
    shown: new Set(kShowAll),
    compareBy: 'auto',
    comparedBy: 'content',
    comparedAt: 0,
    rows: [],
    selectedPath: null,
    scan: null,
    busy: false,
    diffView: null,
  };
}

export interface CodePage {
  readonly frame: PageFrame;
  readonly state: CodeState;
  readonly files: FileSides;
  /** Builds the rows again from the tree and draws them, the tools and the counts. */
  redraw(): void;
  updateTools(): void;
  /** The selected row's node, when it is listed. */
  selectedNode(): FolderNode | null;
  /** Walks the node's parent again after it changed on disk (copy, delete, save). */
  refreshNode(node: FolderNode): Promise<void>;
  openSelected(): Promise<void>;
}

/** The full path of a node on one side. */
export function fullPath(state: CodeState, side: 'left' | 'right', node: FolderNode): string {
  return `${side === 'left' ? state.session!.left.path : state.session!.right.path}/${node.path}`;
}
