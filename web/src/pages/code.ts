// The folders and code page: two folders as one tree with statuses, counts, filters,
// ignore patterns and expand/collapse; a file pair opens in the code view (the shared
// diff editor with syntax colours). Files and folders can be copied between the sides and
// moved to the Trash. Launched with two files, the code view shows at once.
import { buildFrame, badge } from '../shared/page_frame';
import { confirmDialog, pathLine } from '../shared/confirm';
import { toolButton } from '../shared/controls';
import { h, replaceChildren } from '../shared/dom';
import { formatBytes, formatCount, formatMs } from '../shared/format';
import { Shortcuts, withKeys } from '../shared/keys';
import { statusLook } from '../shared/status';
import { VirtualList } from '../shared/virtual_list';
import { FileSides, type FsSession, type Side } from '../shared/file_sides';
import { openPageSession } from '../shared/page_session';
import { showDiff, type DiffViewHandle } from '../text/diff_view';
import { noIgnoring } from '../text/line_diff';
import {
  FolderScan,
  filesBelow,
  initiallyOpen,
  parsePatterns,
  rootNode,
  updateAncestors,
  visibleRows,
  type FolderNode,
  type VisibleRow,
} from '../code/folder_model';
import '../text/diff_view.css';
import './code.css';

const kRowHeight = 26;
const kDefaultIgnore = '.git, .svn, .hg, node_modules, __pycache__, .DS_Store';

const frame = buildFrame({
  statusSegments: ['counts', 'current', 'elapsed', 'unsaved'],
  describeCommand: (command) =>
    ({ 'fs.list': 'Listing…', 'fs.compare': 'Comparing…', 'fs.read': 'Reading…', 'fs.write': 'Writing…', 'fs.delete': 'Moving to the Trash…', 'fs.mkdir': 'Making a folder…' })[command] ??
    'Working…',
});
const { banners, content, statusBar, toolRow, bridge, progress } = frame;
statusBar.setLegend(h('div', { className: 'legend', 'aria-label': 'Legend' }, badge('same'), badge('different'), badge('leftOnly'), badge('rightOnly'), badge('unavailable', 'binary')));
content.classList.add('code-content');
const files = new FileSides(bridge);

let session: FsSession | null = null;
let root: FolderNode = rootNode();
let open = new Set<string>();
let hideSame = false;
let rows: VisibleRow[] = [];
let selectedPath: string | null = null;
let scan: FolderScan | null = null;
let busy = false;
let diffView: DiffViewHandle | null = null;

// ---- folder tools ---------------------------------------------------------------------

const hideSameBox = h('input', { type: 'checkbox', id: 'hide-same' });
hideSameBox.addEventListener('change', () => {
  hideSame = hideSameBox.checked;
  redraw();
});
const ignoreInput = h('input', { type: 'text', id: 'ignore-patterns', value: kDefaultIgnore, title: 'Names to leave out, separated by commas; * and ? are wildcards', 'aria-label': 'Ignore patterns', spellcheck: 'false' });
ignoreInput.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') void rescanAll();
});
const rescanButton = toolButton('rescan', 'Rescan', 'Walk both folders again with these ignore patterns', () => void rescanAll());
const expandAll = toolButton('expand-all', '⊞', 'Open every folder', () => setAllOpen(true), 'icon');
const collapseAll = toolButton('collapse-all', '⊟', 'Close every folder', () => setAllOpen(false), 'icon');
const prevButton = toolButton('prev-entry', '▲', withKeys('Previous difference', ['Shift+F7', 'Alt+ArrowUp']), () => stepDifference(-1), 'icon');
const nextButton = toolButton('next-entry', '▼', withKeys('Next difference', ['F7', 'Alt+ArrowDown']), () => stepDifference(1), 'icon');
const openButton = toolButton('open-pair', 'Open', withKeys('Compare the selected file pair', ['Enter']), () => void openSelected());
const copyRight = toolButton('copy-entry-right', 'Copy →', withKeys('Copy the selected file or folder to the right', ['Alt+ArrowRight']), () => void copySelected('left'));
const copyLeft = toolButton('copy-entry-left', '← Copy', withKeys('Copy the selected file or folder to the left', ['Alt+ArrowLeft']), () => void copySelected('right'));
const deleteLeft = toolButton('delete-left', 'Delete left', 'Move the selected left file or folder to the Trash', () => void deleteSelected('left'), 'danger');
const deleteRight = toolButton('delete-right', 'Delete right', 'Move the selected right file or folder to the Trash', () => void deleteSelected('right'), 'danger');
const folderTools = h(
  'div',
  { className: 'tool-group', id: 'folder-tools' },
  h('label', { className: 'check', title: 'Hide files and folders that are the same on both sides' }, hideSameBox, 'Hide same'),
  h('label', { className: 'ignore-field' }, h('span', { className: 'muted' }, 'Ignore'), ignoreInput),
  rescanButton,
  h('span', { className: 'sep' }),
  expandAll,
  collapseAll,
  prevButton,
  nextButton,
  h('span', { className: 'sep' }),
  openButton,
  copyRight,
  copyLeft,
  h('span', { className: 'spacer' }),
  deleteLeft,
  deleteRight,
);

// ---- tree -----------------------------------------------------------------------------

const list = new VirtualList({ rowHeight: kRowHeight, renderRow: (index) => renderRow(index), label: 'Both folders', className: 'ftree' });
const treeHead = h('div', { className: 'ftree-head' }, h('div', null, 'Name'), h('div', { className: 'left' }, 'Left'), h('div', { className: 'right' }, 'Right'), h('div', null, 'Status'));
const treePane = h('section', { className: 'tree-pane', id: 'tree-pane' }, treeHead, list.element);
const diffArea = h('section', { className: 'diff-area', id: 'diff-area', hidden: true });
const diffTools = h('div', { className: 'tool-group' });
const backButton = toolButton('back-to-folders', '← Folders', withKeys('Back to the folder tree', ['Escape']), () => closeDiff());
const diffToolRow = h('div', { className: 'tool-group', id: 'diff-tools', hidden: true }, backButton, h('span', { className: 'sep' }), diffTools);
replaceChildren(toolRow, folderTools, diffToolRow);
folderTools.hidden = true;

function sideCell(entry: FolderNode['left'], side: string): HTMLElement {
  if (!entry) return h('div', { className: `cell side ${side} gone` });
  return h(
    'div',
    { className: `cell side ${side}`, title: entry.mtime ? new Date(entry.mtime).toLocaleString() : null },
    entry.dir ? h('span', { className: 'muted' }, 'folder') : formatBytes(entry.size),
    entry.mtime ? h('span', { className: 'muted mtime' }, new Date(entry.mtime).toLocaleDateString()) : null,
  );
}

function statusOf(node: FolderNode): string {
  return node.status === 'binary' ? 'unavailable' : node.status === 'pending' ? 'pending' : node.status;
}

function renderRow(index: number): HTMLElement {
  const { node, open: isOpen } = rows[index];
  const status = statusOf(node);
  const look = status === 'pending' ? { symbol: '…', label: 'comparing', className: 'st-pending' } : statusLook(status);
  const toggle = node.dir && node.children.length
    ? h('button', { type: 'button', className: 'toggle', tabindex: '-1', 'aria-label': isOpen ? 'Close' : 'Open' }, isOpen ? '▾' : '▸')
    : h('span', { className: 'toggle-space' });
  toggle.addEventListener('click', (event) => {
    event.stopPropagation();
    toggleFolder(node);
  });
  const label = node.status === 'binary' ? 'binary, differs' : node.note ?? look.label;
  const counts = node.dir && node.counts && node.status !== 'same' && !node.note
    ? h(
        'span',
        { className: 'counts' },
        node.counts.different + node.counts.binary ? h('span', { className: 'c-changed' }, `≠${formatCount(node.counts.different + node.counts.binary)}`) : null,
        node.counts.rightOnly ? h('span', { className: 'c-added' }, `+${formatCount(node.counts.rightOnly)}`) : null,
        node.counts.leftOnly ? h('span', { className: 'c-removed' }, `−${formatCount(node.counts.leftOnly)}`) : null,
      )
    : null;
  const element = h(
    'div',
    {
      className: `vrow ftree-row status-${status}`,
      role: 'row',
      'data-path': node.path,
      'data-status': node.status,
      'data-kind': node.dir ? 'folder' : 'file',
      'aria-selected': String(node.path === selectedPath),
      'aria-level': node.depth + 1,
      'aria-expanded': node.dir ? String(isOpen) : null,
    },
    h(
      'div',
      { className: 'cell name', style: `padding-left:${4 + node.depth * 16}px`, title: node.path },
      toggle,
      h('span', { className: `sym ${look.className}`, title: look.label }, look.symbol),
      h('span', { className: `icon ${node.dir ? 'folder' : 'file'}`, 'aria-hidden': 'true' }, node.dir ? '▤' : '·'),
      h('span', { className: 'label' }, node.name),
      counts,
    ),
    sideCell(node.left, 'left'),
    sideCell(node.right, 'right'),
    h('div', { className: 'cell status' }, status === 'pending' ? h('span', { className: 'muted' }, 'comparing…') : badge(status, label)),
  );
  element.addEventListener('click', () => select(node.path));
  element.addEventListener('dblclick', () => (node.dir ? toggleFolder(node) : void openSelected()));
  return element;
}

function redraw(): void {
  rows = visibleRows(root, open, hideSame);
  list.setCount(rows.length);
  updateTools();
  updateCounts();
}

function updateCounts(): void {
  const counts = root.counts;
  statusBar.set(
    'counts',
    h('strong', null, `${formatCount(counts.different + counts.binary + counts.leftOnly + counts.rightOnly)} differing files`),
    ` · ${formatCount(counts.different)} different · ${formatCount(counts.leftOnly)} left only · ${formatCount(counts.rightOnly)} right only · ${formatCount(counts.binary)} binary · ${formatCount(counts.same)} same`,
  );
}

function selectedNode(): FolderNode | null {
  return rows.find((row) => row.node.path === selectedPath)?.node ?? null;
}

function updateTools(): void {
  const node = selectedNode();
  const idle = !busy;
  openButton.disabled = !idle || !node || node.dir;
  copyRight.disabled = !idle || !node || !node.left;
  copyLeft.disabled = !idle || !node || !node.right;
  deleteLeft.disabled = !idle || !node || !node.left;
  deleteRight.disabled = !idle || !node || !node.right;
  rescanButton.disabled = !idle;
}

function select(path: string | null, scroll = false): void {
  selectedPath = path;
  const index = rows.findIndex((row) => row.node.path === path);
  // One drawing per move: scrolling draws the rows, otherwise they are drawn again here.
  if (scroll && index >= 0) list.scrollToIndex(index, 'center');
  else list.refresh();
  updateTools();
  const node = selectedNode();
  statusBar.set('current', node ? node.path : '');
}

function toggleFolder(node: FolderNode, force?: boolean): void {
  if (!node.dir) return;
  const want = force ?? !open.has(node.path);
  if (want) open.add(node.path);
  else open.delete(node.path);
  redraw();
}

function setAllOpen(value: boolean): void {
  open = new Set();
  if (value) {
    const visit = (node: FolderNode) => node.children.forEach((child) => child.dir && (open.add(child.path), visit(child)));
    visit(root);
  }
  redraw();
}

/** Every differing file (and one-sided folder) in tree order; opens the folders on the way. */
function stepDifference(delta: 1 | -1): void {
  const all: FolderNode[] = [];
  const visit = (node: FolderNode) =>
    node.children.forEach((child) => {
      if (child.dir && (child.status === 'leftOnly' || child.status === 'rightOnly' || child.note)) all.push(child);
      else if (child.dir) visit(child);
      else if (child.status !== 'same' && child.status !== 'pending') all.push(child);
    });
  visit(root);
  if (all.length === 0) return;
  const at = all.findIndex((node) => node.path === selectedPath);
  const target = all[at < 0 ? (delta > 0 ? 0 : all.length - 1) : (at + delta + all.length) % all.length];
  let opened = false;
  for (let parent = target.parent; parent && parent.parent; parent = parent.parent) {
    if (!open.has(parent.path)) opened = true;
    open.add(parent.path);
  }
  if (opened || (hideSame && !rows.some((row) => row.node === target))) redraw();
  select(target.path, true);
  statusBar.set('current', `Difference ${all.indexOf(target) + 1} of ${formatCount(all.length)}: ${target.path}`);
}

// ---- scanning -------------------------------------------------------------------------

async function scanFrom(node: FolderNode): Promise<void> {
  scan?.stop();
  // The tree is redrawn at most a few times a second while the scan runs.
  let lastDraw = 0;
  const current = new FolderScan(files, parsePatterns(ignoreInput.value), (state) => {
    const now = performance.now();
    if (now - lastDraw < 400) return;
    lastDraw = now;
    const fraction = state.toCompare ? state.compared / state.toCompare : null;
    progress.update(fraction, state.toCompare ? `Comparing files: ${formatCount(state.compared)} of ${formatCount(state.toCompare)}` : `Listing folders: ${formatCount(state.folders)} folders, ${formatCount(state.files)} files`);
    if (state.toCompare === 0) redraw();
    else list.refresh();
  });
  scan = current;
  busy = true;
  updateTools();
  progress.start('Listing folders…');
  try {
    await current.scan(node);
    updateAncestors(node);
    if (current.truncated) {
      banners.show('info', 'Not every folder was compared', 'The folders are very deep or very large (a link may lead back to a folder above it); the deepest folders, or the entries past the limit, are left out.', { key: 'truncated' });
    }
  } finally {
    const elapsed = progress.done();
    busy = false;
    if (scan === current) scan = null;
    statusBar.set('elapsed', `Compared in ${formatMs(elapsed)}`);
  }
}

async function rescanAll(): Promise<void> {
  if (busy) return;
  root = rootNode();
  try {
    await scanFrom(root);
    open = initiallyOpen(root);
    redraw();
  } catch (error) {
    banners.error('Could not compare the folders', error, [{ label: 'Try again', run: () => void rescanAll() }]);
    redraw();
  }
}

/** Walks one entry again after it changed on disk (copy, delete, save). */
async function refreshNode(node: FolderNode): Promise<void> {
  const parent = node.parent ?? root;
  const kept = new Set(open);
  await scanFrom(parent);
  open = kept;
  redraw();
}

// ---- actions --------------------------------------------------------------------------

const sideName = (side: Side) => (side === 'left' ? 'left' : 'right');
const fullPath = (side: Side, node: FolderNode) => `${side === 'left' ? session!.left.path : session!.right.path}/${node.path}`;

async function copySelected(from: Side): Promise<void> {
  const node = selectedNode();
  if (!node || busy || !session) return;
  const to: Side = from === 'left' ? 'right' : 'left';
  if (!(from === 'left' ? node.left : node.right)) return;
  const sourceIsDir = !!(from === 'left' ? node.left?.dir : node.right?.dir);
  const targetExists = !!(to === 'left' ? node.left : node.right);
  const sourceFiles = sourceIsDir ? filesBelow(node).filter((file) => (from === 'left' ? file.left : file.right)) : [node];
  const agreed = await confirmDialog({
    title: `Copy ${sourceIsDir ? 'the folder' : 'the file'} to the ${sideName(to)}?`,
    body: [
      h('p', null, 'From'),
      pathLine(fullPath(from, node)),
      h('p', null, 'To'),
      pathLine(fullPath(to, node)),
      h('p', null, sourceIsDir ? `${formatCount(sourceFiles.length)} files are written; files of the same name there are replaced.` : targetExists ? 'The file there is replaced (no backup copy is made).' : 'A new file is made.'),
    ],
    confirmLabel: 'Copy',
  });
  if (!agreed) return;
  busy = true;
  updateTools();
  progress.start(`Copying to the ${sideName(to)}…`);
  let bytes = 0;
  let done = 0;
  try {
    if (sourceIsDir) {
      await files.mkdir(to, node.path);
      const folders = new Set<string>();
      const visit = (current: FolderNode) => current.children.forEach((child) => child.dir && (from === 'left' ? child.left?.dir : child.right?.dir) && (folders.add(child.path), visit(child)));
      visit(node);
      for (const folder of folders) await files.mkdir(to, folder);
    }
    for (const file of sourceFiles) {
      const read = await files.read(from, file.path);
      await files.write(to, file.path, read.bytes);
      bytes += read.bytes.length;
      done++;
      progress.update(done / sourceFiles.length, `Copying ${formatCount(done)} of ${formatCount(sourceFiles.length)}`);
    }
    progress.done();
    busy = false;
    banners.show('ok', `Copied to the ${sideName(to)}`, `${formatCount(done)} ${done === 1 ? 'file' : 'files'}, ${formatBytes(bytes)} written under ${fullPath(to, node)}.`, { key: 'copied' });
  } catch (error) {
    progress.done();
    busy = false;
    banners.error(`Copying stopped after ${formatCount(done)} files`, error);
  }
  await refreshNode(node).catch((error) => banners.error('Could not compare again', error));
}

async function deleteSelected(side: Side): Promise<void> {
  const node = selectedNode();
  if (!node || busy || !session) return;
  const entry = side === 'left' ? node.left : node.right;
  if (!entry) return;
  const agreed = await confirmDialog({
    title: `Move the ${sideName(side)} ${entry.dir ? 'folder' : 'file'} to the Trash?`,
    body: [pathLine(fullPath(side, node)), h('p', null, entry.dir ? 'The folder and everything in it go to the Trash, from where they can be restored.' : 'The file goes to the Trash, from where it can be restored.')],
    confirmLabel: 'Move to Trash',
    danger: true,
  });
  if (!agreed) return;
  busy = true;
  updateTools();
  try {
    await files.remove(side, node.path);
    banners.show('ok', 'Moved to the Trash', fullPath(side, node), { key: 'deleted' });
  } catch (error) {
    banners.error('Could not move it to the Trash', error);
  }
  busy = false;
  await refreshNode(node).catch((error) => banners.error('Could not compare again', error));
}

async function openSelected(): Promise<void> {
  const node = selectedNode();
  if (!node || node.dir || (!node.left && !node.right) || !session) return;
  treePane.hidden = true;
  diffArea.hidden = false;
  folderTools.hidden = true;
  diffToolRow.hidden = false;
  banners.clear();
  diffView = await showDiff(
    frame,
    files,
    { path: node.path, missing: !node.left ? 'left' : !node.right ? 'right' : undefined, leftName: node.name, rightName: node.name, leftPath: fullPath('left', node), rightPath: fullPath('right', node) },
    { textMode: false, options: noIgnoring, wrap: false },
    diffArea,
    diffTools,
  );
}

async function closeDiff(): Promise<void> {
  if (!diffView) return;
  if (diffView.dirty()) {
    const leave = await confirmDialog({ title: 'Leave without saving?', body: [h('p', null, 'The edited text has not been saved; going back to the folders drops the edits.')], confirmLabel: 'Drop the edits', danger: true });
    if (!leave) return;
  }
  diffView.destroy();
  diffView = null;
  diffArea.hidden = true;
  treePane.hidden = false;
  diffToolRow.hidden = true;
  folderTools.hidden = false;
  banners.clear();
  statusBar.set('unsaved', '');
  frame.topBar.setSides({ name: session!.left.name, path: session!.left.path, kind: 'folder' }, { name: session!.right.name, path: session!.right.path, kind: 'folder' });
  const node = selectedNode();
  // A save may have changed the pair, or made the file on the side that lacked it.
  if (node && (!node.left || !node.right)) {
    await refreshNode(node).catch((error) => banners.error('Could not compare again', error));
  } else if (node) {
    try {
      const result = await files.compare(node.path);
      node.status = result.same ? 'same' : result.binary ? 'binary' : 'different';
      updateAncestors(node);
    } catch {
      // The status stays as it was.
    }
  }
  redraw();
  list.element.focus();
}

// ---- keys -----------------------------------------------------------------------------

const shortcuts = new Shortcuts();
const inTree = () => !treePane.hidden;
shortcuts.add(['F7', 'Alt+ArrowDown'], () => inTree() && stepDifference(1), true);
shortcuts.add(['Shift+F7', 'Alt+ArrowUp'], () => inTree() && stepDifference(-1), true);
shortcuts.add(['Alt+ArrowRight'], () => inTree() && void copySelected('left'));
shortcuts.add(['Alt+ArrowLeft'], () => inTree() && void copySelected('right'));
// Escape in the editor's search panel only closes that panel.
shortcuts.add(['Escape'], (event) => {
  if (inTree() || (event.target instanceof Element && event.target.closest('.cm-panels'))) return;
  void closeDiff();
}, true);
list.element.addEventListener('keydown', (event) => {
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  const index = rows.findIndex((row) => row.node.path === selectedPath);
  const node = index >= 0 ? rows[index].node : null;
  const move = (to: number) => {
    if (rows.length === 0) return;
    const clamped = Math.max(0, Math.min(rows.length - 1, to));
    select(rows[clamped].node.path, true);
  };
  switch (event.key) {
    case 'ArrowDown':
      move(index + 1);
      break;
    case 'ArrowUp':
      move(index < 0 ? 0 : index - 1);
      break;
    case 'ArrowRight':
      if (node?.dir) toggleFolder(node, true);
      break;
    case 'ArrowLeft':
      if (node?.dir && open.has(node.path)) toggleFolder(node, false);
      else if (node?.parent && node.parent.parent) select(node.parent.path, true);
      break;
    case 'Enter':
      if (node?.dir) toggleFolder(node);
      else void openSelected();
      break;
    default:
      return;
  }
  event.preventDefault();
});

// ---- start ----------------------------------------------------------------------------

async function start(): Promise<void> {
  session = await openPageSession(frame, files, {
    failedBanner: 'Could not open the paths',
    failed: ['The paths could not be opened', 'Choose both sides in the launcher.'],
    none: ['Nothing to compare', 'Start Zentrel with two folders or two files, or choose them in the launcher.'],
    choose: 'Choose folders or files…',
  });
  if (!session) return;
  if (session.kind === 'files') {
    replaceChildren(content, diffArea);
    diffArea.hidden = false;
    replaceChildren(toolRow, diffTools);
    frame.topBar.setSides({ name: session.left.name, path: session.left.path, size: session.left.size }, { name: session.right.name, path: session.right.path, size: session.right.size });
    diffView = await showDiff(
      frame,
      files,
      { path: '', leftName: session.left.name, rightName: session.right.name, leftPath: session.left.path, rightPath: session.right.path },
      { textMode: false, options: noIgnoring, wrap: false },
      diffArea,
      diffTools,
    );
    return;
  }
  replaceChildren(content, treePane, diffArea);
  folderTools.hidden = false;
  frame.topBar.setSides({ name: session.left.name, path: session.left.path, kind: 'folder' }, { name: session.right.name, path: session.right.path, kind: 'folder' });
  await rescanAll();
  list.element.focus();
}

window.addEventListener('beforeunload', (event) => {
  if (diffView?.dirty()) {
    event.preventDefault();
    event.returnValue = '';
  }
});

void start();
