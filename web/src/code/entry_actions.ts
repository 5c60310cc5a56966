// What the folders and code page does to files: copying the selected file or folder to
// the other side (through the file bridge, file by file) and moving one side's entry to the
// Trash, each after a confirmation naming the paths; the tree is walked again afterwards.
import { confirmDialog, pathLine } from '../shared/confirm';
import { h } from '../shared/dom';
import type { Side } from '../shared/file_sides';
import { formatBytes, formatCount, plural } from '../shared/format';
import { fullPath, type CodePage } from './code_state';
import { filesBelow, type FolderNode } from './folder_model';

const other = (side: Side): Side => (side === 'left' ? 'right' : 'left');
const entryOf = (node: FolderNode, side: Side) => (side === 'left' ? node.left : node.right);

export async function copySelected(page: CodePage, from: Side): Promise<void> {
  const { state, frame, files } = page;
  const node = page.selectedNode();
  if (!node || state.busy || !state.session || !entryOf(node, from)) return;
  const to = other(from);
  const sourceIsDir = !!entryOf(node, from)?.dir;
  const targetExists = !!entryOf(node, to);
  const sourceFiles = sourceIsDir ? filesBelow(node).filter((file) => entryOf(file, from)) : [node];
  const agreed = await confirmDialog({
    title: `Copy ${sourceIsDir ? 'the folder' : 'the file'} to the ${to}?`,
    body: [
      h('p', null, 'From'),
      pathLine(fullPath(state, from, node)),
      h('p', null, 'To'),
      pathLine(fullPath(state, to, node)),
      h(
        'p',
        null,
        sourceIsDir
          ? `${plural(sourceFiles.length, 'file is', 'files are')} written; files of the same name there are replaced.`
          : targetExists
            ? 'The file there is replaced (no backup copy is made).'
            : 'A new file is made.',
      ),
    ],
    confirmLabel: 'Copy',
  });
  if (!agreed) return;
  state.busy = true;
  page.updateTools();
  frame.progress.start(`Copying to the ${to}…`);
  let bytes = 0;
  let done = 0;
  try {
    if (sourceIsDir) {
      await files.mkdir(to, node.path);
      const folders = new Set<string>();
      const visit = (current: FolderNode) => current.children.forEach((child) => child.dir && entryOf(child, from)?.dir && (folders.add(child.path), visit(child)));
      visit(node);
      for (const folder of folders) await files.mkdir(to, folder);
    }
    for (const file of sourceFiles) {
      const read = await files.read(from, file.path);
      await files.write(to, file.path, read.bytes);
      bytes += read.bytes.length;
      done++;
      frame.progress.update(done / sourceFiles.length, `Copying ${formatCount(done)} of ${formatCount(sourceFiles.length)}`);
    }
    frame.progress.done();
    state.busy = false;
    frame.banners.show('ok', `Copied to the ${to}`, `${plural(done, 'file')}, ${formatBytes(bytes)} written under ${fullPath(state, to, node)}.`, { key: 'copied' });
  } catch (error) {
    frame.progress.done();
    state.busy = false;
    frame.banners.error(`Copying stopped after ${plural(done, 'file')}`, error);
  }
  await page.refreshNode(node).catch((error) => frame.banners.error('Could not compare again', error));
}

export async function deleteSelected(page: CodePage, side: Side): Promise<void> {
  const { state, frame, files } = page;
  const node = page.selectedNode();
  if (!node || state.busy || !state.session) return;
  const entry = entryOf(node, side);
  if (!entry) return;
  const agreed = await confirmDialog({
    title: `Move the ${side} ${entry.dir ? 'folder' : 'file'} to the Trash?`,
    body: [
      pathLine(fullPath(state, side, node)),
      h('p', null, entry.dir ? 'The folder and everything in it go to the Trash, from where they can be restored.' : 'The file goes to the Trash, from where it can be restored.'),
    ],
    confirmLabel: 'Move to Trash',
    danger: true,
  });
  if (!agreed) return;
  state.busy = true;
  page.updateTools();
  try {
    await files.remove(side, node.path);
    frame.banners.show('ok', 'Moved to the Trash', fullPath(state, side, node), { key: 'deleted' });
  } catch (error) {
    frame.banners.error('Could not move it to the Trash', error);
  }
  state.busy = false;
  await page.refreshNode(node).catch((error) => frame.banners.error('Could not compare again', error));
}
