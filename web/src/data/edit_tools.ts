// The edits of the data page: copying the selected rows to the other side, undo and redo
// per side, saving (over the file, with a backup) and saving as, and swapping the sides
// with their unsaved changes. The buttons' ids keep the protocol's side names (a, b).
import type { JsonSnapshot } from '../api';
import { confirmDialog, pathLine } from '../shared/confirm';
import { toolButton } from '../shared/controls';
import { h } from '../shared/dom';
import { baseName, formatBytes } from '../shared/format';
import { comparePageUrl } from '../shared/kinds';
import { withKeys } from '../shared/keys';
import { otherSide, protocolSide, type DataPage, type DocumentSide } from './data_state';

export interface EditTools {
  /** Copy buttons for the middle of the tool row, and the two sides' groups for its end. */
  readonly copyButtons: HTMLElement[];
  readonly sideGroups: HTMLElement[];
  copySelection(from: DocumentSide): Promise<void>;
  undo(side: DocumentSide): Promise<void>;
  redo(side: DocumentSide): Promise<void>;
  save(side: DocumentSide): Promise<void>;
  /** Saves over the file without asking; resolves false when it was not saved. */
  write(side: DocumentSide): Promise<boolean>;
  /** The sides with unsaved edits. */
  unsavedSides(): DocumentSide[];
  swapSides(): Promise<void>;
  /** The side Ctrl+S saves: the one changed last while it is unsaved, else the unsaved one. */
  sideToSave(): DocumentSide;
  updateButtons(): void;
}

export function createEditTools(page: DataPage): EditTools {
  const { state, frame, model } = page;
  const { api, banners } = frame;

  const copyRight = toolButton('copy-right', 'Copy →', withKeys('Copy the selected rows to the right', ['Alt+ArrowRight']), () => void copySelection('left'));
  const copyLeft = toolButton('copy-left', '← Copy', withKeys('Copy the selected rows to the left', ['Alt+ArrowLeft']), () => void copySelection('right'));
  const undoLeft = toolButton('undo-a', '↶', 'Undo on the left', () => void undo('left'), 'icon');
  const redoLeft = toolButton('redo-a', '↷', 'Redo on the left', () => void redo('left'), 'icon');
  const saveLeft = toolButton('save-a', 'Save', 'Save the left document', () => void save('left'));
  const saveAsLeft = toolButton('save-as-a', '…', 'Save the left document as another file', () => void saveAs('left'), 'icon');
  const undoRight = toolButton('undo-b', '↶', withKeys('Undo (the side changed last)', ['Ctrl+Z']), () => void undo('right'), 'icon');
  const redoRight = toolButton('redo-b', '↷', withKeys('Redo (the side changed last)', ['Ctrl+Y', 'Ctrl+Shift+Z']), () => void redo('right'), 'icon');
  const saveRight = toolButton('save-b', 'Save', withKeys('Save the right document (the side changed last)', ['Ctrl+S']), () => void save('right'));
  const saveAsRight = toolButton('save-as-b', '…', 'Save the right document as another file', () => void saveAs('right'), 'icon');
  const sideGroups = [
    h('span', { className: 'side-group left', role: 'group', 'aria-label': 'Left document' }, h('span', { className: 'side-tag' }, 'L'), undoLeft, redoLeft, saveLeft, saveAsLeft),
    h('span', { className: 'side-group right', role: 'group', 'aria-label': 'Right document' }, h('span', { className: 'side-tag' }, 'R'), undoRight, redoRight, saveRight, saveAsRight),
  ];

  async function copySelection(from: DocumentSide): Promise<void> {
    if (!state.snapshot || state.busy || state.selected.size === 0) return;
    const ids = [...state.selected];
    try {
      const next = await api.jsonCopy(protocolSide(from), ids, page.snapshotParams());
      state.lastEditedSide = otherSide(from);
      if (next.appliedCount) {
        banners.show('ok', `Copied to the ${otherSide(from)}`, `${ids.length} row${ids.length === 1 ? '' : 's'}, ${next.appliedCount} edit${next.appliedCount === 1 ? '' : 's'}. Not saved yet.`, { key: 'copied' });
      } else {
        const reason = next.skipReason === 'parentMissing' ? 'The parent of the selected row does not exist on both sides; copy the parent instead.' : 'The selected rows are already the same.';
        banners.show('info', 'Nothing copied', reason, { key: 'copied' });
      }
      page.applySnapshot(next);
    } catch (error) {
      banners.error('The copy failed', error);
    }
  }

  async function undo(side: DocumentSide): Promise<void> {
    if (!state.snapshot || state.busy || !state.snapshot.canUndo[protocolSide(side)]) return;
    try {
      state.lastEditedSide = side;
      page.applySnapshot(await api.jsonUndo(protocolSide(side), page.snapshotParams()));
    } catch (error) {
      banners.error('Undo failed', error);
    }
  }

  async function redo(side: DocumentSide): Promise<void> {
    if (!state.snapshot || state.busy || !state.snapshot.canRedo[protocolSide(side)]) return;
    try {
      state.lastEditedSide = side;
      page.applySnapshot(await api.jsonRedo(protocolSide(side), page.snapshotParams()));
    } catch (error) {
      banners.error('Redo failed', error);
    }
  }

  /** The snapshot after a save: the side's new path and name, and the dirty flags the engine gives. */
  function savedSnapshot(snapshot: JsonSnapshot, side: DocumentSide, path: string, dirty: JsonSnapshot['dirty']): JsonSnapshot {
    return { ...snapshot, dirty, ...(side === 'left' ? { leftPath: path, leftName: baseName(path) } : { rightPath: path, rightName: baseName(path) }) };
  }

  async function save(side: DocumentSide): Promise<void> {
    const snapshot = state.snapshot;
    if (!snapshot || state.busy) return;
    const path = side === 'left' ? snapshot.leftPath : snapshot.rightPath;
    const confirmed = await confirmDialog({
      title: `Save the ${side} document?`,
      body: [h('p', null, 'The document is written over its file:'), pathLine(path), h('p', null, `The previous content is kept next to it as ${baseName(path)}.bak.`)],
      confirmLabel: 'Save',
    });
    if (confirmed) await write(side);
  }

  async function write(side: DocumentSide): Promise<boolean> {
    const snapshot = state.snapshot;
    if (!snapshot) return false;
    try {
      const result = await api.jsonSave(protocolSide(side));
      banners.show('ok', `Saved ${baseName(result.path)}`, `${formatBytes(result.size)} written to ${result.path}${result.backupPath ? `. Backup: ${result.backupPath}` : ''}`, { key: 'saved' });
      page.applySnapshot(savedSnapshot(state.snapshot ?? snapshot, side, result.path, result.dirty));
      // "Not saved yet" is no longer true once nothing is unsaved.
      if (!result.dirty.a && !result.dirty.b) banners.dismiss('copied');
      return true;
    } catch (error) {
      banners.error('The document was not saved', error);
      return false;
    }
  }

  async function saveAs(side: DocumentSide): Promise<void> {
    const snapshot = state.snapshot;
    if (!snapshot || state.busy) return;
    const current = side === 'left' ? snapshot.leftPath : snapshot.rightPath;
    const ndjson = snapshot.format === 'ndjson';
    try {
      const target = await api.saveFile(
        `Save the ${side} document as`,
        baseName(current),
        [{ name: ndjson ? 'NDJSON documents' : 'JSON documents', spec: ndjson ? '*.ndjson;*.jsonl' : '*.json' }],
        ndjson ? 'ndjson' : 'json',
      );
      if (!target) return;
      const result = await api.jsonSave(protocolSide(side), target);
      banners.show('ok', `Saved as ${baseName(result.path)}`, `${formatBytes(result.size)} written to ${result.path}${result.backupPath ? `. Backup: ${result.backupPath}` : ''}. Later saves go to this file.`, { key: 'saved' });
      const next = savedSnapshot(state.snapshot ?? snapshot, side, result.path, result.dirty);
      state.paths = { left: next.leftPath, right: next.rightPath };
      history.replaceState(null, '', comparePageUrl('data.html', next.leftPath, next.rightPath));
      page.applySnapshot(next);
    } catch (error) {
      banners.error('The document was not saved', error);
    }
  }

  async function swapSides(): Promise<void> {
    const paths = state.paths;
    if (!paths) return;
    if (!state.snapshot) {
      location.href = comparePageUrl('data.html', paths.right, paths.left);
      return;
    }
    if (state.busy) return;
    try {
      page.applySnapshot(await api.jsonSwap(page.snapshotParams()));
      const snapshot = state.snapshot!;
      state.paths = { left: snapshot.leftPath, right: snapshot.rightPath };
      history.replaceState(null, '', comparePageUrl('data.html', snapshot.leftPath, snapshot.rightPath));
      banners.show('info', 'Sides swapped', 'The left document is now on the right, with its unsaved changes and history.', { key: 'swapped' });
    } catch (error) {
      banners.error('Could not swap the sides', error);
    }
  }

  function updateButtons(): void {
    const snapshot = state.snapshot;
    const ready = snapshot !== null && !state.busy;
    const differing = [...state.selected].some((id) => {
      const index = model.findIndex(id);
      return index >= 0 && model.rowAt(index).row?.status !== 'same';
    });
    copyRight.disabled = copyLeft.disabled = !ready || !differing;
    undoLeft.disabled = !ready || !snapshot?.canUndo.a;
    redoLeft.disabled = !ready || !snapshot?.canRedo.a;
    undoRight.disabled = !ready || !snapshot?.canUndo.b;
    redoRight.disabled = !ready || !snapshot?.canRedo.b;
    saveLeft.disabled = !ready || !snapshot?.dirty.a;
    saveRight.disabled = !ready || !snapshot?.dirty.b;
    saveAsLeft.disabled = saveAsRight.disabled = !ready;
    saveLeft.classList.toggle('primary', !!snapshot?.dirty.a);
    saveRight.classList.toggle('primary', !!snapshot?.dirty.b);
  }

  function sideToSave(): DocumentSide {
    const dirty = state.snapshot?.dirty;
    if (dirty?.[protocolSide(state.lastEditedSide)]) return state.lastEditedSide;
    if (dirty?.a && !dirty.b) return 'left';
    return state.lastEditedSide;
  }

  function unsavedSides(): DocumentSide[] {
    const dirty = state.snapshot?.dirty;
    return (['left', 'right'] as const).filter((side) => dirty?.[protocolSide(side)]);
  }

  return { copyButtons: [copyRight, copyLeft], sideGroups, copySelection, undo, redo, save, write, unsavedSides, swapSides, sideToSave, updateButtons };
}
