// The panes of the merge page: LOCAL and REMOTE read-only on either side of the editable
// result, and BASE shown on demand. Each pane marks its lines by what the merge did with
// them; the result marks its conflicts (open, resolved, the current one) as they change.
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { type Extension, RangeSetBuilder, type EditorState, type Range } from '@codemirror/state';
import { Decoration, type DecorationSet, drawSelection, EditorView, highlightActiveLine, keymap, lineNumbers, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { h } from '../shared/dom';
import { conflictField, isOpen } from './conflict_field';
import type { MergeRegion } from './three_way';

export type PaneName = 'local' | 'base' | 'remote';

const paneTheme = EditorView.theme({
  '&': { backgroundColor: 'var(--surface)', color: 'var(--text)', fontSize: '12.5px', height: '100%' },
  '.cm-scroller': { overflow: 'auto' },
  '.cm-content': { fontFamily: 'var(--mono)', caretColor: 'var(--text)' },
  '.cm-gutters': { backgroundColor: 'var(--surface-2)', color: 'var(--muted)', borderRight: '1px solid var(--border)' },
  '.cm-activeLine': { backgroundColor: 'var(--cm-active-line)' },
  '&.cm-focused .cm-cursor': { borderLeftColor: 'var(--text)' },
  '&.cm-focused .cm-selectionBackground, .cm-selectionBackground, ::selection': { backgroundColor: 'var(--selected) !important' },
});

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

export function sidePane(parent: HTMLElement, text: string, regions: MergeRegion[], pane: PaneName): EditorView {
  return new EditorView({
    parent,
    doc: text,
    extensions: [
      lineNumbers(),
      drawSelection(),
      highlightActiveLine(),
      EditorView.editable.of(false),
      paneTheme,
      EditorView.decorations.of((view) => sideMarks(view.state, regions, pane)),
      EditorView.contentAttributes.of({ 'aria-label': `${pane} (read only)` }),
    ],
  });
}

/** The result's conflicts marked line by line; `current` is read at each update. */
function resultMarks(current: () => number): Extension {
  const build = (view: EditorView): DecorationSet => {
    const builder = new RangeSetBuilder<Decoration>();
    const { state } = view;
    state.field(conflictField).forEach((conflict, index) => {
      if (conflict.to <= conflict.from) return;
      const open = isOpen(state, conflict);
      const className = `${open ? 'merge-line-conflict' : 'merge-line-resolved'}${index === current() ? ' merge-line-current' : ''}`;
      const last = state.doc.lineAt(Math.max(conflict.from, conflict.to - 1)).number;
      for (let line = state.doc.lineAt(conflict.from).number; line <= last; line += 1) {
        builder.add(state.doc.line(line).from, state.doc.line(line).from, lineClass(className));
      }
    });
    return builder.finish();
  };
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = build(view);
      }
      update(update: ViewUpdate) {
        this.decorations = build(update.view);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}

export function resultPane(parent: HTMLElement, text: string, conflicts: Extension, current: () => number, onUpdate: (update: ViewUpdate) => void): EditorView {
  return new EditorView({
    parent,
    doc: text,
    extensions: [
      lineNumbers(),
      history(),
      drawSelection(),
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

/** Scrolls a pane so that line `line` (0-based) is in the middle. */
export function showLine(view: EditorView, line: number): void {
  if (line < 0) return;
  const position = view.state.doc.line(Math.min(line + 1, view.state.doc.lines)).from;
  view.dispatch({ effects: EditorView.scrollIntoView(position, { y: 'center' }) });
}
