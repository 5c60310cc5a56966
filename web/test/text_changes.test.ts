import { describe, expect, it } from 'vitest';
import { diffGenerator, noIgnoring, runNow, splitLines, type TextOptions } from '../src/text/line_diff';
import { hunksToChanges } from '../src/text/merge_editor';

/** The changes the editors would draw, as [left text, right text] pairs. */
function drawn(left: string, right: string, options: TextOptions = noIgnoring, breaks = { a: '', b: '' }) {
  const a = splitLines(left, true);
  const b = splitLines(right, true);
  const hunks = runNow(diffGenerator(a, b, options, breaks));
  return hunksToChanges(a, b, hunks, options, breaks.a !== breaks.b).map((change) => [left.slice(change.fromA, change.toA), right.slice(change.fromB, change.toB)]);
}

describe('hunksToChanges', () => {
  it.each([
    ['a word inside a line', 'one\ntwo three\nfour', 'one\ntwo 3\nfour', [['three', '3']]],
    ['a line added at the end', 'one', 'one\ntwo', [['', '\ntwo']]],
    ['a line removed at the end', 'one\ntwo', 'one', [['\ntwo', '']]],
    ['a final line break added', 'one', 'one\n', [['', '\n']]],
    ['a line added at the start', 'b', 'a\nb', [['', 'a\n']]],
    ['equal texts', 'x\ny', 'x\ny', []],
  ])('%s', (_name, left, right, expected) => {
    expect(drawn(left, right)).toEqual(expected);
  });

  it('drops inner parts that differ only in what is ignored', () => {
    const options = { ...noIgnoring, ignoreWhitespace: true, ignoreCase: true };
    expect(drawn('Keep  this\nold\n', 'keep this\nnew\n', options)).toEqual([['old', 'new']]);
  });

  it('keeps whole lines when only the line breaks differ', () => {
    expect(drawn('a\nb', 'a\nb', noIgnoring, { a: '\r\n', b: '\n' })).toEqual([['a\nb', 'a\nb']]);
  });
});
