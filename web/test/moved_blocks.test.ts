import { describe, expect, it } from 'vitest';
import { ChangeSet, Text } from '@codemirror/state';
import { diffTexts, noIgnoring, type TextOptions } from '../src/text/line_diff';
import { counterpartLine, findMoves, moveChanges, stopsOf } from '../src/text/moved_blocks';

const whitespace: TextOptions = { ...noIgnoring, ignoreWhitespace: true };

/** Moves and stops of two texts given as line lists, through the real line diff. */
function analyse(left: string[], right: string[], options: TextOptions = noIgnoring) {
  const hunks = diffTexts(left.join('\n') + '\n', right.join('\n') + '\n', options);
  const leftAt = (line: number) => left[line];
  const rightAt = (line: number) => right[line];
  const moves = findMoves(leftAt, rightAt, hunks, options);
  const stops = stopsOf(hunks, moves, leftAt, rightAt);
  return {
    moves: moves.map((move) => [move.leftFrom, move.leftTo, move.rightFrom, move.rightTo]),
    stops: stops.map((stop) => stop.kind),
  };
}

const block = ['function one() {', '  return 1;', '}'];
// What stays in place is longer than the block, so the line diff keeps it and moves the block.
const rest = ['s1', 's2', 's3', 's4', 's5', 's6'];

describe('findMoves and stopsOf', () => {
  it.each<[string, string[], string[], TextOptions, number[][], string[]]>([
    ['a block moved down is one move, one stop', [...block, ...rest], [...rest, ...block], noIgnoring, [[0, 3, 6, 9]], ['move']],
    ['a block moved up', [...rest, ...block], [...block, ...rest], noIgnoring, [[6, 9, 0, 3]], ['move']],
    ['two lines are too few for a move', ['p', 'q', ...rest], [...rest, 'p', 'q'], noIgnoring, [], ['change', 'change']],
    ['blank lines do not count toward the three', ['p', '', 'q', ...rest, 'z'], [...rest, 'z', 'p', '', 'q'], noIgnoring, [], ['change', 'change']],
    ['a blank line inside a block is carried with it', ['p', '', 'q', 'r', ...rest], [...rest, 'p', '', 'q', 'r'], noIgnoring, [[0, 4, 6, 10]], ['move']],
    ['a block changed on the way is no move', [...block, ...rest], [...rest, 'function one() {', '  return 2;', '}'], noIgnoring, [], ['change', 'change']],
    ['re-indented: a move only when white space is ignored', [...block, ...rest], [...rest, ...block.map((line) => `  ${line}`)], noIgnoring, [], ['change', 'change']],
    ['re-indented with white space ignored', [...block, ...rest], [...rest, ...block.map((line) => `  ${line}`)], whitespace, [[0, 3, 6, 9]], ['move']],
    ['an edit beside the move stays a change of its own', [...block, ...rest, 'z'], [...rest, ...block, 'z changed'], noIgnoring, [[0, 3, 6, 9]], ['move', 'change']],
    ['the blank gap left behind belongs to the move', [...block, '', ...rest], [...rest, '', ...block], noIgnoring, [[0, 3, 7, 10]], ['move']],
    ['only the moved part of a longer deletion', ['gone', ...block, ...rest], [...rest, ...block], noIgnoring, [[1, 4, 6, 9]], ['move', 'change']],
  ])('%s', (_name, left, right, options, moves, stops) => {
    expect(analyse(left, right, options)).toEqual({ moves, stops });
  });

  it('pairs each inserted copy once when a block is deleted twice', () => {
    const left = [...block, 'x', ...block, ...rest];
    const right = [...rest, ...block];
    expect(analyse(left, right)).toEqual({ moves: [[0, 3, 6, 9]], stops: ['move', 'change'] });
  });
});

describe('carrying a move across', () => {
  const apply = (text: string, removeFrom: number, removeTo: number, insertAt: number, lines: string[]) => {
    const doc = Text.of(text.split('\n'));
    return ChangeSet.of(moveChanges(doc, removeFrom, removeTo, insertAt, lines, '\n'), doc.length).apply(doc).toString();
  };

  it.each<[string, string, number, number, number, string[], string]>([
    ['down to the middle', 'a\nb\nc\nx\ny\n', 0, 3, 5, ['a', 'b', 'c'], 'x\ny\na\nb\nc\n'],
    ['up to the top', 'x\ny\na\nb\nc\n', 2, 5, 0, ['a', 'b', 'c'], 'a\nb\nc\nx\ny\n'],
    ['from the last line without a break', 'x\na\nb\nc', 1, 4, 0, ['a', 'b', 'c'], 'a\nb\nc\nx'],
    ['to the end without a final break', 'a\nb\nc\nx', 0, 3, 4, ['a', 'b', 'c'], 'x\na\nb\nc'],
  ])('%s', (_name, text, removeFrom, removeTo, insertAt, lines, expected) => {
    expect(apply(text, removeFrom, removeTo, insertAt, lines)).toBe(expected);
  });

  it('puts the block where its place on the other side corresponds', () => {
    // Hunk: left lines [4, 7) replaced by right lines [2, 3).
    const hunk = { a0: 4, a1: 7, b0: 2, b1: 3 };
    expect([counterpartLine(hunk, 4, true), counterpartLine(hunk, 6, true), counterpartLine(hunk, 2, false)]).toEqual([2, 3, 4]);
  });
});
