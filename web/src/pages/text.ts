// The text page: two plain-text or log files side by side with aligned lines, inline
// changes, stepping, copying, editing and saving, the text options (white space, case,
// line endings), wrapped long lines and a unified-diff export.
import { buildFrame, legend } from '../shared/page_frame';
import { h, replaceChildren } from '../shared/dom';
import { FileSides, type FsSession } from '../shared/file_sides';
import { openPageSession, swapSessionSides } from '../shared/page_session';
import { rememberRecent } from '../shared/recent';
import { UnsavedGuard } from '../shared/unsaved_guard';
import { acceptSideDrops } from '../shared/side_drop';
import { kTextStatuses, showDiff, type DiffViewHandle } from '../text/diff_view';
import { noIgnoring } from '../text/line_diff';
import '../text/diff_view.css';
import './text.css';

const frame = buildFrame({
  topBar: { onSwap: () => swapSessionSides(guard, 'text.html', session), swapTitle: 'Swap the left and right files' },
  statusSegments: ['counts', 'current', 'elapsed', 'unsaved'],
  describeCommand: (command) => ({ 'fs.read': 'Reading…', 'fs.write': 'Saving…', 'fs.session': 'Starting…' })[command] ?? 'Working…',
});
const { content, statusBar, toolRow } = frame;
statusBar.setLegend(legend(kTextStatuses));
content.classList.add('text-content');
const files = new FileSides(frame.bridge);
let view: DiffViewHandle | null = null;
let session: FsSession | null = null;

async function start(): Promise<void> {
  session = await openPageSession(frame, files, {
    failedBanner: 'Could not open the files',
    failed: ['The files could not be opened', 'Choose the two files in the launcher.'],
    none: ['No files to compare', 'Start Zentrel with two text files, or choose them in the launcher.'],
  });
  if (!session) return;
  if (session.kind === 'folders') {
    replaceChildren(content, h('div', { className: 'empty' }, h('h2', null, 'Two folders'), h('p', null, 'Folders are compared on the folders and code page.'), h('a', { className: 'button', href: `code.html${location.search}` }, 'Compare the folders')));
    return;
  }
  const area = h('div', { className: 'diff-area' });
  replaceChildren(content, area);
  frame.topBar.setSides({ name: session.left.name, path: session.left.path, size: session.left.size }, { name: session.right.name, path: session.right.path, size: session.right.size });
  view = await showDiff(
    frame,
    files,
    { path: '', leftName: session.left.name, rightName: session.right.name, leftPath: session.left.path, rightPath: session.right.path },
    { textMode: true, options: noIgnoring, wrap: true },
    area,
    toolRow,
  );
  if (view.opened) rememberRecent({ left: session.left.path, right: session.right.path, page: 'text.html', kind: 'text' });
}

const guard = new UnsavedGuard(frame.bridge, { unsavedSides: () => view?.unsavedSides() ?? [], save: (side) => view?.save(side) ?? Promise.resolve(true) });

acceptSideDrops(frame, 'text.html', guard);

void start();
