// The spreadsheet page: two .xlsx workbooks read in the page, sheets paired by name, one
// grid per sheet pair with changed cells and added and removed rows marked, rows aligned
// in order or matched by a key column, and next/previous difference.
import { buildFrame, badge, legend, showEmptyPage } from '../shared/page_frame';
import { h, replaceChildren } from '../shared/dom';
import { ellipsize, formatCount, formatMs, plural } from '../shared/format';
import { Shortcuts, withKeys } from '../shared/keys';
import { statusLook } from '../shared/status';
import { VirtualList } from '../shared/virtual_list';
import { FileSides } from '../shared/file_sides';
import { openPageSession } from '../shared/page_session';
import { rememberRecent } from '../shared/recent';
import { acceptSideDrops } from '../shared/side_drop';
import { columnName, type RowPair, type SheetComparison, type SheetData } from '../sheet/sheet_diff';
import { compareWorkbooksOffThread, readWorkbookOffThread } from '../sheet/read_in_worker';
import { WorkbookError } from '../sheet/workbook_read';
import './workspace.css';

const kRowHeight = 26;
const kColumnWidth = 150;
const kNumberWidth = 104;

const frame = buildFrame({
  statusSegments: ['counts', 'current', 'elapsed'],
  describeCommand: (command) => ({ 'fs.read': 'Reading…', 'fs.session': 'Starting…' })[command] ?? 'Working…',
});
acceptSideDrops(frame, 'workspace.html');
const { banners, content, statusBar, toolRow, bridge, progress } = frame;
statusBar.setLegend(legend(['same', 'changed', 'leftOnly', 'rightOnly']));
content.classList.add('sheet-content');
const files = new FileSides(bridge);

let leftSheets: SheetData[] = [];
let rightSheets: SheetData[] = [];
let comparisons: SheetComparison[] = [];
let sheetIndex = 0;
let header = true;
let hideSame = false;
const keyBySheet: Record<string, number | null> = {};
let shown: number[] = [];
let selected = -1;

// ---- tools ----------------------------------------------------------------------------

const headerBox = h('input', { type: 'checkbox', id: 'header-row', checked: true });
headerBox.addEventListener('change', () => {
  header = headerBox.checked;
  void recompare();
});
const hideSameBox = h('input', { type: 'checkbox', id: 'hide-same-rows' });
hideSameBox.addEventListener('change', () => {
  hideSame = hideSameBox.checked;
  showSheet(sheetIndex);
});
const keySelect = h('select', { id: 'match-key', 'aria-label': 'Match rows', title: 'How rows of the two sheets are paired' });
keySelect.addEventListener('change', () => {
  const sheet = comparisons[sheetIndex];
  if (!sheet) return;
  keyBySheet[sheet.name] = keySelect.value === '' ? null : Number(keySelect.value);
  void recompare();
});
const prevButton = h('button', { type: 'button', id: 'prev-diff', className: 'icon', title: withKeys('Previous difference', ['Shift+F7', 'Alt+ArrowUp']), 'aria-label': 'Previous difference' }, '▲');
const nextButton = h('button', { type: 'button', id: 'next-diff', className: 'icon', title: withKeys('Next difference', ['F7', 'Alt+ArrowDown']), 'aria-label': 'Next difference' }, '▼');
prevButton.addEventListener('click', () => step(-1));
nextButton.addEventListener('click', () => step(1));
replaceChildren(
  toolRow,
  h('label', { className: 'check', title: 'The first row names the columns and is paired with the other first row' }, headerBox, 'First row is a header'),
  h('label', { className: 'check' }, h('span', null, 'Match rows'), keySelect),
  h('label', { className: 'check', title: 'Show only rows that differ' }, hideSameBox, 'Hide same rows'),
  h('span', { className: 'sep' }),
  prevButton,
  nextButton,
);

// ---- sheet tabs and grid ----------------------------------------------------------------

const tabs = h('div', { className: 'tabs sheet-tabs', role: 'tablist', id: 'sheet-tabs' });
const gridHead = h('div', { className: 'sheet-head' });
const headScroller = h('div', { className: 'sheet-head-scroll' }, gridHead);
const list = new VirtualList({ rowHeight: kRowHeight, renderRow: (index) => renderRow(index), label: 'Rows of both sheets', className: 'sheet-grid' });
// Only the columns in view (and a few more) are drawn, so wide sheets scroll smoothly.
let columnWindow = { first: 0, last: 0 };
function columnsInView(): { first: number; last: number } {
  const sheet = comparisons[sheetIndex];
  const count = sheet?.columnCount ?? 0;
  const left = list.element.scrollLeft;
  const width = list.element.clientWidth || 1280;
  const first = Math.max(0, Math.floor((left - kNumberWidth) / kColumnWidth) - 2);
  const last = Math.min(count, Math.ceil((left + width) / kColumnWidth) + 2);
  return { first, last };
}
list.element.addEventListener('scroll', () => {
  headScroller.scrollLeft = list.element.scrollLeft;
  const next = columnsInView();
  if (next.first !== columnWindow.first || next.last !== columnWindow.last) {
    columnWindow = next;
    renderHead();
    list.refresh();
  }
});
const note = h('div', { className: 'sheet-note', hidden: true });
// The selected row's changed cells, each old and new value whole (a cell shows them cut).
const changeLine = h('div', { className: 'sheet-changes', id: 'row-changes', 'aria-live': 'polite' });
const gridPane = h('section', { className: 'sheet-pane' }, note, headScroller, list.element, changeLine);

function cellsOf(sheet: SheetComparison, pair: RowPair, column: number): HTMLElement {
  const leftText = pair.left !== null ? sheet.left!.rows[pair.left]?.[column] ?? '' : null;
  const rightText = pair.right !== null ? sheet.right!.rows[pair.right]?.[column] ?? '' : null;
  const changed = pair.status === 'changed' && pair.changed.includes(column);
  if (changed) {
    return h(
      'div',
      { className: 'gcell changed', title: `Left: ${leftText}\nRight: ${rightText}`, 'data-column': column },
      h('del', null, ellipsize(leftText ?? '', 60)),
      h('span', { className: 'arrow', 'aria-hidden': 'true' }, '→'),
      h('ins', null, ellipsize(rightText ?? '', 60)),
    );
  }
  const text = rightText ?? leftText ?? '';
  return h('div', { className: 'gcell', title: text.length > 18 ? text : null, 'data-column': column }, ellipsize(text, 120));
}

function renderRow(index: number): HTMLElement {
  const sheet = comparisons[sheetIndex];
  const pair = sheet.rows[shown[index]];
  const look = statusLook(pair.status);
  const isHeader = header && shown[index] === 0 && pair.left === 0 && pair.right === 0 && !!sheet.left && !!sheet.right;
  const row = h(
    'div',
    { className: `vrow grow status-${pair.status}${isHeader ? ' header-row' : ''}`, role: 'row', 'data-status': pair.status, 'data-left-row': pair.left === null ? '' : pair.left + 1, 'data-right-row': pair.right === null ? '' : pair.right + 1, 'aria-selected': String(index === selected) },
    h('div', { className: 'gnum' }, h('span', { className: `sym ${look.className}`, title: look.label }, pair.status === 'same' ? '' : look.symbol), h('span', { className: 'left' }, pair.left === null ? '' : String(pair.left + 1)), h('span', { className: 'right' }, pair.right === null ? '' : String(pair.right + 1))),
    h('div', { className: 'gskip', style: `width:${columnWindow.first * kColumnWidth}px` }),
    ...Array.from({ length: columnWindow.last - columnWindow.first }, (_, offset) => cellsOf(sheet, pair, columnWindow.first + offset)),
  );
  row.addEventListener('click', () => {
    selected = index;
    list.refresh();
    updateCurrent();
  });
  return row;
}

function headerCellsOf(sheet: SheetComparison): string[] {
  const source = sheet.left ?? sheet.right;
  return header && source && source.rows.length ? source.rows[0] : [];
}

function renderHead(): void {
  const sheet = comparisons[sheetIndex];
  if (!sheet) return;
  const headerCells = headerCellsOf(sheet);
  replaceChildren(
    gridHead,
    h('div', { className: 'gnum' }, h('span', { className: 'sym' }), h('span', { className: 'left' }, 'L'), h('span', { className: 'right' }, 'R')),
    h('div', { className: 'gskip', style: `width:${columnWindow.first * kColumnWidth}px` }),
    ...Array.from({ length: columnWindow.last - columnWindow.first }, (_, offset) => {
      const column = columnWindow.first + offset;
      return h('div', { className: 'gcell', title: headerCells[column] ?? null }, h('strong', null, columnName(column)), headerCells[column] ? h('span', { className: 'muted' }, ` ${ellipsize(headerCells[column], 24)}`) : null);
    }),
  );
}

function showSheet(index: number): void {
  sheetIndex = index;
  const sheet = comparisons[index];
  if (!sheet) return;
  for (const [position, tab] of [...tabs.children].entries()) tab.setAttribute('aria-selected', String(position === index));
  shown = sheet.rows.map((_, i) => i).filter((i) => !hideSame || sheet.rows[i].status !== 'same' || (header && i === 0));
  selected = -1;
  const headerCells = headerCellsOf(sheet);
  list.element.scrollLeft = 0;
  columnWindow = columnsInView();
  renderHead();
  const width = kNumberWidth + sheet.columnCount * kColumnWidth;
  gridHead.style.width = `${width}px`;
  list.setContentWidth(width);
  list.element.scrollTop = 0;
  list.setCount(shown.length);
  // Key choices: order, or any column (named by its header when there is one).
  replaceChildren(
    keySelect,
    h('option', { value: '' }, 'in order'),
    // The first columns are offered as keys; a key is almost always near the left.
    ...Array.from({ length: Math.min(sheet.columnCount, 200) }, (_, column) => h('option', { value: String(column) }, `by key: ${columnName(column)}${headerCells[column] ? ` (${ellipsize(headerCells[column], 20)})` : ''}`)),
  );
  const key = keyBySheet[sheet.name] ?? null;
  keySelect.value = key === null ? '' : String(key);
  keySelect.disabled = !sheet.left || !sheet.right;
  const truncated = [sheet.left, sheet.right].some((side) => side?.truncated);
  note.hidden = sheet.status !== 'leftOnly' && sheet.status !== 'rightOnly' && !truncated;
  note.textContent = sheet.status === 'leftOnly' ? `The sheet "${sheet.name}" is only in the left workbook.` : sheet.status === 'rightOnly' ? `The sheet "${sheet.name}" is only in the right workbook.` : truncated ? 'This sheet is very large; only its first rows were read.' : '';
  const counts = sheet.counts;
  statusBar.set('counts', h('strong', null, plural(counts.changedRows + counts.addedRows + counts.removedRows, 'row differs', 'rows differ')), ` · ${plural(counts.changedCells, 'changed cell')} · ${formatCount(counts.addedRows)} added · ${formatCount(counts.removedRows)} removed`);
  updateCurrent();
}

function differences(): number[] {
  const sheet = comparisons[sheetIndex];
  if (!sheet) return [];
  const out: number[] = [];
  shown.forEach((rowIndex, position) => {
    if (sheet.rows[rowIndex].status !== 'same') out.push(position);
  });
  return out;
}

function renderChangeLine(): void {
  const sheet = comparisons[sheetIndex];
  const pair = sheet && selected >= 0 ? sheet.rows[shown[selected]] : undefined;
  if (!sheet || !pair || pair.status !== 'changed') {
    replaceChildren(changeLine, h('span', { className: 'muted' }, 'Select a changed row to see its old and new values whole.'));
    return;
  }
  const rowName = `row ${pair.left! + 1}${pair.right !== pair.left ? ` (right ${pair.right! + 1})` : ''}`;
  replaceChildren(
    changeLine,
    h('strong', null, `Changes in ${rowName}: `),
    ...pair.changed.flatMap((column, index) => [
      index ? ' · ' : '',
      h('span', { className: 'change', 'data-column': column }, `${columnName(column)}: `, h('del', null, sheet.left!.rows[pair.left!]?.[column] ?? ''), ' → ', h('ins', null, sheet.right!.rows[pair.right!]?.[column] ?? '')),
    ]),
  );
}

function updateCurrent(): void {
  renderChangeLine();
  const all = differences();
  const at = all.indexOf(selected);
  statusBar.set('current', all.length ? (at >= 0 ? `Difference ${at + 1} of ${formatCount(all.length)}` : plural(all.length, 'difference')) : 'No differences');
  prevButton.disabled = nextButton.disabled = all.length === 0;
}

function step(delta: 1 | -1): void {
  const all = differences();
  if (all.length === 0) return;
  let target: number;
  if (delta > 0) target = all.find((position) => position > selected) ?? all[0];
  else target = [...all].reverse().find((position) => position < selected) ?? all[all.length - 1];
  selected = target;
  // The first changed cell comes into view sideways too.
  const pair = comparisons[sheetIndex].rows[shown[target]];
  if (pair.changed.length) {
    const x = kNumberWidth + pair.changed[0] * kColumnWidth;
    const view = list.element;
    if (x < view.scrollLeft + kNumberWidth || x + kColumnWidth > view.scrollLeft + view.clientWidth) view.scrollLeft = Math.max(0, x - kNumberWidth - 2 * kColumnWidth);
  }
  list.scrollToIndex(target, 'center');
  list.refresh();
  updateCurrent();
}

function renderTabs(): void {
  replaceChildren(
    tabs,
    ...comparisons.map((sheet, index) => {
      const differing = sheet.counts.changedRows + sheet.counts.addedRows + sheet.counts.removedRows;
      const tab = h(
        'button',
        { type: 'button', role: 'tab', 'data-sheet': sheet.name, 'aria-selected': String(index === sheetIndex) },
        badge(sheet.status === 'different' ? 'changed' : sheet.status, sheet.name),
        differing ? h('span', { className: 'count' }, ` ${formatCount(differing)}`) : null,
      );
      tab.addEventListener('click', () => showSheet(index));
      return tab;
    }),
  );
}

// Each comparison supersedes the ones before it; only the latest is shown.
let comparing = 0;

async function recompare(): Promise<void> {
  const started = performance.now();
  const current = ++comparing;
  progress.start('Comparing the sheets…');
  try {
    const result = await compareWorkbooksOffThread(leftSheets, rightSheets, { keyColumn: null, header }, keyBySheet);
    if (current !== comparing) return;
    comparisons = result;
  } catch (error) {
    if (current === comparing) banners.error('Could not compare the workbooks', error);
    return;
  } finally {
    if (current === comparing) progress.done();
  }
  renderTabs();
  showSheet(Math.min(sheetIndex, comparisons.length - 1));
  statusBar.set('elapsed', `Compared in ${formatMs(performance.now() - started)}`);
}

const shortcuts = new Shortcuts();
shortcuts.add(['F7', 'Alt+ArrowDown'], () => step(1), true);
shortcuts.add(['Shift+F7', 'Alt+ArrowUp'], () => step(-1), true);

// ---- start ------------------------------------------------------------------------------

const noWorkbooks: [string, string] = ['No workbooks to compare', 'Start Zentrel with two .xlsx workbooks, or choose them in the launcher.'];
const emptyState = (title: string, text: string) => showEmptyPage(frame, title, text, 'Choose workbooks…');

async function start(): Promise<void> {
  const session = await openPageSession(frame, files, {
    failedBanner: 'Could not open the workbooks',
    failed: ['The workbooks could not be opened', 'Choose both workbooks in the launcher.'],
    none: noWorkbooks,
    choose: 'Choose workbooks…',
  });
  if (!session) return;
  if (session.kind !== 'files') {
    emptyState(...noWorkbooks);
    return;
  }
  frame.topBar.setSides({ name: session.left.name, path: session.left.path, size: session.left.size, kind: 'workbook' }, { name: session.right.name, path: session.right.path, size: session.right.size, kind: 'workbook' });
  progress.start('Reading both workbooks…');
  const started = performance.now();
  try {
    // Read off the page's thread: the left workbook is the first half of the work, the right the second.
    const read = async (side: 'left' | 'right', name: string, share: number) => {
      progress.update(share, `Reading ${name}…`);
      const file = await files.read(side, '');
      return readWorkbookOffThread(name, file.bytes, (fraction) => progress.update(share + fraction / 2, `Reading ${name}: ${Math.round((share + fraction / 2) * 100)}%`));
    };
    leftSheets = await read('left', session.left.name, 0);
    rightSheets = await read('right', session.right.name, 0.5);
  } catch (error) {
    progress.done();
    if (error instanceof WorkbookError) banners.show('error', 'This workbook cannot be compared', error.message, { key: 'refused' });
    else banners.error('Could not read the workbooks', error);
    emptyState('The workbooks could not be read', 'Excel workbooks (.xlsx) are compared here.');
    return;
  }
  progress.done();
  rememberRecent({ left: session.left.path, right: session.right.path, page: 'workspace.html', kind: 'spreadsheet' });
  replaceChildren(content, tabs, gridPane);
  await recompare();
  statusBar.set('elapsed', `Read and compared in ${formatMs(performance.now() - started)}`);
  const firstDifferent = comparisons.findIndex((sheet) => sheet.status !== 'same');
  if (firstDifferent > 0) {
    renderTabs();
    showSheet(firstDifferent);
  }
  list.element.focus();
}

void start();
