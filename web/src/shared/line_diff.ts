// Line operations and side-by-side rows for texts shown whole (CREATE statements, XML
// and YAML files), built on the text pages' line diff: every line of both texts in order
// with its status. Lines split at "\n" only, so "" is one empty line and "a\n" two lines.
import { diffTexts } from '../text/line_diff';

export type LineOp = { kind: 'same' | 'leftOnly' | 'rightOnly'; text: string };

export function diffLines(left: string, right: string): LineOp[] {
  const leftLines = left.split('\n');
  const rightLines = right.split('\n');
  // Splitting as an editor does keeps a last empty line, as split('\n') does.
  const hunks = diffTexts(left, right, undefined, true);
  const ops: LineOp[] = [];
  let leftAt = 0;
  let rightAt = 0;
  for (const hunk of [...hunks, { a0: leftLines.length, a1: leftLines.length, b0: rightLines.length, b1: rightLines.length }]) {
    while (leftAt < hunk.a0) {
      ops.push({ kind: 'same', text: leftLines[leftAt++] });
      rightAt++;
    }
    while (leftAt < hunk.a1) ops.push({ kind: 'leftOnly', text: leftLines[leftAt++] });
    while (rightAt < hunk.b1) ops.push({ kind: 'rightOnly', text: rightLines[rightAt++] });
  }
  return ops;
}

/** One display row of a side-by-side text view: a line on each side, or a gap. */
export interface AlignedLine {
  status: 'same' | 'changed' | 'leftOnly' | 'rightOnly';
  left: string | null;
  right: string | null;
  leftNumber: number | null;
  rightNumber: number | null;
}

/** Pairs removed and added lines of one change block as changed lines, side by side. */
export function alignLines(ops: LineOp[]): AlignedLine[] {
  const rows: AlignedLine[] = [];
  let leftNumber = 0;
  let rightNumber = 0;
  let index = 0;
  while (index < ops.length) {
    if (ops[index].kind === 'same') {
      leftNumber++;
      rightNumber++;
      rows.push({ status: 'same', left: ops[index].text, right: ops[index].text, leftNumber, rightNumber });
      index++;
      continue;
    }
    const removed: string[] = [];
    const added: string[] = [];
    while (index < ops.length && ops[index].kind !== 'same') {
      (ops[index].kind === 'leftOnly' ? removed : added).push(ops[index].text);
      index++;
    }
    for (let k = 0; k < Math.max(removed.length, added.length); k++) {
      const left = k < removed.length ? removed[k] : null;
      const right = k < added.length ? added[k] : null;
      rows.push({
        status: left !== null && right !== null ? 'changed' : left !== null ? 'leftOnly' : 'rightOnly',
        left,
        right,
        leftNumber: left !== null ? ++leftNumber : null,
        rightNumber: right !== null ? ++rightNumber : null,
      });
    }
  }
  return rows;
}
