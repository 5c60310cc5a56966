// The database page: the overview of two SQLite databases (or DuckDB, Parquet, CSV
// files), the structure of a selected pair, its row differences in a virtualised grid,
// the migration script with sync, and the HTML report. This module opens the files,
// lays out the panels (db/*_panel.ts) around the page's one state and owns the status bar.
import type { Overview, OverviewItem } from '../api';
import { CommandError } from '../bridge';
import { h, replaceChildren } from '../shared/dom';
import { baseName, formatCount, formatMs, plural } from '../shared/format';
import { comparePageUrl, isColumnar } from '../shared/kinds';
import { Shortcuts } from '../shared/keys';
import { openLaunchPaths } from '../shared/page_session';
import { badge, buildFrame, fillEmptyState, legend } from '../shared/page_frame';
import { rememberRecent } from '../shared/recent';
import { createCompareOptionsPanel } from '../db/compare_options_panel';
import { acceptSideDrops } from '../shared/side_drop';
import { canCompareRows, createDbState, type DbPage, type Tab } from '../db/db_state';
import { createMigrationPanel } from '../db/migration_panel';
import { createOverviewPanel } from '../db/overview_panel';
import { createRowsPanel } from '../db/rows_panel';
import { createStructurePanel } from '../db/structure_panel';
import './db.css';

const frame = buildFrame({
  topBar: { onSwap: () => swapSides(), swapTitle: 'Swap sides (open right as left)' },
  statusSegments: ['tables', 'rows', 'current', 'elapsed'],
  describeCommand: (command) =>
    ({ 'db.open': 'Opening databases…', 'table.compare': 'Comparing rows…', 'db.applySync': 'Applying sync…', 'db.exportReport': 'Writing report…', 'db.migrationSql': 'Building script…' })[command] ??
    'Working…',
});
acceptSideDrops(frame, 'db.html');
const { api, bridge, banners, progress, content, statusBar, topBar } = frame;
const state = createDbState();

const page: DbPage = {
  frame,
  state,
  selectItem,
  showTab,
  updateStatus,
  stepDifference,
  openDatabases: () => openDatabases(),
  applyOverview,
  block(element, blocked) {
    element.dataset.blocked = String(blocked);
    element.disabled = state.busy || blocked;
  },
};

// ---- layout ---------------------------------------------------------------------------

const reloadButton = h('button', { type: 'button', id: 'reload', className: 'needs-idle', title: 'Open both files again' }, '↻ Reload');
reloadButton.addEventListener('click', () => openDatabases());
const reportButton = h('button', { type: 'button', id: 'export-report', className: 'needs-idle needs-sqlite', title: 'Write an HTML report of the comparison' }, 'Export report…');
reportButton.addEventListener('click', () => exportReport());
topBar.actions.append(reloadButton, reportButton);
statusBar.setLegend(legend(['same', 'different', 'leftOnly', 'rightOnly', 'unavailable']));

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
tabs.append(h('span', { className: 'spacer' }), selectionTitle);

const rowsPanel = createRowsPanel(page, panels.get('rows')!);
const compareOptionsPanel = createCompareOptionsPanel(page, rowsPanel.pairingNote);
panels.get('rows')!.prepend(compareOptionsPanel.element);
const compareRows = () => void rowsPanel.compare();
const overviewPanel = createOverviewPanel(page, compareRows);
const structurePanel = createStructurePanel(
  page,
  panels.get('structure')!,
  () => {
    compareOptionsPanel.reset();
    if (state.summary) rowsPanel.render();
  },
  compareRows,
);
const migrationPanel = createMigrationPanel(page, panels.get('migration')!);

const emptyState = h('div', { className: 'empty', hidden: true });
const detail = h('section', { className: 'detail' }, tabs, ...panels.values());
replaceChildren(content, emptyState, overviewPanel.element, detail);
content.classList.add('db-content');

function showTab(key: Tab): void {
  state.tab = key;
  for (const [name, button] of tabButtons) button.setAttribute('aria-selected', String(name === key));
  for (const [name, panel] of panels) panel.hidden = name !== key;
  content.classList.toggle('compact-overview', key !== 'structure');
  selectionTitle.hidden = key === 'migration';
  if (key === 'rows') rowsPanel.refresh();
  if (key === 'migration' && !state.migrationLoaded && state.overview) void migrationPanel.preview();
  updateStatus();
}

// ---- busy state: what would queue behind a long command is disabled ---------------------

bridge.onBusyChange((busyState) => {
  state.busy = busyState.running !== null && busyState.running !== 'table.page';
  for (const element of document.querySelectorAll<HTMLButtonElement>('.needs-idle')) {
    element.disabled = state.busy || element.dataset.blocked === 'true';
  }
});

// ---- opening -----------------------------------------------------------------------------

async function start(): Promise<void> {
  const paths = await openLaunchPaths(frame, ['No databases chosen', 'Choose two database or data files in the launcher.'], (title, text) => showEmpty(title, text));
  state.paths = paths;
  if (!paths) return;
  state.columnar = isColumnar(paths.left) && isColumnar(paths.right);
  document.body.classList.toggle('columnar', state.columnar);
  tabButtons.get('migration')!.hidden = state.columnar;
  reportButton.hidden = state.columnar;
  await openDatabases();
}

function showEmpty(title: string, text: string, retry = false): void {
  // Without an overview there is no report to write; reloading stays for a retry.
  reportButton.hidden = true;
  overviewPanel.render();
  overviewPanel.element.hidden = true;
  detail.hidden = true;
  fillEmptyState(emptyState, title, text, retry ? () => void openDatabases() : undefined);
}

const kFormatNames: Record<string, string> = { sqlite: 'SQLite', duckdb: 'DuckDB', parquet: 'Parquet', csv: 'CSV' };

function setSides(): void {
  const { paths, overview } = state;
  if (!paths) return;
  const kindName = (format: string | undefined) => kFormatNames[format ?? ''] ?? format;
  topBar.setSides(
    { name: baseName(paths.left), path: paths.left, size: paths.leftSize, kind: kindName(overview?.formats.left) },
    { name: baseName(paths.right), path: paths.right, size: paths.rightSize, kind: kindName(overview?.formats.right) },
  );
}

async function openDatabases(keepSelection = true): Promise<void> {
  const paths = state.paths;
  if (!paths) return;
  setSides();
  const previous = keepSelection ? state.selectedItem : null;
  progress.start('Opening and checking both files…', () => void api.cancel());
  try {
    const opened = await api.dbOpen(paths.left, paths.right);
    const elapsed = progress.done();
    statusBar.set('elapsed', `Opened in ${formatMs(elapsed)}`);
    banners.clear();
    rememberRecent({ left: paths.left, right: paths.right, page: 'db.html', kind: 'database' });
    applyOverview(opened, previous);
  } catch (error) {
    progress.done();
    state.overview = null;
    const title = error instanceof CommandError && error.code === 'DUCKDB_MISSING' ? 'The DuckDB runtime is missing' : 'Could not open the databases';
    banners.error(title, error, [{ label: 'Try again', run: () => openDatabases() }]);
    showEmpty(title, error instanceof Error ? error.message : String(error), true);
  }
}

function applyOverview(opened: Overview, previous: OverviewItem | null): void {
  state.overview = opened;
  reportButton.hidden = state.columnar;
  setSides();
  emptyState.hidden = true;
  overviewPanel.element.hidden = false;
  detail.hidden = false;
  rowsPanel.reset();
  state.migrationLoaded = false;
  const again = previous ? opened.items.find((item) => item.left === previous.left && item.right === previous.right) : undefined;
  const first = again ?? opened.items.find((item) => item.status === 'different') ?? opened.items.find((item) => item.status !== 'same') ?? opened.items[0] ?? null;
  overviewPanel.render();
  if (first) selectItem(first);
  else {
    state.selectedItem = null;
    structurePanel.showEmpty('Neither file has tables or views.');
  }
  updateStatus();
}

function swapSides(): void {
  if (!state.paths || bridge.busyState().running) return;
  location.href = comparePageUrl('db.html', state.paths.right, state.paths.left);
}

// ---- selection -------------------------------------------------------------------------

function selectItem(item: OverviewItem): void {
  state.selectedItem = item;
  overviewPanel.markSelected(item);
  replaceChildren(selectionTitle, h('strong', null, item.left ?? '—'), h('span', { className: 'muted' }, ' ↔ '), h('strong', null, item.right ?? '—'), ' ', badge(item.status));
  const summary = state.summary;
  if (summary && (summary.leftTable !== item.left || summary.rightTable !== item.right)) rowsPanel.reset();
  rowsPanel.render();
  void structurePanel.load(item);
  compareOptionsPanel.render();
  if (state.tab === 'rows' && !canCompareRows(item)) showTab('structure');
  else showTab(state.tab);
}

function stepDifference(delta: number): void {
  if (state.tab === 'rows' && state.summary) void rowsPanel.step(delta);
  else overviewPanel.step(delta);
}

// ---- report ------------------------------------------------------------------------------

async function exportReport(): Promise<void> {
  const paths = state.paths;
  if (!paths || state.columnar || state.busy) return;
  try {
    const target = await api.saveFile('Export the HTML report', `zentrel-report-${baseName(paths.left).replace(/\.[^.]*$/, '')}.html`, [{ name: 'HTML pages', spec: '*.html;*.htm' }], 'html');
    if (!target) return;
    progress.start('Writing the report…');
    const result = await api.exportReport(target);
    progress.done();
    banners.show('ok', 'Report exported', `${result.outputPath} · ${formatCount(result.tables)} tables and views, ${formatCount(result.different)} different`, { key: 'report' });
    // Writing the report reopens the pair, which ends the row comparison.
    if (state.summary) {
      rowsPanel.reset();
      banners.show('info', 'Compare the rows again', 'Exporting the report reloaded both files, so the row comparison was closed.', { key: 'report-reset' });
    }
  } catch (error) {
    progress.done();
    banners.error('Could not export the report', error);
  }
}

// ---- status bar and keys ------------------------------------------------------------------

function updateStatus(): void {
  const { overview, summary, rows, selectedRow } = state;
  if (overview) {
    const counts: Record<string, number> = {};
    for (const item of overview.items) counts[item.status] = (counts[item.status] ?? 0) + 1;
    statusBar.set(
      'tables',
      h('strong', null, plural(overview.items.length, 'table')),
      ` · ${counts.different ?? 0} different · ${counts.leftOnly ?? 0} left only · ${counts.rightOnly ?? 0} right only${counts.unavailable ? ` · ${counts.unavailable} unavailable` : ''}`,
    );
  } else statusBar.set('tables', null);
  if (!summary) {
    statusBar.set('rows', null);
    statusBar.set('current', null);
    return;
  }
  statusBar.set(
    'rows',
    h('strong', null, plural(summary.totalRows, 'row')),
    ` · ${formatCount(summary.counts.changed)} changed · ${formatCount(summary.counts.leftOnly)} left only · ${formatCount(summary.counts.rightOnly)} right only`,
  );
  if (state.tab !== 'rows' || !rows || selectedRow < 0) {
    statusBar.set('current', null);
    return;
  }
  const differences = summary.counts.changed + summary.counts.leftOnly + summary.counts.rightOnly;
  const filtered = state.rowFilter !== 'all' && state.rowFilter !== 'same';
  // Known from the step itself, so it shows before the row's page has arrived.
  const current = state.currentDifference;
  const steppedHere = current !== null && current.row === selectedRow;
  statusBar.set(
    'current',
    filtered
      ? `Difference ${formatCount(selectedRow + 1)} of ${formatCount(rows.total)}`
      : steppedHere
        ? `Difference ${formatCount(current.index + 1)} of ${formatCount(differences)}`
        : `Row ${formatCount(selectedRow + 1)} of ${formatCount(rows.total)}`,
  );
}

const shortcuts = new Shortcuts();
shortcuts.add(['F7', 'Alt+ArrowDown'], () => stepDifference(1), true);
shortcuts.add(['Shift+F7', 'Alt+ArrowUp'], () => stepDifference(-1), true);
// On the rows tab Ctrl+F searches the rows, elsewhere the tables.
shortcuts.add(['Ctrl+F'], () => (state.tab === 'rows' && state.summary && !state.columnar ? rowsPanel.focusSearch() : overviewPanel.focusSearch()), true);

showTab('structure');
overviewPanel.render();
void start();
