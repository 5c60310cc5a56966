// The conflicts of a merge result inside its CodeMirror editor: each one a range of the
// result text that follows every edit, unresolved while it still holds its marker block.
// Taking a side replaces the range and sets its new bounds in the same transaction; the
// old bounds are recorded as the inverse, so undo and redo give resolutions back exactly.
import { invertedEffects } from '@codemirror/commands';
import { type EditorState, type Extension, StateEffect, StateField, type Transaction } from '@codemirror/state';
import { type MergeRegion, resolvedLines, type Resolution } from './three_way';

export interface Conflict {
  from: number;
  to: number;
  /** The marker block the range held at the start: while it still does, the conflict is open. */
  markers: string;
  region: MergeRegion;
}

const setBounds = StateEffect.define<{ index: number; from: number; to: number }>({
  map: (value, mapping) => ({ index: value.index, from: mapping.mapPos(value.from, 1), to: mapping.mapPos(value.to, -1) }),
});

export const conflictField = StateField.define<Conflict[]>({
  create: () => [],
  update(conflicts, transaction) {
    let next = conflicts;
    if (transaction.docChanged) {
      // Text typed right before or after a block stays outside it.
      next = conflicts.map((conflict) => {
        const from = transaction.changes.mapPos(conflict.from, 1);
        return { ...conflict, from, to: Math.max(from, transaction.changes.mapPos(conflict.to, -1)) };
      });
    }
    for (const effect of transaction.effects) {
      if (!effect.is(setBounds)) continue;
      if (next === conflicts) next = [...conflicts];
      next[effect.value.index] = { ...next[effect.value.index], from: effect.value.from, to: effect.value.to };
    }
    return next;
  },
});

const boundsHistory = invertedEffects.of((transaction: Transaction) => {
  const before = transaction.startState.field(conflictField, false);
  if (!before) return [];
  return transaction.effects
    .filter((effect) => effect.is(setBounds))
    .map((effect) => {
      const { index } = (effect as StateEffect<{ index: number }>).value;
      return setBounds.of({ index, from: before[index].from, to: before[index].to });
    });
});

/** The conflicts of a result text laid out from `regions`, where they stand in it. */
export function conflictsOf(regions: MergeRegion[]): Conflict[] {
  const conflicts: Conflict[] = [];
  let position = 0;
  for (const region of regions) {
    const length = region.lines.reduce((sum, line) => sum + line.length, 0);
    if (region.kind === 'conflict') conflicts.push({ from: position, to: position + length, markers: region.lines.join(''), region });
    position += length;
  }
  return conflicts;
}

/** The field filled with `conflicts` (conflictsOf), and their bounds in the undo history. */
export function conflictExtension(conflicts: Conflict[]): Extension {
  return [conflictField.init(() => conflicts), boundsHistory];
}

export function isOpen(state: EditorState, conflict: Conflict): boolean {
  return conflict.to - conflict.from === conflict.markers.length && state.sliceDoc(conflict.from, conflict.to) === conflict.markers;
}

// The count per conflict list and text: the status asks for it at every step.
const openCounts = new WeakMap<Conflict[], { doc: EditorState['doc']; count: number }>();

export function openConflicts(state: EditorState): number {
  const conflicts = state.field(conflictField);
  const known = openCounts.get(conflicts);
  if (known?.doc === state.doc) return known.count;
  const count = conflicts.filter((conflict) => isOpen(state, conflict)).length;
  openCounts.set(conflicts, { doc: state.doc, count });
  return count;
}

/** The transaction that resolves conflict `index` one of the four ways. */
export function resolve(state: EditorState, index: number, resolution: Resolution) {
  const conflict = state.field(conflictField)[index];
  const insert = resolvedLines(conflict.region, resolution).join('');
  return state.update({
    changes: { from: conflict.from, to: conflict.to, insert },
    effects: setBounds.of({ index, from: conflict.from, to: conflict.from + insert.length }),
    userEvent: 'input.resolve',
    scrollIntoView: true,
  });
}

/**
 * The conflict to go to from `position`: the next open one after it (or the previous one
 * before it), wrapping around; when none is open, any conflict. -1 when there are none.
 */
export function stepConflict(state: EditorState, position: number, forward: boolean): number {
  const conflicts = state.field(conflictField);
  const open = conflicts.map((conflict, index) => ({ conflict, index })).filter(({ conflict }) => isOpen(state, conflict));
  const candidates = open.length > 0 ? open : conflicts.map((conflict, index) => ({ conflict, index }));
  if (candidates.length === 0) return -1;
  if (forward) {
    const after = candidates.find(({ conflict }) => conflict.from > position);
    return (after ?? candidates[0]).index;
  }
  const before = [...candidates].reverse().find(({ conflict }) => conflict.from < position);
  return (before ?? candidates[candidates.length - 1]).index;
}

/** The conflict whose range holds `position`, or -1. */
export function conflictAt(state: EditorState, position: number): number {
  return state.field(conflictField).findIndex((conflict) => position >= conflict.from && position <= conflict.to && conflict.to > conflict.from);
}
