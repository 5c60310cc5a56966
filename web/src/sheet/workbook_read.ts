// Reading a workbook in the page with exceljs: .xlsx only (the old binary .xls format is
// refused with a clear message, since no reader for it is vetted here), with limits on
// the input size and the number of cells so that a hostile file cannot exhaust memory.
import type { SheetData } from './sheet_diff';
import { extensionOf } from '../shared/format';

export class WorkbookError extends Error {
  override readonly name = 'WorkbookError';
}

export const kMaxWorkbookBytes = 64 * 1024 * 1024;
export const kMaxCells = 4_000_000;

/** The refusal for a file this page does not read, or null when it reads it. */
export function refusalFor(fileName: string, bytes: Uint8Array): string | null {
  if (extensionOf(fileName) === '.xls' || (bytes[0] === 0xd0 && bytes[1] === 0xcf && bytes[2] === 0x11 && bytes[3] === 0xe0)) {
    return `${fileName} is an Excel 97–2003 workbook (.xls). That format is not read here, because no reader for it is known to be safe with untrusted files. Save it as an Excel workbook (.xlsx) and compare again.`;
  }
  if (!(bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 0x03 && bytes[3] === 0x04)) {
    return `${fileName} is not an Excel workbook (.xlsx): it is not a zip package.`;
  }
  if (bytes.length > kMaxWorkbookBytes) {
    return `${fileName} is larger than ${kMaxWorkbookBytes / 1024 / 1024} MB, the most this page reads.`;
  }
  return null;
}

type CellValue = unknown;

const kShownDigits = 15;

/**
 * What a cell holds for comparing: a formula cell's cached result of any type. The
 * reader's `value` leaves out a result that is 0, false or "", which would make a total
 * that fell to 0 read as an empty cell, so the result is taken from the cell's model.
 */
export function cellContent(cell: { value: unknown; model: unknown }): CellValue {
  const model = cell.model as { formula?: unknown; sharedFormula?: unknown; result?: unknown } | null;
  if (model && (model.formula !== undefined || model.sharedFormula !== undefined)) return model.result ?? '';
  return cell.value;
}

/** The text a cell is compared and shown by. */
export function cellText(value: CellValue): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  // A workbook stores binary doubles and shows at most 15 significant digits, so
  // 132.35999999999999 is shown as 132.36.
  if (typeof value === 'number') return Number.isFinite(value) ? String(Number(value.toPrecision(kShownDigits))) : '';
  if (typeof value === 'boolean') return value ? 'TRUE' : 'FALSE';
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) return '';
    const iso = value.toISOString();
    return iso.endsWith('T00:00:00.000Z') ? iso.slice(0, 10) : iso.replace('.000Z', 'Z');
  }
  if (typeof value === 'object') {
    const object = value as Record<string, unknown>;
    if (Array.isArray(object.richText)) return (object.richText as { text?: unknown }[]).map((part) => String(part.text ?? '')).join('');
    if ('result' in object) return cellText(object.result);
    if ('formula' in object || 'sharedFormula' in object) return '';
    if ('error' in object) return String(object.error);
    if ('text' in object) return cellText(object.text);
  }
  return String(value);
}

// How often reading reports how far it is, in rows.
const kProgressRows = 2000;
// The share of the work that unpacking and parsing the package takes before rows are read.
const kLoadShare = 0.4;

/** Reads every sheet; onProgress gets the part done (0 to 1) now and then. */
export async function readWorkbook(fileName: string, bytes: Uint8Array, onProgress?: (fraction: number) => void): Promise<SheetData[]> {
  const refusal = refusalFor(fileName, bytes);
  if (refusal) throw new WorkbookError(refusal);
  const { default: ExcelJS } = await import('exceljs/dist/exceljs.bare.min.js');
  const workbook = new ExcelJS.Workbook();
  try {
    await workbook.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  } catch (error) {
    throw new WorkbookError(`${fileName} could not be read as an Excel workbook: ${error instanceof Error ? error.message : String(error)}`);
  }
  onProgress?.(kLoadShare);
  const totalRows = Math.max(1, workbook.worksheets.reduce((sum, worksheet) => sum + worksheet.rowCount, 0));
  let rowsRead = 0;
  let cells = 0;
  const sheets: SheetData[] = [];
  for (const worksheet of workbook.worksheets) {
    const rows: string[][] = [];
    let columnCount = 0;
    let truncated = false;
    const rowCount = worksheet.rowCount;
    for (let r = 1; r <= rowCount; r++) {
      if (++rowsRead % kProgressRows === 0) onProgress?.(kLoadShare + ((1 - kLoadShare) * rowsRead) / totalRows);
      const row = worksheet.getRow(r);
      const width = row.cellCount;
      if (cells + width > kMaxCells) {
        truncated = true;
        break;
      }
      const texts: string[] = [];
      for (let c = 1; c <= width; c++) texts.push(cellText(cellContent(row.getCell(c))));
      while (texts.length && texts[texts.length - 1] === '') texts.pop();
      cells += texts.length;
      columnCount = Math.max(columnCount, texts.length);
      rows.push(texts);
    }
    while (rows.length && rows[rows.length - 1].length === 0) rows.pop();
    sheets.push({ name: worksheet.name, rows, columnCount, truncated: truncated || undefined });
  }
  return sheets;
}
