// The compare options of the rows tab: how rows pair (columnar files: by position, by the
// key the engine proposes with one click, or by any columns), whether only the columns
// both sides have are compared, which columns are ignored, and a tolerance for numbers.
// It writes the state's compareChoice; the rows panel reads it when it compares.
import type { KeyProposal } from '../api';
import { h, replaceChildren } from '../shared/dom';
import { defaultCompareChoice, type DbPage } from './db_state';

export interface CompareOptionsPanel {
  readonly element: HTMLElement;
  /** The structure of a newly selected pair is known: start from its default choice. */
  reset(): void;
  render(): void;
}

export function createCompareOptionsPanel(page: DbPage): CompareOptionsPanel {
  const { state } = page;
  const element = h('div', { className: 'compare-options', id: 'compare-options' });

  function sharedColumns(): string[] {
    const columns = state.structure?.columns ?? [];
    return columns.filter((column) => column.status !== 'leftOnly' && column.status !== 'rightOnly').map((column) => column.name);
  }

  function allColumns(): string[] {
    return (state.structure?.columns ?? []).map((column) => column.name);
  }

  function reset(): void {
    state.compareChoice = defaultCompareChoice(state.structure);
    render();
  }

  function columnPicker(id: string, label: string, names: string[], chosen: string[], onChange: (chosen: string[]) => void): HTMLElement {
    const select = h('select', { id, multiple: true, size: Math.min(4, Math.max(2, names.length)), 'aria-label': label });
    for (const name of names) select.appendChild(h('option', { value: name, selected: chosen.includes(name) }, name));
    select.addEventListener('change', () => onChange([...select.selectedOptions].map((option) => option.value)));
    return select;
  }

  function keyChoice(proposal: KeyProposal | null | undefined): HTMLElement {
    const choice = state.compareChoice;
    const byKey = choice.keyColumns !== null;
    const mode = h('select', { id: 'pair-rows-by', 'aria-label': 'Pair rows by' }, h('option', { value: 'position', selected: !byKey }, 'Position'), h('option', { value: 'columns', selected: byKey }, 'Key columns'));
    mode.addEventListener('change', () => {
      state.compareChoice.keyColumns = mode.value === 'columns' ? proposal?.columns ?? [] : null;
      render();
    });
    const parts: (HTMLElement | string)[] = [h('span', { className: 'option-label' }, 'Pair rows by'), mode];
    const proposed = proposal?.columns ?? [];
    const usingProposal = byKey && proposed.length > 0 && proposed.join('\u0000') === choice.keyColumns!.join('\u0000');
    if (proposed.length > 0 && !usingProposal) {
      const use = h(
        'button',
        { type: 'button', id: 'use-proposed-key', title: proposal!.rule === 'primaryKey' ? 'The primary key the file declares' : 'Unique and never empty on both sides' },
        `Use key ${proposed.join(', ')}`,
      );
      use.addEventListener('click', () => {
        state.compareChoice.keyColumns = [...proposed];
        render();
      });
      parts.push(use);
    } else if (proposal === null && !byKey) {
      parts.push(h('span', { className: 'muted' }, 'No unique key found'));
    }
    if (byKey) {
      parts.push(
        columnPicker('key-columns', 'Key columns', sharedColumns(), choice.keyColumns!, (chosen) => {
          state.compareChoice.keyColumns = chosen;
          render();
        }),
      );
    }
    return h('div', { className: 'option-row' }, ...parts);
  }

  function render(): void {
    const choice = state.compareChoice;
    const item = state.selectedItem;
    element.hidden = !state.structure || !item || item.left === null || item.right === null;
    if (element.hidden) return;

    const sharedOnly = h('input', { type: 'checkbox', id: 'shared-only', checked: choice.sharedOnly });
    sharedOnly.addEventListener('change', () => {
      state.compareChoice.sharedOnly = sharedOnly.checked;
      render();
    });
    const tolerance = h('input', { type: 'number', id: 'tolerance', min: '0', step: 'any', value: choice.tolerance > 0 ? String(choice.tolerance) : '', placeholder: 'exact', 'aria-label': 'Tolerance for numbers' });
    tolerance.addEventListener('change', () => {
      const value = Number(tolerance.value);
      state.compareChoice.tolerance = Number.isFinite(value) && value > 0 ? value : 0;
      render();
    });
    const rows: HTMLElement[] = [];
    if (state.columnar) rows.push(keyChoice(state.structure?.keyProposal));
    rows.push(
      h(
        'div',
        { className: 'option-row' },
        h('label', null, sharedOnly, ' Compare only columns on both sides'),
        h('span', { className: 'option-label' }, 'Ignore'),
        columnPicker('ignore-columns', 'Ignored columns', allColumns(), choice.ignoreColumns, (chosen) => {
          state.compareChoice.ignoreColumns = chosen;
          render();
        }),
        h('label', null, 'Numbers within ', tolerance),
      ),
    );
    if (!state.columnar && (choice.ignoreColumns.length > 0 || choice.tolerance > 0)) {
      rows.push(
        h('p', { className: 'muted option-note', id: 'options-note' }, 'The migration script, sync and row copies still write every difference: ignored columns and the tolerance only change what this comparison shows.'),
      );
    }
    replaceChildren(element, ...rows);
  }

  return { element, reset, render };
}
