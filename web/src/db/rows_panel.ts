// The rows panel of the database page: the row comparison of the selected pair (which can
// be cancelled), its rows in a virtualised grid fetched a page at a time with status
// filters and a text search, the record of the selected row below with copying it to the
// other side, and stepping between differences by binary search over them.
import type { CellValue, DiffRow } from '../api';
import { CommandError } from '../bridge';
import { confirmDialog, pathLine } from '../shared/confirm';
import { h, replaceChildren } from '../shared/dom';
import { inOrder } from '../shared/in_order';
import { createSplitter } from '../shared/splitter';
import { formatCount, formatMs, plural } from '../shared/format';
import { withKeys } from '../shared/keys';
import { badge } from '../shared/page_frame';
import { PagedRows } from '../shared/paged_rows';
import { VirtualList } from '../shared/virtual_list';
import { canCompareRows, compareOptionsOf, type DbPage, type Direction, type RowFilter } from './db_state';
import { neighbourDifference } from './difference_search';

export interface RowsPanel {
  /** Draws the panel for the selected pair and the comparison in the state. */
  render(): void;
  /** Drops the row comparison (another pair, or the files were opened again). */
  reset(): void;
  compare(): Promise<void>;
  step(delta: number): Promise<void>;
  refresh(): void;
  /** Ctrl+F on the rows tab: the search box of the rows. */
  focusSearch(): void;
  /** How the last comparison paired its rows, for the options row (the tool row has no room for it). */
  readonly pairingNote: HTMLElement;
}

// Typing pauses this long before the rows are searched again.
const kSearchDelayMs = 250;

const kPageSize = 200;
const kRowHeight = 26;
// Pages of rows kept around the one in view.
const kPagesKept = 6;
const kSeqWidth = 72;
const kStatusWidth = 104;
const kMinColumnWidth = 90;
const kMaxColumnWidth = 220;

const kFilters: [RowFilter, string][] = [
  ['all', 'All'],
  ['changed', 'Changed'],
  ['leftOnly', 'Left only'],
  ['rightOnly', 'Right only'],
  ['same', 'Same'],
];

interface ColumnLayout {
  width: number;
  absentLeft: boolean;
  absentRight: boolean;
}

export function createRowsPanel(page: DbPage, panel: HTMLElement): RowsPanel {
  const { state, frame } = page;
  const { api, banners, progress, statusBar } = frame;
  let layout: ColumnLayout[] = [];

  const filterGroup = h('div', { className: 'row-filters segmented', role: 'group', 'aria-label': 'Filter rows by status' });
  const filterButtons = new Map<RowFilter, HTMLButtonElement>();
  for (const [filter, label] of kFilters) {
    const button = h('button', { type: 'button', 'data-row-filter': filter, 'aria-pressed': String(filter === 'all') }, label, h('span', { className: 'count' }));
    button.addEventListener('click', () => setFilter(filter));
    filterButtons.set(filter, button);
    filterGroup.appendChild(button);
  }
  const compareButton = h('button', { type: 'button', className: 'primary needs-idle', id: 'compare-rows' }, 'Compare rows');
  compareButton.addEventListener('click', () => compare());
  const previousButton = h('button', { type: 'button', className: 'icon', title: withKeys('Previous different row', ['Shift+F7', 'Alt+ArrowUp']) }, '▲');
  const nextButton = h('button', { type: 'button', className: 'icon', title: withKeys('Next different row', ['F7', 'Alt+ArrowDown']) }, '▼');
  previousButton.addEventListener('click', () => step(-1));
  nextButton.addEventListener('click', () => step(1));
  const pairingNote = h('span', { className: 'muted pairing', id: 'rows-pairing' });
  const searchBox = h('input', { type: 'search', id: 'row-search', placeholder: 'Search rows', title: withKeys('Rows whose value on either side contains the text', ['Ctrl+F']), 'aria-label': 'Search rows' });
  let searchTimer: number | undefined;
  searchBox.addEventListener('input', () => {
    window.clearTimeout(searchTimer);
    searchTimer = window.setTimeout(() => {
      if (!state.summary || searchBox.value === state.rowSearch) return;
      state.rowSearch = searchBox.value;
      startPaging();
    }, kSearchDelayMs);
  });
  const gridHead = h('div', { className: 'grid-head' });
  const list = new VirtualList({
    rowHeight: kRowHeight,
    renderRow: (index) => renderRow(index),
    label: 'Row differences',
    className: 'row-grid',
    beforeRender: (first, count) => state.rows?.focus(first + Math.floor(count / 2)),
  });
  const recordPanel = h('div', { className: 'record-panel', id: 'record' });
  const body = h('div', { className: 'rows-body' }, gridHead, list.element);
  body.append(createSplitter(recordPanel, body, 'record panel').element, recordPanel);
  const intro = h('div', { className: 'empty rows-intro' });
  replaceChildren(panel, h('div', { className: 'rows-toolbar' }, compareButton, filterGroup, previousButton, nextButton, searchBox), intro, body);
  list.element.addEventListener('scroll', () => {
    gridHead.scrollLeft = list.element.scrollLeft;
  });

  function reset(): void {
    state.summary = null;
    state.rowSearch = '';
    searchBox.value = '';
    state.rows = null;
    state.selectedRow = -1;
    state.diffSeqCache.clear();
    render();
  }

  function render(): void {
    const item = state.selectedItem;
    const summary = state.summary;
    const comparable = item ? canCompareRows(item) : false;
    page.block(compareButton, !comparable);
    compareButton.textContent = summary ? 'Compare again' : 'Compare rows';
    filterGroup.hidden = !summary;
    previousButton.hidden = nextButton.hidden = !summary;
    // The columnar engine's pages have no search.
    searchBox.hidden = !summary || state.columnar;
    body.hidden = !summary;
    intro.hidden = !!summary;
    if (!summary) {
      pairingNote.textContent = '';
      replaceChildren(
        intro,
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
                : state.columnar
                  ? 'Rows are paired by position, or by the key chosen above, and compared as text.'
                  : 'Rows are paired by the shared primary key, or by position when the tables do not share one.',
        ),
      );
      list.setCount(0);
      replaceChildren(recordPanel);
      return;
    }
    for (const [filter, button] of filterButtons) {
      const total = totalFor(filter);
      button.querySelector('.count')!.textContent = ` ${formatCount(total)}`;
      button.setAttribute('aria-pressed', String(filter === state.rowFilter));
      button.classList.toggle(`st-${filter}`, filter !== 'all' && filter !== 'same' && total > 0);
    }
    pairingNote.textContent = summary.primaryKey.length
      ? `Paired by key (${summary.primaryKey.join(', ')}) · compared in ${formatMs(summary.elapsedMs)}`
      : `Paired by position · compared in ${formatMs(summary.elapsedMs)}`;
    // Each column gets a width for its name, within bounds; the two halves share it twice over.
    layout = summary.columns.map((name) => ({
      width: Math.max(kMinColumnWidth, Math.min(kMaxColumnWidth, name.length * 8 + 28)),
      absentLeft: state.absentColumns.left.has(name),
      absentRight: state.absentColumns.right.has(name),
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
            h('span', { className: 'column-name' }, name, summary.primaryKey.includes(name) ? h('span', { className: 'mark key', title: 'Primary key' }, 'PK') : null),
            h('span', { className: 'lr' }, h('span', null, 'left'), h('span', null, 'right')),
          ),
        ),
      ),
    );
    list.setContentWidth(width);
    list.setCount(state.rows?.total ?? 0);
    renderRecord();
  }

  async function compare(): Promise<void> {
    const item = state.selectedItem;
    if (!item || !canCompareRows(item) || state.busy) return;
    page.showTab('rows');
    reset();
    progress.start(`Comparing rows of ${item.left}…`, () => void api.cancel());
    const expectedRows = Math.max(item.records?.[0] ?? 0, item.records?.[1] ?? 0);
    try {
      const onProgress = (event: Record<string, unknown>) => {
        const processed = Number(event.processed ?? 0);
        const expected = Number(event.total ?? expectedRows) || expectedRows;
        progress.update(expected > 0 ? Math.min(0.99, processed / expected) : null, `Comparing rows of ${item.left}: ${formatCount(processed)} of about ${formatCount(expected)}`);
      };
      const result = await api.tableCompare(item.left!, item.right!, onProgress, compareOptionsOf(state.compareChoice));
      const elapsed = progress.done();
      statusBar.set('elapsed', `Compared in ${formatMs(elapsed)}`);
      const show = () => {
        if (state.selectedItem !== item) page.selectItem(item);
        state.summary = result;
        state.rowFilter = 'all';
        startPaging();
        page.showTab('rows');
      };
      // Another pair was selected meanwhile: keep its view, offer the finished comparison.
      if (state.selectedItem !== item) {
        banners.show('info', `Rows of ${item.left} compared`, `${plural(result.totalRows, 'row')}, ${formatCount(result.totalRows - result.counts.same)} differ.`, {
          key: 'compared-elsewhere',
          actions: [{ label: 'Show rows', run: show }],
        });
      } else {
        show();
      }
    } catch (error) {
      progress.done();
      state.summary = null;
      if (error instanceof CommandError && error.message === 'Cancelled.') {
        banners.show('info', 'Row comparison cancelled', 'Nothing was kept; compare again when you are ready.', { key: 'compare-cancelled', actions: [{ label: 'Compare again', run: () => compare() }] });
      } else {
        banners.error('The row comparison failed', error, [{ label: 'Try again', run: () => compare() }]);
      }
      render();
    }
  }

  /** Copies one row to the other side after the user confirmed, naming the file that changes. */
  async function copyRow(row: DiffRow, direction: Direction): Promise<void> {
    const summary = state.summary;
    const paths = state.paths;
    if (!summary || !paths || state.busy) return;
    const target = direction === 'leftToRight' ? paths.right : paths.left;
    const side = direction === 'leftToRight' ? 'right' : 'left';
    const sourceOnly = direction === 'leftToRight' ? 'leftOnly' : 'rightOnly';
    const action = row.status === 'changed' ? 'updated' : row.status === sourceOnly ? 'inserted' : 'deleted';
    const confirmed = await confirmDialog({
      title: `Copy row ${formatCount(row.seq)} to the ${side} database?`,
      body: [h('p', null, `The row is ${action} in the ${side} file:`), pathLine(target), h('p', null, 'The first change to a file in this session makes a backup copy of it beside it first.')],
      confirmLabel: `Copy to the ${side}`,
      danger: row.status !== 'changed' && row.status !== sourceOnly,
    });
    if (!confirmed) return;
    progress.start(`Copying row ${formatCount(row.seq)} to the ${side}…`);
    try {
      const copied = await api.copyRows(direction, summary.leftTable, [row.seq]);
      progress.done();
      banners.show('ok', `Row copied to the ${side}`, `${target} · backup: ${copied.backupPath}`, { key: 'row-copied' });
      state.summary = copied.summary;
      const selected = state.selectedRow;
      startPaging();
      if (selected >= 0) selectRow(selected);
    } catch (error) {
      progress.done();
      banners.error('The row was not copied', error);
    }
  }

  function totalFor(filter: RowFilter): number {
    const summary = state.summary;
    if (!summary) return 0;
    return filter === 'all' ? summary.totalRows : summary.counts[filter];
  }

  function startPaging(): void {
    const rows = new PagedRows<DiffRow>(
      kPageSize,
      async (offset, limit) => {
        const result = await api.tablePage(offset, limit, state.rowFilter, state.rowSearch);
        return { rows: result.rows, total: result.totalFiltered };
      },
      () => {
        if (state.rows !== rows) return;
        if (rows.lastError) banners.error('Could not read rows', rows.lastError, [{ label: 'Try again', run: () => rows.retry() }]);
        list.setCount(rows.total);
        renderRecord();
        page.updateStatus();
      },
      kPagesKept,
      // A search's count is known from its first page only.
      state.rowSearch ? 0 : totalFor(state.rowFilter),
    );
    state.rows = rows;
    // With no count to show yet, nothing is in view to ask for the first page.
    if (state.rowSearch) rows.get(0);
    state.selectedRow = -1;
    state.currentDifference = null;
    render();
    list.element.scrollTop = 0;
    page.updateStatus();
  }

  function setFilter(filter: RowFilter): void {
    if (!state.summary || filter === state.rowFilter) return;
    state.rowFilter = filter;
    startPaging();
  }

  function renderRow(index: number): HTMLElement {
    const row = state.rows?.get(index);
    if (!row) {
      return h('div', { className: 'vrow loading' }, h('div', { className: 'cell seq', style: `width:${kSeqWidth}px` }, formatCount(index + 1)), h('div', { className: 'cell' }, 'loading…'));
    }
    const changed = new Set(row.diffCols);
    const element = h(
      'div',
      { className: `vrow diff-row status-${row.status}`, 'aria-selected': String(index === state.selectedRow), 'data-seq': row.seq, 'data-status': row.status },
      h('div', { className: 'cell seq', style: `width:${kSeqWidth}px` }, formatCount(row.seq)),
      h('div', { className: 'cell', style: `width:${kStatusWidth}px` }, badge(row.status)),
      ...layout.map((column, position) => {
        const highlight = changed.has(position) ? ' hl' : '';
        const half = (side: 'left' | 'right', values: CellValue[] | null, absent: boolean) =>
          h(
            'div',
            { className: `half ${side}${highlight}${!values || absent ? ' gone' : ''}`, title: absent ? `The ${side} table has no column ${state.summary?.columns[position]}` : null },
            !values ? missingSide(row, side) : absent ? null : valueNode(values[position]),
          );
        return h('div', { className: 'cell pair', style: `width:${column.width * 2}px` }, half('left', row.left, column.absentLeft), half('right', row.right, column.absentRight));
      }),
    );
    element.addEventListener('click', () => selectRow(index));
    return element;
  }

  function selectRow(index: number, align: 'nearest' | 'center' = 'nearest'): void {
    const rows = state.rows;
    if (!rows || rows.total === 0) return;
    state.selectedRow = Math.max(0, Math.min(rows.total - 1, index));
    rows.focus(state.selectedRow);
    list.scrollToIndex(state.selectedRow, align);
    list.refresh();
    renderRecord();
    page.updateStatus();
    // The record drawn below can change how much of the rows the tab shows.
    list.reveal(state.selectedRow);
  }

  list.element.addEventListener('keydown', (event) => {
    if (!state.rows || event.altKey) return;
    const rowsInView = Math.max(1, Math.floor(list.element.clientHeight / kRowHeight) - 1);
    const moves: Record<string, number> = { ArrowDown: 1, ArrowUp: -1, PageDown: rowsInView, PageUp: -rowsInView };
    if (event.key in moves) selectRow(state.selectedRow + moves[event.key]);
    else if (event.key === 'Home') selectRow(0);
    else if (event.key === 'End') selectRow(state.rows.total - 1);
    else return;
    event.preventDefault();
  });

  function renderRecord(): void {
    const { summary, rows } = state;
    if (!summary || !rows || state.selectedRow < 0) {
      replaceChildren(recordPanel, h('div', { className: 'muted record-empty' }, summary && rows?.total === 0 ? 'No rows in this filter.' : 'Select a row to see all its values.'));
      return;
    }
    const row = rows.get(state.selectedRow);
    if (!row) {
      replaceChildren(recordPanel, h('div', { className: 'muted record-empty' }, 'Loading the row…'));
      return;
    }
    const changed = new Set(row.diffCols);
    // The copy buttons sit in the heads of the sides they write, so they take no row of their own.
    const copyButton = (direction: Direction, label: string): HTMLElement | null => {
      if (state.columnar || row.status === 'same') return null;
      const button = h('button', { type: 'button', className: 'needs-idle record-copy', id: `copy-row-${direction}` }, label);
      button.disabled = state.busy;
      button.addEventListener('click', () => void copyRow(row, direction));
      return button;
    };
    replaceChildren(
      recordPanel,
      h(
        'table',
        { className: 'grid record' },
        h(
          'thead',
          null,
          h(
            'tr',
            null,
            h('th', null, `Row ${formatCount(row.seq)}`),
            h('th', { className: 'left' }, h('span', { className: 'side-head' }, 'Left', copyButton('rightToLeft', '← Copy to left'))),
            h('th', { className: 'right' }, h('span', { className: 'side-head' }, 'Right', copyButton('leftToRight', 'Copy to right →'))),
          ),
        ),
        h(
          'tbody',
          null,
          ...summary.columns.map((name, position) =>
            h(
              'tr',
              { className: changed.has(position) ? 'changed' : '' },
              h('td', { className: 'name' }, name),
              recordCell(row, row.left, 'left', position, changed.has(position), state.absentColumns.left.has(name)),
              recordCell(row, row.right, 'right', position, changed.has(position), state.absentColumns.right.has(name)),
            ),
          ),
        ),
      ),
    );
  }

  /** The merge position (seq) of the k-th differing row, from a one-row page. */
  async function diffSeqAt(k: number): Promise<number> {
    const cached = state.diffSeqCache.get(k);
    if (cached !== undefined) return cached;
    const result = await api.tablePage(k, 1, 'diffOnly');
    const seq = result.rows[0]?.seq ?? Number.POSITIVE_INFINITY;
    state.diffSeqCache.set(k, seq);
    return seq;
  }

  const step = inOrder(stepOnce);

  async function stepOnce(delta: number): Promise<void> {
    const { summary, rows } = state;
    if (!summary || !rows || rows.total === 0) return;
    const differences = summary.counts.changed + summary.counts.leftOnly + summary.counts.rightOnly;
    if (state.rowFilter === 'same' || differences === 0) {
      banners.show('info', 'No differences here', state.rowFilter === 'same' ? 'The "Same" filter lists equal rows only.' : 'All rows are the same.', { key: 'no-diff' });
      return;
    }
    if (state.rowFilter !== 'all') {
      const selected = state.selectedRow;
      const next = selected < 0 ? (delta > 0 ? 0 : rows.total - 1) : (selected + (delta > 0 ? 1 : -1) + rows.total) % rows.total;
      selectRow(next, 'center');
      return;
    }
    // In the full list a row's position is its merge position; find the neighbouring
    // difference by binary search over the differences only.
    const current = state.selectedRow < 0 ? 0 : rows.get(state.selectedRow)?.seq ?? state.selectedRow + 1;
    try {
      const k = await neighbourDifference(current, delta, differences, diffSeqAt);
      const seq = await diffSeqAt(k);
      state.currentDifference = { index: k, row: seq - 1 };
      selectRow(seq - 1, 'center');
    } catch (error) {
      banners.error('Could not find the next difference', error);
    }
  }

  function focusSearch(): void {
    if (searchBox.hidden) return;
    searchBox.focus();
    searchBox.select();
  }

  return { render, reset, compare, step, refresh: () => list.refresh(), focusSearch, pairingNote };
}

function valueNode(value: CellValue | undefined): HTMLElement {
  if (value === null) return h('span', { className: 'cell-null', title: 'NULL' }, 'NULL');
  if (value === undefined) return h('span', { className: 'muted' }, '');
  const text = String(value);
  if (text === '') return h('span', { className: 'cell-empty', title: 'empty string' }, 'empty');
  return h('span', { className: 'value', title: text.length > 24 ? text.slice(0, 2000) : null }, text.length > 400 ? `${text.slice(0, 400)}…` : text);
}

function missingSide(row: DiffRow, side: 'left' | 'right'): HTMLElement | null {
  const oneSided = (side === 'left' && row.status === 'rightOnly') || (side === 'right' && row.status === 'leftOnly');
  return oneSided ? null : h('span', { className: 'muted', title: 'This row cannot be read again from the file (no key or rowid identifies it).' }, 'n/a');
}

function recordCell(row: DiffRow, values: CellValue[] | null, side: 'left' | 'right', position: number, changed: boolean, absent: boolean): HTMLElement {
  const content = !values ? missingSide(row, side) ?? h('span', { className: 'muted' }, '(no row)') : absent ? h('span', { className: 'muted' }, '(no such column)') : valueNode(values[position]);
  return h('td', { className: `wrap${changed ? ' hl' : ''}` }, content);
}
