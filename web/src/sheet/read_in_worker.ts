// Workbooks read and compared in a Web Worker (sheet/workbook_worker.ts), one worker a
// request, with the reading's progress; where no worker can be started, the same work runs
// on the page's thread instead, with the same result.
import { compareWorkbooks, type MatchOptions, type SheetComparison, type SheetData } from './sheet_diff';
import type { WorkerRequest } from './workbook_worker';
import { readWorkbook, WorkbookError } from './workbook_read';

interface WorkerReply {
  progress?: number;
  sheets?: SheetData[];
  comparisons?: SheetComparison[];
  error?: string;
  refused?: boolean;
}

function inWorker<T>(request: WorkerRequest, pick: (reply: WorkerReply) => T | undefined, here: () => Promise<T>, onProgress?: (fraction: number) => void): Promise<T> {
  let worker: Worker;
  try {
    worker = new Worker(new URL('./workbook_worker.ts', import.meta.url), { type: 'module' });
  } catch {
    return here();
  }
  return new Promise((resolve, reject) => {
    worker.addEventListener('message', (event: MessageEvent<WorkerReply>) => {
      const reply = event.data;
      if (reply.progress !== undefined) {
        onProgress?.(reply.progress);
        return;
      }
      worker.terminate();
      const value = pick(reply);
      if (value !== undefined) resolve(value);
      else reject(reply.refused ? new WorkbookError(reply.error ?? '') : new Error(reply.error ?? 'The workbooks could not be read.'));
    });
    // A worker that cannot load its script: the work runs here instead.
    worker.addEventListener('error', (event) => {
      event.preventDefault();
      worker.terminate();
      here().then(resolve, reject);
    });
    // Copied, not moved: a worker that fails to start leaves the data to the page.
    worker.postMessage(request);
  });
}

export function readWorkbookOffThread(name: string, bytes: Uint8Array, onProgress: (fraction: number) => void): Promise<SheetData[]> {
  return inWorker({ read: { name, bytes } }, (reply) => reply.sheets, () => readWorkbook(name, bytes, onProgress), onProgress);
}

export function compareWorkbooksOffThread(left: SheetData[], right: SheetData[], options: MatchOptions, keyBySheet: Record<string, number | null>): Promise<SheetComparison[]> {
  return inWorker({ compare: { left, right, options, keyBySheet } }, (reply) => reply.comparisons, async () => compareWorkbooks(left, right, options, keyBySheet));
}
