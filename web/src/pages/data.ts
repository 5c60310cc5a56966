// The data page: two JSON or NDJSON documents as one merged outline with lazy children,
// filters and search, next/previous difference, both values of the selected row side by
// side, array matching choices, copying between the sides with undo and redo, swapping
// and saving. XML and YAML files are compared here as text. This module opens the
// documents, applies snapshots and owns stepping, the status bar and the keys; the panels
// (data/outline_panel.ts, detail_panel.ts, edit_tools.ts) share its one state.
import type { JsonSnapshot } from '../api';
import { toolButton } from '../shared/controls';
import { h, replaceChildren } from '../shared/dom';
import { inOrder } from '../shared/in_order';
import { baseName, formatBytes, formatCount, formatMs, plural } from '../shared/format';
import { FileSides, folderAgainstFile } from '../shared/file_sides';
import { isTextOnlyData } from '../shared/kinds';
import { Shortcuts, withKeys } from '../shared/keys';
import type { LaunchPaths } from '../shared/launch';
import { openLaunchPaths } from '../shared/page_session';
import { buildFrame, fillEmptyState, legend } from '../shared/page_frame';
import { rememberRecent } from '../shared/recent';
import { createSplitter } from '../shared/splitter';
import { UnsavedGuard } from '../shared/unsaved_guard';
import { acceptSideDrops } from '../shared/side_drop';
import { createDataState, kPageSize, type DataPage } from '../data/data_state';
import { createDetailPanel } from '../data/detail_panel';
import { createEditTools } from '../data/edit_tools';
import { createOutlinePanel } from '../data/outline_panel';
import { showTextComparison } from '../data/text_compare';
import { TreeModel } from '../data/tree_model';
import './data.css';

const frame = buildFrame({
  topBar: { onSwap: () => void edits.swapSides(), swapTitle: 'Swap the left and right documents' },
  statusSegments: ['counts', 'current', 'elapsed', 'unsaved'],
  describeCommand: (command) =>
    ({ 'json.open': 'Opening documents…', 'json.copyNodes': 'Copying…', 'json.save': 'Saving…', 'json.setMatch': 'Matching arrays…', 'json.swap': 'Swapping…', 'json.undo': 'Undoing…', 'json.redo': 'Redoing…' })[command] ??
    'Working…',
});
const { api, bridge, banners, progress, content, statusBar, toolRow, topBar } = frame;
statusBar.setLegend(legend(['same', 'changed', 'type', 'leftOnly', 'rightOnly']));
const state = createDataState();

const model = new TreeModel(kPageSize, (parentId, offset, limit) => api.jsonChildren(parentId, offset, { ...page.listing(), limit }), () => {
  if (model.lastError) banners.error('Could not list the rows', model.lastError, [{ label: 'Try again', run: () => model.retry() }]);
  outline.list.setCount(model.count);
  detail.render();
});

const page: DataPage = {
  frame,
  state,
  model,
  listing: () => ({ onlyDiff: state.onlyDiff, statusFilter: state.statusFilter, query: state.query, limit: kPageSize }),
  snapshotParams: () => ({ ...page.listing(), expandedIds: model.openIds() }),
  applySnapshot,
  reloadListing,
  step: (delta) => step(delta),
  focusRow,
  selectionChanged() {
    outline.list.refresh();
    detail.schedule();
    edits.updateButtons();
  },
  updateButtons,
  updateStatus,
};

const detail = createDetailPanel(page);
const outline = createOutlinePanel(page, () => detail.focusValue());
const edits = createEditTools(page);

const previousButton = toolButton('prev-diff', '▲', withKeys('Previous difference', ['Shift+F7', 'Alt+ArrowUp']), () => void step(-1), 'icon');
const nextButton = toolButton('next-diff', '▼', withKeys('Next difference', ['F7', 'Alt+ArrowDown']), () => void step(1), 'icon');
replaceChildren(toolRow, ...outline.filters, previousButton, nextButton, ...edits.copyButtons, h('span', { className: 'spacer' }), ...edits.sideGroups);

const emptyState = h('div', { className: 'empty', hidden: true });
const detailSplitter = createSplitter(detail.element, content, 'values panel', 0.4).element;
replaceChildren(content, emptyState, outline.element, detailSplitter, detail.element);
content.classList.add('data-content');

function focusRow(index: number, align: 'nearest' | 'center' = 'nearest'): void {
  if (model.count === 0) return;
  state.focusIndex = Math.max(0, Math.min(model.count - 1, index));
  state.anchorIndex = state.focusIndex;
  state.selected.clear();
  const id = model.rowAt(state.focusIndex).row?.id;
  if (id) state.selected.add(id);
  outline.list.scrollToIndex(state.focusIndex, align);
  page.selectionChanged();
}

// ---- opening and snapshots ------------------------------------------------------------

async function start(): Promise<void> {
  const paths = await openLaunchPaths(frame, ['No documents chosen', 'Choose two JSON or NDJSON files in the launcher.'], (title, text) => showEmpty(title, text));
  state.paths = paths;
  if (!paths) return;
  if (isTextOnlyData(paths.left) || isTextOnlyData(paths.right)) {
    document.body.classList.add('text-mode');
    topBar.setSides({ name: baseName(paths.left), path: paths.left, size: paths.leftSize }, { name: baseName(paths.right), path: paths.right, size: paths.rightSize });
    if (await showTextComparison({ bridge, banners, content, statusBar, toolRow, paths, progress })) rememberOpened(paths);
    return;
  }
  await openDocuments();
}

const rememberOpened = (paths: LaunchPaths) => rememberRecent({ left: paths.left, right: paths.right, page: 'data.html', kind: 'data' });

function showEmpty(title: string, text: string, retry = false): void {
  // Nothing in the tool row can act without documents.
  toolRow.hidden = true;
  outline.element.hidden = true;
  detailSplitter.hidden = true;
  detail.element.hidden = true;
  fillEmptyState(emptyState, title, text, retry ? () => void openDocuments() : undefined);
}

const kPhases: Record<string, string> = {
  mapAndParseLeft: 'Reading the left document…',
  mapAndParseRight: 'Reading the right document…',
  diff: 'Matching the two trees…',
};

async function openDocuments(): Promise<void> {
  const paths = state.paths;
  if (!paths) return;
  topBar.setSides({ name: baseName(paths.left), path: paths.left, size: paths.leftSize }, { name: baseName(paths.right), path: paths.right, size: paths.rightSize });
  progress.start('Opening the documents…');
  try {
    const opened = await api.jsonOpen(paths.left, paths.right, page.listing(), (event) => {
      const percent = Number(event.percent);
      progress.update(Number.isFinite(percent) ? percent / 100 : null, kPhases[String(event.phase)] ?? 'Working…');
    });
    progress.done();
    banners.clear();
    emptyState.hidden = true;
    toolRow.hidden = false;
    outline.element.hidden = false;
    detailSplitter.hidden = false;
    detail.element.hidden = false;
    rememberOpened(paths);
    applySnapshot(opened, true);
  } catch (error) {
    progress.done();
    const side = error instanceof Error && 'detail' in error ? (error as { detail: Record<string, unknown> }).detail.side : undefined;
    const title = side === 'a' ? 'The left document could not be read' : side === 'b' ? 'The right document could not be read' : 'Could not open the documents';
    // A folder launched against a file reads as a missing file to the JSON engine.
    const files = new FileSides(bridge);
    const session = await files.session().catch(() => null);
    const mismatch = session && session.left.path === paths.left && session.right.path === paths.right ? await folderAgainstFile(files).catch(() => null) : null;
    if (mismatch) {
      showEmpty('A folder and a file', mismatch);
      return;
    }
    banners.error(title, error, [{ label: 'Try again', run: () => openDocuments() }]);
    showEmpty(title, error instanceof Error ? error.message : String(error), true);
  }
}

function applySnapshot(next: JsonSnapshot, fresh = false): void {
  const focusedId = state.focusIndex >= 0 ? model.rowAt(state.focusIndex).row?.id : undefined;
  state.snapshot = next;
  model.loadSnapshot(next);
  // An edit, a new matching or a swap changes the differences, so the place among them is
  // found again at the next step rather than shown out of date.
  state.currentDifference = null;
  if (fresh) {
    state.selected.clear();
    state.focusIndex = -1;
  } else {
    state.focusIndex = focusedId ? model.findIndex(focusedId) : -1;
    for (const id of [...state.selected]) if (model.findIndex(id) < 0) state.selected.delete(id);
  }
  const kind = next.format === 'ndjson' ? 'NDJSON' : 'JSON';
  topBar.setSides(
    { name: next.leftName, path: next.leftPath, size: next.leftSize, kind, dirty: next.dirty.a },
    { name: next.rightName, path: next.rightPath, size: next.rightSize, kind, dirty: next.dirty.b },
  );
  outline.list.setCount(model.count);
  if (state.focusIndex >= 0) detail.schedule();
  else detail.render();
  updateButtons();
  updateStatus();
}

// Bounds the requests of one reload: a deeply opened tree keeps its first 40 listings open.
const kMaxReloadRequests = 40;

async function reloadListing(): Promise<void> {
  const snapshot = state.snapshot;
  if (!snapshot) return;
  const open = new Set(model.openIds());
  const pages: JsonSnapshot['pages'] = {};
  const queue = [snapshot.root.id];
  let requests = 0;
  try {
    while (queue.length && requests < kMaxReloadRequests) {
      const id = queue.shift()!;
      const listed = await api.jsonChildren(id, 0, page.listing());
      requests++;
      pages[id] = listed;
      for (const item of listed.items) if (open.has(item.id) && item.hasChildren) queue.push(item.id);
    }
  } catch (error) {
    banners.error('Could not apply the filter', error);
    return;
  }
  applySnapshot({ ...(state.snapshot ?? snapshot), expandedIds: Object.keys(pages), pages });
  state.currentDifference = null;
  updateStatus();
}

// ---- stepping ---------------------------------------------------------------------------

const step = inOrder(stepOnce);

async function stepOnce(delta: number): Promise<void> {
  if (!state.snapshot) return;
  const focusedId = state.focusIndex >= 0 ? model.rowAt(state.focusIndex).row?.id ?? '' : '';
  const currentId = state.currentDifference?.id ?? focusedId;
  try {
    const result = await api.jsonStep(currentId, delta, page.listing());
    if (!result.targetId) {
      banners.show('info', 'No differences', state.query || state.statusFilter !== 'all' ? 'No difference matches the filters.' : 'The two documents are the same.', { key: 'no-diff' });
      return;
    }
    const index = model.reveal(result);
    outline.list.setCount(model.count);
    if (index < 0) {
      banners.show('info', 'The difference is hidden by the filters', result.targetId, { key: 'hidden-diff' });
      return;
    }
    state.currentDifference = { id: result.targetId, index: result.index, total: result.total };
    focusRow(index, 'center');
    updateStatus();
  } catch (error) {
    banners.error('Could not step to the difference', error);
  }
}

// ---- buttons, status and keys -----------------------------------------------------------

bridge.onBusyChange((busyState) => {
  state.busy = busyState.running !== null && busyState.running !== 'json.children' && busyState.running !== 'json.slice';
  updateButtons();
});

function updateButtons(): void {
  previousButton.disabled = nextButton.disabled = state.snapshot === null || state.busy;
  edits.updateButtons();
}

function updateStatus(): void {
  const snapshot = state.snapshot;
  if (!snapshot) return;
  const counts = snapshot.root.counts;
  statusBar.set(
    'counts',
    h('strong', null, plural(snapshot.diffLeafTotal, 'difference')),
    ` · ${formatCount(counts.changed)} changed · ${formatCount(counts.added)} added · ${formatCount(counts.removed)} removed`,
  );
  outline.showCounts(counts);
  const current = state.currentDifference;
  statusBar.set('current', current ? `Difference ${formatCount(current.index + 1)} of ${formatCount(current.total)}` : null);
  statusBar.set('elapsed', `${snapshot.format.toUpperCase()} · ${formatBytes(snapshot.leftSize)} ↔ ${formatBytes(snapshot.rightSize)} · matched in ${formatMs(snapshot.elapsedMs)}`);
  const unsaved = [snapshot.dirty.a ? 'left' : null, snapshot.dirty.b ? 'right' : null].filter(Boolean);
  statusBar.set('unsaved', unsaved.length ? h('strong', { className: 'unsaved' }, `● Unsaved: ${unsaved.join(' and ')}`) : 'All saved');
}

const shortcuts = new Shortcuts();
shortcuts.add(['F7', 'Alt+ArrowDown'], () => void step(1), true);
shortcuts.add(['Shift+F7', 'Alt+ArrowUp'], () => void step(-1), true);
shortcuts.add(['Alt+ArrowRight'], () => void edits.copySelection('left'));
shortcuts.add(['Alt+ArrowLeft'], () => void edits.copySelection('right'));
shortcuts.add(['Ctrl+Z'], () => void edits.undo(state.lastEditedSide));
shortcuts.add(['Ctrl+Y', 'Ctrl+Shift+Z'], () => void edits.redo(state.lastEditedSide));
shortcuts.add(['Ctrl+S'], () => void edits.save(edits.sideToSave()), true);
shortcuts.add(['Ctrl+F'], () => outline.focusSearch(), true);

acceptSideDrops(frame, 'data.html', new UnsavedGuard(bridge, { unsavedSides: () => edits.unsavedSides(), save: (side) => edits.write(side) }));

updateButtons();
detail.render();
void start();
