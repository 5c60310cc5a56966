// The data page: two JSON or NDJSON documents as one merged outline with lazy children,
// filters and search, next/previous difference, both values of the selected row side by
// side, array matching choices, copying between the sides with undo and redo, swapping
// and saving. XML and YAML files are compared here as text.
import type { ArrayMatch, JsonSnapshot, ListingParams, Side, SliceResult, TreeRow } from '../api';
import { confirmDialog, pathLine } from '../shared/confirm';
import { toolButton } from '../shared/controls';
import { h, replaceChildren } from '../shared/dom';
import { baseName, formatBytes, formatCount, formatMs, plural } from '../shared/format';
import { comparePageUrl, isTextOnlyData } from '../shared/kinds';
import { Shortcuts, withKeys } from '../shared/keys';
import { resolveLaunchPaths, type LaunchPaths } from '../shared/launch';
import { badge, buildFrame, fillEmptyState, legend } from '../shared/page_frame';
import { rememberRecent } from '../shared/recent';
import { statusLook } from '../shared/status';
import { VirtualList } from '../shared/virtual_list';
import { TreeModel } from '../data/tree_model';
import { showTextComparison } from '../data/text_compare';
import './data.css';

const kPageSize = 200;
const kRowHeight = 26;

const frame = buildFrame({
  topBar: { onSwap: () => swapSides(), swapTitle: 'Swap the left and right documents' },
  statusSegments: ['counts', 'current', 'elapsed', 'unsaved'],
  describeCommand: (command) =>
    ({ 'json.open': 'Opening documents…', 'json.copyNodes': 'Copying…', 'json.save': 'Saving…', 'json.setMatch': 'Matching arrays…', 'json.swap': 'Swapping…', 'json.undo': 'Undoing…', 'json.redo': 'Redoing…' })[command] ??
    'Working…',
});
const { api, bridge, banners, progress, content, statusBar, toolRow, topBar } = frame;
statusBar.setLegend(legend(['same', 'changed', 'type', 'leftOnly', 'rightOnly']));

// ---- state --------------------------------------------------------------------------

let paths: LaunchPaths | null = null;
let snapshot: JsonSnapshot | null = null;
let onlyDiff = true;
let statusFilter: 'all' | 'changed' | 'leftOnly' | 'rightOnly' = 'all';
let query = '';
/** Ids of the selected rows (copy works on all of them); the focus row is the cursor. */
const selected = new Set<string>();
let focusIndex = -1;
let anchorIndex = -1;
let currentDifference: { id: string; index: number; total: number } | null = null;
let lastEditedSide: Side = 'b';
let busy = false;

function listing(): ListingParams {
  return { onlyDiff, statusFilter, query, limit: kPageSize };
}

// ---- tool row -----------------------------------------------------------------------

const onlyDiffBox = h('input', { type: 'checkbox', id: 'only-diff', checked: true });
onlyDiffBox.addEventListener('change', () => {
  onlyDiff = onlyDiffBox.checked;
  void reloadListing();
});
const statusButtons = new Map<string, HTMLButtonElement>();
const statusGroup = h('div', { className: 'segmented', role: 'group', 'aria-label': 'Show rows by status' });
for (const [value, label] of [
  ['all', 'All'],
  ['changed', 'Changed'],
  ['leftOnly', 'Removed'],
  ['rightOnly', 'Added'],
] as [typeof statusFilter, string][]) {
  const button = h('button', { type: 'button', 'data-status-filter': value, 'aria-pressed': String(value === 'all') }, label, h('span', { className: 'count' }));
  button.addEventListener('click', () => {
    statusFilter = value;
    for (const [key, other] of statusButtons) other.setAttribute('aria-pressed', String(key === value));
    void reloadListing();
  });
  statusButtons.set(value, button);
  statusGroup.appendChild(button);
}
const searchInput = h('input', { type: 'search', id: 'search', placeholder: 'Search…', title: withKeys('Search keys and values', ['Ctrl+F']), 'aria-label': 'Search keys and values' });
let searchTimer = 0;
searchInput.addEventListener('input', () => {
  window.clearTimeout(searchTimer);
  searchTimer = window.setTimeout(() => {
    query = searchInput.value.trim().toLowerCase();
    void reloadListing();
  }, 300);
});

const prevButton = toolButton('prev-diff', '▲', withKeys('Previous difference', ['Shift+F7', 'Alt+ArrowUp']), () => step(-1), 'icon');
const nextButton = toolButton('next-diff', '▼', withKeys('Next difference', ['F7', 'Alt+ArrowDown']), () => step(1), 'icon');
const copyRightButton = toolButton('copy-right', 'Copy →', withKeys('Copy the selected rows to the right', ['Alt+ArrowRight']), () => copySelection('a'));
const copyLeftButton = toolButton('copy-left', '← Copy', withKeys('Copy the selected rows to the left', ['Alt+ArrowLeft']), () => copySelection('b'));
const undoLeft = toolButton('undo-a', '↶', 'Undo on the left', () => undo('a'), 'icon');
const redoLeft = toolButton('redo-a', '↷', 'Redo on the left', () => redo('a'), 'icon');
const saveLeft = toolButton('save-a', 'Save', 'Save the left document', () => save('a'));
const saveAsLeft = toolButton('save-as-a', '…', 'Save the left document as another file', () => saveAs('a'), 'icon');
const saveAsRight = toolButton('save-as-b', '…', 'Save the right document as another file', () => saveAs('b'), 'icon');
const undoRight = toolButton('undo-b', '↶', withKeys('Undo (the side changed last)', ['Ctrl+Z']), () => undo('b'), 'icon');
const redoRight = toolButton('redo-b', '↷', withKeys('Redo (the side changed last)', ['Ctrl+Y', 'Ctrl+Shift+Z']), () => redo('b'), 'icon');
const saveRight = toolButton('save-b', 'Save', withKeys('Save the right document (the side changed last)', ['Ctrl+S']), () => save('b'));
replaceChildren(
  toolRow,
  h('label', { className: 'check', title: 'Hide rows that are the same on both sides' }, onlyDiffBox, 'Only differences'),
  statusGroup,
  searchInput,
  prevButton,
  nextButton,
  copyRightButton,
  copyLeftButton,
  h('span', { className: 'spacer' }),
  h('span', { className: 'side-group left', role: 'group', 'aria-label': 'Left document' }, h('span', { className: 'side-tag' }, 'L'), undoLeft, redoLeft, saveLeft, saveAsLeft),
  h('span', { className: 'side-group right', role: 'group', 'aria-label': 'Right document' }, h('span', { className: 'side-tag' }, 'R'), undoRight, redoRight, saveRight, saveAsRight),
);

// ---- outline --------------------------------------------------------------------------

const model = new TreeModel(kPageSize, (parentId, offset, limit) => api.jsonChildren(parentId, offset, { ...listing(), limit }), () => {
  if (model.lastError) banners.error('Could not list the rows', model.lastError, [{ label: 'Try again', run: () => model.retry() }]);
  outline.setCount(model.count);
  renderDetail();
});
const outline = new VirtualList({
  rowHeight: kRowHeight,
  renderRow: (index) => renderRow(index),
  label: 'Merged document tree',
  className: 'outline',
  beforeRender: () => model.beginFrame(),
});

const outlineHead = h('div', { className: 'outline-head' }, h('div', null, 'Key'), h('div', { className: 'left' }, 'Left'), h('div', { className: 'right' }, 'Right'));
const detail = h('section', { className: 'node-detail', id: 'detail', 'aria-label': 'Selected value' });
const treePane = h('section', { className: 'tree-pane' }, outlineHead, outline.element);
const emptyState = h('div', { className: 'empty', hidden: true });
replaceChildren(content, emptyState, treePane, detail);
content.classList.add('data-content');

function previewNode(info: TreeRow['a'], side: 'left' | 'right', row: TreeRow): HTMLElement {
  if (!info) {
    const oneSided = (side === 'left' && row.status === 'rightOnly') || (side === 'right' && row.status === 'leftOnly');
    return h('div', { className: `cell value ${side} gone` }, oneSided ? '' : h('span', { className: 'muted' }, '—'));
  }
  const text = info.preview;
  return h('div', { className: `cell value ${side} kind-${info.kind}`, title: text.length > 40 ? text : null }, text);
}

function renderRow(index: number): HTMLElement {
  const flat = model.rowAt(index);
  const row = flat.row;
  if (!row) return h('div', { className: 'vrow loading tree-row' }, h('div', { className: 'cell key', style: `padding-left:${8 + flat.depth * 16}px` }, 'loading…'));
  const look = statusLook(row.status);
  const toggle = row.hasChildren
    ? h('button', { type: 'button', className: 'toggle', tabindex: '-1', 'aria-label': flat.open ? 'Close' : 'Open', title: withKeys(flat.open ? 'Close' : 'Open', [flat.open ? 'ArrowLeft' : 'ArrowRight']) }, flat.open ? '▾' : '▸')
    : h('span', { className: 'toggle-space' });
  toggle.addEventListener('click', (event) => {
    event.stopPropagation();
    void toggleRow(index);
  });
  const counts = row.counts;
  const countMarks =
    row.kind !== 'value' && row.status !== 'same' && (counts.changed || counts.added || counts.removed)
      ? h(
          'span',
          { className: 'counts', title: `${counts.changed} changed, ${counts.added} added, ${counts.removed} removed leaves` },
          counts.changed ? h('span', { className: 'c-changed' }, `≠${formatCount(counts.changed)}`) : null,
          counts.added ? h('span', { className: 'c-added' }, `+${formatCount(counts.added)}`) : null,
          counts.removed ? h('span', { className: 'c-removed' }, `−${formatCount(counts.removed)}`) : null,
        )
      : null;
  const element = h(
    'div',
    {
      className: `vrow tree-row status-${row.status}`,
      'aria-selected': String(selected.has(row.id)),
      'data-id': row.id,
      'data-status': row.status,
      role: 'row',
      'aria-level': flat.depth + 1,
      'aria-expanded': row.hasChildren ? String(flat.open) : null,
    },
    h(
      'div',
      { className: 'cell key', style: `padding-left:${4 + flat.depth * 16}px`, title: row.id },
      toggle,
      h('span', { className: `sym ${look.className}`, title: look.label }, look.symbol),
      h('span', { className: 'label' }, row.label),
      row.match ? h('span', { className: 'mark', title: 'How this array is matched' }, matchText(row.match)) : null,
      row.orderDiffers ? h('span', { className: 'mark on', title: 'Matched elements are in another order' }, '↕ order') : null,
      countMarks,
    ),
    previewNode(row.a, 'left', row),
    previewNode(row.b, 'right', row),
  );
  if (index === focusIndex) element.classList.add('focus');
  element.addEventListener('click', (event) => clickRow(index, event));
  element.addEventListener('dblclick', () => void toggleRow(index));
  return element;
}

function matchText(match: ArrayMatch): string {
  if (match.mode === 'key') return `by ${match.field}${match.auto ? '' : ' ✎'}`;
  return match.mode === 'order' ? `by order${match.auto ? '' : ' ✎'}` : 'by position ✎';
}

async function toggleRow(index: number): Promise<void> {
  const flat = model.rowAt(index);
  if (!flat.row?.hasChildren) return;
  try {
    if (flat.open) model.close(index);
    else await model.open(index);
  } catch (error) {
    banners.error('Could not open the row', error);
  }
}

function clickRow(index: number, event: MouseEvent): void {
  const flat = model.rowAt(index);
  if (!flat.row) return;
  if (event.shiftKey && anchorIndex >= 0) {
    selected.clear();
    const [from, to] = anchorIndex < index ? [anchorIndex, index] : [index, anchorIndex];
    for (let i = from; i <= to; i++) {
      const id = model.rowAt(i).row?.id;
      if (id) selected.add(id);
    }
  } else if (event.ctrlKey || event.metaKey) {
    if (selected.has(flat.row.id)) selected.delete(flat.row.id);
    else selected.add(flat.row.id);
    anchorIndex = index;
  } else {
    selected.clear();
    selected.add(flat.row.id);
    anchorIndex = index;
  }
  focusIndex = index;
  outline.refresh();
  scheduleDetail();
  updateButtons();
}

function focusRow(index: number, align: 'nearest' | 'center' = 'nearest'): void {
  if (model.count === 0) return;
  focusIndex = Math.max(0, Math.min(model.count - 1, index));
  anchorIndex = focusIndex;
  selected.clear();
  const id = model.rowAt(focusIndex).row?.id;
  if (id) selected.add(id);
  outline.scrollToIndex(focusIndex, align);
  outline.refresh();
  scheduleDetail();
  updateButtons();
}

/** Moves the focus and selects every listed row between the anchor and it. */
function extendTo(index: number): void {
  if (model.count === 0) return;
  if (anchorIndex < 0) anchorIndex = Math.max(0, focusIndex);
  focusIndex = Math.max(0, Math.min(model.count - 1, index));
  selected.clear();
  const [from, to] = anchorIndex < focusIndex ? [anchorIndex, focusIndex] : [focusIndex, anchorIndex];
  for (let i = from; i <= to; i++) {
    const id = model.rowAt(i).row?.id;
    if (id) selected.add(id);
  }
  outline.scrollToIndex(focusIndex);
  outline.refresh();
  scheduleDetail();
  updateButtons();
}

outline.element.addEventListener('keydown', (event) => {
  if (event.altKey || event.ctrlKey || event.metaKey) return;
  if (event.shiftKey && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
    extendTo(focusIndex + (event.key === 'ArrowDown' ? 1 : -1));
    event.preventDefault();
    return;
  }
  if (event.key === ' ' && focusIndex >= 0) {
    const id = model.rowAt(focusIndex).row?.id;
    if (id) {
      if (selected.has(id)) selected.delete(id);
      else selected.add(id);
      outline.refresh();
      updateButtons();
    }
    event.preventDefault();
    return;
  }
  const rowsInView = Math.max(1, Math.floor(outline.element.clientHeight / kRowHeight) - 1);
  const flat = focusIndex >= 0 ? model.rowAt(focusIndex) : null;
  switch (event.key) {
    case 'ArrowDown':
      focusRow(focusIndex + 1);
      break;
    case 'ArrowUp':
      focusRow(focusIndex - 1);
      break;
    case 'PageDown':
      focusRow(focusIndex + rowsInView);
      break;
    case 'PageUp':
      focusRow(focusIndex - rowsInView);
      break;
    case 'Home':
      focusRow(0);
      break;
    case 'End':
      focusRow(model.count - 1);
      break;
    case 'ArrowRight':
      if (flat?.row?.hasChildren && !flat.open) void toggleRow(focusIndex);
      else focusRow(focusIndex + 1);
      break;
    case 'ArrowLeft':
      if (flat?.open && focusIndex > 0) model.close(focusIndex);
      else if (flat && flat.parentId !== null) {
        const parentIndex = model.findIndex(flat.parentId);
        if (parentIndex >= 0) focusRow(parentIndex);
      }
      break;
    case 'Enter':
      detail.querySelector<HTMLElement>('.slice pre')?.focus();
      break;
    default:
      return;
  }
  event.preventDefault();
});

// ---- detail: values side by side and array matching -------------------------------------

let detailTimer = 0;
let detailRequest = 0;
function scheduleDetail(): void {
  window.clearTimeout(detailTimer);
  detailTimer = window.setTimeout(() => void loadDetail(), 120);
}

function renderDetail(): void {
  if (focusIndex < 0 || !snapshot) replaceChildren(detail, h('div', { className: 'muted detail-empty' }, snapshot ? 'Select a row to see both values.' : ''));
}

function slicePane(side: 'left' | 'right', result: SliceResult | null, row: TreeRow): HTMLElement {
  const pre = h('pre', { className: 'slice-text', tabindex: '0' });
  let note: HTMLElement | null = null;
  if (!result || !result.exists) {
    pre.classList.add('gone');
    pre.textContent = (side === 'left' ? row.status === 'rightOnly' : row.status === 'leftOnly') ? (side === 'left' ? 'not in the left document' : 'not in the right document') : '';
  } else {
    pre.textContent = result.text;
    if (result.truncated) note = h('div', { className: 'truncated', 'data-role': 'truncated' }, `Showing the first ${formatBytes(result.text.length)} of ${formatBytes(result.totalBytes)}.`);
  }
  return h('div', { className: `slice ${side}` }, h('div', { className: 'slice-head' }, h('span', { className: 'side-tag' }, side === 'left' ? 'Left' : 'Right'), note), pre);
}

function matchControl(row: TreeRow): HTMLElement | null {
  const match = row.match;
  if (!match || !snapshot) return null;
  const select = h('select', { id: 'match-mode', 'aria-label': 'How to match the elements of this array' });
  const options: [string, string][] = [['', 'Automatic']];
  for (const candidate of match.candidates) options.push([candidate, `By key “${candidate}”`]);
  options.push(['order', 'By order (align equal elements)'], ['position', 'By position']);
  const current = snapshot.overrides[row.id] ?? '';
  for (const [value, label] of options) select.appendChild(h('option', { value, selected: value === current ? true : null }, label));
  select.addEventListener('change', () => void setMatch(row.id, select.value));
  return h(
    'div',
    { className: 'match-control' },
    h('span', null, 'Array matching:'),
    select,
    h('span', { className: 'muted' }, match.auto ? `automatic: ${matchText(match)}` : `chosen: ${matchText(match)}`),
  );
}

async function loadDetail(): Promise<void> {
  if (focusIndex < 0) return renderDetail();
  const row = model.rowAt(focusIndex).row;
  if (!row) return;
  const request = ++detailRequest;
  try {
    const [left, right] = await Promise.all([row.a ? api.jsonSlice('a', row.id) : null, row.b ? api.jsonSlice('b', row.id) : null]);
    if (request !== detailRequest) return;
    replaceChildren(
      detail,
      h(
        'div',
        { className: 'detail-head' },
        badge(row.status),
        h('code', { className: 'node-id', title: row.id }, row.id),
        selected.size > 1 ? h('span', { className: 'muted' }, `${selected.size} rows selected`) : null,
        h('span', { className: 'spacer' }),
        matchControl(row),
      ),
      h('div', { className: 'split slices' }, slicePane('left', left, row), slicePane('right', right, row)),
    );
  } catch (error) {
    if (request !== detailRequest) return;
    banners.error('Could not read the values', error);
  }
}

// ---- opening and snapshots ------------------------------------------------------------

async function start(): Promise<void> {
  try {
    paths = await resolveLaunchPaths(api);
  } catch (error) {
    banners.error('Could not read the launch files', error);
  }
  if (!paths) {
    showEmpty('No documents chosen', 'Choose two JSON or NDJSON files in the launcher.');
    return;
  }
  rememberRecent({ left: paths.left, right: paths.right, page: 'data.html', kind: 'data' });
  if (isTextOnlyData(paths.left) || isTextOnlyData(paths.right)) {
    document.body.classList.add('text-mode');
    topBar.setSides({ name: baseName(paths.left), path: paths.left, size: paths.leftSize }, { name: baseName(paths.right), path: paths.right, size: paths.rightSize });
    await showTextComparison({ api, bridge, banners, content, statusBar, toolRow, paths, progress });
    return;
  }
  await openDocuments();
}

function showEmpty(title: string, text: string, retry = false): void {
  treePane.hidden = true;
  detail.hidden = true;
  fillEmptyState(emptyState, title, text, retry ? () => void openDocuments() : undefined);
}

const phases: Record<string, string> = {
  mapAndParseLeft: 'Reading the left document…',
  mapAndParseRight: 'Reading the right document…',
  diff: 'Matching the two trees…',
};

async function openDocuments(): Promise<void> {
  if (!paths) return;
  topBar.setSides({ name: baseName(paths.left), path: paths.left, size: paths.leftSize }, { name: baseName(paths.right), path: paths.right, size: paths.rightSize });
  progress.start('Opening the documents…');
  try {
    const opened = await api.jsonOpen(paths.left, paths.right, listing(), (event) => {
      const percent = Number(event.percent);
      progress.update(Number.isFinite(percent) ? percent / 100 : null, phases[String(event.phase)] ?? 'Working…');
    });
    progress.done();
    banners.clear();
    emptyState.hidden = true;
    treePane.hidden = false;
    detail.hidden = false;
    applySnapshot(opened, true);
  } catch (error) {
    progress.done();
    const side = error instanceof Error && 'detail' in error ? (error as { detail: Record<string, unknown> }).detail.side : undefined;
    const title = side === 'a' ? 'The left document could not be read' : side === 'b' ? 'The right document could not be read' : 'Could not open the documents';
    banners.error(title, error, [{ label: 'Try again', run: () => openDocuments() }]);
    showEmpty(title, error instanceof Error ? error.message : String(error), true);
  }
}

function applySnapshot(next: JsonSnapshot, fresh = false): void {
  const focusedId = focusIndex >= 0 ? model.rowAt(focusIndex).row?.id : undefined;
  snapshot = next;
  model.loadSnapshot(next);
  if (fresh) {
    selected.clear();
    focusIndex = -1;
    currentDifference = null;
  } else {
    focusIndex = focusedId ? model.findIndex(focusedId) : -1;
    for (const id of [...selected]) if (model.findIndex(id) < 0) selected.delete(id);
  }
  const kind = next.format === 'ndjson' ? 'NDJSON' : 'JSON';
  topBar.setSides(
    { name: next.leftName, path: next.leftPath, size: next.leftSize, kind, dirty: next.dirty.a },
    { name: next.rightName, path: next.rightPath, size: next.rightSize, kind, dirty: next.dirty.b },
  );
  outline.setCount(model.count);
  if (focusIndex >= 0) scheduleDetail();
  else renderDetail();
  updateButtons();
  updateStatus();
}

/** Lists the rows again under new filters, keeping open the rows that are still listed. */
async function reloadListing(): Promise<void> {
  if (!snapshot) return;
  const open = new Set(model.openIds());
  const root = snapshot.root;
  const pages: Record<string, Awaited<ReturnType<typeof api.jsonChildren>>> = {};
  const queue = [root.id];
  let requests = 0;
  try {
    while (queue.length && requests < 40) {
      const id = queue.shift()!;
      const page = await api.jsonChildren(id, 0, listing());
      requests++;
      pages[id] = page;
      for (const item of page.items) if (open.has(item.id) && item.hasChildren) queue.push(item.id);
    }
  } catch (error) {
    banners.error('Could not apply the filter', error);
    return;
  }
  snapshot = { ...snapshot, expandedIds: Object.keys(pages), pages };
  applySnapshot(snapshot);
  currentDifference = null;
  updateStatus();
}

// ---- stepping ---------------------------------------------------------------------------

async function step(delta: number): Promise<void> {
  if (!snapshot) return;
  const currentId = currentDifference?.id ?? (focusIndex >= 0 ? model.rowAt(focusIndex).row?.id ?? '' : '');
  try {
    const result = await api.jsonStep(currentId, delta, listing());
    if (!result.targetId) {
      banners.show('info', 'No differences', query || statusFilter !== 'all' ? 'No difference matches the filters.' : 'The two documents are the same.', { key: 'no-diff' });
      return;
    }
    const index = model.reveal(result);
    outline.setCount(model.count);
    if (index < 0) {
      banners.show('info', 'The difference is hidden by the filters', result.targetId, { key: 'hidden-diff' });
      return;
    }
    currentDifference = { id: result.targetId, index: result.index, total: result.total };
    focusRow(index, 'center');
    updateStatus();
  } catch (error) {
    banners.error('Could not step to the difference', error);
  }
}

// ---- edits --------------------------------------------------------------------------------

function snapshotParams(): ListingParams {
  return { ...listing(), expandedIds: model.openIds() };
}

async function copySelection(from: Side): Promise<void> {
  if (!snapshot || busy || selected.size === 0) return;
  const ids = [...selected];
  try {
    const next = await api.jsonCopy(from, ids, snapshotParams());
    lastEditedSide = from === 'a' ? 'b' : 'a';
    const target = from === 'a' ? 'right' : 'left';
    if (next.appliedCount) {
      banners.show('ok', `Copied to the ${target}`, `${ids.length} row${ids.length === 1 ? '' : 's'}, ${next.appliedCount} edit${next.appliedCount === 1 ? '' : 's'}. Not saved yet.`, { key: 'copied' });
    } else {
      const reason = next.skipReason === 'parentMissing' ? 'The parent of the selected row does not exist on both sides; copy the parent instead.' : 'The selected rows are already the same.';
      banners.show('info', 'Nothing copied', reason, { key: 'copied' });
    }
    applySnapshot(next);
  } catch (error) {
    banners.error('The copy failed', error);
  }
}

async function undo(side: Side): Promise<void> {
  if (!snapshot || busy || !snapshot.canUndo[side]) return;
  try {
    lastEditedSide = side;
    applySnapshot(await api.jsonUndo(side, snapshotParams()));
  } catch (error) {
    banners.error('Undo failed', error);
  }
}

async function redo(side: Side): Promise<void> {
  if (!snapshot || busy || !snapshot.canRedo[side]) return;
  try {
    lastEditedSide = side;
    applySnapshot(await api.jsonRedo(side, snapshotParams()));
  } catch (error) {
    banners.error('Redo failed', error);
  }
}

async function save(side: Side): Promise<void> {
  if (!snapshot || busy) return;
  const path = side === 'a' ? snapshot.leftPath : snapshot.rightPath;
  const confirmed = await confirmDialog({
    title: `Save the ${side === 'a' ? 'left' : 'right'} document?`,
    body: [
      h('p', null, 'The document is written over its file:'),
      pathLine(path),
      h('p', null, `The previous content is kept next to it as ${baseName(path)}.bak.`),
    ],
    confirmLabel: 'Save',
  });
  if (!confirmed) return;
  try {
    const result = await api.jsonSave(side);
    banners.show('ok', `Saved ${baseName(result.path)}`, `${formatBytes(result.size)} written to ${result.path}${result.backupPath ? `. Backup: ${result.backupPath}` : ''}`, { key: 'saved' });
    snapshot = { ...snapshot, dirty: result.dirty, ...(side === 'a' ? { leftPath: result.path, leftName: baseName(result.path) } : { rightPath: result.path, rightName: baseName(result.path) }) };
    applySnapshot(snapshot);
  } catch (error) {
    banners.error('The document was not saved', error);
  }
}

async function saveAs(side: Side): Promise<void> {
  if (!snapshot || busy) return;
  const current = side === 'a' ? snapshot.leftPath : snapshot.rightPath;
  try {
    const target = await api.saveFile(
      `Save the ${side === 'a' ? 'left' : 'right'} document as`,
      baseName(current),
      [{ name: snapshot.format === 'ndjson' ? 'NDJSON documents' : 'JSON documents', spec: snapshot.format === 'ndjson' ? '*.ndjson;*.jsonl' : '*.json' }],
      snapshot.format === 'ndjson' ? 'ndjson' : 'json',
    );
    if (!target) return;
    const result = await api.jsonSave(side, target);
    banners.show('ok', `Saved as ${baseName(result.path)}`, `${formatBytes(result.size)} written to ${result.path}${result.backupPath ? `. Backup: ${result.backupPath}` : ''}. Later saves go to this file.`, { key: 'saved' });
    snapshot = { ...snapshot, dirty: result.dirty, ...(side === 'a' ? { leftPath: result.path, leftName: baseName(result.path) } : { rightPath: result.path, rightName: baseName(result.path) }) };
    paths = { left: snapshot.leftPath, right: snapshot.rightPath };
    history.replaceState(null, '', comparePageUrl('data.html', paths.left, paths.right));
    applySnapshot(snapshot);
  } catch (error) {
    banners.error('The document was not saved', error);
  }
}

async function setMatch(id: string, value: string): Promise<void> {
  if (!snapshot) return;
  const overrides = { ...snapshot.overrides };
  if (value) overrides[id] = value;
  else delete overrides[id];
  try {
    applySnapshot(await api.jsonSetMatch(overrides, snapshotParams()));
    currentDifference = null;
  } catch (error) {
    banners.error('Could not change the array matching', error);
  }
}

async function swapSides(): Promise<void> {
  if (!paths) return;
  if (!snapshot) {
    location.href = comparePageUrl('data.html', paths.right, paths.left);
    return;
  }
  if (busy) return;
  try {
    applySnapshot(await api.jsonSwap(snapshotParams()));
    paths = { left: snapshot.leftPath, right: snapshot.rightPath };
    history.replaceState(null, '', comparePageUrl('data.html', paths.left, paths.right));
    banners.show('info', 'Sides swapped', 'The left document is now on the right, with its unsaved changes and history.', { key: 'swapped' });
  } catch (error) {
    banners.error('Could not swap the sides', error);
  }
}

// ---- buttons, status and keys -----------------------------------------------------------

bridge.onBusyChange((state) => {
  busy = state.running !== null && state.running !== 'json.children' && state.running !== 'json.slice';
  updateButtons();
});

function updateButtons(): void {
  const ready = snapshot !== null && !busy;
  const differing = [...selected].some((id) => {
    const index = model.findIndex(id);
    return index >= 0 && model.rowAt(index).row?.status !== 'same';
  });
  prevButton.disabled = nextButton.disabled = !ready;
  copyRightButton.disabled = copyLeftButton.disabled = !ready || !differing;
  undoLeft.disabled = !ready || !snapshot?.canUndo.a;
  redoLeft.disabled = !ready || !snapshot?.canRedo.a;
  undoRight.disabled = !ready || !snapshot?.canUndo.b;
  redoRight.disabled = !ready || !snapshot?.canRedo.b;
  saveLeft.disabled = !ready || !snapshot?.dirty.a;
  saveRight.disabled = !ready || !snapshot?.dirty.b;
  saveAsLeft.disabled = saveAsRight.disabled = !ready;
  saveLeft.classList.toggle('primary', !!snapshot?.dirty.a);
  saveRight.classList.toggle('primary', !!snapshot?.dirty.b);
}

function updateStatus(): void {
  if (!snapshot) return;
  const counts = snapshot.root.counts;
  statusBar.set(
    'counts',
    h('strong', null, plural(snapshot.diffLeafTotal, 'difference')),
    ` · ${formatCount(counts.changed)} changed · ${formatCount(counts.added)} added · ${formatCount(counts.removed)} removed`,
  );
  for (const [value, button] of statusButtons) {
    const count = value === 'changed' ? counts.changed : value === 'leftOnly' ? counts.removed : value === 'rightOnly' ? counts.added : null;
    button.querySelector('.count')!.textContent = count === null ? '' : ` ${formatCount(count)}`;
  }
  statusBar.set('current', currentDifference ? `Difference ${formatCount(currentDifference.index + 1)} of ${formatCount(currentDifference.total)}` : null);
  statusBar.set('elapsed', `${snapshot.format.toUpperCase()} · ${formatBytes(snapshot.leftSize)} ↔ ${formatBytes(snapshot.rightSize)} · matched in ${formatMs(snapshot.elapsedMs)}`);
  const unsaved = [snapshot.dirty.a ? 'left' : null, snapshot.dirty.b ? 'right' : null].filter(Boolean);
  statusBar.set('unsaved', unsaved.length ? h('strong', { className: 'unsaved' }, `● Unsaved: ${unsaved.join(' and ')}`) : 'All saved');
}

function sideToSave(): Side {
  if (snapshot?.dirty[lastEditedSide]) return lastEditedSide;
  if (snapshot?.dirty.a && !snapshot.dirty.b) return 'a';
  return lastEditedSide;
}

const shortcuts = new Shortcuts();
shortcuts.add(['F7', 'Alt+ArrowDown'], () => step(1), true);
shortcuts.add(['Shift+F7', 'Alt+ArrowUp'], () => step(-1), true);
shortcuts.add(['Alt+ArrowRight'], () => copySelection('a'));
shortcuts.add(['Alt+ArrowLeft'], () => copySelection('b'));
shortcuts.add(['Ctrl+Z'], () => undo(lastEditedSide));
shortcuts.add(['Ctrl+Y', 'Ctrl+Shift+Z'], () => redo(lastEditedSide));
shortcuts.add(['Ctrl+S'], () => save(sideToSave()), true);
shortcuts.add(['Ctrl+F'], () => {
  searchInput.focus();
  searchInput.select();
}, true);

window.addEventListener('beforeunload', (event) => {
  if (snapshot && (snapshot.dirty.a || snapshot.dirty.b)) {
    event.preventDefault();
    event.returnValue = '';
  }
});

updateButtons();
renderDetail();
void start();
