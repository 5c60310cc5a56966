// The compare options of the rows tab, in one row: how rows pair (columnar files: by
// position, by the key the engine proposes with one click, or by any columns), whether
// only the columns both sides have are compared, which columns are ignored, and a
// tolerance for numbers. It writes the state's compareChoice; the rows panel reads it
// when it compares.
import type { KeyProposal } from '../api';
import { h, replaceChildren } from '../shared/dom';
import { defaultCompareChoice, type DbPage } from './db_state';
import { columnChecklist } from './column_checklist';

export interface CompareOptionsPanel {
  readonly element: HTMLElement;
  /** The structure of a newly selected pair is known: start from its default choice. */
  reset(): void;
  render(): void;
}

/** aside: shown at the end of the options row (how the last comparison paired its rows). */
export function createCompareOptionsPanel(page: DbPage, aside: HTMLElement): CompareOptionsPanel {
  const { state } = page;
  const element = h('div', { className: 'compare-options', id: 'compare-options' });
  const note = h(
    'p',
    { className: 'muted option-note', id: 'options-note', hidden: true },
    'The migration script, sync and row copies still write every difference; these options change only what is shown.',
  );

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

  function updateNote(): void {
    const choice = state.compareChoice;
    note.hidden = state.columnar || (choice.ignoreColumns.length === 0 && choice.tolerance === 0);
  }

  function keyChoice(proposal: KeyProposal | null | undefined): HTMLElement[] {
    const choice = state.compareChoice;
    const byKey = choice.keyColumns !== null;
    const mode = h('select', { id: 'pair-rows-by', 'aria-label': 'Pair rows by' }, h('option', { value: 'position', selected: !byKey }, 'Position'), h('option', { value: 'columns', selected: byKey }, 'Key columns'));
    mode.addEventListener('change', () => {
      state.compareChoice.keyColumns = mode.value === 'columns' ? proposal?.columns ?? [] : null;
      render();
    });
    const parts: HTMLElement[] = [h('span', { className: 'option-label' }, 'Pair rows by'), mode];
    const proposed = proposal?.columns ?? [];
    const isProposal = (columns: string[] | null) => columns !== null && proposed.length > 0 && proposed.join('\u0000') === columns.join('\u0000');
    let use: HTMLButtonElement | null = null;
    if (proposed.length > 0) {
      use = h(
        'button',
        { type: 'button', id: 'use-proposed-key', title: proposal!.rule === 'primaryKey' ? 'The primary key the file declares' : 'Unique and never empty on both sides', hidden: isProposal(choice.keyColumns) },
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
      const key = columnChecklist('key-columns', 'Key', 'The columns rows are paired by', sharedColumns(), choice.keyColumns!, (chosen) => {
        state.compareChoice.keyColumns = chosen;
        if (use) use.hidden = isProposal(chosen);
      }, 'choose');
      parts.push(key.element);
    }
    return parts;
  }

  function render(): void {
    const choice = state.compareChoice;
    const item = state.selectedItem;
    element.hidden = !state.structure || !item || item.left === null || item.right === null;
    if (element.hidden) return;

    const sharedOnly = h('input', { type: 'checkbox', id: 'shared-only', checked: choice.sharedOnly });
    sharedOnly.addEventListener('change', () => {
      state.compareChoice.sharedOnly = sharedOnly.checked;
    });
    const tolerance = h('input', { type: 'number', id: 'tolerance', min: '0', step: 'any', value: choice.tolerance > 0 ? String(choice.tolerance) : '', placeholder: 'exact', 'aria-label': 'Tolerance for numbers' });
    tolerance.addEventListener('change', () => {
      const value = Number(tolerance.value);
      state.compareChoice.tolerance = Number.isFinite(value) && value > 0 ? value : 0;
      updateNote();
    });
    const ignore = columnChecklist('ignore-columns', 'Ignore', 'Columns left out of the comparison (still shown)', allColumns(), choice.ignoreColumns, (chosen) => {
      state.compareChoice.ignoreColumns = chosen;
      updateNote();
    });
    // One row, wrapping only when the window is narrow: every choice is one control high.
    replaceChildren(
      element,
      h(
        'div',
        { className: 'option-row' },
        ...(state.columnar ? [...keyChoice(state.structure?.keyProposal), h('span', { className: 'sep' })] : []),
        h('label', { className: 'check', title: 'Compare only the columns both tables have; the others are shown, marked as not compared' }, sharedOnly, 'Only columns on both sides'),
        ignore.element,
        h('label', { className: 'check', title: 'Numbers that differ by at most this much count as the same' }, 'Numbers within', tolerance),
        aside,
      ),
      note,
    );
    updateNote();
  }

  return { element, reset, render };
}
