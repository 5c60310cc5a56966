// The folders and code page: two folders as one tree with statuses, counts, filters,
// ignore patterns and expand/collapse; a file pair opens in the code view (the shared
// diff editor with syntax colours). Files and folders can be copied between the sides and
// moved to the Trash. Launched with two files, the code view shows at once. This module
// scans, switches between the tree (code/folder_tree.ts) and the code view, and owns the
// tools and keys around the page's one state.
import { toolButton } from '../shared/controls';
import { h, replaceChildren } from '../shared/dom';
import { FileSides } from '../shared/file_sides';
import { formatCount, formatMs, plural } from '../shared/format';
import { Shortcuts, withKeys } from '../shared/keys';
import { badge, buildFrame, legend } from '../shared/page_frame';
import { openPageSession, swapSessionSides } from '../shared/page_session';
import { rememberRecent } from '../shared/recent';
import { UnsavedGuard } from '../shared/unsaved_guard';
import { acceptSideDrops } from '../shared/side_drop';
import { popover } from '../shared/popover';
import { kTextStatuses, showDiff, type DiffTarget } from '../text/diff_view';
import { noIgnoring } from '../text/line_diff';
import { createCodeState, fullPath, type CodePage } from '../code/code_state';
import { copySelected, deleteSelected } from '../code/entry_actions';
import { exportFolderReport } from '../code/report_export';
import { FolderScan, initiallyOpen, kQuickCompareFiles, parsePatterns, rootNode, updateAncestors, visibleRows, type CompareBy, type FolderNode } from '../code/folder_model';
import { createFolderTree } from '../code/folder_tree';
import '../text/diff_view.css';
import './code.css';

const kDefaultIgnore = '.git, .svn, .hg, node_modules, __pycache__, .DS_Store';
// The tree is redrawn at most this often while a scan runs.
const kScanDrawMs = 400;

const frame = buildFrame({
  topBar: { onSwap: () => swapSessionSides(guard, 'code.html', state.session), swapTitle: 'Swap the left and right sides' },
  statusSegments: ['counts', 'current', 'elapsed', 'unsaved'],
  describeCommand: (command) =>
    ({ 'fs.list': 'Listing…', 'fs.compare': 'Comparing…', 'fs.read': 'Reading…', 'fs.write': 'Writing…', 'fs.delete': 'Moving to the Trash…', 'fs.mkdir': 'Making a folder…', 'fs.hash': 'Looking for renamed files…' })[command] ??
    'Working…',
});
const { banners, content, statusBar, toolRow, progress } = frame;
// The legend follows what is shown: the folder tree's statuses, or a file pair's.
const folderLegend = h('div', { className: 'legend', 'aria-label': 'Legend' }, badge('same'), badge('different'), badge('leftOnly'), badge('rightOnly'), badge('renamed'), badge('unavailable', 'binary'));
const textLegend = legend(kTextStatuses);
statusBar.setLegend(folderLegend);
content.classList.add('code-content');
const state = createCodeState();
const page: CodePage = {
  frame,
  state,
  files: new FileSides(frame.bridge),
  redraw,
  updateTools,
  selectedNode: () => state.rows.find((row) => row.node.path === state.selectedPath)?.node ?? null,
  refreshNode,
  openSelected,
};
const tree = createFolderTree(page);
const guard = new UnsavedGuard(frame.bridge, {
  unsavedSides: () => state.diffView?.unsavedSides() ?? [],
  save: (side) => state.diffView?.save(side) ?? Promise.resolve(true),
});

acceptSideDrops(frame, 'code.html', guard);

// ---- folder tools ---------------------------------------------------------------------

const hideSameBox = h('input', { type: 'checkbox', id: 'hide-same' });
hideSameBox.addEventListener('change', () => {
  state.hideSame = hideSameBox.checked;
  redraw();
});
// "Show": which statuses the tree lists, any combination; "Hide same" still works on top.
const showBoxes = (
  [
    ['different', 'Different', 'Files that differ (binary and renamed ones too)'],
    ['leftOnly', 'Left only', 'Files and folders only on the left'],
    ['rightOnly', 'Right only', 'Files and folders only on the right'],
    ['same', 'Same', 'Files that are the same on both sides'],
  ] as const
).map(([kind, label, title]) => {
  const box = h('input', { type: 'checkbox', id: `show-${kind}`, checked: true });
  box.addEventListener('change', () => {
    if (box.checked) state.shown.add(kind);
    else state.shown.delete(kind);
    redraw();
  });
  return h('label', { className: 'check', title }, box, label);
});
const compareSelect = h(
  'select',
  { id: 'compare-by', 'aria-label': 'Compare files by', title: `How file pairs are compared; automatic uses size and time above ${formatCount(kQuickCompareFiles)} files` },
  h('option', { value: 'auto' }, 'automatic'),
  h('option', { value: 'sizeTime' }, 'size and time'),
  h('option', { value: 'content' }, 'content'),
);
compareSelect.addEventListener('change', () => {
  state.compareBy = compareSelect.value as CompareBy;
  void rescanAll();
});
const ignoreInput = h('input', { type: 'text', id: 'ignore-patterns', value: kDefaultIgnore, title: 'Names to leave out, separated by commas; * and ? are wildcards', 'aria-label': 'Ignore patterns', spellcheck: 'false' });
// How to compare and what to leave out change seldom: they wait in the Options panel,
// which says on its button's tooltip what is in force.
const optionsMenu = popover('folder-options', 'Options', 'How files are compared and which names are left out');
const applyOptions = () => {
  optionsMenu.close();
  void rescanAll();
};
ignoreInput.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') applyOptions();
});
optionsMenu.panel.append(
  h('label', { className: 'popover-field' }, h('span', null, 'Compare files by'), compareSelect),
  h('label', { className: 'popover-field' }, h('span', null, 'Leave out names'), ignoreInput),
  h('p', { className: 'muted popover-hint' }, 'Separated by commas; * and ? are wildcards.'),
  h('div', { className: 'popover-actions' }, toolButton('apply-folder-options', 'Rescan', 'Walk both folders again with these names left out (Enter)', applyOptions, 'primary')),
);
function describeOptions(): void {
  const ignored = ignoreInput.value.split(/[,;]/).map((part) => part.trim()).filter(Boolean);
  const by = compareSelect.selectedOptions[0]?.textContent ?? '';
  optionsMenu.button.title = `Compare files by ${by}; ${ignored.length ? `leave out ${ignored.join(', ')}` : 'no names left out'}`;
}
ignoreInput.addEventListener('input', describeOptions);
compareSelect.addEventListener('change', describeOptions);
describeOptions();
const rescanButton = toolButton('rescan', '↻', 'Rescan: walk both folders again', () => void rescanAll(), 'icon');
const openButton = toolButton('open-pair', 'Open', withKeys('Compare the selected file pair', ['Enter']), () => void openSelected());
const copyRight = toolButton('copy-entry-right', 'Copy →', withKeys('Copy the selected file or folder to the right', ['Alt+ArrowRight']), () => void copySelected(page, 'left'));
const copyLeft = toolButton('copy-entry-left', '← Copy', withKeys('Copy the selected file or folder to the left', ['Alt+ArrowLeft']), () => void copySelected(page, 'right'));
const reportButton = toolButton('folder-report', 'Report…', 'Save the comparison as an HTML page, or as a CSV table when the name ends in .csv; it lists what the tree lists with every folder open', () => void exportFolderReport(page));
// Deleting is rare and cannot be undone here: one menu for both sides, each asking first.
const deleteMenu = popover('delete-entry', 'Delete', 'Move the selected file or folder to the Trash, on one side', 'danger');
const deleteSide = (side: 'left' | 'right') => {
  deleteMenu.close();
  void deleteSelected(page, side);
};
const deleteLeft = toolButton('delete-left', 'Delete left', 'Move the selected left file or folder to the Trash', () => deleteSide('left'), 'danger');
const deleteRight = toolButton('delete-right', 'Delete right', 'Move the selected right file or folder to the Trash', () => deleteSide('right'), 'danger');
deleteMenu.panel.append(h('p', { className: 'muted popover-hint' }, 'The selected file or folder goes to the Trash, after you confirm.'), h('div', { className: 'popover-actions' }, deleteLeft, deleteRight));
const folderTools = h(
  'div',
  { className: 'tool-group', id: 'folder-tools' },
  h('label', { className: 'check', title: 'Hide files and folders that are the same on both sides' }, hideSameBox, 'Hide same'),
  h('span', { className: 'show-only', role: 'group', 'aria-label': 'Show only' }, h('span', { className: 'muted' }, 'Show'), ...showBoxes),
  h('span', { className: 'sep' }),
  toolButton('expand-all', '⊞', 'Open every folder', () => tree.setAllOpen(true), 'icon'),
  toolButton('collapse-all', '⊟', 'Close every folder', () => tree.setAllOpen(false), 'icon'),
  toolButton('prev-entry', '▲', withKeys('Previous difference', ['Shift+F7', 'Alt+ArrowUp']), () => tree.stepDifference(-1), 'icon'),
  toolButton('next-entry', '▼', withKeys('Next difference', ['F7', 'Alt+ArrowDown']), () => tree.stepDifference(1), 'icon'),
  h('span', { className: 'sep' }),
  openButton,
  copyRight,
  copyLeft,
  h('span', { className: 'sep' }),
  rescanButton,
  optionsMenu.element,
  reportButton,
  h('span', { className: 'spacer' }),
  deleteMenu.element,
);

const diffArea = h('section', { className: 'diff-area', id: 'diff-area', hidden: true });
const diffTools = h('div', { className: 'tool-group' });
const backButton = toolButton('back-to-folders', '← Folders', withKeys('Back to the folder tree', ['Escape']), () => void closeDiff());
const diffToolRow = h('div', { className: 'tool-group', id: 'diff-tools', hidden: true }, backButton, h('span', { className: 'sep' }), diffTools);
replaceChildren(toolRow, folderTools, diffToolRow);
folderTools.hidden = true;

function redraw(): void {
  state.rows = visibleRows(state.root, state.open, state.hideSame, state.shown);
  tree.list.setCount(state.rows.length);
  updateTools();
  updateCounts();
}

function updateCounts(): void {
  const counts = state.root.counts;
  statusBar.set(
    'counts',
    // A renamed pair is one file under two names: counted once.
    h('strong', null, plural(counts.different + counts.binary + counts.leftOnly + counts.rightOnly + counts.renamed / 2, 'differing file')),
    ` · ${formatCount(counts.different)} different · ${formatCount(counts.leftOnly)} left only · ${formatCount(counts.rightOnly)} right only · ${formatCount(counts.renamed / 2)} renamed · ${formatCount(counts.binary)} binary · ${formatCount(counts.same)} same`,
    // A quick comparison says so: equal sizes and times are taken for equal contents.
    state.comparedBy === 'sizeTime' ? h('span', { className: 'muted', id: 'compared-by' }, ' · compared by size and time') : null,
  );
}

function updateTools(): void {
  const node = page.selectedNode();
  const idle = !state.busy;
  openButton.disabled = !idle || !node || node.dir;
  copyRight.disabled = !idle || !node || !node.left;
  copyLeft.disabled = !idle || !node || !node.right;
  deleteLeft.disabled = !idle || !node || !node.left;
  deleteRight.disabled = !idle || !node || !node.right;
  deleteMenu.button.disabled = deleteLeft.disabled && deleteRight.disabled;
  if (deleteMenu.button.disabled) deleteMenu.close();
  rescanButton.disabled = !idle;
  optionsMenu.button.disabled = !idle;
  reportButton.disabled = !idle || state.root.children.length === 0;
}

// ---- scanning -------------------------------------------------------------------------

async function scanFrom(node: FolderNode): Promise<void> {
  state.scan?.stop();
  let lastDraw = 0;
  const current = new FolderScan(page.files, parsePatterns(ignoreInput.value), (scanState) => {
    const now = performance.now();
    if (now - lastDraw < kScanDrawMs) return;
    lastDraw = now;
    if (scanState.toHash) {
      progress.update(scanState.hashed / scanState.toHash, `Looking for renamed files: ${formatCount(scanState.hashed)} of ${formatCount(scanState.toHash)}`);
      return;
    }
    const fraction = scanState.toCompare ? scanState.compared / scanState.toCompare : null;
    progress.update(
      fraction,
      scanState.toCompare
        ? `Comparing files: ${formatCount(scanState.compared)} of ${formatCount(scanState.toCompare)}`
        : `Listing folders: ${formatCount(scanState.folders)} folders, ${formatCount(scanState.files)} files`,
    );
    if (scanState.toCompare === 0) redraw();
    else tree.list.refresh();
  });
  // A whole scan decides how to compare; a part scanned again follows that decision.
  current.compareBy = node === state.root ? state.compareBy : state.comparedBy;
  state.scan = current;
  state.busy = true;
  updateTools();
  progress.start('Listing folders…');
  try {
    await current.scan(node);
    if (node === state.root) state.comparedBy = current.comparedBy;
    state.comparedAt = Date.now();
    updateAncestors(node);
    if (current.truncated) {
      banners.show('info', 'Not every folder was compared', 'The folders are very deep or very large (a link may lead back to a folder above it); the deepest folders, or the entries past the limit, are left out.', { key: 'truncated' });
    }
  } finally {
    const elapsed = progress.done();
    state.busy = false;
    if (state.scan === current) state.scan = null;
    statusBar.set('elapsed', `Compared in ${formatMs(elapsed)}`);
  }
}

/** Resolves true when both folders were listed and compared. */
async function rescanAll(): Promise<boolean> {
  if (state.busy) return false;
  state.root = rootNode();
  try {
    await scanFrom(state.root);
    state.open = initiallyOpen(state.root);
    redraw();
    return true;
  } catch (error) {
    banners.error('Could not compare the folders', error, [{ label: 'Try again', run: () => void rescanAll() }]);
    redraw();
    return false;
  }
}

async function refreshNode(node: FolderNode): Promise<void> {
  const kept = new Set(state.open);
  await scanFrom(node.parent ?? state.root);
  state.open = kept;
  redraw();
}

// ---- the code view ------------------------------------------------------------------------

async function showPair(target: DiffTarget): Promise<void> {
  statusBar.setLegend(textLegend);
  state.diffView = await showDiff(frame, page.files, target, { textMode: false, options: noIgnoring, wrap: false }, diffArea, diffTools);
}

async function openSelected(): Promise<void> {
  const node = page.selectedNode();
  if (!node || node.dir || (!node.left && !node.right) || !state.session) return;
  tree.element.hidden = true;
  diffArea.hidden = false;
  folderTools.hidden = true;
  diffToolRow.hidden = false;
  banners.clear();
  // A renamed file opens against its other name, not against nothing.
  if (node.partner) {
    const [leftNode, rightNode] = node.left ? [node, node.partner] : [node.partner, node];
    await showPair({
      path: leftNode.path,
      rightRelative: rightNode.path,
      leftName: leftNode.name,
      rightName: rightNode.name,
      leftPath: fullPath(state, 'left', leftNode),
      rightPath: fullPath(state, 'right', rightNode),
    });
    return;
  }
  await showPair({
    path: node.path,
    missing: !node.left ? 'left' : !node.right ? 'right' : undefined,
    leftName: node.name,
    rightName: node.name,
    leftPath: fullPath(state, 'left', node),
    rightPath: fullPath(state, 'right', node),
  });
}

async function closeDiff(): Promise<void> {
  const view = state.diffView;
  const session = state.session;
  if (!view || !session) return;
  if (!(await guard.decide('go back to the folders'))) return;
  view.destroy();
  state.diffView = null;
  diffArea.hidden = true;
  tree.element.hidden = false;
  diffToolRow.hidden = true;
  folderTools.hidden = false;
  banners.clear();
  statusBar.set('unsaved', '');
  statusBar.setLegend(folderLegend);
  frame.topBar.setSides({ name: session.left.name, path: session.left.path, kind: 'folder' }, { name: session.right.name, path: session.right.path, kind: 'folder' });
  const node = page.selectedNode();
  // A save may have changed the pair, or made the file on the side that lacked it.
  if (node && (!node.left || !node.right)) {
    await refreshNode(node).catch((error) => banners.error('Could not compare again', error));
  } else if (node) {
    try {
      const result = await page.files.compare(node.path);
      node.status = result.same ? 'same' : result.binary ? 'binary' : 'different';
      updateAncestors(node);
    } catch {
      // The status stays as it was.
    }
  }
  redraw();
  tree.list.element.focus();
}

// ---- keys -----------------------------------------------------------------------------

const shortcuts = new Shortcuts();
const inTree = () => !tree.element.hidden;
shortcuts.add(['F7', 'Alt+ArrowDown'], () => inTree() && tree.stepDifference(1), true);
shortcuts.add(['Shift+F7', 'Alt+ArrowUp'], () => inTree() && tree.stepDifference(-1), true);
shortcuts.add(['Alt+ArrowRight'], () => inTree() && void copySelected(page, 'left'));
shortcuts.add(['Alt+ArrowLeft'], () => inTree() && void copySelected(page, 'right'));
// Escape in the editor's search panel only closes that panel.
shortcuts.add(
  ['Escape'],
  (event) => {
    if (inTree() || (event.target instanceof Element && event.target.closest('.cm-panels'))) return;
    void closeDiff();
  },
  true,
);

// ---- start ----------------------------------------------------------------------------

async function start(): Promise<void> {
  const session = await openPageSession(frame, page.files, {
    failedBanner: 'Could not open the paths',
    failed: ['The paths could not be opened', 'Choose both sides in the launcher.'],
    none: ['Nothing to compare', 'Start Zentrel with two folders or two files, or choose them in the launcher.'],
    choose: 'Choose folders or files…',
  });
  state.session = session;
  if (!session) return;
  if (session.kind === 'files') {
    replaceChildren(content, diffArea);
    diffArea.hidden = false;
    replaceChildren(toolRow, diffTools);
    frame.topBar.setSides({ name: session.left.name, path: session.left.path, size: session.left.size }, { name: session.right.name, path: session.right.path, size: session.right.size });
    await showPair({ path: '', leftName: session.left.name, rightName: session.right.name, leftPath: session.left.path, rightPath: session.right.path });
    if (state.diffView?.opened) rememberRecent({ left: session.left.path, right: session.right.path, page: 'code.html', kind: 'code' });
    return;
  }
  replaceChildren(content, tree.element, diffArea);
  folderTools.hidden = false;
  frame.topBar.setSides({ name: session.left.name, path: session.left.path, kind: 'folder' }, { name: session.right.name, path: session.right.path, kind: 'folder' });
  if (await rescanAll()) rememberRecent({ left: session.left.path, right: session.right.path, page: 'code.html', kind: 'folder' });
  tree.list.element.focus();
}


void start();
