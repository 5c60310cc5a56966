import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { columnName, compareSheet, compareWorkbooks, type SheetData } from '../src/sheet/sheet_diff';
import { cellText, readWorkbook, refusalFor } from '../src/sheet/workbook_read';

const sheet = (name: string, rows: string[][]): SheetData => ({ name, rows, columnCount: Math.max(0, ...rows.map((row) => row.length)) });
const statuses = (rows: { status: string }[]) => rows.map((row) => row.status);

describe('compareSheet', () => {
  const header = ['id', 'name', 'city'];
  const left = sheet('People', [header, ['1', 'Ann', 'Oslo'], ['2', 'Bob', 'Rome'], ['3', 'Cy', 'Lima']]);

  it('aligns rows in order: a changed cell, an inserted row, a removed row', () => {
    const right = sheet('People', [header, ['1', 'Ann', 'Bergen'], ['9', 'New', 'Nice'], ['2', 'Bob', 'Rome']]);
    const result = compareSheet('People', left, right, { keyColumn: null, header: true });
    expect(statuses(result.rows)).toEqual(['same', 'changed', 'rightOnly', 'same', 'leftOnly']);
    expect(result.rows[1].changed).toEqual([2]);
    expect(result.counts).toEqual({ changedRows: 1, addedRows: 1, removedRows: 1, changedCells: 1 });
    expect(result.status).toBe('different');
  });

  it('shows a row inserted before an edited one as added, not as two changes', () => {
    const right = sheet('People', [header, ['1', 'Ann', 'Oslo'], ['7', 'Zed', 'Bonn'], ['2', 'Bob', 'Paris'], ['3', 'Cy', 'Lima']]);
    const result = compareSheet('People', left, right, { keyColumn: null, header: true });
    expect(result.rows.map((row) => [row.left, row.right, row.status])).toEqual([
      [0, 0, 'same'],
      [1, 1, 'same'],
      [null, 2, 'rightOnly'],
      [2, 3, 'changed'],
      [3, 4, 'same'],
    ]);
  });

  it('matches rows by a key column whatever their order', () => {
    const right = sheet('People', [header, ['3', 'Cy', 'Lima'], ['2', 'Bob', 'Paris'], ['4', 'Dee', 'Kyiv']]);
    const result = compareSheet('People', left, right, { keyColumn: 0, header: true });
    const view = result.rows.map((row) => [row.left, row.right, row.status]);
    expect(view).toEqual([
      [0, 0, 'same'],
      [1, null, 'leftOnly'],
      [2, 2, 'changed'],
      [3, 1, 'same'],
      [null, 3, 'rightOnly'],
    ]);
  });

  it('pairs repeated keys in order and treats missing cells as empty', () => {
    const a = sheet('S', [['k', 'v'], ['x', '1'], ['x', '2']]);
    const b = sheet('S', [['k', 'v'], ['x', '1'], ['x']]);
    const result = compareSheet('S', a, b, { keyColumn: 0, header: true });
    expect(statuses(result.rows)).toEqual(['same', 'same', 'changed']);
    expect(result.rows[2].changed).toEqual([1]);
  });

  it('reports a sheet on one side as removed or added rows', () => {
    const result = compareWorkbooks([left], [sheet('Extra', [['a']])], { keyColumn: null, header: true });
    expect(result.map((item) => [item.name, item.status, item.rows.length])).toEqual([
      ['People', 'leftOnly', 4],
      ['Extra', 'rightOnly', 1],
    ]);
  });

  it('pairs sheets whose names differ only in case', () => {
    const result = compareWorkbooks([sheet('Data', [['1']])], [sheet('DATA', [['1']])], { keyColumn: null, header: false });
    expect(result.map((item) => item.status)).toEqual(['same']);
  });

  it.each([
    [0, 'A'],
    [25, 'Z'],
    [26, 'AA'],
    [701, 'ZZ'],
    [702, 'AAA'],
  ])('column %i is %s', (index, name) => {
    expect(columnName(index)).toBe(name);
  });
});

describe('readWorkbook', () => {
  it('reads sheets, values, dates, formulas and rich text from an .xlsx made here', async () => {
    const workbook = new ExcelJS.Workbook();
    const people = workbook.addWorksheet('People');
    people.addRow(['id', 'name', 'joined', 'score']);
    people.addRow([1, 'Ann', new Date(Date.UTC(2024, 0, 31)), { formula: '1+1', result: 2 }]);
    people.addRow([2, { richText: [{ text: 'B' }, { text: 'ob' }] }, null, true]);
    workbook.addWorksheet('Empty');
    const bytes = new Uint8Array(await workbook.xlsx.writeBuffer());
    const sheets = await readWorkbook('people.xlsx', bytes);
    expect(sheets.map((s) => s.name)).toEqual(['People', 'Empty']);
    expect(sheets[0].rows).toEqual([
      ['id', 'name', 'joined', 'score'],
      ['1', 'Ann', '2024-01-31', '2'],
      ['2', 'Bob', '', 'TRUE'],
    ]);
    expect(sheets[0].columnCount).toBe(4);
    expect(sheets[1].rows).toEqual([]);
  });

  it('reads cached formula results of every type as values, and numbers as the workbook shows them', async () => {
    const workbook = new ExcelJS.Workbook();
    workbook.addWorksheet('Totals').addRow([
      { formula: 'A2-A2', result: 0 },
      { formula: '1=2', result: false },
      { formula: 'TRIM(" ")', result: '' },
      { formula: '1/0', result: { error: '#DIV/0!' } },
      { formula: 'B2*3', result: 1049.37 },
      132.35999999999999,
      613.8000000000001,
    ]);
    const bytes = new Uint8Array(await workbook.xlsx.writeBuffer());
    const [totals] = await readWorkbook('totals.xlsx', bytes);
    expect(totals.rows[0]).toEqual(['0', 'FALSE', '', '#DIV/0!', '1049.37', '132.36', '613.8']);
  });

  it.each([
    ['old.xls', [0xd0, 0xcf, 0x11, 0xe0], /Excel 97–2003/],
    ['renamed.xlsx', [0xd0, 0xcf, 0x11, 0xe0], /Excel 97–2003/],
    ['notes.xlsx', [0x68, 0x69, 0x0a, 0x0a], /not a zip package/],
  ])('refuses %s', async (name, start, message) => {
    const bytes = Uint8Array.from(start);
    expect(refusalFor(name, bytes)).toMatch(message);
    await expect(readWorkbook(name, bytes)).rejects.toThrow(message);
  });

  it('turns a broken zip into a readable error', async () => {
    await expect(readWorkbook('broken.xlsx', Uint8Array.from([0x50, 0x4b, 0x03, 0x04, 1, 2, 3]))).rejects.toThrow(/could not be read as an Excel workbook/);
  });

  it.each([
    [null, ''],
    [1.5, '1.5'],
    [false, 'FALSE'],
    [{ error: '#DIV/0!' }, '#DIV/0!'],
    [{ text: 'link', hyperlink: 'https://example.org' }, 'link'],
    [new Date(Date.UTC(2024, 1, 2, 3, 4, 5)), '2024-02-02T03:04:05Z'],
  ])('cell %j reads as %j', (value, text) => {
    expect(cellText(value)).toBe(text);
  });
});
