// Files dropped onto an element from a file manager. The page only learns that files were
// dropped; which ones the host tells (takeDroppedFiles) from what the window itself saw,
// so a dropped file counts as chosen exactly like a picked one and a page cannot name its
// own paths. Every page that takes sides uses this one piece.
import type { DroppedFile } from '../api';

export interface FileDropOptions {
  /** Asks the host for the files of the drop that just happened. */
  take: () => Promise<DroppedFile[]>;
  /** `drop` is the event the files came with (where they were let go). */
  onFiles: (files: DroppedFile[], drop: DragEvent) => void;
  onError: (error: unknown) => void;
}

function carriesFiles(event: DragEvent): boolean {
  const types = Array.from(event.dataTransfer?.types ?? []);
  return types.includes('Files') || types.includes('text/uri-list');
}

/** Lets `target` take dropped files; it carries the class "drop-target" while files hover. */
export function acceptFileDrops(target: HTMLElement, options: FileDropOptions): void {
  target.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();  // without it the view would open the file itself
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
    target.classList.add('drop-target');
  });
  target.addEventListener('dragleave', () => target.classList.remove('drop-target'));
  target.addEventListener('drop', (event) => {
    target.classList.remove('drop-target');
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();  // an inner target (one side) wins over the page around it
    options.take().then((files) => {
      if (files.length > 0) options.onFiles(files, event);
    }, options.onError);
  });
}
