// The folder tree of the folders and code page: both folders as one tree in a virtual
// list with statuses, sizes, dates and counts, opening and closing folders, selection by
// click and keys, and stepping through the differing entries (opening folders on the way).
import { formatBytes, formatCount, formatDateTime } from '../shared/format';
import { h } from '../shared/dom';
import { badge } from '../shared/page_frame';
import { statusLook } from '../shared/status';
import { VirtualList } from '../shared/virtual_list';
import type { CodePage } from './code_state';
import { middleCut } from '../shared/middle_cut';
import { partnerWords, statusWords } from './folder_report';
import { differenceStops, type FolderNode } from './folder_model';

export interface FolderTree {
  readonly element: HTMLElement;
  readonly list: VirtualList;
  select(path: string | null, scroll?: boolean): void;
  toggleFolder(node: FolderNode, force?: boolean): void;
  setAllOpen(open: boolean): void;
  stepDifference(delta: 1 | -1): void;
}

const kRowHeight = 26;

export function createFolderTree(page: CodePage): FolderTree {
  const { state, frame } = page;
  const list = new VirtualList({ rowHeight: kRowHeight, renderRow: (index) => renderRow(index), label: 'Both folders', className: 'ftree' });
  const head = h('div', { className: 'ftree-head' }, h('div', null, 'Name'), h('div', { className: 'left' }, 'Left'), h('div', { className: 'right' }, 'Right'), h('div', null, 'Status'));
  const element = h('section', { className: 'tree-pane', id: 'tree-pane' }, head, list.element);

  function renderRow(index: number): HTMLElement {
    const { node, open: isOpen } = state.rows[index];
    const status = statusOf(node);
    const look = status === 'pending' ? { symbol: '…', label: 'comparing', className: 'st-pending' } : statusLook(status);
    const toggle =
      node.dir && node.children.length
        ? h('button', { type: 'button', className: 'toggle', tabindex: '-1', 'aria-label': isOpen ? 'Close' : 'Open' }, isOpen ? '▾' : '▸')
        : h('span', { className: 'toggle-space' });
    toggle.addEventListener('click', (event) => {
      event.stopPropagation();
      toggleFolder(node);
    });
    const label = statusWords(node);
    // A renamed file's other name goes beside its own, where the name column has room (a
    // moved file's other folder only, its name being the same); the status says only how
    // the two are tied, and the whole words are on hover.
    const partner = partnerWords(node);
    const elsewhere = node.partner && (node.partner.name === node.name ? node.partner.path.slice(0, -node.name.length) || 'the top folder' : partner?.other);
    const counts =
      node.dir && node.counts && node.status !== 'same' && !node.note
        ? h(
            'span',
            { className: 'counts' },
            node.counts.different + node.counts.binary ? h('span', { className: 'c-changed' }, `≠${formatCount(node.counts.different + node.counts.binary)}`) : null,
            node.counts.rightOnly ? h('span', { className: 'c-added' }, `+${formatCount(node.counts.rightOnly)}`) : null,
            node.counts.leftOnly ? h('span', { className: 'c-removed' }, `−${formatCount(node.counts.leftOnly)}`) : null,
          )
        : null;
    const row = h(
      'div',
      {
        className: `vrow ftree-row status-${status}`,
        role: 'row',
        'data-path': node.path,
        'data-status': node.status,
        'data-kind': node.dir ? 'folder' : 'file',
        'aria-selected': String(node.path === state.selectedPath),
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
        elsewhere ? h('span', { className: 'partner', title: label }, h('span', { 'aria-hidden': 'true' }, node.left ? '→' : '←'), middleCut(elsewhere)) : null,
        counts,
      ),
      sideCell(node.left, 'left'),
      sideCell(node.right, 'right'),
      h('div', { className: 'cell status', title: partner ? label : null }, status === 'pending' ? h('span', { className: 'muted' }, 'comparing…') : badge(status, partner?.relation ?? label)),
    );
    row.addEventListener('click', () => select(node.path));
    row.addEventListener('dblclick', () => (node.dir ? toggleFolder(node) : void page.openSelected()));
    return row;
  }

  function select(path: string | null, scroll = false): void {
    state.selectedPath = path;
    const index = state.rows.findIndex((row) => row.node.path === path);
    // One drawing per move: scrolling draws the rows, otherwise they are drawn again here.
    if (scroll && index >= 0) list.scrollToIndex(index, 'center');
    else list.refresh();
    page.updateTools();
    const node = page.selectedNode();
    frame.statusBar.set('current', node ? node.path : '');
  }

  function toggleFolder(node: FolderNode, force?: boolean): void {
    if (!node.dir) return;
    const want = force ?? !state.open.has(node.path);
    if (want) state.open.add(node.path);
    else state.open.delete(node.path);
    page.redraw();
  }

  function setAllOpen(value: boolean): void {
    state.open = new Set();
    if (value) {
      const visit = (node: FolderNode) => node.children.forEach((child) => child.dir && (state.open.add(child.path), visit(child)));
      visit(state.root);
    }
    page.redraw();
  }

  /** Steps through differenceStops in tree order, opening the folders on the way. */
  function stepDifference(delta: 1 | -1): void {
    const all = differenceStops(state.root, state.shown);
    if (all.length === 0) return;
    // The half of a renamed pair that is no stop of its own stands for its partner.
    const selected = page.selectedNode();
    const at = all.findIndex((node) => node.path === state.selectedPath || (selected?.partner !== undefined && node === selected.partner));
    const target = all[at < 0 ? (delta > 0 ? 0 : all.length - 1) : (at + delta + all.length) % all.length];
    let opened = false;
    for (let parent = target.parent; parent && parent.parent; parent = parent.parent) {
      if (!state.open.has(parent.path)) opened = true;
      state.open.add(parent.path);
    }
    if (opened || !state.rows.some((row) => row.node === target)) page.redraw();
    select(target.path, true);
    frame.statusBar.set('current', `Difference ${all.indexOf(target) + 1} of ${formatCount(all.length)}: ${target.path}`);
  }

  list.element.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const rows = state.rows;
    const index = rows.findIndex((row) => row.node.path === state.selectedPath);
    const node = index >= 0 ? rows[index].node : null;
    const move = (to: number) => {
      if (rows.length === 0) return;
      select(rows[Math.max(0, Math.min(rows.length - 1, to))].node.path, true);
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
        if (node?.dir && state.open.has(node.path)) toggleFolder(node, false);
        else if (node?.parent && node.parent.parent) select(node.parent.path, true);
        break;
      case 'Enter':
        if (node?.dir) toggleFolder(node);
        else void page.openSelected();
        break;
      default:
        return;
    }
    event.preventDefault();
  });

  return { element, list, select, toggleFolder, setAllOpen, stepDifference };
}

function sideCell(entry: FolderNode['left'], side: 'left' | 'right'): HTMLElement {
  if (!entry) return h('div', { className: `cell side ${side} gone` });
  return h(
    'div',
    { className: `cell side ${side}`, title: entry.mtime ? new Date(entry.mtime).toLocaleString() : null },
    entry.dir ? h('span', { className: 'muted' }, 'folder') : formatBytes(entry.size),
    entry.mtime ? h('span', { className: 'muted mtime' }, formatDateTime(entry.mtime)) : null,
  );
}

function statusOf(node: FolderNode): string {
  return node.status === 'binary' ? 'unavailable' : node.status;
}
