// The overview panel of the database page: every table and view of both files paired in
// one table with status, row counts and marks, the status filters and the table search
// in the tool row, and stepping between the pairs that differ.
import type { OverviewItem } from '../api';
import { h, replaceChildren } from '../shared/dom';
import { formatCount } from '../shared/format';
import { withKeys } from '../shared/keys';
import { badge } from '../shared/page_frame';
import { canCompareRows, type DbPage, type OverviewFilter } from './db_state';

export interface OverviewPanel {
  readonly element: HTMLElement;
  render(): void;
  /** Marks the item's row selected and scrolls it into view. */
  markSelected(item: OverviewItem): void;
  /** Selects the next (1) or previous (-1) pair that is not the same, wrapping around. */
  step(delta: number): void;
  focusSearch(): void;
}

const kFilters: [OverviewFilter, string][] = [
  ['all', 'All'],
  ['different', 'Different'],
  ['leftOnly', 'Left only'],
  ['rightOnly', 'Right only'],
  ['same', 'Same'],
  ['unavailable', 'Unavailable'],
];

export function createOverviewPanel(page: DbPage, compareRows: () => void): OverviewPanel {
  const { state } = page;
  const filterButtons = new Map<OverviewFilter, HTMLButtonElement>();
  const filterGroup = h('div', { className: 'segmented', role: 'group', 'aria-label': 'Filter tables by status' });
  for (const [filter, label] of kFilters) {
    const button = h('button', { type: 'button', 'data-filter': filter, 'aria-pressed': String(filter === 'all') }, label, h('span', { className: 'count' }));
    button.addEventListener('click', () => {
      state.overviewFilter = filter;
      for (const [key, other] of filterButtons) other.setAttribute('aria-pressed', String(key === filter));
      render();
    });
    filterButtons.set(filter, button);
    filterGroup.appendChild(button);
  }
  const searchInput = h('input', { type: 'search', id: 'table-search', placeholder: 'Find table…', title: withKeys('Find a table by name', ['Ctrl+F']), 'aria-label': 'Find a table by name' });
  searchInput.addEventListener('input', () => {
    state.search = searchInput.value.trim().toLowerCase();
    render();
  });
  const previousButton = h('button', { type: 'button', className: 'icon', id: 'prev-diff', title: withKeys('Previous difference', ['Shift+F7', 'Alt+ArrowUp']) }, '▲');
  const nextButton = h('button', { type: 'button', className: 'icon', id: 'next-diff', title: withKeys('Next difference', ['F7', 'Alt+ArrowDown']) }, '▼');
  previousButton.addEventListener('click', () => page.stepDifference(-1));
  nextButton.addEventListener('click', () => page.stepDifference(1));
  replaceChildren(page.frame.toolRow, filterGroup, searchInput, previousButton, nextButton);

  const body = h('tbody');
  const table = h(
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
    body,
  );
  const element = h('section', { className: 'overview-pane', tabindex: '-1', 'aria-label': 'Tables and views' }, table);

  function visibleItems(): OverviewItem[] {
    if (!state.overview) return [];
    return state.overview.items.filter((item) => {
      if (state.overviewFilter !== 'all' && item.status !== state.overviewFilter) return false;
      if (state.search && !`${item.left ?? ''}\n${item.right ?? ''}`.toLowerCase().includes(state.search)) return false;
      return true;
    });
  }

  function render(): void {
    filterGroup.hidden = searchInput.hidden = previousButton.hidden = nextButton.hidden = !state.overview;
    const items = visibleItems();
    const counts: Record<string, number> = { all: state.overview?.items.length ?? 0 };
    for (const item of state.overview?.items ?? []) counts[item.status] = (counts[item.status] ?? 0) + 1;
    for (const [filter, button] of filterButtons) {
      button.querySelector('.count')!.textContent = ` ${counts[filter] ?? 0}`;
      button.hidden = filter === 'unavailable' && !counts.unavailable;
    }
    if (items.length === 0) {
      replaceChildren(body, h('tr', null, h('td', { colspan: '7', className: 'muted' }, state.overview ? 'No table matches the filter.' : '')));
      return;
    }
    replaceChildren(body, ...items.map((item) => itemRow(item)));
  }

  function itemRow(item: OverviewItem): HTMLElement {
    const row = h(
      'tr',
      { className: `clickable status-${item.status}`, 'aria-selected': String(item === state.selectedItem), 'data-left': item.left ?? '', 'data-right': item.right ?? '' },
      nameCell(item.left, item),
      h('td', { className: 'num' }, countText(item.records, 0)),
      h('td', null, badge(item.status), item.reason ? h('span', { className: 'muted reason' }, ` ${item.reason}`) : null),
      h('td', null, item.status === 'different' ? h('span', { className: `mark${item.structure ? ' on' : ''}` }, item.structure ? 'schema ≠' : 'schema =') : null),
      h('td', null, item.status === 'different' ? h('span', { className: `mark${item.data ? ' on' : ''}` }, item.data ? 'data ≠' : 'data =') : null),
      nameCell(item.right, item),
      h('td', { className: 'num' }, countText(item.records, 1)),
    );
    row.addEventListener('click', () => page.selectItem(item));
    row.addEventListener('dblclick', () => {
      page.selectItem(item);
      if (canCompareRows(item)) compareRows();
    });
    return row;
  }

  element.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowDown' && event.key !== 'ArrowUp' && event.key !== 'Enter') return;
    if (event.altKey) return;
    event.preventDefault();
    const items = visibleItems();
    if (event.key === 'Enter') {
      if (state.selectedItem && canCompareRows(state.selectedItem)) compareRows();
      return;
    }
    const position = state.selectedItem ? items.indexOf(state.selectedItem) : -1;
    const next = items[Math.max(0, Math.min(items.length - 1, position + (event.key === 'ArrowDown' ? 1 : -1)))];
    if (next) page.selectItem(next);
  });

  function markSelected(item: OverviewItem): void {
    for (const row of body.querySelectorAll('tr')) {
      const selected = row.dataset.left === (item.left ?? '') && row.dataset.right === (item.right ?? '');
      row.setAttribute('aria-selected', String(selected));
      if (selected) row.scrollIntoView({ block: 'nearest' });
    }
  }

  function step(delta: number): void {
    const items = visibleItems();
    const position = state.selectedItem ? items.indexOf(state.selectedItem) : -1;
    // The items after the selected one, then from the start (or before it, backwards).
    const ordered =
      delta > 0
        ? items.slice(position + 1).concat(items.slice(0, position + 1))
        : items.slice(0, Math.max(0, position)).reverse().concat(items.slice(Math.max(0, position)).reverse());
    const next = ordered.find((item) => item.status !== 'same');
    if (next) page.selectItem(next);
  }

  function focusSearch(): void {
    searchInput.focus();
    searchInput.select();
  }

  return { element, render, markSelected, step, focusSearch };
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
