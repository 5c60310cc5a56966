// The panes of the merge page: LOCAL and REMOTE read-only on either side of the editable
// result, and BASE shown on demand. Each pane marks its lines by what the merge did with
// them; the result marks its conflicts (open, resolved, the current one) as they change.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { type Extension, RangeSetBuilder, EditorState, type Range, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, highlightActiveLine, keymap, lineNumbers, gutters, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { h } from '../shared/dom';
import { conflictField, isOpen } from './conflict_field';
import type { MergeRegion } from './three_way';

export type PaneName = 'local' | 'base' | 'remote';

const paneTheme = EditorView.theme({
  '&': { backgroundColor: 'var(--surface)', color: 'var(--text)', fontSize: '12.5px', height: '100%' },
  '.cm-scroller': { overflow: 'auto' },
  '.cm-content': { fontFamily: 'var(--mono)', caretColor: 'var(--text)' },
  '.cm-gutters': { backgroundColor: 'var(--surface-2)', color: 'var(--muted)', borderRight: '1px solid var(--border)' },
  // A gutter as tall as 50,000 lines that clips its overflow made each WebKit layout several
  // times dearer, and a step lays out several times; the numbers fit their gutter anyway.
  '.cm-gutter': { overflow: 'visible' },
  '.cm-activeLine': { backgroundColor: 'var(--cm-active-line)' },
  '::selection': { backgroundColor: 'var(--selected)' },
});

// Gutters that scroll sideways with the text: pinned ones cost WebKit the same as above.
const unpinnedGutters = gutters({ fixed: false });

const lineClass = (className: string) => Decoration.line({ class: className });

/** Marks of a side pane: its lines that a region changed, conflicts apart. */
function sideMarks(state: EditorState, regions: MergeRegion[], pane: PaneName): DecorationSet {
  const marks: Range<Decoration>[] = [];
  for (const region of regions) {
    if (region.kind === 'same') continue;
    const lines = pane === 'local' ? region.local : pane === 'remote' ? region.remote : region.base;
    const first = pane === 'local' ? region.localLine : pane === 'remote' ? region.remoteLine : -1;
    if (first < 0 || lines.length === 0) continue;
    const className = region.kind === 'conflict' ? 'merge-line-conflict' : 'merge-line-taken';
    for (let line = first; line < first + lines.length && line < state.doc.lines; line += 1) {
      marks.push(lineClass(className).range(state.doc.line(line + 1).from));
    }
  }
  return Decoration.set(marks, true);
}

/** A read-only side; drawn from the start with line `showLineAt` (0-based) in the middle, when given. */
export function sidePane(parent: HTMLElement, text: string, regions: MergeRegion[], pane: PaneName, showLineAt = -1): EditorView {
  const state = EditorState.create({
    doc: text,
    extensions: [
      lineNumbers(),
      unpinnedGutters,
      // Read-only: the browser's selection serves copying, and there is no cursor to show.
      EditorView.editable.of(false),
      paneTheme,
      // The sides are read-only: their marks are made once.
      StateField.define<DecorationSet>({
        create: (state) => sideMarks(state, regions, pane),
        update: (marks) => marks,
        provide: (field) => EditorView.decorations.from(field),
      }),
      EditorView.contentAttributes.of({ 'aria-label': `${pane} (read only)` }),
    ],
  });
  return new EditorView({ state, parent, scrollTo: showLineAt >= 0 ? middleOfLine(state, showLineAt) : undefined });
}

/** The lines of conflict `index` in the result, each marked with `className`. */
function markConflictLines(builder: RangeSetBuilder<Decoration>, state: EditorState, index: number, className: string): void {
  const conflict = state.field(conflictField)[index];
  if (!conflict || conflict.to <= conflict.from) return;
  const last = state.doc.lineAt(Math.max(conflict.from, conflict.to - 1)).number;
  for (let line = state.doc.lineAt(conflict.from).number; line <= last; line += 1) {
    builder.add(state.doc.line(line).from, state.doc.line(line).from, lineClass(className));
  }
}

/**
 * The result's conflicts marked line by line, open or resolved, and the current one apart:
 * the first set is made again only when the text or the conflicts changed, the second when
 * `current` (read at each update) did, so a step redraws one conflict's marks.
 */
function resultMarks(current: () => number): Extension {
  const conflictMarks = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = this.build(view.state);
      }
      update(update: ViewUpdate) {
        if (update.docChanged || update.startState.field(conflictField) !== update.state.field(conflictField)) this.decorations = this.build(update.state);
      }
      build(state: EditorState): DecorationSet {
        const builder = new RangeSetBuilder<Decoration>();
        state.field(conflictField).forEach((conflict, index) => markConflictLines(builder, state, index, isOpen(state, conflict) ? 'merge-line-conflict' : 'merge-line-resolved'));
        return builder.finish();
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
  const currentMark = ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      shown: number;
      constructor(view: EditorView) {
        this.shown = current();
        this.decorations = this.build(view.state);
      }
      update(update: ViewUpdate) {
        if (!update.docChanged && update.startState.field(conflictField) === update.state.field(conflictField) && current() === this.shown) return;
        this.shown = current();
        this.decorations = this.build(update.state);
      }
      build(state: EditorState): DecorationSet {
        const builder = new RangeSetBuilder<Decoration>();
        markConflictLines(builder, state, this.shown, 'merge-line-current');
        return builder.finish();
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
  return [conflictMarks, currentMark];
}

/** The editable result; drawn from the start with the cursor at `startAt` in the middle. */
export function resultPane(parent: HTMLElement, text: string, conflicts: Extension, current: () => number, onUpdate: (update: ViewUpdate) => void, startAt = 0): EditorView {
  return new EditorView({
    parent,
    doc: text,
    selection: { anchor: startAt },
    scrollTo: EditorView.scrollIntoView(startAt, { y: 'center' }),
    extensions: [
      lineNumbers(),
      unpinnedGutters,
      history(),
      // The browser's own caret and selection rather than drawn ones: a drawn cursor restarts
      // its blink animation at every move, and WebKit recomposites the window for that, which
      // was a third of an F7 step.
      highlightActiveLine(),
      keymap.of([...defaultKeymap, ...historyKeymap]),
      paneTheme,
      conflicts,
      resultMarks(current),
      EditorView.updateListener.of(onUpdate),
      EditorView.contentAttributes.of({ 'aria-label': 'merge result' }),
    ],
  });
}

/** A pane's column: its title above the editor. */
export function paneColumn(title: string, name: string, className: string): { column: HTMLElement; body: HTMLElement } {
  const body = h('div', { className: 'merge-pane-body' });
  const column = h('section', { className: `merge-pane ${className}`, 'data-pane': name }, h('header', { className: 'merge-pane-title', title: name }, title), body);
  return { column, body };
}

// Opening drawn where the first conflict is saves drawing the top of 50,000 lines first.
function middleOfLine(state: EditorState, line: number) {
  return EditorView.scrollIntoView(state.doc.line(Math.min(line + 1, state.doc.lines)).from, { y: 'center' });
}

/** Scrolls a pane so that line `line` (0-based) is in the middle. */
export function showLine(view: EditorView, line: number): void {
  if (line < 0) return;
  view.dispatch({ effects: middleOfLine(view.state, line) });
}
