// The side-by-side diff editor: two CodeMirror editors in a merge view with aligned lines,
// inline changes, stepping between changes, copying a change to the other side, editing
// and the dirty state of each side. The line diff (with the ignore options) is this
// module's own; CodeMirror only refines each changed run to characters.
import { Change, MergeView, diff as characterDiff } from '@codemirror/merge';
import { Compartment, EditorSelection, EditorState, type Extension, Text } from '@codemirror/state';
import { EditorView, drawSelection, highlightActiveLine, highlightActiveLineGutter, highlightSpecialChars, keymap, lineNumbers } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab, redo, undo, undoDepth } from '@codemirror/commands';
import { bracketMatching, foldGutter, HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { highlightSelectionMatches, search, searchKeymap } from '@codemirror/search';
import { tags } from '@lezer/highlight';
import { yieldToPage } from '../shared/yield';
import { chunkColours } from './chunk_colours';
import { EditOrder } from './edit_order';
import { diffGenerator, diffWithRules, normalizeLine, runNow, runSliced, splitLines, type Hunk, type SplitText, type TextOptions } from './line_diff';
import { hiddenChanges } from './hidden_changes';
import type { ActiveRules } from './ignore_rules';
import { counterpartLine, findMoves, moveChanges, stopsOf, type MovedBlock, type Stop } from './moved_blocks';
import { movedMarks, setMovedMarks, type MovedMarks } from './moved_marks';

export type EditorSide = 'left' | 'right';
export type LineBreak = '\n' | '\r\n' | '\r' | 'mixed';

export interface SideText {
  text: string;
  lineBreak: LineBreak;
  readOnly: boolean;
}

export interface MergeEditorOptions {
  left: SideText;
  right: SideText;
  options: TextOptions;
  /** Checked ignore rules, or null when none is on. */
  rules: ActiveRules | null;
  wrap: boolean;
  language: Extension | null;
  /** Hides long runs of equal lines (large files). */
  collapseUnchanged: boolean;
  onChange: () => void;
  /** The current change moved (index in chunks, or -1). */
  onCurrent: () => void;
}

/** Above this many characters per side the inner (character) diff of a run is skipped. */
const kInnerLimit = 20000;
/** Above this many changed lines in all, moved blocks are not looked for. */
const kMoveSearchLines = 200_000;

function breaksFor(left: LineBreak, right: LineBreak, options: TextOptions): { a: string; b: string } {
  if (options.ignoreLineEndings || left === right) return { a: '', b: '' };
  return { a: left, b: right };
}

/** The changes CodeMirror draws for line hunks: whole runs, refined to characters where small. */
/** wholeRuns: lines differ in their breaks, which the editors do not show, so runs stay whole. */
export function hunksToChanges(a: SplitText, b: SplitText, hunks: Hunk[], options: TextOptions, wholeRuns = false): Change[] {
  const changes: Change[] = [];
  const ignoring = options.ignoreWhitespace || options.ignoreCase;
  for (const hunk of hunks) {
    let fromA: number;
    let toA: number;
    let fromB: number;
    let toB: number;
    if (hunk.a1 === a.count && hunk.b1 === b.count && (hunk.a0 > 0 || hunk.b0 > 0)) {
      // A run at the end takes the line break before it, which editor texts lack at their end.
      fromA = a.starts[hunk.a0] - 1;
      fromB = b.starts[hunk.b0] - 1;
      toA = a.text.length;
      toB = b.text.length;
    } else {
      // An empty side after the last line sits at the end of its text.
      fromA = Math.min(a.starts[hunk.a0], a.text.length);
      fromB = Math.min(b.starts[hunk.b0], b.text.length);
      toA = Math.min(a.starts[hunk.a1], a.text.length);
      toB = Math.min(b.starts[hunk.b1], b.text.length);
    }
    const sliceA = a.text.slice(fromA, toA);
    const sliceB = b.text.slice(fromB, toB);
    let inner: readonly Change[] = [];
    if (!wholeRuns && sliceA.length <= kInnerLimit && sliceB.length <= kInnerLimit && sliceA.length && sliceB.length) {
      inner = characterDiff(sliceA, sliceB, { scanLimit: 500, timeout: 40 });
      if (ignoring) {
        inner = inner.filter(
          (change) => normalizeLine(sliceA.slice(change.fromA, change.toA), options) !== normalizeLine(sliceB.slice(change.fromB, change.toB), options),
        );
      }
    }
    if (inner.length === 0) {
      changes.push(new Change(fromA, toA, fromB, toB));
    } else {
      for (const change of inner) changes.push(new Change(change.fromA + fromA, change.toA + fromA, change.fromB + fromB, change.toB + fromB));
    }
  }
  return changes;
}

const highlight = HighlightStyle.define([
  { tag: [tags.keyword, tags.controlKeyword, tags.moduleKeyword, tags.operatorKeyword], color: 'var(--cm-keyword)' },
  { tag: [tags.string, tags.special(tags.string), tags.regexp], color: 'var(--cm-string)' },
  { tag: [tags.number, tags.bool, tags.null, tags.atom], color: 'var(--cm-number)' },
  { tag: [tags.comment, tags.lineComment, tags.blockComment, tags.docComment], color: 'var(--cm-comment)', fontStyle: 'italic' },
  { tag: [tags.function(tags.variableName), tags.function(tags.propertyName)], color: 'var(--cm-function)' },
  { tag: [tags.typeName, tags.className, tags.namespace], color: 'var(--cm-type)' },
  { tag: [tags.propertyName, tags.attributeName], color: 'var(--cm-property)' },
  { tag: [tags.tagName, tags.heading], color: 'var(--cm-tag)', fontWeight: '600' },
  { tag: [tags.meta, tags.processingInstruction], color: 'var(--cm-meta)' },
  { tag: tags.invalid, color: 'var(--left-text)' },
]);

const frameTheme = EditorView.theme({
  '&': { backgroundColor: 'var(--surface)', color: 'var(--text)', fontSize: '12.5px' },
  '.cm-content': { fontFamily: 'var(--mono)', caretColor: 'var(--text)' },
  '.cm-gutters': { backgroundColor: 'var(--surface-2)', color: 'var(--muted)', borderRight: '1px solid var(--border)' },
  '.cm-activeLine': { backgroundColor: 'var(--cm-active-line)' },
  '.cm-activeLineGutter': { backgroundColor: 'var(--hover)', color: 'var(--text)' },
  '&.cm-focused .cm-cursor': { borderLeftColor: 'var(--text)' },
  '&.cm-focused .cm-selectionBackground, .cm-selectionBackground, ::selection': { backgroundColor: 'var(--selected) !important' },
  '.cm-panels': { backgroundColor: 'var(--surface-2)', color: 'var(--text)' },
  '.cm-searchMatch': { backgroundColor: 'var(--cm-search)', outline: '1px solid var(--changed-strong)' },
});

export class MergeEditor {
  private view: MergeView | null = null;
  private readonly wrapping = [new Compartment(), new Compartment()];
  private saved: [Text, Text] = [Text.empty, Text.empty];
  private current = -1;
  private options: TextOptions;
  private rules: ActiveRules | null;
  private hidden = 0;
  private extensions: [Extension[], Extension[]] = [[], []];
  private readonly order = new EditOrder();
  private generation = 0;
  private hunks: Hunk[] = [];
  private moves: MovedBlock[] = [];
  private stops: Stop[] = [];
  private refreshQueued = false;

  constructor(private readonly parent: HTMLElement, private readonly config: MergeEditorOptions) {
    this.options = config.options;
    this.rules = config.rules;
  }

  /** Computes the first diff in slices, then shows both editors. */
  async open(onProgress?: () => void): Promise<void> {
    const extensionsFor = (side: SideText, index: number): Extension[] => [
      lineNumbers(),
      highlightActiveLineGutter(),
      foldGutter(),
      highlightSpecialChars(),
      history(),
      drawSelection(),
      bracketMatching(),
      highlightActiveLine(),
      highlightSelectionMatches(),
      search({ top: true }),
      // Alt+arrows step through and copy changes on these pages, so the editor gives them up.
      // Undo and redo follow the order of edits across both editors, not the focused one's history.
      keymap.of([
        { key: 'Mod-z', run: () => (this.undo(), true) },
        { key: 'Mod-y', run: () => (this.redo(), true) },
        { key: 'Mod-Shift-z', run: () => (this.redo(), true) },
      ]),
      keymap.of([...defaultKeymap.filter((binding) => !/Alt-Arrow/.test(binding.key ?? '') && !/Alt-Arrow/.test(binding.mac ?? '')), ...historyKeymap, ...searchKeymap, indentWithTab]),
      syntaxHighlighting(highlight),
      chunkColours,
      movedMarks,
      frameTheme,
      this.config.language ?? [],
      side.lineBreak === 'mixed' ? [] : EditorState.lineSeparator.of(side.lineBreak),
      EditorState.readOnly.of(side.readOnly),
      EditorView.editable.of(!side.readOnly),
      this.wrapping[index].of(this.config.wrap ? EditorView.lineWrapping : []),
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        const historyStep = update.transactions.some((transaction) => transaction.isUserEvent('undo') || transaction.isUserEvent('redo'));
        if (!historyStep) this.order.edited(index === 0 ? 'left' : 'right', undoDepth(update.state));
        this.queueRefresh();
        this.edited();
      }),
      EditorView.contentAttributes.of({ 'aria-label': index === 0 ? 'Left text' : 'Right text' }),
    ];
    const extensionsA = extensionsFor(this.config.left, 0);
    const extensionsB = extensionsFor(this.config.right, 1);
    this.extensions = [extensionsA, extensionsB];
    // Large texts: each step is long, so the page gets a moment to paint in between.
    const stateA = EditorState.create({ doc: this.config.left.text, extensions: extensionsA });
    await yieldToPage();
    const stateB = EditorState.create({ doc: this.config.right.text, extensions: extensionsB });
    this.saved = [stateA.doc, stateB.doc];
    await yieldToPage();
    const a = stateA.doc.toString();
    const b = stateB.doc.toString();
    const cache = await this.computeFull(a, b, onProgress);
    await yieldToPage();
    this.create(stateA.doc, stateB.doc, cache);
  }

  private create(docA: Text, docB: Text, cache: { a: string; b: string; changes: Change[] } | null, selections?: [EditorSelection, EditorSelection]): void {
    this.view = new MergeView({
      a: { doc: docA, selection: selections?.[0], extensions: this.extensions[0] },
      b: { doc: docB, selection: selections?.[1], extensions: this.extensions[1] },
      parent: this.parent,
      gutter: true,
      highlightChanges: true,
      collapseUnchanged: this.config.collapseUnchanged ? { margin: 3, minSize: 8 } : undefined,
      diffConfig: { override: this.override(cache) },
    });
    this.refreshMoves();
  }

  private async computeFull(a: string, b: string, onProgress?: () => void): Promise<{ a: string; b: string; changes: Change[] }> {
    const generation = ++this.generation;
    const splitA = splitLines(a, true);
    const splitB = splitLines(b, true);
    const options = this.options;
    const breaks = this.breaks();
    const slices = { onSlice: onProgress, cancelled: () => generation !== this.generation };
    const found = await runSliced(diffWithRules(splitA, splitB, options, breaks, this.rules), slices);
    // What the rules hide is counted from this same diff, without a second one.
    this.hidden = await runSliced(hiddenChanges(splitA, splitB, options, breaks, found), slices);
    return { a, b, changes: hunksToChanges(splitA, splitB, found.hunks, options, breaks.a !== breaks.b) };
  }

  private breaks(): { a: string; b: string } {
    return breaksFor(this.config.left.lineBreak, this.config.right.lineBreak, this.options);
  }

  /** The diff CodeMirror calls: whole documents first (answered from the cache), then edited stretches. */
  private override(cache: { a: string; b: string; changes: Change[] } | null): (a: string, b: string) => readonly Change[] {
    let first = cache;
    const options = this.options;
    const rules = this.rules;
    const breaks = this.breaks();
    return (a, b) => {
      if (first && a.length === first.a.length && b.length === first.b.length && a === first.a && b === first.b) {
        const changes = first.changes;
        first = null;
        return changes;
      }
      first = null;
      const splitA = splitLines(a, true);
      const splitB = splitLines(b, true);
      return hunksToChanges(splitA, splitB, runNow(diffGenerator(splitA, splitB, options, breaks, rules)), options, breaks.a !== breaks.b);
    };
  }

  /**
   * New ignore options: the diff is computed again in slices, then both editors are made
   * anew over the same texts (the merge view takes a new diff only when it is built).
   * The undo history starts afresh; the saved texts, and so the dirty state, stay.
   */
  async setOptions(options: TextOptions, rules: ActiveRules | null, onProgress?: () => void): Promise<void> {
    this.options = options;
    this.rules = rules;
    const view = this.view;
    if (!view) return;
    const docA = view.a.state.doc;
    const docB = view.b.state.doc;
    const cache = await this.computeFull(docA.toString(), docB.toString(), onProgress);
    if (this.view !== view) return;
    const scroller = view.dom;
    const top = scroller.scrollTop;
    const selections: [EditorSelection, EditorSelection] = [view.a.state.selection, view.b.state.selection];
    view.destroy();
    this.order.clear();
    this.create(docA, docB, cache, selections);
    this.view!.dom.scrollTop = top;
    this.current = -1;
    this.config.onCurrent();
  }

  setWrap(wrap: boolean): void {
    if (!this.view) return;
    this.view.a.dispatch({ effects: this.wrapping[0].reconfigure(wrap ? EditorView.lineWrapping : []) });
    this.view.b.dispatch({ effects: this.wrapping[1].reconfigure(wrap ? EditorView.lineWrapping : []) });
  }

  private edited(): void {
    this.config.onChange();
  }

  /** The changes the ignore rules hide, as of the last full comparison. */
  get hiddenChanges(): number {
    return this.hidden;
  }

  /** The stops of stepping: changes, and each moved block once. */
  get stopCount(): number {
    return this.stops.length;
  }

  get moveCount(): number {
    return this.moves.length;
  }

  get currentIndex(): number {
    return this.current < this.stops.length ? this.current : -1;
  }

  /** The kind of the current stop, or null. */
  get currentKind(): 'change' | 'move' | null {
    return this.stops[this.currentIndex]?.kind ?? null;
  }

  editor(side: EditorSide): EditorView | null {
    return this.view ? (side === 'left' ? this.view.a : this.view.b) : null;
  }

  /** The chunks as line hunks (CodeMirror's lines less one). */
  private chunkHunks(): Hunk[] {
    const view = this.view!;
    const docA = view.a.state.doc;
    const docB = view.b.state.doc;
    const lines = (doc: Text, from: number, to: number): [number, number] => {
      const first = doc.lineAt(Math.min(from, doc.length)).number - 1;
      return from >= to ? [first, first] : [first, doc.lineAt(Math.min(to - 1, doc.length)).number];
    };
    return view.chunks.map((chunk) => {
      const [a0, a1] = lines(docA, chunk.fromA, chunk.toA);
      const [b0, b1] = lines(docB, chunk.fromB, chunk.toB);
      return { a0, a1, b0, b1 };
    });
  }

  /** Finds the moved blocks among the chunks again and marks them on both sides. */
  private refreshMoves(): void {
    const view = this.view;
    if (!view) return;
    const docA = view.a.state.doc;
    const docB = view.b.state.doc;
    const left = (line: number) => docA.line(line + 1).text;
    const right = (line: number) => docB.line(line + 1).text;
    this.hunks = this.chunkHunks();
    const changedLines = this.hunks.reduce((sum, hunk) => sum + (hunk.a1 - hunk.a0) + (hunk.b1 - hunk.b0), 0);
    // Very large rewrites are shown as changes only; the search would hold the page.
    this.moves = changedLines <= kMoveSearchLines ? findMoves(left, right, this.hunks, this.options) : [];
    this.stops = stopsOf(this.hunks, this.moves, left, right);
    this.markMoves();
  }

  private markMoves(): void {
    const view = this.view;
    if (!view) return;
    const current = this.stops[this.currentIndex];
    const currentMove = current?.kind === 'move' ? current.move : -1;
    const marks = (side: EditorSide): MovedMarks => ({
      side,
      current: currentMove,
      follow: (move) => this.followMove(move, side),
      marks: this.moves.map((move, index) =>
        side === 'left' ? { from: move.leftFrom, to: move.leftTo, otherLine: move.rightFrom, move: index } : { from: move.rightFrom, to: move.rightTo, otherLine: move.leftFrom, move: index },
      ),
    });
    view.a.dispatch({ effects: setMovedMarks.of(marks('left')) });
    view.b.dispatch({ effects: setMovedMarks.of(marks('right')) });
  }

  private queueRefresh(): void {
    if (this.refreshQueued) return;
    this.refreshQueued = true;
    // After the transaction: the merge view updates the other editor's chunks after this one's listeners.
    queueMicrotask(() => {
      this.refreshQueued = false;
      const before = this.current;
      this.refreshMoves();
      if (before !== this.current) this.config.onCurrent();
      this.config.onChange();
    });
  }

  /** A move's link was clicked on `side`: the other place comes into view, as the current stop. */
  followMove(move: number, side: EditorSide): void {
    const view = this.view;
    const block = this.moves[move];
    if (!view || !block) return;
    this.current = this.stops.findIndex((stop) => stop.kind === 'move' && stop.move === move);
    const [editor, line] = side === 'left' ? [view.b, block.rightFrom] : [view.a, block.leftFrom];
    const at = editor.state.doc.line(line + 1).from;
    editor.dispatch({ selection: EditorSelection.cursor(at), effects: EditorView.scrollIntoView(at, { y: 'center' }) });
    editor.focus();
    this.markMoves();
    this.config.onCurrent();
  }

  /** Where stop `index` starts on a side, and whether the cursor is inside it there. */
  private stopAnchor(index: number, side: EditorSide): number {
    const stop = this.stops[index];
    const chunks = this.view!.chunks;
    const chunk = chunks[stop.kind === 'change' ? stop.hunk : Math.min(this.moves[stop.move].leftHunk, this.moves[stop.move].rightHunk)];
    return side === 'left' ? chunk.fromA : chunk.fromB;
  }

  private cursorInStop(index: number, side: EditorSide, cursor: number): boolean {
    const stop = this.stops[index];
    if (stop.kind === 'change') return this.cursorInChunk(stop.hunk, side, cursor);
    const move = this.moves[stop.move];
    const doc = this.editor(side)!.state.doc;
    const [from, to] = side === 'left' ? [move.leftFrom, move.leftTo] : [move.rightFrom, move.rightTo];
    return cursor >= doc.line(from + 1).from && cursor <= doc.line(to).to;
  }

  /** Moves to the next (1) or previous (-1) stop after the cursor or the current one. */
  step(delta: 1 | -1): void {
    const view = this.view;
    if (!view || this.stops.length === 0) return;
    const count = this.stops.length;
    const focused: EditorSide = view.a.hasFocus ? 'left' : 'right';
    const editor = focused === 'left' ? view.a : view.b;
    const cursor = editor.state.selection.main.head;
    let target: number;
    if (this.current >= 0 && this.current < count && this.cursorInStop(this.current, focused, cursor)) {
      target = this.current + delta;
    } else if (delta > 0) {
      target = this.stops.findIndex((_, index) => this.stopAnchor(index, focused) > cursor);
      if (target < 0) target = count;
      if (this.current < 0 && cursor === 0) target = 0;
    } else {
      target = -1;
      for (let index = 0; index < count; index++) if (this.stopAnchor(index, focused) < cursor && !this.cursorInStop(index, focused, cursor)) target = index;
    }
    if (target < 0 || target >= count) target = delta > 0 ? 0 : count - 1;
    this.goTo(target);
  }

  /** CodeMirror's merge view names the left document a and the right one b. */
  private cursorInChunk(index: number, side: EditorSide, cursor: number): boolean {
    const chunk = this.view!.chunks[index];
    const [from, to] = side === 'left' ? [chunk.fromA, chunk.endA] : [chunk.fromB, chunk.endB];
    return cursor >= from && cursor <= Math.max(from, to);
  }

  goTo(index: number): void {
    const view = this.view;
    if (!view || index < 0 || index >= this.stops.length) return;
    this.current = index;
    const stop = this.stops[index];
    let posA: number;
    let posB: number;
    let scrollLeft = true;
    if (stop.kind === 'change') {
      const chunk = view.chunks[stop.hunk];
      posA = Math.min(chunk.fromA, view.a.state.doc.length);
      posB = Math.min(chunk.fromB, view.b.state.doc.length);
    } else {
      // Both places get the cursor; the view shows the one that comes first.
      const move = this.moves[stop.move];
      posA = view.a.state.doc.line(move.leftFrom + 1).from;
      posB = view.b.state.doc.line(move.rightFrom + 1).from;
      scrollLeft = move.leftHunk <= move.rightHunk;
    }
    view.a.dispatch({ selection: EditorSelection.cursor(posA), effects: scrollLeft ? EditorView.scrollIntoView(posA, { y: 'center' }) : [] });
    view.b.dispatch({ selection: EditorSelection.cursor(posB), effects: stop.kind === 'change' || !scrollLeft ? EditorView.scrollIntoView(posB, { y: 'center' }) : [] });
    this.markMoves();
    this.config.onCurrent();
  }

  /** Copies the current stop (or the one under the cursor) from one side to the other; a move is carried across. */
  copyCurrent(from: EditorSide): boolean {
    const view = this.view;
    if (!view) return false;
    let index = this.currentIndex;
    if (index < 0) {
      const source = from === 'left' ? view.a : view.b;
      const cursor = source.state.selection.main.head;
      index = this.stops.findIndex((_, i) => this.cursorInStop(i, from, cursor));
    }
    if (index < 0) return false;
    const stop = this.stops[index];
    if (stop.kind === 'move') return this.carryMove(this.moves[stop.move], from);
    const chunk = view.chunks[stop.hunk];
    const [source, target, sourceFrom, sourceTo, targetFrom, targetTo] =
      from === 'left' ? [view.a, view.b, chunk.fromA, chunk.toA, chunk.fromB, chunk.toB] : [view.b, view.a, chunk.fromB, chunk.toB, chunk.fromA, chunk.toA];
    if (target.state.readOnly) return false;
    let insert = source.state.sliceDoc(sourceFrom, Math.max(sourceFrom, sourceTo - 1));
    if (sourceFrom !== sourceTo && targetTo <= target.state.doc.length) insert += target.state.lineBreak;
    target.dispatch({ changes: { from: targetFrom, to: Math.min(target.state.doc.length, targetTo), insert }, userEvent: 'input.copy' });
    this.current = -1;
    this.config.onCurrent();
    return true;
  }

  /** The other side's copy of the block leaves its place and comes to where `from` has it. */
  private carryMove(move: MovedBlock, from: EditorSide): boolean {
    const view = this.view!;
    const fromLeft = from === 'left';
    const [source, target] = fromLeft ? [view.a, view.b] : [view.b, view.a];
    if (target.state.readOnly) return false;
    const [sourceFrom, sourceTo, removeFrom, removeTo] = fromLeft ? [move.leftFrom, move.leftTo, move.rightFrom, move.rightTo] : [move.rightFrom, move.rightTo, move.leftFrom, move.leftTo];
    const block: string[] = [];
    for (let line = sourceFrom; line < sourceTo; line++) block.push(source.state.doc.line(line + 1).text);
    const insertAt = counterpartLine(this.hunks[fromLeft ? move.leftHunk : move.rightHunk], sourceFrom, fromLeft);
    target.dispatch({ changes: moveChanges(target.state.doc, removeFrom, removeTo, insertAt, block, target.state.lineBreak), userEvent: 'input.copy' });
    this.current = -1;
    this.config.onCurrent();
    return true;
  }

  /** Undoes the last edit of either side, on the side it changed. */
  undo(): boolean {
    const side = this.order.undoSide();
    const editor = side ? this.editor(side) : null;
    if (!side || !editor) return false;
    const undone = undo(editor);
    this.order.undid(side, undoDepth(editor.state));
    this.edited();
    return undone;
  }

  /** Redoes the edit undone last, on its side. */
  redo(): boolean {
    const side = this.order.redoSide();
    const editor = side ? this.editor(side) : null;
    if (!side || !editor) return false;
    const redone = redo(editor);
    this.order.redid(side, undoDepth(editor.state));
    this.edited();
    return redone;
  }

  canUndo(): boolean {
    return this.order.undoSide() !== null;
  }

  canRedo(): boolean {
    return this.order.redoSide() !== null;
  }

  dirty(side: EditorSide): boolean {
    const editor = this.editor(side);
    return editor ? !editor.state.doc.eq(this.saved[side === 'left' ? 0 : 1]) : false;
  }

  /** The side's text with its own line breaks, as it would be saved. */
  text(side: EditorSide): string {
    const editor = this.editor(side);
    return editor ? editor.state.sliceDoc() : '';
  }

  markSaved(side: EditorSide): void {
    const editor = this.editor(side);
    if (editor) this.saved[side === 'left' ? 0 : 1] = editor.state.doc;
    this.config.onChange();
  }

  readOnly(side: EditorSide): boolean {
    return this.editor(side)?.state.readOnly ?? true;
  }

  destroy(): void {
    this.generation++;
    this.view?.destroy();
    this.view = null;
  }
}
