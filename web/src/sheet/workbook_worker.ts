// Reads and compares workbooks off the page's thread, so that a large pair never stops the
// page from painting. Gets { read: { name, bytes } } or { compare: { left, right, options,
// keyBySheet } }; posts { progress } now and then while reading, and at the end { sheets },
// { comparisons } or { error, refused } (refused: a file this page does not read).
import { compareWorkbooks, type MatchOptions, type SheetData } from './sheet_diff';
import { readWorkbook, WorkbookError } from './workbook_read';

export interface WorkerRequest {
  read?: { name: string; bytes: Uint8Array };
  compare?: { left: SheetData[]; right: SheetData[]; options: MatchOptions; keyBySheet: Record<string, number | null> };
}

const scope = globalThis as unknown as { postMessage(message: unknown): void; addEventListener(type: 'message', listener: (event: MessageEvent) => void): void };

scope.addEventListener('message', async (event: MessageEvent<WorkerRequest>) => {
  const { read, compare } = event.data;
  try {
    if (read) scope.postMessage({ sheets: await readWorkbook(read.name, read.bytes, (progress) => scope.postMessage({ progress })) });
    else if (compare) scope.postMessage({ comparisons: compareWorkbooks(compare.left, compare.right, compare.options, compare.keyBySheet) });
  } catch (error) {
    scope.postMessage({ error: error instanceof Error ? error.message : String(error), refused: error instanceof WorkbookError });
  }
});
