import { describe, expect, it } from 'vitest';
import { history, redo, undo } from '@codemirror/commands';
import { EditorState } from '@codemirror/state';
import { conflictExtension, conflictsOf, openConflicts, resolve, stepConflict } from '../src/merge/conflict_field';
import { mergeThreeWay, resultText } from '../src/merge/three_way';

// Two conflicts: b → L1 / R1 and d → L2 / R2, with the lines around them kept.
function mergedState() {
  const merge = mergeThreeWay('a\nb\nc\nd\ne\n', 'a\nL1\nc\nL2\ne\n', 'a\nR1\nc\nR2\ne\n');
  return EditorState.create({ doc: resultText(merge), extensions: [history(), conflictExtension(conflictsOf(merge.regions))] });
}

// Runs a history command on a state without a view.
function run(state: EditorState, command: typeof undo): EditorState {
  let next = state;
  command({ state, dispatch: (transaction) => (next = transaction.state) });
  return next;
}

describe('conflict field', () => {
  it.each([
    ['local', 'a\nL1\nc\n'],
    ['remote', 'a\nR1\nc\n'],
    ['localFirst', 'a\nL1\nR1\nc\n'],
    ['remoteFirst', 'a\nR1\nL1\nc\n'],
  ] as const)('taking %s replaces the first block only', (resolution, start) => {
    const state = resolve(mergedState(), 0, resolution).state;
    expect(state.doc.toString().startsWith(start)).toBe(true);
    expect(state.doc.toString()).toContain('<<<<<<< LOCAL\nL2\n');
    expect(openConflicts(state)).toBe(1);
  });

  it('undo gives a taken conflict back open, redo takes it again, and the other stays where it is', () => {
    const initial = mergedState();
    const taken = resolve(resolve(initial, 0, 'remote').state, 1, 'local').state;
    expect(taken.doc.toString()).toBe('a\nR1\nc\nL2\ne\n');
    expect(openConflicts(taken)).toBe(0);
    const undone = run(taken, undo);
    expect(openConflicts(undone)).toBe(1);
    const both = run(undone, undo);
    expect(both.doc.toString()).toBe(initial.doc.toString());
    expect(openConflicts(both)).toBe(2);
    const redone = run(run(both, redo), redo);
    expect(redone.doc.toString()).toBe('a\nR1\nc\nL2\ne\n');
    // After undo and redo the ranges still fit their text: taking again replaces the right lines.
    const retaken = resolve(run(redone, undo), 1, 'remote').state;
    expect(retaken.doc.toString()).toBe('a\nR1\nc\nR2\ne\n');
  });

  it('an edit inside a block resolves it; typing just before or after a block leaves it open', () => {
    const state = mergedState();
    const first = state.doc.toString().indexOf('<<<<<<<');
    const edited = state.update({ changes: { from: first + 14, insert: 'x' } }).state;
    expect(openConflicts(edited)).toBe(1);
    const before = state.update({ changes: { from: first, insert: 'typed\n' } }).state;
    const afterBlock = state.doc.toString().indexOf('c\n');
    const after = before.update({ changes: { from: afterBlock + 6, insert: 'more\n' } }).state;
    expect(openConflicts(after)).toBe(2);
    expect(resolve(after, 0, 'local').state.doc.toString().startsWith('a\ntyped\nL1\nmore\nc\n')).toBe(true);
  });

  it.each([
    ['forward from the top', 0, true, 0],
    ['forward from inside the first', 5, true, 1],
    ['forward past the last wraps', 1000, true, 0],
    ['back from the end', 1000, false, 1],
    ['back from the top wraps', 0, false, 1],
  ])('steps %s', (_name, position, forward, expected) => {
    const state = mergedState();
    expect(stepConflict(state, Math.min(position, state.doc.length), forward)).toBe(expected);
  });

  it('steps over resolved conflicts while some are open', () => {
    const state = resolve(mergedState(), 1, 'local').state;
    expect(stepConflict(state, 0, true)).toBe(0);
    expect(stepConflict(state, state.doc.length, true)).toBe(0);
  });
});
