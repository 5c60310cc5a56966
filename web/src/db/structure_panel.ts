// The structure panel of the database page: the columns of the selected pair side by side
// with what differs marked, the primary keys, indexes and triggers, and the CREATE
// statements as a line diff. Loading it also tells the rows panel which columns one side lacks.
import type { OverviewItem, Structure } from '../api';
import { h, replaceChildren } from '../shared/dom';
import { diffLines } from '../shared/line_diff';
import { badge } from '../shared/page_frame';
import { canCompareRows, type DbPage } from './db_state';

export interface StructurePanel {
  /** Reads and shows the structure of the pair; a newer call wins over one still reading. */
  load(item: OverviewItem): Promise<void>;
  showEmpty(text: string): void;
}

type ColumnDefinition = { type: string; notNull: boolean; default?: string | null; unique?: boolean };

export function createStructurePanel(page: DbPage, panel: HTMLElement, onColumnsKnown: () => void, compareRows: () => void): StructurePanel {
  const { state, frame } = page;
  let request = 0;

  async function load(item: OverviewItem): Promise<void> {
    const current = ++request;
    state.absentColumns = { left: new Set(), right: new Set() };
    state.structure = null;
    if (item.left === null || item.right === null) {
      replaceChildren(
        panel,
        h(
          'div',
          { className: 'empty' },
          h('h2', null, item.left === null ? 'Only in the right file' : 'Only in the left file'),
          h('p', null, `${item.kind === 'view' ? 'This view' : 'This table'} exists on one side only. The migration script creates or drops it.`),
        ),
      );
      return;
    }
    replaceChildren(panel, h('div', { className: 'muted loading-note' }, 'Reading the structure…'));
    try {
      const structure = await frame.api.dbStructure(item.left, item.right);
      if (current !== request) return;
      if (!structure) {
        replaceChildren(panel, h('div', { className: 'empty' }, 'The structure of this pair is not available; reload the files.'));
        return;
      }
      state.absentColumns = {
        left: new Set(structure.columns.filter((column) => column.status === 'rightOnly').map((column) => column.name)),
        right: new Set(structure.columns.filter((column) => column.status === 'leftOnly').map((column) => column.name)),
      };
      state.structure = structure;
      render(item, structure);
      onColumnsKnown();
    } catch (error) {
      if (current !== request) return;
      replaceChildren(panel);
      frame.banners.error('Could not read the structure', error);
    }
  }

  function render(item: OverviewItem, structure: Structure): void {
    const columnRows = structure.columns.map((column) => {
      const diff = column.diff ?? [];
      return h(
        'tr',
        { 'data-column': column.name },
        h('td', { className: 'name' }, column.name, column.orderDiffers ? h('span', { className: 'mark', title: 'At another position on the other side' }, '↕ order') : null),
        h('td', null, badge(column.status)),
        ...definitionCells(column.leftDef, diff, 'left'),
        ...definitionCells(column.rightDef, diff, 'right'),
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
          { type: 'button', className: 'primary needs-idle', id: 'compare-rows-structure', disabled: state.busy || !canCompareRows(item) ? true : null, onclick: () => compareRows() },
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
            h('tr', null, ...['Type', 'Nullable', 'Default', 'Unique', 'Type', 'Nullable', 'Default', 'Unique'].map((label) => h('th', null, label))),
          ),
          h('tbody', null, ...columnRows),
        ),
      ),
      state.columnar
        ? null
        : h(
            'div',
            { className: 'block' },
            h('h3', null, 'Primary key', keyDiffers ? h('span', { className: 'mark on' }, 'differs') : null),
            h('div', { className: 'split keys' }, h('div', { className: keyDiffers ? 'hl-box' : '' }, keyText(structure.primaryKey.left)), h('div', { className: keyDiffers ? 'hl-box' : '' }, keyText(structure.primaryKey.right))),
          ),
      state.columnar
        ? null
        : h(
            'div',
            { className: 'block' },
            h('h3', null, 'Indexes and triggers'),
            objectRows.length
              ? h('table', { className: 'grid objects' }, h('thead', null, h('tr', null, h('th', null, 'Kind'), h('th', null, 'Name'), h('th', null, 'Status'), h('th', null, 'Left'), h('th', null, 'Right'))), h('tbody', null, ...objectRows))
              : h('div', { className: 'muted' }, 'None on either side.'),
          ),
      state.columnar ? null : sqlBlock('CREATE statements', structure.sql.left, structure.sql.right, structure.sqlDiffers),
    );
  }

  return { load, showEmpty: (text) => replaceChildren(panel, h('div', { className: 'empty' }, text)) };
}

function definitionCells(definition: ColumnDefinition | undefined, diff: string[], side: 'left' | 'right'): HTMLElement[] {
  if (!definition) return [h('td', { className: `absent ${side}`, colspan: '4' }, h('span', { className: 'muted' }, '—'))];
  const cell = (aspect: string, text: string | HTMLElement) => h('td', { className: `${side}${diff.includes(aspect) ? ' hl' : ''}` }, text);
  return [
    cell('type', definition.type ? h('code', null, definition.type) : h('span', { className: 'muted' }, '(none)')),
    cell('notnull', definition.notNull ? h('span', { title: 'NOT NULL' }, 'no') : h('span', { className: 'muted' }, 'yes')),
    cell('default', definition.default === null || definition.default === undefined ? h('span', { className: 'muted' }, '—') : h('code', null, definition.default)),
    cell('unique', definition.unique ? 'UNIQUE' : h('span', { className: 'muted' }, '—')),
  ];
}

function sqlBlock(title: string, left: string | null, right: string | null, differs: boolean): HTMLElement {
  const body = h('div', { className: 'split' });
  if (differs && left !== null && right !== null) {
    const leftText = h('pre', { className: 'sql diff' });
    const rightText = h('pre', { className: 'sql diff' });
    for (const op of diffLines(left, right)) {
      if (op.kind !== 'rightOnly') leftText.appendChild(h('div', { className: op.kind === 'same' ? '' : 'line-left' }, op.text || ' '));
      if (op.kind !== 'leftOnly') rightText.appendChild(h('div', { className: op.kind === 'same' ? '' : 'line-right' }, op.text || ' '));
    }
    body.append(leftText, rightText);
  } else {
    body.append(
      left === null ? h('div', { className: 'muted' }, 'no CREATE text') : h('pre', { className: 'sql' }, left),
      right === null ? h('div', { className: 'muted' }, 'no CREATE text') : h('pre', { className: 'sql' }, right),
    );
  }
  return h('div', { className: 'block' }, h('h3', null, title, differs ? h('span', { className: 'mark on' }, 'differs') : h('span', { className: 'mark' }, 'same')), body);
}
