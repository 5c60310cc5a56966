// A line diff for short texts (CREATE statements, values): longest common subsequence
// over lines, giving each line of both texts its status in order.

export type LineOp = { kind: 'same' | 'leftOnly' | 'rightOnly'; text: string };

/** Above this many line pairs the texts are shown as one removed and one added block. */
const kMaxCells = 4_000_000;

export function diffLines(left: string, right: string): LineOp[] {
  const a = left.split('\n');
  const b = right.split('\n');
  if (a.length * b.length > kMaxCells) {
    return [...a.map((text) => ({ kind: 'leftOnly' as const, text })), ...b.map((text) => ({ kind: 'rightOnly' as const, text }))];
  }
  const rows = a.length + 1;
  const columns = b.length + 1;
  const table = new Uint32Array(rows * columns);
  for (let i = a.length - 1; i >= 0; i--) {
    for (let j = b.length - 1; j >= 0; j--) {
      table[i * columns + j] =
        a[i] === b[j] ? table[(i + 1) * columns + j + 1] + 1 : Math.max(table[(i + 1) * columns + j], table[i * columns + j + 1]);
    }
  }
  const ops: LineOp[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length && j < b.length) {
    if (a[i] === b[j]) {
      ops.push({ kind: 'same', text: a[i] });
      i++;
      j++;
    } else if (table[(i + 1) * columns + j] >= table[i * columns + j + 1]) {
      ops.push({ kind: 'leftOnly', text: a[i++] });
    } else {
      ops.push({ kind: 'rightOnly', text: b[j++] });
    }
  }
  while (i < a.length) ops.push({ kind: 'leftOnly', text: a[i++] });
  while (j < b.length) ops.push({ kind: 'rightOnly', text: b[j++] });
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
