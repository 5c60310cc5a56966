// What a path is, by its extension, and which page compares it. The host routes launch
// files the same way; the launcher uses this to show the recognised kind before starting.
import { extensionOf } from './format';

export type CompareKind = 'database' | 'data' | 'folder' | 'text' | 'spreadsheet' | 'code';

export interface KindInfo {
  kind: CompareKind;
  /** What the user sees, for example "SQLite database". */
  label: string;
  page: string;
}

const byExtension: Record<string, { kind: CompareKind; label: string }> = {
  '.db': { kind: 'database', label: 'SQLite database' },
  '.sqlite': { kind: 'database', label: 'SQLite database' },
  '.sqlite3': { kind: 'database', label: 'SQLite database' },
  '.db3': { kind: 'database', label: 'SQLite database' },
  '.duckdb': { kind: 'database', label: 'DuckDB database' },
  '.ddb': { kind: 'database', label: 'DuckDB database' },
  '.parquet': { kind: 'database', label: 'Parquet file' },
  '.pq': { kind: 'database', label: 'Parquet file' },
  '.csv': { kind: 'database', label: 'CSV file' },
  '.tsv': { kind: 'database', label: 'TSV file' },
  '.mdb': { kind: 'database', label: 'Access database' },
  '.accdb': { kind: 'database', label: 'Access database' },
  '.xlsx': { kind: 'spreadsheet', label: 'Excel workbook' },
  '.xls': { kind: 'spreadsheet', label: 'Excel workbook' },
  '.json': { kind: 'data', label: 'JSON document' },
  '.jsonc': { kind: 'data', label: 'JSON document' },
  '.ndjson': { kind: 'data', label: 'NDJSON stream' },
  '.jsonl': { kind: 'data', label: 'NDJSON stream' },
  '.xml': { kind: 'data', label: 'XML document' },
  '.yaml': { kind: 'data', label: 'YAML document' },
  '.yml': { kind: 'data', label: 'YAML document' },
  '.txt': { kind: 'text', label: 'text file' },
  '.log': { kind: 'text', label: 'log file' },
  '.md': { kind: 'text', label: 'Markdown file' },
};

export const pageOfKind: Record<CompareKind, string> = {
  database: 'db.html',
  data: 'data.html',
  folder: 'code.html',
  code: 'code.html',
  text: 'text.html',
  spreadsheet: 'workspace.html',
};

/** The kind of a file path (folders are known only from the file system: pass isFolder). */
export function kindOfPath(path: string, isFolder = false): KindInfo {
  if (isFolder) return { kind: 'folder', label: 'folder', page: pageOfKind.folder };
  const found = byExtension[extensionOf(path)];
  if (!found) return { kind: 'code', label: extensionOf(path) ? `${extensionOf(path).slice(1).toUpperCase()} file` : 'file', page: pageOfKind.code };
  return { ...found, page: pageOfKind[found.kind] };
}

/** Files the JSON engine cannot read, compared as text on the data page. */
export function isTextOnlyData(path: string): boolean {
  return ['.xml', '.yaml', '.yml'].includes(extensionOf(path));
}

/** Files the columnar engine reads (no migration or report for them). */
export function isColumnar(path: string): boolean {
  return ['.duckdb', '.ddb', '.parquet', '.pq', '.csv', '.tsv'].includes(extensionOf(path));
}

/**
 * Why two files cannot be compared as one kind, or null when they can: both recognised by
 * their extensions, and of different kinds. For example "shop.db" and "shop.json" give
 * "The left file is a SQLite database, the right a JSON document: they cannot be compared
 * as one kind." A file whose kind is not known by its extension is compared as text.
 */
export function kindMismatch(left: string, right: string): string | null {
  const leftKind = kindOfPath(left);
  const rightKind = kindOfPath(right);
  if (leftKind.kind === 'code' || rightKind.kind === 'code' || leftKind.kind === rightKind.kind) return null;
  return `The left file is ${article(leftKind.label)}, the right ${article(rightKind.label)}: they cannot be compared as one kind.`;
}

function article(label: string): string {
  return `${/^[aeiou]/i.test(label) ? 'an' : 'a'} ${label}`;
}

/** The page address that compares the two paths. */
export function comparePageUrl(page: string, left: string, right: string): string {
  const query = new URLSearchParams({ left, right });
  return `${page}?${query.toString()}`;
}
