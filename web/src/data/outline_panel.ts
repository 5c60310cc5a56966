// The outline panel of the data page: both documents as one merged tree in a virtual list,
// with opening and closing, selection by click, Shift and Ctrl, keyboard moves, and the
// listing filters (only differences, status, search) in the tool row.
import type { TreeRow } from '../api';
import { h } from '../shared/dom';
import { formatCount } from '../shared/format';
import { withKeys } from '../shared/keys';
import { statusLook } from '../shared/status';
import { VirtualList } from '../shared/virtual_list';
import { kRowHeight, matchText, type DataPage, type StatusFilter } from './data_state';

export interface OutlinePanel {
  readonly element: HTMLElement;
  /** The filter controls for the tool row. */
  readonly filters: HTMLElement[];
  readonly list: VirtualList;
  focusSearch(): void;
  /** Leaf counts of the whole comparison on the status filter buttons. */
  showCounts(counts: { changed: number; added: number; removed: number }): void;
}

const kSearchDelayMs = 300;

export function createOutlinePanel(page: DataPage, openDetail: () => void): OutlinePanel {
  const { state, model, frame } = page;

  // ---- filters ----
  const onlyDiffBox = h('input', { type: 'checkbox', id: 'only-diff', checked: true });
  onlyDiffBox.addEventListener('change', () => {
    state.onlyDiff = onlyDiffBox.checked;
    void page.reloadListing();
  });
  const statusButtons = new Map<StatusFilter, HTMLButtonElement>();
  const statusGroup = h('div', { className: 'segmented', role: 'group', 'aria-label': 'Show rows by status' });
  for (const [value, label] of [
    ['all', 'All'],
    ['changed', 'Changed'],
    ['leftOnly', 'Removed'],
    ['rightOnly', 'Added'],
  ] as [StatusFilter, string][]) {
    const button = h('button', { type: 'button', 'data-status-filter': value, 'aria-pressed': String(value === 'all') }, label, h('span', { className: 'count' }));
    button.addEventListener('click', () => {
      state.statusFilter = value;
      for (const [key, other] of statusButtons) other.setAttribute('aria-pressed', String(key === value));
      void page.reloadListing();
    });
    statusButtons.set(value, button);
    statusGroup.appendChild(button);
  }
  const searchInput = h('input', { type: 'search', id: 'search', placeholder: 'Search…', title: withKeys('Search keys and values', ['Ctrl+F']), 'aria-label': 'Search keys and values' });
  let searchTimer = 0;
  searchInput.addEventListener('input', () => {
    window.clearTimeout(searchTimer);
    searchTimer = window.setTimeout(() => {
      state.query = searchInput.value.trim().toLowerCase();
      void page.reloadListing();
    }, kSearchDelayMs);
  });

  // ---- tree ----
  const list = new VirtualList({
    rowHeight: kRowHeight,
    renderRow: (index) => renderRow(index),
    label: 'Merged document tree',
    className: 'outline',
    beforeRender: () => model.beginFrame(),
  });
  const head = h('div', { className: 'outline-head' }, h('div', null, 'Key'), h('div', { className: 'left' }, 'Left'), h('div', { className: 'right' }, 'Right'));
  const element = h('section', { className: 'tree-pane' }, head, list.element);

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
        'aria-selected': String(state.selected.has(row.id)),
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
      previewCell(row.a, 'left', row),
      previewCell(row.b, 'right', row),
    );
    if (index === state.focusIndex) element.classList.add('focus');
    element.addEventListener('click', (event) => clickRow(index, event));
    element.addEventListener('dblclick', () => void toggleRow(index));
    return element;
  }

  async function toggleRow(index: number): Promise<void> {
    const flat = model.rowAt(index);
    if (!flat.row?.hasChildren) return;
    try {
      if (flat.open) model.close(index);
      else await model.open(index);
    } catch (error) {
      frame.banners.error('Could not open the row', error);
    }
  }

  function selectRange(from: number, to: number): void {
    state.selected.clear();
    const [first, last] = from < to ? [from, to] : [to, from];
    for (let i = first; i <= last; i++) {
      const id = model.rowAt(i).row?.id;
      if (id) state.selected.add(id);
    }
  }

  function clickRow(index: number, event: MouseEvent): void {
    const row = model.rowAt(index).row;
    if (!row) return;
    if (event.shiftKey && state.anchorIndex >= 0) {
      selectRange(state.anchorIndex, index);
    } else if (event.ctrlKey || event.metaKey) {
      if (state.selected.has(row.id)) state.selected.delete(row.id);
      else state.selected.add(row.id);
      state.anchorIndex = index;
    } else {
      state.selected.clear();
      state.selected.add(row.id);
      state.anchorIndex = index;
    }
    state.focusIndex = index;
    page.selectionChanged();
  }

  /** Moves the focus and selects every listed row between the anchor and it. */
  function extendTo(index: number): void {
    if (model.count === 0) return;
    if (state.anchorIndex < 0) state.anchorIndex = Math.max(0, state.focusIndex);
    state.focusIndex = Math.max(0, Math.min(model.count - 1, index));
    selectRange(state.anchorIndex, state.focusIndex);
    list.scrollToIndex(state.focusIndex);
    page.selectionChanged();
  }

  list.element.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const focus = state.focusIndex;
    if (event.shiftKey && (event.key === 'ArrowDown' || event.key === 'ArrowUp')) {
      extendTo(focus + (event.key === 'ArrowDown' ? 1 : -1));
      event.preventDefault();
      return;
    }
    if (event.key === ' ' && focus >= 0) {
      const id = model.rowAt(focus).row?.id;
      if (id) {
        if (state.selected.has(id)) state.selected.delete(id);
        else state.selected.add(id);
        list.refresh();
        page.updateButtons();
      }
      event.preventDefault();
      return;
    }
    const rowsInView = Math.max(1, Math.floor(list.element.clientHeight / kRowHeight) - 1);
    const flat = focus >= 0 ? model.rowAt(focus) : null;
    switch (event.key) {
      case 'ArrowDown':
        page.focusRow(focus + 1);
        break;
      case 'ArrowUp':
        page.focusRow(focus - 1);
        break;
      case 'PageDown':
        page.focusRow(focus + rowsInView);
        break;
      case 'PageUp':
        page.focusRow(focus - rowsInView);
        break;
      case 'Home':
        page.focusRow(0);
        break;
      case 'End':
        page.focusRow(model.count - 1);
        break;
      case 'ArrowRight':
        if (flat?.row?.hasChildren && !flat.open) void toggleRow(focus);
        else page.focusRow(focus + 1);
        break;
      case 'ArrowLeft':
        if (flat?.open && focus > 0) model.close(focus);
        else if (flat && flat.parentId !== null) {
          const parentIndex = model.findIndex(flat.parentId);
          if (parentIndex >= 0) page.focusRow(parentIndex);
        }
        break;
      case 'Enter':
        openDetail();
        break;
      default:
        return;
    }
    event.preventDefault();
  });

  return {
    element,
    filters: [h('label', { className: 'check', title: 'Hide rows that are the same on both sides' }, onlyDiffBox, 'Only differences'), statusGroup, searchInput],
    list,
    focusSearch() {
      searchInput.focus();
      searchInput.select();
    },
    showCounts(counts) {
      for (const [value, button] of statusButtons) {
        const count = value === 'changed' ? counts.changed : value === 'leftOnly' ? counts.removed : value === 'rightOnly' ? counts.added : null;
        button.querySelector('.count')!.textContent = count === null ? '' : ` ${formatCount(count)}`;
      }
    },
  };
}

function previewCell(info: TreeRow['a'], side: 'left' | 'right', row: TreeRow): HTMLElement {
  if (!info) {
    const oneSided = (side === 'left' && row.status === 'rightOnly') || (side === 'right' && row.status === 'leftOnly');
    return h('div', { className: `cell value ${side} gone` }, oneSided ? '' : h('span', { className: 'muted' }, '—'));
  }
  const text = info.preview;
  return h('div', { className: `cell value ${side} kind-${info.kind}`, title: text.length > 40 ? text : null }, text);
}
