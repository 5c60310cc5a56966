// Two workbooks compared as data: sheets paired by name, rows aligned in order (inserted
// and removed rows found like lines of a text) or matched by a key column, cells compared
// by their shown value.
import { diffGenerator, noIgnoring, runNow, splitLines, type Hunk } from '../text/line_diff';

export interface SheetData {
  name: string;
  /** Cell texts, row by row; rows may be shorter than columnCount. */
  rows: string[][];
  columnCount: number;
  /** Set when the sheet was cut to stay within memory. */
  truncated?: boolean;
}

export type RowStatus = 'same' | 'changed' | 'leftOnly' | 'rightOnly';

export interface RowPair {
  left: number | null;
  right: number | null;
  status: RowStatus;
  /** Columns whose cells differ (changed rows). */
  changed: number[];
}

export interface SheetComparison {
  name: string;
  status: 'same' | 'different' | 'leftOnly' | 'rightOnly';
  left: SheetData | null;
  right: SheetData | null;
  columnCount: number;
  rows: RowPair[];
  counts: { changedRows: number; addedRows: number; removedRows: number; changedCells: number };
}

export interface MatchOptions {
  /** Column whose value identifies a row; null aligns rows in order. */
  keyColumn: number | null;
  /** The first row names the columns and is always paired with the other first row. */
  header: boolean;
}

const cell = (row: string[] | undefined, column: number) => row?.[column] ?? '';

function changedColumns(a: string[], b: string[], columns: number): number[] {
  const out: number[] = [];
  for (let column = 0; column < columns; column++) if (cell(a, column) !== cell(b, column)) out.push(column);
  return out;
}

function pair(left: SheetData, right: SheetData, li: number, ri: number, columns: number): RowPair {
  const changed = changedColumns(left.rows[li], right.rows[ri], columns);
  return { left: li, right: ri, status: changed.length ? 'changed' : 'same', changed };
}

/** Share of equal cells of two rows (0 to 1). */
function similarity(a: string[], b: string[]): number {
  const width = Math.max(a.length, b.length);
  if (width === 0) return 1;
  let equal = 0;
  for (let column = 0; column < width; column++) if (cell(a, column) === cell(b, column)) equal++;
  return equal / width;
}

const kPairRunCells = 40000;

/**
 * A run of rows that differ on both sides: rows are paired as changed where at least half
 * their cells agree, keeping the order (so an inserted row next to an edited one shows
 * as added, not as a change of every row after it); the rest are removed or added.
 */
function pairRun(left: SheetData, right: SheetData, a0: number, a1: number, b0: number, b1: number, columns: number): RowPair[] {
  const n = a1 - a0;
  const m = b1 - b0;
  const out: RowPair[] = [];
  if (n * m > kPairRunCells) {
    const paired = Math.min(n, m);
    for (let k = 0; k < paired; k++) out.push(pair(left, right, a0 + k, b0 + k, columns));
    for (let k = paired; k < n; k++) out.push({ left: a0 + k, right: null, status: 'leftOnly', changed: [] });
    for (let k = paired; k < m; k++) out.push({ left: null, right: b0 + k, status: 'rightOnly', changed: [] });
    return out;
  }
  const score = new Float64Array((n + 1) * (m + 1));
  const at = (i: number, j: number) => i * (m + 1) + j;
  const sim = (i: number, j: number) => similarity(left.rows[a0 + i], right.rows[b0 + j]);
  for (let i = n - 1; i >= 0; i--) {
    for (let j = m - 1; j >= 0; j--) {
      const s = sim(i, j);
      score[at(i, j)] = Math.max(score[at(i + 1, j)], score[at(i, j + 1)], s >= 0.5 ? score[at(i + 1, j + 1)] + s : 0);
    }
  }
  let i = 0;
  let j = 0;
  while (i < n && j < m) {
    const s = sim(i, j);
    if (s >= 0.5 && score[at(i, j)] === score[at(i + 1, j + 1)] + s) {
      out.push(pair(left, right, a0 + i++, b0 + j++, columns));
    } else if (score[at(i + 1, j)] >= score[at(i, j + 1)]) {
      out.push({ left: a0 + i++, right: null, status: 'leftOnly', changed: [] });
    } else {
      out.push({ left: null, right: b0 + j++, status: 'rightOnly', changed: [] });
    }
  }
  for (; i < n; i++) out.push({ left: a0 + i, right: null, status: 'leftOnly', changed: [] });
  for (; j < m; j++) out.push({ left: null, right: b0 + j, status: 'rightOnly', changed: [] });
  return out;
}

/** Rows in order: a line diff over whole rows; replaced runs are paired by pairRun. */
function alignInOrder(left: SheetData, right: SheetData, from: number, columns: number): RowPair[] {
  // Each row as one line; the separator cannot occur in a cell's text.
  const text = (sheet: SheetData) => sheet.rows.slice(from).map((row) => row.join('\u0001').replace(/[\r\n]/g, '\u0002')).join('\n');
  const hunks: Hunk[] = runNow(diffGenerator(splitLines(text(left)), splitLines(text(right)), noIgnoring, { a: '', b: '' }));
  const out: RowPair[] = [];
  let li = 0;
  let ri = 0;
  const leftCount = left.rows.length - from;
  for (const hunk of [...hunks, { a0: leftCount, a1: leftCount, b0: right.rows.length - from, b1: right.rows.length - from }]) {
    for (; li < hunk.a0; li++, ri++) out.push({ left: li + from, right: ri + from, status: 'same', changed: [] });
    out.push(...pairRun(left, right, hunk.a0 + from, hunk.a1 + from, hunk.b0 + from, hunk.b1 + from, columns));
    li = hunk.a1;
    ri = hunk.b1;
  }
  return out;
}

/** Rows matched by the key column's value (repeated keys pair in order), in left order. */
function matchByKey(left: SheetData, right: SheetData, from: number, key: number, columns: number): RowPair[] {
  const waiting = new Map<string, number[]>();
  for (let ri = from; ri < right.rows.length; ri++) {
    const value = cell(right.rows[ri], key);
    const list = waiting.get(value);
    if (list) list.push(ri);
    else waiting.set(value, [ri]);
  }
  const matchOf = new Int32Array(left.rows.length).fill(-1);
  const taken = new Uint8Array(right.rows.length);
  for (let li = from; li < left.rows.length; li++) {
    const list = waiting.get(cell(left.rows[li], key));
    if (list && list.length) {
      const ri = list.shift()!;
      matchOf[li] = ri;
      taken[ri] = 1;
    }
  }
  const out: RowPair[] = [];
  let nextRight = from;
  const flushRightBefore = (limit: number) => {
    for (; nextRight < limit; nextRight++) if (!taken[nextRight]) out.push({ left: null, right: nextRight, status: 'rightOnly', changed: [] });
  };
  for (let li = from; li < left.rows.length; li++) {
    const ri = matchOf[li];
    if (ri < 0) {
      out.push({ left: li, right: null, status: 'leftOnly', changed: [] });
      continue;
    }
    if (ri >= nextRight) flushRightBefore(ri);
    out.push(pair(left, right, li, ri, columns));
  }
  flushRightBefore(right.rows.length);
  return out;
}

export function compareSheet(name: string, left: SheetData | null, right: SheetData | null, options: MatchOptions): SheetComparison {
  const columnCount = Math.max(left?.columnCount ?? 0, right?.columnCount ?? 0);
  let rows: RowPair[];
  if (!left || !right) {
    const only = (left ?? right)!;
    rows = only.rows.map((_, index) => ({ left: left ? index : null, right: right ? index : null, status: left ? 'leftOnly' : 'rightOnly', changed: [] }));
  } else {
    const from = options.header && left.rows.length && right.rows.length ? 1 : 0;
    rows = from ? [pair(left, right, 0, 0, columnCount)] : [];
    const key = options.keyColumn;
    rows.push(...(key === null ? alignInOrder(left, right, from, columnCount) : matchByKey(left, right, from, key, columnCount)));
  }
  const counts = { changedRows: 0, addedRows: 0, removedRows: 0, changedCells: 0 };
  for (const row of rows) {
    if (row.status === 'changed') {
      counts.changedRows++;
      counts.changedCells += row.changed.length;
    } else if (row.status === 'rightOnly') counts.addedRows++;
    else if (row.status === 'leftOnly') counts.removedRows++;
  }
  const status = !left ? 'rightOnly' : !right ? 'leftOnly' : counts.changedRows || counts.addedRows || counts.removedRows ? 'different' : 'same';
  return { name, status, left, right, columnCount, rows, counts };
}

/** Sheets paired by name (letter case ignored when only that differs), in left order. */
export function compareWorkbooks(left: SheetData[], right: SheetData[], options: MatchOptions, keyBySheet: Record<string, number | null> = {}): SheetComparison[] {
  const remaining = [...right];
  const take = (name: string) => {
    let at = remaining.findIndex((sheet) => sheet.name === name);
    if (at < 0) at = remaining.findIndex((sheet) => sheet.name.toLowerCase() === name.toLowerCase());
    return at < 0 ? null : remaining.splice(at, 1)[0];
  };
  const out: SheetComparison[] = [];
  for (const sheet of left) {
    const other = take(sheet.name);
    const keyColumn = sheet.name in keyBySheet ? keyBySheet[sheet.name] : options.keyColumn;
    out.push(compareSheet(sheet.name, sheet, other, { ...options, keyColumn }));
  }
  for (const sheet of remaining) out.push(compareSheet(sheet.name, null, sheet, options));
  return out;
}

/** "A", "B", … "Z", "AA": the spreadsheet name of a column index. */
export function columnName(index: number): string {
  let name = '';
  for (let value = index + 1; value > 0; value = Math.floor((value - 1) / 26)) name = String.fromCharCode(65 + ((value - 1) % 26)) + name;
  return name;
}
