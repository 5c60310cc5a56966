// The comparison of one file pair, shared by the code and text pages: reads both sides
// through the file bridge, reports binary files as binary, and otherwise shows the merge
// editor with its tools (stepping, copying, ignore options, wrapping, saving, export).
import type { PageFrame } from '../shared/page_frame';
import { confirmDialog, pathLine } from '../shared/confirm';
import { checkBox, toolButton } from '../shared/controls';
import { h, replaceChildren } from '../shared/dom';
import { formatBytes, formatCount, formatMs } from '../shared/format';
import { Shortcuts, withKeys } from '../shared/keys';
import { badge } from '../shared/page_frame';
import { CommandError } from '../bridge';
import { encodeBase64 } from '../shared/base64';
import type { FileSides, Side } from '../shared/file_sides';
import { yieldToPage } from '../shared/yield';
import { decodeText, encodeText, looksBinary, type DecodedText } from './file_sides';
import { EditorState } from '@codemirror/state';
import { checkRules, rulesSummary, type ActiveRules, type CommentTokens, type IgnoreRules } from './ignore_rules';
import { languageOf } from './languages';
import { diffTexts, splitLines, type TextOptions } from './line_diff';
import { rulesPanel } from './rules_panel';
import { loadTextSettings, saveTextSettings } from './text_settings';
import { MergeEditor, type EditorSide } from './merge_editor';
import { unifiedDiff } from './unified_diff';

function bytesEqual(a: Uint8Array, b: Uint8Array): boolean {
  return a.length === b.length && a.every((byte, index) => byte === b[index]);
}

/** The statuses a comparison of two texts shows, for its page's legend. */
export const kTextStatuses = ['same', 'changed', 'leftOnly', 'rightOnly', 'moved'];

/** Above this many characters a side is shown read-only, without colours, equal runs folded. */
export const kLargeText = 8_000_000;

export interface DiffTarget {
  /** Path under both roots ("" for two launched files). */
  path: string;
  /** The right file's path when it has another name (a file renamed or moved). */
  rightRelative?: string;
  /** A side where the file does not exist yet: shown empty, saving it makes the file. */
  missing?: Side;
  leftName: string;
  rightName: string;
  leftPath: string;
  rightPath: string;
}

export interface DiffViewSettings {
  /** The text page: no syntax colours, and the unified export offered. */
  textMode: boolean;
  /** The options to start with when none were saved. */
  options: TextOptions;
  wrap: boolean;
}

export interface DiffViewHandle {
  /** Both sides were read and are shown, as text or as binary files. */
  opened: boolean;
  /** The sides with unsaved edits. */
  unsavedSides(): EditorSide[];
  /** Writes the side's edited text without asking; resolves false when it was not written. */
  save(side: EditorSide): Promise<boolean>;
  destroy(): void;
}

interface Loaded {
  bytes: Uint8Array;
  decoded: DecodedText | null;
}

function sideNote(side: string, decoded: DecodedText): string | null {
  if (decoded.lossy) return `The ${side} file is not UTF-8 text; it is shown read-only so that saving cannot change its bytes.`;
  if (decoded.lineBreak === 'mixed') return `The ${side} file mixes line break kinds; it is shown read-only so that saving cannot change them.`;
  return null;
}

const breakName = { '\n': 'LF', '\r\n': 'CRLF', '\r': 'CR', mixed: 'mixed' } as const;

/** The two texts are equal once every line break is written the same way. */
function sameButBreaks(left: string, right: string): boolean {
  return left.replace(/\r\n?/g, '\n') === right.replace(/\r\n?/g, '\n');
}

export async function showDiff(frame: PageFrame, files: FileSides, target: DiffTarget, settings: DiffViewSettings, host: HTMLElement, tools: HTMLElement): Promise<DiffViewHandle> {
  const { banners, progress, statusBar } = frame;
  const relativeOf = (side: Side) => (side === 'right' ? target.rightRelative ?? target.path : target.path);
  let destroyed = false;
  let editor: MergeEditor | null = null;
  const handle: DiffViewHandle = {
    opened: false,
    unsavedSides: () => (editor ? (['left', 'right'] as const).filter((side) => editor!.dirty(side)) : []),
    save: async (side) => (editor?.dirty(side) ? write(side) : true),
    destroy: () => {
      destroyed = true;
      editor?.destroy();
      editor = null;
      replaceChildren(tools);
      replaceChildren(host);
    },
  };

  delete host.dataset.changes;
  progress.start(`Reading ${target.leftName} and ${target.rightName}…`);
  const started = performance.now();
  let left: Loaded;
  let right: Loaded;
  try {
    const readSide = async (side: Side): Promise<Loaded> => {
      if (target.missing === side) return { bytes: new Uint8Array(0), decoded: decodeText(new Uint8Array(0)) };
      const read = await files.read(side, relativeOf(side));
      const decoded = looksBinary(read.bytes) ? null : decodeText(read.bytes);
      await yieldToPage();
      return { bytes: read.bytes, decoded };
    };
    left = await readSide('left');
    right = await readSide('right');
  } catch (error) {
    progress.done();
    banners.error('Could not read the files', error);
    replaceChildren(host, h('div', { className: 'empty' }, h('h2', null, 'The files could not be read'), h('p', null, 'Check that both files exist and can be read.')));
    return handle;
  }
  if (destroyed) return handle;
  handle.opened = true;

  if (!left.decoded || !right.decoded) {
    progress.done();
    let same: boolean | null = null;
    try {
      // Files under two names are not one path for fs.compare; both are in memory anyway.
      same = target.rightRelative !== undefined ? bytesEqual(left.bytes, right.bytes) : (await files.compare(target.path)).same;
    } catch {
      same = null;
    }
    frame.topBar.setSides({ name: target.leftName, path: target.leftPath, size: left.bytes.length, kind: 'binary' }, { name: target.rightName, path: target.rightPath, size: right.bytes.length, kind: 'binary' });
    statusBar.set('counts', same === null ? '' : same ? badge('same', 'identical bytes') : badge('changed', 'bytes differ'));
    replaceChildren(
      host,
      h(
        'div',
        { className: 'empty binary-note', id: 'binary-note' },
        h('h2', null, 'Binary files'),
        h('p', null, `${!left.decoded && !right.decoded ? 'Both files hold' : `The ${!left.decoded ? 'left' : 'right'} file holds`} binary data (a zero byte near the start), so they are not shown as text.`),
        h('p', null, badge('unavailable', 'binary'), ' ', `Left ${formatBytes(left.bytes.length)} · Right ${formatBytes(right.bytes.length)}`, ' ', same === null ? '' : same ? badge('same', 'identical') : badge('changed', 'different')),
      ),
    );
    return handle;
  }

  const leftText = left.decoded;
  const rightText = right.decoded;
  const large = leftText.text.length > kLargeText || rightText.text.length > kLargeText;
  const saved = loadTextSettings(settings.options);
  let options = saved.options;
  let rules: IgnoreRules = saved.rules;
  const language = large ? null : languageOf(target.rightName) ?? languageOf(target.leftName);
  let languageExtension = null;
  let commentTokens: CommentTokens | null = null;
  // The text page shows no syntax colours, but the comments rule still needs the language.
  if (language) {
    try {
      const loaded = await language.load();
      commentTokens = EditorState.create({ extensions: loaded }).languageDataAt<CommentTokens>('commentTokens', 0)[0] ?? null;
      if (!settings.textMode) languageExtension = loaded;
    } catch {
      languageExtension = null;
    }
  }
  const checked = checkRules(rules, commentTokens);
  let activeRules: ActiveRules | null = checked.ok && checked.rules.count ? checked.rules : null;
  if (!checked.ok) banners.show('error', 'A saved ignore rule was left out', checked.error, { key: 'rules' });
  for (const note of [sideNote('left', leftText), sideNote('right', rightText)]) if (note) banners.show('info', 'Read-only', note, { key: `note:${note}` });
  if (leftText.lineBreak !== rightText.lineBreak && leftText.lineBreak !== 'mixed' && rightText.lineBreak !== 'mixed') {
    const breaks = `Left uses ${breakName[leftText.lineBreak]}, right ${breakName[rightText.lineBreak]}.`;
    // When nothing but the line endings differs, showing every line as changed says nothing.
    if (!large && !options.ignoreLineEndings && sameButBreaks(leftText.text, rightText.text)) {
      options = { ...options, ignoreLineEndings: true };
      banners.show('info', 'Only the line endings differ', `${breaks} "Ignore line endings" is on; turn it off to see every line as changed.`, { key: 'breaks' });
    } else {
      banners.show('info', 'Line breaks differ', `${breaks} Turn on "Ignore line endings" to compare the text only.`, { key: 'breaks' });
    }
  }

  // ---- tools ----
  const prev = toolButton('prev-diff', '▲', withKeys('Previous change', ['Shift+F7', 'Alt+ArrowUp']), () => editor?.step(-1), 'icon');
  const next = toolButton('next-diff', '▼', withKeys('Next change', ['F7', 'Alt+ArrowDown']), () => editor?.step(1), 'icon');
  const copyRight = toolButton('copy-right', 'Copy →', withKeys('Copy the current change to the right', ['Alt+ArrowRight']), () => copy('left'));
  const copyLeft = toolButton('copy-left', '← Copy', withKeys('Copy the current change to the left', ['Alt+ArrowLeft']), () => copy('right'));
  const undoButton = toolButton('undo', '↶', withKeys('Undo the last edit, on the side it changed', ['Ctrl+Z']), () => {
    editor?.undo();
    refreshStatus();
  }, 'icon');
  const redoButton = toolButton('redo', '↷', withKeys('Redo the edit undone last', ['Ctrl+Y', 'Ctrl+Shift+Z']), () => {
    editor?.redo();
    refreshStatus();
  }, 'icon');
  const saveLeft = toolButton('save-left', 'Save left', withKeys('Save the left file', ['Ctrl+S']), () => void save('left'));
  const saveRight = toolButton('save-right', 'Save right', withKeys('Save the right file', ['Ctrl+S']), () => void save('right'));
  const exportButton = toolButton('export-diff', 'Export diff…', 'Save the comparison as a unified diff', () => void exportDiff());
  const compareAgain = async () => {
    saveTextSettings({ options, rules });
    progress.start('Comparing again…');
    try {
      await editor?.setOptions(options, activeRules);
    } catch (error) {
      if (!(error instanceof Error && error.message === 'cancelled')) banners.error('Could not compare again', error);
    }
    progress.done();
    refreshStatus();
  };
  const setOption = (name: keyof TextOptions) => async (value: boolean) => {
    options = { ...options, [name]: value };
    await compareAgain();
  };
  const rulesTools = rulesPanel(rules, commentTokens, async (next) => {
    const result = checkRules(next, commentTokens);
    if (!result.ok) return result.error;
    rules = next;
    activeRules = result.rules.count ? result.rules : null;
    await compareAgain();
    return null;
  });
  replaceChildren(
    tools,
    prev,
    next,
    h('span', { className: 'sep' }),
    copyRight,
    copyLeft,
    h('span', { className: 'sep' }),
    checkBox('ignore-whitespace', 'Ignore white space', 'Lines that differ only in spaces and tabs count as equal', options.ignoreWhitespace, setOption('ignoreWhitespace')),
    checkBox('ignore-case', 'Ignore case', 'Lines that differ only in letter case count as equal', options.ignoreCase, setOption('ignoreCase')),
    checkBox('ignore-line-endings', 'Ignore line endings', 'CRLF and LF line breaks count as equal', options.ignoreLineEndings, setOption('ignoreLineEndings')),
    checkBox('wrap-lines', 'Wrap lines', 'Wrap long lines instead of scrolling sideways', settings.wrap, (value) => editor?.setWrap(value)),
    rulesTools.button,
    h('span', { className: 'spacer' }),
    settings.textMode ? exportButton : null,
    undoButton,
    redoButton,
    saveLeft,
    saveRight,
  );

  // ---- editor ----
  const mount = h('div', { className: 'merge-host', id: 'merge' });
  replaceChildren(host, rulesTools.element, h('div', { className: 'merge-head' }, h('div', { className: 'left', title: target.leftPath }, target.leftName), h('div', { className: 'right', title: target.rightPath }, target.rightName)), mount);
  const readOnly = (decoded: DecodedText) => decoded.lossy || decoded.lineBreak === 'mixed' || decoded.text.length > kLargeText;
  const instance = new MergeEditor(mount, {
    left: { text: leftText.text, lineBreak: leftText.lineBreak, readOnly: readOnly(leftText) },
    right: { text: rightText.text, lineBreak: rightText.lineBreak, readOnly: readOnly(rightText) },
    options,
    rules: activeRules,
    wrap: settings.wrap,
    language: languageExtension,
    collapseUnchanged: large,
    onChange: () => refreshStatus(),
    onCurrent: () => refreshStatus(),
  });
  progress.update(null, 'Comparing…');
  try {
    await instance.open();
  } catch (error) {
    progress.done();
    if (!destroyed) banners.error('Could not compare the files', error);
    return handle;
  }
  const elapsed = progress.done();
  if (destroyed) {
    instance.destroy();
    return handle;
  }
  editor = instance;
  const sizes = { left: left.bytes.length, right: right.bytes.length };
  statusBar.set('elapsed', `Compared in ${formatMs(Math.max(elapsed, performance.now() - started))}`);

  function refreshStatus(): void {
    if (!editor) return;
    const total = editor.stopCount;
    const moved = editor.moveCount;
    const changed = total - moved;
    const current = editor.currentIndex;
    const counted = [changed ? `${formatCount(changed)} ${changed === 1 ? 'change' : 'changes'}` : '', moved ? `${formatCount(moved)} moved` : ''].filter(Boolean).join(' · ');
    const rulesNote = activeRules ? h('span', { className: 'rules-note', id: 'rules-status', title: `Ignoring ${activeRules.names.join(', ')}` }, rulesSummary(activeRules.count, editor.hiddenChanges)) : null;
    statusBar.set('counts', total ? h('strong', null, counted) : badge('same', 'no differences'), rulesNote ? ' · ' : null, rulesNote);
    statusBar.set('current', total && current >= 0 ? `${editor.currentKind === 'move' ? 'Moved block' : 'Change'} ${current + 1} of ${formatCount(total)}` : '');
    const dirtyLeft = editor.dirty('left');
    const dirtyRight = editor.dirty('right');
    statusBar.set('unsaved', dirtyLeft || dirtyRight ? h('strong', null, `Unsaved: ${[dirtyLeft ? 'left' : '', dirtyRight ? 'right' : ''].filter(Boolean).join(', ')}`) : 'All saved');
    frame.topBar.setSides(
      { name: target.leftName, path: target.leftPath, size: sizes.left, kind: language?.label ?? 'text', dirty: dirtyLeft },
      { name: target.rightName, path: target.rightPath, size: sizes.right, kind: language?.label ?? 'text', dirty: dirtyRight },
    );
    saveLeft.disabled = !dirtyLeft;
    saveRight.disabled = !dirtyRight;
    copyRight.disabled = total === 0 || editor.readOnly('right');
    copyLeft.disabled = total === 0 || editor.readOnly('left');
    prev.disabled = next.disabled = total === 0;
    undoButton.disabled = !editor.canUndo();
    redoButton.disabled = !editor.canRedo();
    host.dataset.changes = String(total);
    host.dataset.moves = String(moved);
  }
  refreshStatus();

  function copy(from: EditorSide): void {
    if (!editor) return;
    if (!editor.copyCurrent(from)) banners.show('info', 'Nothing to copy', 'Go to a change first (F7), or put the cursor inside one.', { key: 'copy' });
  }

  const sideBytes = (side: EditorSide) => encodeText(editor!.text(side), (side === 'left' ? leftText : rightText).bom);

  async function save(side: EditorSide): Promise<void> {
    if (!editor || !editor.dirty(side)) return;
    const path = side === 'left' ? target.leftPath : target.rightPath;
    const agreed = await confirmDialog({
      title: `Save the ${side} file?`,
      body: [pathLine(path), h('p', null, `Its contents are replaced with the edited text (${formatBytes(sideBytes(side).length)}). There is no backup copy.`)],
      confirmLabel: 'Save',
    });
    if (agreed && editor) await write(side);
  }

  async function write(side: EditorSide): Promise<boolean> {
    if (!editor) return false;
    const path = side === 'left' ? target.leftPath : target.rightPath;
    try {
      const written = await files.write(side, relativeOf(side), sideBytes(side));
      if (target.missing === side) target.missing = undefined;
      sizes[side] = written.size;
      editor.markSaved(side);
      banners.show('ok', `Saved ${side === 'left' ? target.leftName : target.rightName}`, `${formatCount(written.size)} bytes written to ${path}.`, { key: 'saved' });
      return true;
    } catch (error) {
      banners.error(`Could not save the ${side} file`, error);
      return false;
    }
  }

  async function exportDiff(): Promise<void> {
    if (!editor) return;
    const a = splitLines(editor.text('left'));
    const b = splitLines(editor.text('right'));
    const text = unifiedDiff(a, b, diffTexts(a.text, b.text, options), `a/${target.leftName}`, `b/${target.rightName}`);
    if (!text) {
      banners.show('info', 'Nothing to export', 'The two texts are equal under the current options.', { key: 'export' });
      return;
    }
    let path: string | null;
    try {
      path = await frame.api.saveFile('Export the comparison as a unified diff', `${target.rightName}.diff`, [{ name: 'Unified diff', spec: '*.diff;*.patch' }], 'diff');
    } catch (error) {
      banners.error('The save dialog failed', error);
      return;
    }
    if (!path) return;
    try {
      const reply = await frame.bridge.request('writeSavedFile', { path, dataBase64: encodeBase64(new TextEncoder().encode(text)) });
      banners.show('ok', 'Exported the diff', `${formatCount(Number(reply.size ?? text.length))} bytes written to ${path}.`, { key: 'export' });
    } catch (error) {
      // Older hosts cannot write a chosen file; the diff goes to the clipboard instead.
      if (error instanceof CommandError && error.code === 'UNKNOWN_COMMAND') {
        const copied = await navigator.clipboard?.writeText(text).then(() => true, () => false);
        banners.show('info', 'The diff was not written', `This program cannot write ${path} yet.${copied ? ' The unified diff was copied to the clipboard instead.' : ''}`, { key: 'export' });
      } else {
        banners.error('Could not export the diff', error);
      }
    }
  }

  const shortcuts = new Shortcuts();
  shortcuts.add(['F7', 'Alt+ArrowDown'], () => editor?.step(1), true);
  shortcuts.add(['Shift+F7', 'Alt+ArrowUp'], () => editor?.step(-1), true);
  shortcuts.add(['Alt+ArrowRight'], () => copy('left'), true);
  shortcuts.add(['Alt+ArrowLeft'], () => copy('right'), true);
  // Inside an editor its own key bindings do the same; these serve the focus anywhere else.
  shortcuts.add(['Ctrl+Z'], () => {
    editor?.undo();
    refreshStatus();
  });
  shortcuts.add(['Ctrl+Y', 'Ctrl+Shift+Z'], () => {
    editor?.redo();
    refreshStatus();
  });
  shortcuts.add(['Ctrl+S'], () => {
    if (!editor) return;
    const focused: EditorSide = editor.editor('left')?.hasFocus ? 'left' : editor.editor('right')?.hasFocus ? 'right' : editor.dirty('right') ? 'right' : 'left';
    void save(focused);
  }, true);
  // The shortcuts stay bound to the document; after destroy they find no editor.
  const originalDestroy = handle.destroy;
  handle.destroy = () => {
    destroyed = true;
    originalDestroy();
  };
  if (large) banners.show('info', 'Large files', `Files over ${formatBytes(kLargeText)} are shown read-only, with equal runs of lines folded (click a fold to open it).`, { key: 'large' });
  return handle;
}
