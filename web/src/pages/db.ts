// The database page: the overview of two SQLite databases (or DuckDB, Parquet, CSV
// files), the structure of a selected pair, its row differences in a virtualised grid,
// the migration script with sync, and the HTML report.
import type { CellValue, CompareSummary, DiffRow, Overview, OverviewItem, Structure } from '../api';
import { CommandError } from '../bridge';
import { confirmDialog, pathLine } from '../shared/confirm';
import { h, replaceChildren } from '../shared/dom';
import { baseName, formatBytes, formatCount, formatMs, plural } from '../shared/format';
import { comparePageUrl, isColumnar } from '../shared/kinds';
import { Shortcuts, withKeys } from '../shared/keys';
import { resolveLaunchPaths, type LaunchPaths } from '../shared/launch';
import { diffLines } from '../shared/line_diff';
import { badge, buildFrame, fillEmptyState, legend } from '../shared/page_frame';
import { PagedRows } from '../shared/paged_rows';
import { rememberRecent } from '../shared/recent';
import { VirtualList } from '../shared/virtual_list';
import { neighbourDifference } from '../db/difference_search';
import './db.css';

const kPageSize = 200;
const kRowHeight = 26;

const frame = buildFrame({
  topBar: { onSwap: () => swapSides(), swapTitle: 'Swap sides (open right as left)' },
  statusSegments: ['tables', 'rows', 'current', 'elapsed'],
  describeCommand: (command) =>
    ({ 'db.open': 'Opening databases…', 'table.compare': 'Comparing rows…', 'db.applySync': 'Applying sync…', 'db.exportReport': 'Writing report…', 'db.migrationSql': 'Building script…' })[command] ??
    'Working…',
});
const { api, bridge, banners, progress, content, statusBar, toolRow, topBar } = frame;

// ---- state ----------------------------------------------------------------------

type OverviewFilter = 'all' | 'different' | 'leftOnly' | 'rightOnly' | 'same' | 'unavailable';
type RowFilter = 'all' | 'changed' | 'leftOnly' | 'rightOnly' | 'same';
type Tab = 'structure' | 'rows' | 'migration';

let paths: LaunchPaths | null = null;
let overview: Overview | null = null;
let columnar = false;
let overviewFilter: OverviewFilter = 'all';
let search = '';
let selectedItem: OverviewItem | null = null;
let tab: Tab = 'structure';
let summary: CompareSummary | null = null;
let rowFilter: RowFilter = 'all';
let selectedRow = -1;
let rows: PagedRows<DiffRow> | null = null;
/** The difference stepped to last, as its index among the differences. */
let currentDifference = -1;
/** Positions of differences in merge order, found by binary search and kept. */
const diffSeqCache = new Map<number, number>();

// ---- tool row ---------------------------------------------------------------------

const filterButtons = new Map<OverviewFilter, HTMLButtonElement>();
const filterGroup = h('div', { className: 'segmented', role: 'group', 'aria-label': 'Filter tables by status' });
for (const [filter, label] of [
  ['all', 'All'],
  ['different', 'Different'],
  ['leftOnly', 'Left only'],
  ['rightOnly', 'Right only'],
  ['same', 'Same'],
  ['unavailable', 'Unavailable'],
] as [OverviewFilter, string][]) {
  const button = h('button', { type: 'button', 'data-filter': filter, 'aria-pressed': String(filter === 'all') }, label, h('span', { className: 'count' }));
  button.addEventListener('click', () => {
    overviewFilter = filter;
    for (const [key, other] of filterButtons) other.setAttribute('aria-pressed', String(key === filter));
    renderOverview();
  });
  filterButtons.set(filter, button);
  filterGroup.appendChild(button);
}
const searchInput = h('input', { type: 'search', id: 'table-search', placeholder: 'Find table…', title: withKeys('Find a table by name', ['Ctrl+F']), 'aria-label': 'Find a table by name' });
searchInput.addEventListener('input', () => {
  search = searchInput.value.trim().toLowerCase();
  renderOverview();
});
const prevTableButton = h('button', { type: 'button', className: 'icon', id: 'prev-diff', title: withKeys('Previous difference', ['Shift+F7', 'Alt+ArrowUp']) }, '▲');
const nextTableButton = h('button', { type: 'button', className: 'icon', id: 'next-diff', title: withKeys('Next difference', ['F7', 'Alt+ArrowDown']) }, '▼');
prevTableButton.addEventListener('click', () => stepDifference(-1));
nextTableButton.addEventListener('click', () => stepDifference(1));
const reloadButton = h('button', { type: 'button', id: 'reload', className: 'needs-idle', title: 'Open both files again' }, '↻ Reload');
reloadButton.addEventListener('click', () => openDatabases());
const reportButton = h('button', { type: 'button', id: 'export-report', className: 'needs-idle needs-sqlite', title: 'Write an HTML report of the comparison' }, 'Export report…');
reportButton.addEventListener('click', () => exportReport());
replaceChildren(
  toolRow,
  filterGroup,
  searchInput,
  prevTableButton,
  nextTableButton,
);
statusBar.setLegend(legend(['same', 'different', 'leftOnly', 'rightOnly', 'unavailable']));
topBar.actions.append(reloadButton, reportButton);

// ---- layout ---------------------------------------------------------------------------

const overviewBody = h('tbody');
const overviewTable = h(
  'table',
  { className: 'grid overview', id: 'overview' },
  h(
    'thead',
    null,
    h(
      'tr',
      null,
      h('th', null, 'Left table'),
      h('th', { className: 'num' }, 'Rows'),
      h('th', null, 'Status'),
      h('th', { title: 'Structure differs' }, 'Structure'),
      h('th', { title: 'Data differs' }, 'Data'),
      h('th', null, 'Right table'),
      h('th', { className: 'num' }, 'Rows'),
    ),
  ),
  overviewBody,
);
const overviewPane = h('section', { className: 'overview-pane', tabindex: '-1', 'aria-label': 'Tables and views' }, overviewTable);
const emptyState = h('div', { className: 'empty', hidden: true });

const tabButtons = new Map<Tab, HTMLButtonElement>();
const tabs = h('div', { className: 'tabs', role: 'tablist' });
const panels = new Map<Tab, HTMLElement>();
for (const [key, label] of [
  ['structure', 'Structure'],
  ['rows', 'Rows'],
  ['migration', 'Migration SQL'],
] as [Tab, string][]) {
  const button = h('button', { type: 'button', role: 'tab', id: `tab-${key}`, 'aria-selected': 'false', 'data-tab': key }, label);
  button.addEventListener('click', () => showTab(key));
  tabButtons.set(key, button);
  tabs.appendChild(button);
  panels.set(key, h('section', { className: `panel-body ${key}`, role: 'tabpanel', 'aria-labelledby': `tab-${key}`, hidden: true }));
}
const selectionTitle = h('div', { className: 'selection-title' });
tabs.appendChild(h('span', { className: 'spacer' }));
tabs.appendChild(selectionTitle);
const detail = h('section', { className: 'detail' }, tabs, ...panels.values());
replaceChildren(content, emptyState, overviewPane, detail);
content.classList.add('db-content');

function showTab(key: Tab): void {
  tab = key;
  for (const [name, button] of tabButtons) button.setAttribute('aria-selected', String(name === key));
  for (const [name, panel] of panels) panel.hidden = name !== key;
  content.classList.toggle('compact-overview', key !== 'structure');
  selectionTitle.hidden = key === 'migration';
  if (key === 'rows') rowList.refresh();
  if (key === 'migration' && !migrationLoaded && overview) void previewMigration();
  updateStatus();
}

// ---- busy state: what would queue behind a long command is disabled ---------------------

let busy = false;
bridge.onBusyChange((state) => {
  busy = state.running !== null && state.running !== 'table.page';
  for (const element of document.querySelectorAll<HTMLButtonElement>('.needs-idle')) {
    element.disabled = busy || element.dataset.blocked === 'true';
  }
});
function block(element: HTMLButtonElement, blocked: boolean): void {
  element.dataset.blocked = String(blocked);
  element.disabled = busy || blocked;
}

// ---- opening -----------------------------------------------------------------------------

async function start(): Promise<void> {
  try {
    paths = await resolveLaunchPaths(api);
  } catch (error) {
    banners.error('Could not read the launch files', error);
  }
  if (!paths) {
    showEmpty('No databases chosen', 'Choose two database or data files in the launcher.');
    return;
  }
  columnar = isColumnar(paths.left) && isColumnar(paths.right);
  document.body.classList.toggle('columnar', columnar);
  tabButtons.get('migration')!.hidden = columnar;
  reportButton.hidden = columnar;
  rememberRecent({ left: paths.left, right: paths.right, page: 'db.html', kind: 'database' });
  await openDatabases();
}

function showEmpty(title: string, text: string, retry = false): void {
  renderOverview();
  overviewPane.hidden = true;
  detail.hidden = true;
  fillEmptyState(emptyState, title, text, retry ? () => void openDatabases() : undefined);
}

function setSides(): void {
  if (!paths) return;
  const formats = overview?.formats;
  const kindName = (format: string | undefined) => ({ sqlite: 'SQLite', duckdb: 'DuckDB', parquet: 'Parquet', csv: 'CSV' })[format ?? ''] ?? format;
  topBar.setSides(
    { name: baseName(paths.left), path: paths.left, size: paths.leftSize, kind: kindName(formats?.left) },
    { name: baseName(paths.right), path: paths.right, size: paths.rightSize, kind: kindName(formats?.right) },
  );
}

async function openDatabases(keepSelection = true): Promise<void> {
  if (!paths) return;
  setSides();
  const previous = keepSelection ? selectedItem : null;
  progress.start('Opening and checking both files…');
  try {
    const opened = await api.dbOpen(paths.left, paths.right);
    const elapsed = progress.done();
    statusBar.set('elapsed', `Opened in ${formatMs(elapsed)}`);
    banners.clear();
    applyOverview(opened, previous);
  } catch (error) {
    progress.done();
    overview = null;
    const title = error instanceof CommandError && error.code === 'DUCKDB_MISSING' ? 'The DuckDB runtime is missing' : 'Could not open the databases';
    banners.error(title, error, [{ label: 'Try again', run: () => openDatabases() }]);
    showEmpty(title, error instanceof Error ? error.message : String(error), true);
  }
}

function applyOverview(opened: Overview, previous: OverviewItem | null): void {
  overview = opened;
  setSides();
  emptyState.hidden = true;
  overviewPane.hidden = false;
  detail.hidden = false;
  resetComparison();
  migrationLoaded = false;
  const again = previous ? opened.items.find((item) => item.left === previous.left && item.right === previous.right) : undefined;
  const first = again ?? opened.items.find((item) => item.status === 'different') ?? opened.items.find((item) => item.status !== 'same') ?? opened.items[0] ?? null;
  renderOverview();
  if (first) selectItem(first);
  else {
    selectedItem = null;
    renderDetailEmpty('Neither file has tables or views.');
  }
  updateStatus();
}

function swapSides(): void {
  if (!paths || bridge.busyState().running) return;
  location.href = comparePageUrl('db.html', paths.right, paths.left);
}

// ---- overview ----------------------------------------------------------------------------

function visibleItems(): OverviewItem[] {
  if (!overview) return [];
  return overview.items.filter((item) => {
    if (overviewFilter !== 'all' && item.status !== overviewFilter) return false;
    if (search && !`${item.left ?? ''}\n${item.right ?? ''}`.toLowerCase().includes(search)) return false;
    return true;
  });
}

function countText(records: OverviewItem['records'], side: 0 | 1): string {
  const value = records?.[side];
  return value === null || value === undefined ? '—' : formatCount(value);
}

function nameCell(name: string | null, item: OverviewItem): HTMLElement {
  if (name === null) return h('td', { className: 'absent' }, h('span', { className: 'muted' }, '—'));
  return h(
    'td',
    { className: 'name', title: name },
    h('span', { className: 'kind-icon', title: item.kind, 'aria-label': item.kind }, item.kind === 'view' ? '◫' : '▦'),
    name,
    item.virtual ? h('span', { className: 'mark', title: 'Virtual table: its data is not read' }, 'virtual') : null,
    item.nameCaseDiffers ? h('span', { className: 'mark on', title: 'The names differ in letter case' }, 'Aa') : null,
  );
}

function renderOverview(): void {
  filterGroup.hidden = searchInput.hidden = prevTableButton.hidden = nextTableButton.hidden = !overview;
  const items = visibleItems();
  const counts: Record<string, number> = { all: overview?.items.length ?? 0 };
  for (const item of overview?.items ?? []) counts[item.status] = (counts[item.status] ?? 0) + 1;
  for (const [filter, button] of filterButtons) {
    button.querySelector('.count')!.textContent = ` ${counts[filter] ?? 0}`;
    button.hidden = filter === 'unavailable' && !counts.unavailable;
  }
  if (items.length === 0) {
    replaceChildren(overviewBody, h('tr', null, h('td', { colspan: '7', className: 'muted' }, overview ? 'No table matches the filter.' : '')));
    return;
  }
  replaceChildren(
    overviewBody,
    ...items.map((item) => {
      const row = h(
        'tr',
        { className: `clickable status-${item.status}`, 'aria-selected': String(item === selectedItem), 'data-left': item.left ?? '', 'data-right': item.right ?? '' },
        nameCell(item.left, item),
        h('td', { className: 'num' }, countText(item.records, 0)),
        h(
          'td',
          null,
          badge(item.status),
          item.reason ? h('span', { className: 'muted reason' }, ` ${item.reason}`) : null,
        ),
        h('td', null, item.status === 'different' ? h('span', { className: `mark${item.structure ? ' on' : ''}` }, item.structure ? 'schema ≠' : 'schema =') : null),
        h('td', null, item.status === 'different' ? h('span', { className: `mark${item.data ? ' on' : ''}` }, item.data ? 'data ≠' : 'data =') : null),
        nameCell(item.right, item),
        h('td', { className: 'num' }, countText(item.records, 1)),
      );
      row.addEventListener('click', () => selectItem(item));
      row.addEventListener('dblclick', () => {
        selectItem(item);
        if (canCompareRows(item)) void compareRows();
      });
      return row;
    }),
  );
}

overviewPane.addEventListener('keydown', (event) => {
  if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp' && event.key !== 'Enter') return;
  if (event.altKey) return;
  event.preventDefault();
  const items = visibleItems();
  if (event.key === 'Enter') {
    if (selectedItem && canCompareRows(selectedItem)) void compareRows();
    return;
  }
  const position = selectedItem ? items.indexOf(selectedItem) : -1;
  const next = items[Math.max(0, Math.min(items.length - 1, position + (event.key === 'ArrowDown' ? 1 : -1)))];
  if (next) selectItem(next);
});

function canCompareRows(item: OverviewItem): boolean {
  return item.left !== null && item.right !== null && item.status !== 'unavailable';
}

function selectItem(item: OverviewItem): void {
  selectedItem = item;
  for (const row of overviewBody.querySelectorAll('tr')) {
    const selected = row.dataset.left === (item.left ?? '') && row.dataset.right === (item.right ?? '');
    row.setAttribute('aria-selected', String(selected));
    if (selected) row.scrollIntoView({ block: 'nearest' });
  }
  replaceChildren(
    selectionTitle,
    h('strong', null, item.left ?? '—'),
    h('span', { className: 'muted' }, ' ↔ '),
    h('strong', null, item.right ?? '—'),
    ' ',
    badge(item.status),
  );
  if (summary && (summary.leftTable !== item.left || summary.rightTable !== item.right)) resetComparison();
  renderRowsPanel();
  void loadStructure(item);
  if (tab === 'rows' && !canCompareRows(item)) showTab('structure');
  else showTab(tab);
}

function stepDifference(delta: number): void {
  if (tab === 'rows' && summary) {
    void stepRowDifference(delta);
    return;
  }
  const items = visibleItems();
  const differing = items.filter((item) => item.status !== 'same');
  if (differing.length === 0) return;
  const position = selectedItem ? items.indexOf(selectedItem) : -1;
  const ordered = delta > 0 ? items.slice(position + 1).concat(items.slice(0, position + 1)) : items.slice(0, Math.max(0, position)).reverse().concat(items.slice(Math.max(0, position)).reverse());
  const next = ordered.find((item) => item.status !== 'same');
  if (next) selectItem(next);
}

// ---- structure ------------------------------------------------------------------------

let structureRequest = 0;

function renderDetailEmpty(text: string): void {
  replaceChildren(panels.get('structure')!, h('div', { className: 'empty' }, text));
}

async function loadStructure(item: OverviewItem): Promise<void> {
  const panel = panels.get('structure')!;
  const request = ++structureRequest;
  absentColumns = { left: new Set(), right: new Set() };
  if (item.left === null || item.right === null) {
    replaceChildren(panel, h('div', { className: 'empty' }, h('h2', null, item.left === null ? 'Only in the right file' : 'Only in the left file'), h('p', null, `${item.kind === 'view' ? 'This view' : 'This table'} exists on one side only. The migration script creates or drops it.`)));
    return;
  }
  replaceChildren(panel, h('div', { className: 'muted loading-note' }, 'Reading the structure…'));
  try {
    const structure = await api.dbStructure(item.left, item.right);
    if (request !== structureRequest) return;
    if (!structure) {
      replaceChildren(panel, h('div', { className: 'empty' }, 'The structure of this pair is not available; reload the files.'));
      return;
    }
    absentColumns = {
      left: new Set(structure.columns.filter((column) => column.status === 'rightOnly').map((column) => column.name)),
      right: new Set(structure.columns.filter((column) => column.status === 'leftOnly').map((column) => column.name)),
    };
    renderStructure(panel, item, structure);
    if (summary) renderRowsPanel();
  } catch (error) {
    if (request !== structureRequest) return;
    replaceChildren(panel);
    banners.error('Could not read the structure', error);
  }
}

function defCells(definition: ColumnDefLike | undefined, diff: string[], side: 'left' | 'right'): HTMLElement[] {
  if (!definition) return [h('td', { className: `absent ${side}`, colspan: '4' }, h('span', { className: 'muted' }, '—'))];
  const cell = (aspect: string, text: string | HTMLElement) => h('td', { className: `${side}${diff.includes(aspect) ? ' hl' : ''}` }, text);
  return [
    cell('type', definition.type ? h('code', null, definition.type) : h('span', { className: 'muted' }, '(none)')),
    cell('notnull', definition.notNull ? 'NOT NULL' : h('span', { className: 'muted' }, 'null')),
    cell('default', definition.default === null || definition.default === undefined ? h('span', { className: 'muted' }, '—') : h('code', null, definition.default)),
    cell('unique', definition.unique ? 'UNIQUE' : h('span', { className: 'muted' }, '—')),
  ];
}

type ColumnDefLike = { type: string; notNull: boolean; default?: string | null; unique?: boolean };

function sqlBlock(title: string, left: string | null, right: string | null, differs: boolean): HTMLElement {
  const body = h('div', { className: 'split' });
  if (differs && left !== null && right !== null) {
    const ops = diffLines(left, right);
    const leftPre = h('pre', { className: 'sql diff' });
    const rightPre = h('pre', { className: 'sql diff' });
    for (const op of ops) {
      if (op.kind !== 'rightOnly') leftPre.appendChild(h('div', { className: op.kind === 'same' ? '' : 'line-left' }, op.text || ' '));
      if (op.kind !== 'leftOnly') rightPre.appendChild(h('div', { className: op.kind === 'same' ? '' : 'line-right' }, op.text || ' '));
    }
    body.append(leftPre, rightPre);
  } else {
    body.append(
      left === null ? h('div', { className: 'muted' }, 'no CREATE text') : h('pre', { className: 'sql' }, left),
      right === null ? h('div', { className: 'muted' }, 'no CREATE text') : h('pre', { className: 'sql' }, right),
    );
  }
  return h('div', { className: 'block' }, h('h3', null, title, differs ? h('span', { className: 'mark on' }, 'differs') : h('span', { className: 'mark' }, 'same')), body);
}

function renderStructure(panel: HTMLElement, item: OverviewItem, structure: Structure): void {
  const columnRows = structure.columns.map((column) => {
    const diff = column.diff ?? [];
    return h(
      'tr',
      { 'data-column': column.name },
      h('td', { className: 'name' }, column.name, column.orderDiffers ? h('span', { className: 'mark', title: 'At another position on the other side' }, '↕ order') : null),
      h('td', null, badge(column.status)),
      ...defCells(column.leftDef, diff, 'left'),
      ...defCells(column.rightDef, diff, 'right'),
    );
  });
  const keyDiffers = JSON.stringify(structure.primaryKey.left) !== JSON.stringify(structure.primaryKey.right);
  const keyText = (names: string[]) => (names.length ? names.join(', ') : '(none)');
  const objectRows = structure.objects.map((object) =>
    h(
      'tr',
      null,
      h('td', null, object.kind),
      h('td', { className: 'name' }, object.name),
      h('td', null, badge(object.status)),
      h('td', null, object.left ? h('pre', { className: 'sql inline' }, object.left) : h('span', { className: 'muted' }, '—')),
      h('td', null, object.right ? h('pre', { className: 'sql inline' }, object.right) : h('span', { className: 'muted' }, '—')),
    ),
  );
  replaceChildren(
    panel,
    h(
      'div',
      { className: 'structure-summary' },
      structure.differs ? badge('different', 'structure differs') : badge('same', 'same structure'),
      item.nameCaseDiffers ? h('span', { className: 'mark on' }, 'names differ in letter case') : null,
      item.virtual ? h('span', { className: 'mark' }, 'virtual table') : null,
      structure.crossType ? h('span', { className: 'mark on' }, 'different file kinds') : null,
      h('span', { className: 'spacer' }),
      h(
        'button',
        { type: 'button', className: 'primary needs-idle', id: 'compare-rows-structure', disabled: busy || !canCompareRows(item) ? true : null, onclick: () => compareRows() },
        'Compare rows',
      ),
    ),
    h(
      'div',
      { className: 'block' },
      h('h3', null, 'Columns'),
      h(
        'table',
        { className: 'grid columns', id: 'columns' },
        h(
          'thead',
          null,
          h('tr', null, h('th', { rowspan: '2' }, 'Column'), h('th', { rowspan: '2' }, 'Status'), h('th', { colspan: '4', className: 'side-head left' }, 'Left'), h('th', { colspan: '4', className: 'side-head right' }, 'Right')),
          h('tr', null, ...['Type', 'Null', 'Default', 'Unique', 'Type', 'Null', 'Default', 'Unique'].map((label) => h('th', null, label))),
        ),
        h('tbody', null, ...columnRows),
      ),
    ),
    columnar
      ? null
      : h(
          'div',
          { className: 'block' },
          h('h3', null, 'Primary key', keyDiffers ? h('span', { className: 'mark on' }, 'differs') : null),
          h('div', { className: 'split keys' }, h('div', { className: keyDiffers ? 'hl-box' : '' }, keyText(structure.primaryKey.left)), h('div', { className: keyDiffers ? 'hl-box' : '' }, keyText(structure.primaryKey.right))),
        ),
    columnar
      ? null
      : h(
          'div',
          { className: 'block' },
          h('h3', null, 'Indexes and triggers'),
          objectRows.length
            ? h('table', { className: 'grid objects' }, h('thead', null, h('tr', null, h('th', null, 'Kind'), h('th', null, 'Name'), h('th', null, 'Status'), h('th', null, 'Left'), h('th', null, 'Right'))), h('tbody', null, ...objectRows))
            : h('div', { className: 'muted' }, 'None on either side.'),
        ),
    columnar ? null : sqlBlock('CREATE statements', structure.sql.left, structure.sql.right, structure.sqlDiffers),
  );
}

// ---- rows ----------------------------------------------------------------------------

const rowTabs = h('div', { className: 'row-filters segmented', role: 'group', 'aria-label': 'Filter rows by status' });
const rowFilterButtons = new Map<RowFilter, HTMLButtonElement>();
for (const [filter, label] of [
  ['all', 'All'],
  ['changed', 'Changed'],
  ['leftOnly', 'Left only'],
  ['rightOnly', 'Right only'],
  ['same', 'Same'],
] as [RowFilter, string][]) {
  const button = h('button', { type: 'button', 'data-row-filter': filter, 'aria-pressed': String(filter === 'all') }, label, h('span', { className: 'count' }));
  button.addEventListener('click', () => setRowFilter(filter));
  rowFilterButtons.set(filter, button);
  rowTabs.appendChild(button);
}
const compareButton = h('button', { type: 'button', className: 'primary needs-idle', id: 'compare-rows' }, 'Compare rows');
compareButton.addEventListener('click', () => compareRows());
const rowPrev = h('button', { type: 'button', className: 'icon', title: withKeys('Previous different row', ['Shift+F7', 'Alt+ArrowUp']) }, '▲');
const rowNext = h('button', { type: 'button', className: 'icon', title: withKeys('Next different row', ['F7', 'Alt+ArrowDown']) }, '▼');
rowPrev.addEventListener('click', () => stepRowDifference(-1));
rowNext.addEventListener('click', () => stepRowDifference(1));
const pairingNote = h('span', { className: 'muted pairing' });
const gridHead = h('div', { className: 'grid-head' });
const rowList = new VirtualList({ rowHeight: kRowHeight, renderRow: (index) => renderDiffRow(index), label: 'Row differences', className: 'row-grid', beforeRender: (first, count) => rows?.focus(first + Math.floor(count / 2)) });
const recordPanel = h('div', { className: 'record-panel', id: 'record' });
const rowsBody = h('div', { className: 'rows-body' }, gridHead, rowList.element, recordPanel);
const rowsIntro = h('div', { className: 'empty rows-intro' });
replaceChildren(
  panels.get('rows')!,
  h('div', { className: 'rows-toolbar' }, compareButton, rowTabs, rowPrev, rowNext, pairingNote),
  rowsIntro,
  rowsBody,
);
rowList.element.addEventListener('scroll', () => {
  gridHead.scrollLeft = rowList.element.scrollLeft;
});

interface ColumnLayout {
  width: number;
  absentLeft: boolean;
  absentRight: boolean;
}
let layout: ColumnLayout[] = [];
/** Columns that one side lacks, from the structure of the compared pair. */
let absentColumns: { left: Set<string>; right: Set<string> } = { left: new Set(), right: new Set() };
const kSeqWidth = 72;
const kStatusWidth = 104;

function resetComparison(): void {
  summary = null;
  rows = null;
  selectedRow = -1;
  diffSeqCache.clear();
  renderRowsPanel();
}

function renderRowsPanel(): void {
  const item = selectedItem;
  const comparable = item ? canCompareRows(item) : false;
  block(compareButton, !comparable);
  compareButton.textContent = summary ? 'Compare again' : 'Compare rows';
  rowTabs.hidden = !summary;
  rowPrev.hidden = rowNext.hidden = !summary;
  rowsBody.hidden = !summary;
  rowsIntro.hidden = !!summary;
  if (!summary) {
    pairingNote.textContent = '';
    replaceChildren(
      rowsIntro,
      h('h2', null, comparable ? 'Compare the rows of this pair' : 'Nothing to compare row by row'),
      h(
        'p',
        null,
        !item
          ? 'Select a table.'
          : item.status === 'unavailable'
            ? 'This table cannot be read on one side.'
            : !comparable
              ? 'The table exists on one side only.'
              : columnar
                ? 'Rows are paired by position and compared as text.'
                : 'Rows are paired by the shared primary key, or by position when the tables do not share one.',
      ),
    );
    rowList.setCount(0);
    replaceChildren(recordPanel);
    return;
  }
  const counts = summary.counts;
  const totals: Record<RowFilter, number> = {
    all: summary.totalRows,
    changed: counts.changed,
    leftOnly: counts.leftOnly,
    rightOnly: counts.rightOnly,
    same: counts.same,
  };
  for (const [filter, button] of rowFilterButtons) {
    button.querySelector('.count')!.textContent = ` ${formatCount(totals[filter])}`;
    button.setAttribute('aria-pressed', String(filter === rowFilter));
    button.classList.toggle(`st-${filter}`, filter !== 'all' && filter !== 'same' && totals[filter] > 0);
  }
  pairingNote.textContent = summary.primaryKey.length
    ? `Paired by key (${summary.primaryKey.join(', ')}) · compared in ${formatMs(summary.elapsedMs)}`
    : `Paired by position · compared in ${formatMs(summary.elapsedMs)}`;
  layout = summary.columns.map((name) => ({
    width: Math.max(90, Math.min(220, name.length * 8 + 28)),
    absentLeft: absentColumns.left.has(name),
    absentRight: absentColumns.right.has(name),
  }));
  const width = kSeqWidth + kStatusWidth + layout.reduce((sum, column) => sum + column.width * 2, 0);
  replaceChildren(
    gridHead,
    h(
      'div',
      { className: 'head-row', style: `width:${width}px` },
      h('div', { className: 'cell seq', style: `width:${kSeqWidth}px` }, '#'),
      h('div', { className: 'cell', style: `width:${kStatusWidth}px` }, 'Status'),
      ...summary.columns.map((name, index) =>
        h(
          'div',
          { className: 'cell column-head', style: `width:${layout[index].width * 2}px`, title: name },
          h('span', { className: 'column-name' }, name, summary!.primaryKey.includes(name) ? h('span', { className: 'mark key', title: 'Primary key' }, 'PK') : null),
          h('span', { className: 'lr' }, h('span', null, 'left'), h('span', null, 'right')),
        ),
      ),
    ),
  );
  rowList.setContentWidth(width);
  rowList.setCount(rows?.total ?? 0);
  renderRecord();
}

async function compareRows(): Promise<void> {
  const item = selectedItem;
  if (!item || !canCompareRows(item) || busy) return;
  showTab('rows');
  resetComparison();
  progress.start(`Comparing rows of ${item.left}…`);
  const total = Math.max(item.records?.[0] ?? 0, item.records?.[1] ?? 0);
  try {
    const result = await api.tableCompare(item.left!, item.right!, (event) => {
      const processed = Number(event.processed ?? 0);
      const expected = Number(event.total ?? total) || total;
      progress.update(expected > 0 ? Math.min(0.99, processed / expected) : null, `Comparing rows of ${item.left}: ${formatCount(processed)} of about ${formatCount(expected)}`);
    });
    const elapsed = progress.done();
    statusBar.set('elapsed', `Compared in ${formatMs(elapsed)}`);
    const show = () => {
      if (selectedItem !== item) selectItem(item);
      summary = result;
      rowFilter = 'all';
      startPaging();
      showTab('rows');
    };
    // Another pair was selected meanwhile: keep its view, offer the finished comparison.
    if (selectedItem !== item) {
      banners.show('info', `Rows of ${item.left} compared`, `${plural(result.totalRows, 'row')}, ${formatCount(result.totalRows - result.counts.same)} differ.`, {
        key: 'compared-elsewhere',
        actions: [{ label: 'Show rows', run: show }],
      });
    } else {
      show();
    }
  } catch (error) {
    progress.done();
    summary = null;
    banners.error('The row comparison failed', error, [{ label: 'Try again', run: () => compareRows() }]);
    renderRowsPanel();
  }
}

function totalFor(filter: RowFilter): number {
  if (!summary) return 0;
  return filter === 'all' ? summary.totalRows : summary.counts[filter];
}

function startPaging(): void {
  rows = new PagedRows<DiffRow>(
    kPageSize,
    async (offset, limit) => {
      const page = await api.tablePage(offset, limit, rowFilter);
      return { rows: page.rows, total: page.totalFiltered };
    },
    () => {
      if (rows?.lastError) {
        banners.error('Could not read rows', rows.lastError, [{ label: 'Try again', run: () => rows?.retry() }]);
      }
      rowList.setCount(rows?.total ?? 0);
      renderRecord();
    },
    6,
    totalFor(rowFilter),
  );
  selectedRow = -1;
  currentDifference = -1;
  renderRowsPanel();
  rowList.element.scrollTop = 0;
  updateStatus();
}

function setRowFilter(filter: RowFilter): void {
  if (!summary || filter === rowFilter) return;
  rowFilter = filter;
  startPaging();
}

function valueNode(value: CellValue | undefined): HTMLElement {
  if (value === null) return h('span', { className: 'cell-null', title: 'NULL' }, 'NULL');
  if (value === undefined) return h('span', { className: 'muted' }, '');
  const text = String(value);
  if (text === '') return h('span', { className: 'cell-empty', title: 'empty string' }, 'empty');
  return h('span', { className: 'value', title: text.length > 24 ? text.slice(0, 2000) : null }, text.length > 400 ? `${text.slice(0, 400)}…` : text);
}

function renderDiffRow(index: number): HTMLElement {
  const row = rows?.get(index);
  if (!row) {
    return h('div', { className: 'vrow loading' }, h('div', { className: 'cell seq', style: `width:${kSeqWidth}px` }, formatCount(index + 1)), h('div', { className: 'cell' }, 'loading…'));
  }
  const changed = new Set(row.diffCols);
  const element = h(
    'div',
    { className: `vrow diff-row status-${row.status}`, 'aria-selected': String(index === selectedRow), 'data-seq': row.seq, 'data-status': row.status },
    h('div', { className: 'cell seq', style: `width:${kSeqWidth}px` }, formatCount(row.seq)),
    h('div', { className: 'cell', style: `width:${kStatusWidth}px` }, badge(row.status)),
    ...layout.map((column, position) => {
      const leftValue = row.left ? row.left[position] : undefined;
      const rightValue = row.right ? row.right[position] : undefined;
      const highlight = changed.has(position) ? ' hl' : '';
      const half = (side: 'left' | 'right', values: CellValue[] | null, value: CellValue | undefined, absent: boolean) =>
        h(
          'div',
          { className: `half ${side}${highlight}${!values || absent ? ' gone' : ''}`, title: absent ? `The ${side} table has no column ${summary?.columns[position]}` : null },
          !values ? missingSide(row, side) : absent ? null : valueNode(value),
        );
      return h(
        'div',
        { className: 'cell pair', style: `width:${column.width * 2}px` },
        half('left', row.left, leftValue, column.absentLeft),
        half('right', row.right, rightValue, column.absentRight),
      );
    }),
  );
  element.addEventListener('click', () => selectRow(index));
  return element;
}

function missingSide(row: DiffRow, side: 'left' | 'right'): HTMLElement | null {
  const oneSided = (side === 'left' && row.status === 'rightOnly') || (side === 'right' && row.status === 'leftOnly');
  return oneSided ? null : h('span', { className: 'muted', title: 'This row cannot be read again from the file (no key or rowid identifies it).' }, 'n/a');
}

function selectRow(index: number, align: 'nearest' | 'center' = 'nearest'): void {
  if (!rows || rows.total === 0) return;
  selectedRow = Math.max(0, Math.min(rows.total - 1, index));
  rows.focus(selectedRow);
  rowList.scrollToIndex(selectedRow, align);
  rowList.refresh();
  renderRecord();
  updateStatus();
}

rowList.element.addEventListener('keydown', (event) => {
  if (!rows || event.altKey) return;
  const pageRows = Math.max(1, Math.floor(rowList.element.clientHeight / kRowHeight) - 1);
  const moves: Record<string, number> = { ArrowDown: 1, ArrowUp: -1, PageDown: pageRows, PageUp: -pageRows };
  if (event.key in moves) selectRow(selectedRow + moves[event.key]);
  else if (event.key === 'Home') selectRow(0);
  else if (event.key === 'End') selectRow(rows.total - 1);
  else return;
  event.preventDefault();
});

function renderRecord(): void {
  if (!summary || !rows || selectedRow < 0) {
    replaceChildren(recordPanel, h('div', { className: 'muted record-empty' }, summary && rows?.total === 0 ? 'No rows in this filter.' : 'Select a row to see all its values.'));
    return;
  }
  const row = rows.get(selectedRow);
  if (!row) {
    replaceChildren(recordPanel, h('div', { className: 'muted record-empty' }, 'Loading the row…'));
    return;
  }
  const changed = new Set(row.diffCols);
  replaceChildren(
    recordPanel,
    h(
      'table',
      { className: 'grid record' },
      h('thead', null, h('tr', null, h('th', null, `Row ${formatCount(row.seq)}`), h('th', { className: 'left' }, 'Left'), h('th', { className: 'right' }, 'Right'))),
      h(
        'tbody',
        null,
        ...summary.columns.map((name, position) =>
          h(
            'tr',
            { className: changed.has(position) ? 'changed' : '' },
            h('td', { className: 'name' }, name),
            recordCell(row, row.left, 'left', position, changed.has(position), absentColumns.left.has(name)),
            recordCell(row, row.right, 'right', position, changed.has(position), absentColumns.right.has(name)),
          ),
        ),
      ),
    ),
  );
}

function recordCell(row: DiffRow, values: CellValue[] | null, side: 'left' | 'right', position: number, changed: boolean, absent: boolean): HTMLElement {
  const content = !values
    ? missingSide(row, side) ?? h('span', { className: 'muted' }, '(no row)')
    : absent
      ? h('span', { className: 'muted' }, '(no such column)')
      : valueNode(values[position]);
  return h('td', { className: `wrap${changed ? ' hl' : ''}` }, content);
}

/** The merge position (seq) of the k-th differing row, from a one-row page. */
async function diffSeqAt(k: number): Promise<number> {
  const cached = diffSeqCache.get(k);
  if (cached !== undefined) return cached;
  const page = await api.tablePage(k, 1, 'diffOnly');
  const seq = page.rows[0]?.seq ?? Number.POSITIVE_INFINITY;
  diffSeqCache.set(k, seq);
  return seq;
}

async function stepRowDifference(delta: number): Promise<void> {
  if (!summary || !rows || rows.total === 0) return;
  const differences = summary.counts.changed + summary.counts.leftOnly + summary.counts.rightOnly;
  if (rowFilter === 'same' || differences === 0) {
    banners.show('info', 'No differences here', rowFilter === 'same' ? 'The "Same" filter lists equal rows only.' : 'All rows are the same.', { key: 'no-diff' });
    return;
  }
  if (rowFilter !== 'all') {
    const next = selectedRow < 0 ? (delta > 0 ? 0 : rows.total - 1) : (selectedRow + (delta > 0 ? 1 : -1) + rows.total) % rows.total;
    selectRow(next, 'center');
    return;
  }
  // In the full list a row's position is its merge position; find the neighbouring
  // difference by binary search over the differences only.
  const current = selectedRow < 0 ? 0 : rows.get(selectedRow)?.seq ?? selectedRow + 1;
  try {
    const k = await neighbourDifference(current, delta, differences, diffSeqAt);
    const seq = await diffSeqAt(k);
    currentDifference = k;
    selectRow(seq - 1, 'center');
  } catch (error) {
    banners.error('Could not find the next difference', error);
  }
}

// ---- migration -------------------------------------------------------------------------

let migrationLoaded = false;
let direction: 'leftToRight' | 'rightToLeft' = 'leftToRight';
let includeDrops = true;
const directionLeft = h('input', { type: 'radio', name: 'direction', value: 'leftToRight', id: 'direction-ltr', checked: true });
const directionRight = h('input', { type: 'radio', name: 'direction', value: 'rightToLeft', id: 'direction-rtl' });
const dropsBox = h('input', { type: 'checkbox', id: 'include-drops', checked: true });
const previewButton = h('button', { type: 'button', className: 'needs-idle', id: 'preview-sql' }, 'Preview SQL');
const saveScriptButton = h('button', { type: 'button', className: 'needs-idle', id: 'save-sql' }, 'Save script…');
const applyButton = h('button', { type: 'button', className: 'danger needs-idle', id: 'apply-sync' }, 'Apply…');
const migrationStats = h('div', { className: 'migration-stats', id: 'migration-stats' });
const migrationText = h('pre', { className: 'sql migration', id: 'migration-sql' });
for (const input of [directionLeft, directionRight, dropsBox]) {
  input.addEventListener('change', () => {
    direction = directionRight.checked ? 'rightToLeft' : 'leftToRight';
    includeDrops = dropsBox.checked;
    updateApplyLabel();
    void previewMigration();
  });
}
previewButton.addEventListener('click', () => previewMigration());
saveScriptButton.addEventListener('click', () => saveScript());
applyButton.addEventListener('click', () => applySync());
replaceChildren(
  panels.get('migration')!,
  h(
    'div',
    { className: 'migration-options' },
    h('fieldset', null, h('legend', null, 'Direction'),
      h('label', { className: 'check' }, directionLeft, 'Left → Right: make the right file equal to the left'),
      h('label', { className: 'check' }, directionRight, 'Right → Left: make the left file equal to the right'),
    ),
    h('label', { className: 'check', title: 'Drop the tables and views that only the target has' }, dropsBox, 'Include drops'),
  ),
  h('div', { className: 'migration-actions' }, previewButton, saveScriptButton, h('span', { className: 'spacer' }), applyButton),
  migrationStats,
  migrationText,
);

function targetPath(): string {
  return direction === 'rightToLeft' ? paths!.left : paths!.right;
}

function updateApplyLabel(): void {
  if (!paths) return;
  applyButton.textContent = `Apply to ${baseName(targetPath())}…`;
  applyButton.title = `Run the script on ${targetPath()} after making a backup copy`;
}

async function previewMigration(): Promise<void> {
  if (!overview || columnar || busy) return;
  migrationLoaded = true;
  updateApplyLabel();
  replaceChildren(migrationStats, h('span', { className: 'muted' }, 'Building the script…'));
  try {
    const preview = await api.migrationSql(direction, includeDrops);
    replaceChildren(
      migrationStats,
      h('strong', null, plural(preview.statementCount, 'statement')),
      h('span', { className: 'muted' }, ` · ${formatBytes(preview.totalBytes ?? 0)}`),
      preview.statementCount === 0 ? h('span', { className: 'muted' }, ' · the target already matches') : null,
      preview.truncated
        ? h('span', { className: 'truncated', id: 'migration-truncated' }, ` Showing the first ${formatBytes((preview.sql ?? '').length)} of ${formatBytes(preview.totalBytes ?? 0)}; save the script to get all of it.`)
        : null,
    );
    migrationText.textContent = preview.sql ?? '';
    block(applyButton, false);
  } catch (error) {
    replaceChildren(migrationStats);
    migrationText.textContent = '';
    banners.error('Could not build the migration script', error);
  }
}

async function saveScript(): Promise<void> {
  if (!paths) return;
  try {
    const target = await api.saveFile('Save the migration script', `migrate_${baseName(targetPath()).replace(/\.[^.]*$/, '')}.sql`, [{ name: 'SQL scripts', spec: '*.sql' }], 'sql');
    if (!target) return;
    const result = await api.migrationSql(direction, includeDrops, target);
    banners.show('ok', 'Script saved', `${formatCount(result.statementCount)} statements written to ${result.outputPath ?? target}`, { key: 'saved-sql' });
  } catch (error) {
    banners.error('Could not save the script', error);
  }
}

async function applySync(): Promise<void> {
  if (!paths || busy) return;
  const target = targetPath();
  const confirmed = await confirmDialog({
    title: `Change ${baseName(target)}?`,
    body: [
      h('p', null, 'The migration script will run on this file:'),
      pathLine(target),
      h('p', null, `A backup copy is made first, next to it (${baseName(target)}.bak_ followed by the date and time). ${includeDrops ? 'Tables and views that only this file has are dropped.' : 'Tables and views that only this file has are kept.'}`),
    ],
    confirmLabel: 'Back up and apply',
    danger: true,
  });
  if (!confirmed) return;
  progress.start(`Applying the script to ${baseName(target)}…`);
  try {
    const result = await api.applySync(direction, includeDrops);
    const elapsed = progress.done();
    statusBar.set('elapsed', `Applied in ${formatMs(elapsed)}`);
    banners.show('ok', `Applied ${formatCount(result.statementCount)} statements to ${baseName(result.targetPath)}`, `Backup: ${result.backupPath}`, { key: 'applied' });
    if (result.overview && (result.overview as Overview).kind === 'ok') applyOverview(result.overview as Overview, selectedItem);
    else await openDatabases();
    void previewMigration();
  } catch (error) {
    progress.done();
    banners.error('The sync was not applied', error);
    // The engine reopens the pair after a failure; show its state.
    await openDatabases();
  }
}

async function exportReport(): Promise<void> {
  if (!paths || columnar || busy) return;
  try {
    const target = await api.saveFile('Export the HTML report', `zentrel-report-${baseName(paths.left).replace(/\.[^.]*$/, '')}.html`, [{ name: 'HTML pages', spec: '*.html;*.htm' }], 'html');
    if (!target) return;
    progress.start('Writing the report…');
    const result = await api.exportReport(target);
    progress.done();
    banners.show('ok', 'Report exported', `${result.outputPath} · ${formatCount(result.tables)} tables and views, ${formatCount(result.different)} different`, { key: 'report' });
    // Writing the report reopens the pair, which ends the row comparison.
    if (summary) {
      resetComparison();
      banners.show('info', 'Compare the rows again', 'Exporting the report reloaded both files, so the row comparison was closed.', { key: 'report-reset' });
    }
  } catch (error) {
    progress.done();
    banners.error('Could not export the report', error);
  }
}

// ---- status bar and keys ------------------------------------------------------------------

function updateStatus(): void {
  if (overview) {
    const counts: Record<string, number> = {};
    for (const item of overview.items) counts[item.status] = (counts[item.status] ?? 0) + 1;
    statusBar.set(
      'tables',
      h('strong', null, plural(overview.items.length, 'table')),
      ` · ${counts.different ?? 0} different · ${counts.leftOnly ?? 0} left only · ${counts.rightOnly ?? 0} right only${counts.unavailable ? ` · ${counts.unavailable} unavailable` : ''}`,
    );
  } else statusBar.set('tables', null);
  if (summary) {
    statusBar.set(
      'rows',
      h('strong', null, plural(summary.totalRows, 'row')),
      ` · ${formatCount(summary.counts.changed)} changed · ${formatCount(summary.counts.leftOnly)} left only · ${formatCount(summary.counts.rightOnly)} right only`,
    );
    const differences = summary.counts.changed + summary.counts.leftOnly + summary.counts.rightOnly;
    const row = rows && selectedRow >= 0 ? rows.get(selectedRow) : undefined;
    if (tab === 'rows' && rows && selectedRow >= 0) {
      const differenceText =
        rowFilter !== 'all' && rowFilter !== 'same'
          ? `Difference ${formatCount(selectedRow + 1)} of ${formatCount(rows.total)}`
          : row && row.status !== 'same' && currentDifference >= 0 && diffSeqCache.get(currentDifference) === row.seq
            ? `Difference ${formatCount(currentDifference + 1)} of ${formatCount(differences)}`
            : `Row ${formatCount(selectedRow + 1)} of ${formatCount(rows.total)}`;
      statusBar.set('current', differenceText);
    } else statusBar.set('current', null);
  } else {
    statusBar.set('rows', null);
    statusBar.set('current', null);
  }
}

const shortcuts = new Shortcuts();
shortcuts.add(['F7', 'Alt+ArrowDown'], () => stepDifference(1), true);
shortcuts.add(['Shift+F7', 'Alt+ArrowUp'], () => stepDifference(-1), true);
shortcuts.add(['Ctrl+F'], () => {
  searchInput.focus();
  searchInput.select();
}, true);

showTab('structure');
renderOverview();
void start();
