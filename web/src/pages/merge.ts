// The merge page: LOCAL and REMOTE beside the result of their three-way merge against BASE
// (shown on demand), conflicts stepped with F7 / Shift+F7 and resolved by taking a side,
// both sides, or editing; undo and redo over all of it; the result saved to MERGED. The
// window's exit status tells version control whether the merge was finished.
import { EditorView } from '@codemirror/view';
import { redo, undo } from '@codemirror/commands';
import { buildFrame, showEmptyPage } from '../shared/page_frame';
import { h, replaceChildren } from '../shared/dom';
import { chooseDialog, confirmDialog, pathLine } from '../shared/confirm';
import { toolButton } from '../shared/controls';
import { Shortcuts, withKeys } from '../shared/keys';
import { describeError } from '../shared/banner';
import { conflictAt, conflictExtension, conflictField, conflictsOf, resolve, stepConflict } from '../merge/conflict_field';
import { MergeState } from '../merge/merge_state';
import { paneColumn, resultPane, showLine, sidePane } from '../merge/merge_panes';
import { resultText, type Resolution } from '../merge/three_way';
import './merge.css';

const frame = buildFrame({
  statusSegments: ['counts', 'current', 'unsaved'],
  describeCommand: (command) => ({ getMergeFiles: 'Reading the files…', writeMergeResult: 'Saving…' })[command] ?? 'Working…',
});
const { content, statusBar, toolRow, banners } = frame;
content.classList.add('merge-content');
const state = new MergeState(frame.bridge);
let closing = false;

function plural(count: number, word: string): string {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

// A step changes one segment at most: the others are left as they are rather than rebuilt,
// and the body's attribute (which restyles the page) is written only when it changes.
const shownStatus = new Map<string, string>();
function setStatus(name: 'counts' | 'current' | 'unsaved' | 'open', text: string): void {
  if (shownStatus.get(name) === text) return;
  shownStatus.set(name, text);
  if (name === 'open') document.body.dataset.openConflicts = text;
  else statusBar.set(name, text);
}

function showStatus(automatic: number): void {
  const open = state.openConflicts();
  const total = state.result?.state.field(conflictField).length ?? 0;
  setStatus('counts', `${plural(automatic, 'change')} merged automatically · ${open === 0 ? 'no conflicts left' : `${plural(open, 'conflict')} left`} of ${total}`);
  setStatus('current', state.current >= 0 ? `Conflict ${state.current + 1} of ${total}` : '');
  setStatus('unsaved', state.unsaved() ? 'Result not saved' : 'Saved');
  setStatus('open', String(open));
}

async function start(): Promise<void> {
  let loaded;
  try {
    loaded = await state.load();
  } catch (error) {
    const { message } = describeError(error);
    showEmptyPage(frame, 'The merge could not start', message);
    return;
  }
  if (loaded.kind === 'none') {
    showEmptyPage(frame, 'Nothing to merge', 'Start Zentrel as zentrel --merge BASE LOCAL REMOTE --output MERGED (git mergetool does this).');
    return;
  }
  if (loaded.kind === 'refused') {
    showEmptyPage(frame, 'These files cannot be merged', `${loaded.reasons.join(' ')} Nothing was written.`);
    return;
  }
  performance.mark('merge-computed');
  const { texts, merge, files } = loaded;
  frame.topBar.setSides({ name: files.local!.name, path: files.local!.path }, { name: files.remote!.name, path: files.remote!.path });
  if (files.output?.error) banners.show('error', 'The result cannot be saved', `${files.output.error} You can still resolve the conflicts here.`);

  const local = paneColumn('Local', files.local!.path, 'merge-local');
  const base = paneColumn('Base', files.base!.path, 'merge-base');
  const result = paneColumn(`Result · ${files.output?.name ?? ''}`, files.output?.path ?? '', 'merge-result');
  const remote = paneColumn('Remote', files.remote!.path, 'merge-remote');
  base.column.hidden = true;
  replaceChildren(content, h('div', { className: 'merge-panes' }, local.column, base.column, result.column, remote.column));

  // Each pane is made showing the first conflict, so opening draws every pane once.
  const conflicts = conflictsOf(merge.regions);
  const first = conflicts[0];
  if (first) state.current = 0;
  const localView = sidePane(local.body, texts.local, merge.regions, 'local', first?.region.localLine ?? -1);
  const remoteView = sidePane(remote.body, texts.remote, merge.regions, 'remote', first?.region.remoteLine ?? -1);
  let baseView: EditorView | null = null;
  // A step sets the current conflict itself and shows the status once it is done.
  let stepping = false;
  const view = resultPane(result.body, resultText(merge), conflictExtension(conflicts), () => state.current, (update) => {
    if (!stepping && (update.docChanged || update.selectionSet)) {
      const at = conflictAt(update.state, update.state.selection.main.head);
      if (at >= 0) state.current = at;
      showStatus(merge.automatic);
    }
  }, first?.from ?? 0);
  state.result = view;

  const goTo = (index: number) => {
    if (index < 0) return;
    state.current = index;
    const conflict = view.state.field(conflictField)[index];
    // The sides first: placing the result's cursor makes WebKit lay the page out there and
    // then, so it lays out the sides' new lines in the same pass rather than in another.
    showLine(localView, conflict.region.localLine);
    showLine(remoteView, conflict.region.remoteLine);
    stepping = true;
    try {
      // In the middle, as the sides show it, rather than at the nearest edge.
      view.dispatch({ selection: { anchor: conflict.from }, effects: EditorView.scrollIntoView(conflict.from, { y: 'center' }) });
    } finally {
      stepping = false;
    }
    // Whether the editor holds the keyboard, not whether the window is focused: focusing an
    // editor that already has it costs a layout of all three panes at every step.
    if (document.activeElement !== view.contentDOM) view.focus();
    showStatus(merge.automatic);
  };
  const step = (forward: boolean) => goTo(stepConflict(view.state, view.state.selection.main.head, forward));
  const take = (resolution: Resolution) => {
    const index = state.current >= 0 ? state.current : stepConflict(view.state, 0, true);
    if (index < 0) return;
    view.dispatch(resolve(view.state, index, resolution));
    const next = stepConflict(view.state, view.state.selection.main.head, true);
    if (next >= 0 && next !== index) goTo(next);
    else showStatus(merge.automatic);
  };
  const toggleBase = () => {
    base.column.hidden = !base.column.hidden;
    if (!baseView) baseView = sidePane(base.body, texts.base, merge.regions, 'base');
    baseButton.setAttribute('aria-pressed', String(!base.column.hidden));
  };

  const baseButton = toolButton('merge-base', 'Show base', 'Show BASE, the version both sides changed', toggleBase);
  baseButton.setAttribute('aria-pressed', 'false');
  replaceChildren(
    toolRow,
    toolButton('merge-prev', '↑ Conflict', withKeys('Previous conflict', ['Shift+F7']), () => step(false)),
    toolButton('merge-next', '↓ Conflict', withKeys('Next conflict', ['F7']), () => step(true)),
    h('span', { className: 'tool-gap' }),
    toolButton('take-local', 'Take local', withKeys('Resolve the current conflict with the local lines', ['Alt+1']), () => take('local')),
    toolButton('take-remote', 'Take remote', withKeys('Resolve the current conflict with the remote lines', ['Alt+2']), () => take('remote')),
    toolButton('take-local-first', 'Both, local first', 'Resolve with the local lines, then the remote ones', () => take('localFirst')),
    toolButton('take-remote-first', 'Both, remote first', 'Resolve with the remote lines, then the local ones', () => take('remoteFirst')),
    h('span', { className: 'tool-gap' }),
    toolButton('merge-undo', 'Undo', withKeys('Undo the last resolution or edit', ['Ctrl+Z']), () => undo(view)),
    toolButton('merge-redo', 'Redo', withKeys('Redo', ['Ctrl+Y', 'Ctrl+Shift+Z']), () => redo(view)),
    baseButton,
    h('span', { className: 'tool-gap' }),
    toolButton('merge-save', 'Save result', withKeys(`Save the result to ${files.output?.path ?? 'MERGED'}`, ['Ctrl+S']), () => void save(), 'primary'),
  );

  const keys = new Shortcuts();
  keys.add(['F7'], () => step(true), true);
  keys.add(['Shift+F7'], () => step(false), true);
  keys.add(['Alt+1'], () => take('local'), true);
  keys.add(['Alt+2'], () => take('remote'), true);
  keys.add(['Ctrl+S'], () => void save(), true);

  showStatus(merge.automatic);
  if (first) view.focus();
  else banners.show('ok', 'Merged without conflicts', 'Check the result and save it.');
  // Read by the benchmark: the time from navigation to a merge ready to work on.
  performance.mark('merge-ready');
}

/** Saves after a confirmation when conflicts are left; resolves true once the result is on disk. */
async function save(): Promise<boolean> {
  const open = state.openConflicts();
  if (open > 0) {
    const confirmed = await confirmDialog({
      title: 'Save with conflicts left?',
      body: [h('p', null, `${plural(open, 'conflict')} ${open === 1 ? 'is' : 'are'} not resolved; the result will hold ${open === 1 ? 'its' : 'their'} conflict markers and the merge counts as unfinished.`)],
      confirmLabel: 'Save with markers',
      danger: true,
    });
    if (!confirmed) return false;
  }
  try {
    await state.save();
  } catch (error) {
    const { message } = describeError(error);
    banners.show('error', 'The result was not saved', `${message} The result stays here, unsaved.`, { key: 'save' });
    return false;
  }
  banners.show('ok', 'Result saved', state.files?.output?.path ?? '', { key: 'save' });
  setStatus('unsaved', 'Saved');
  return true;
}

// Closing: git counts the merge as done only when a result without conflicts was saved, so
// a close that would leave it unfinished asks first.
window.addEventListener('zentrel-close', (event) => {
  if (closing || !state.result || (!state.unsaved() && state.openConflicts() === 0)) return;
  event.preventDefault();
  void (async () => {
    const open = state.openConflicts();
    const body: HTMLElement[] = [
      h('p', null, state.unsaved() ? 'The merge result is not saved.' : `The saved result still holds ${plural(open, 'conflict')}.`),
      h('p', null, 'Closing now tells version control the merge is not finished.'),
    ];
    if (state.files?.output) body.push(pathLine(state.files.output.path));
    const answer = await chooseDialog('Close the merge?', body, [
      { value: 'cancel', label: 'Cancel', id: 'leave-cancel' },
      { value: 'discard', label: 'Close unfinished', id: 'leave-discard', look: 'danger' },
      ...(state.unsaved() ? [{ value: 'save', label: 'Save and close', id: 'leave-save', look: 'primary' as const }] : []),
    ]);
    if (answer === 'cancel') return;
    if (answer === 'save' && !(await save())) return;
    closing = true;
    void frame.bridge.send('closeWindow');
  })();
});

void start();
