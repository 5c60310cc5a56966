// The detail panel of the data page: both values of the focused row side by side (read as
// slices of the documents, cut for very large values) and, for arrays, how their elements
// are matched, which the user can change.
import type { SliceResult, TreeRow } from '../api';
import { h, replaceChildren } from '../shared/dom';
import { formatBytes } from '../shared/format';
import { diffLines } from '../shared/line_diff';
import { badge } from '../shared/page_frame';
import { matchText, protocolSide, type DataPage, type DocumentSide } from './data_state';

export interface DetailPanel {
  readonly element: HTMLElement;
  /** Shows the focused row a moment after the focus settles (keys held down move fast). */
  schedule(): void;
  /** Shows the empty note when no row has the focus. */
  render(): void;
  focusValue(): void;
}

const kDetailDelayMs = 120;
const kSliceBytes = 65536;

export function createDetailPanel(page: DataPage): DetailPanel {
  const { state, model, frame } = page;
  const element = h('section', { className: 'node-detail', id: 'detail', 'aria-label': 'Selected value' });
  let timer = 0;
  let request = 0;

  function render(): void {
    if (state.focusIndex < 0 || !state.snapshot) replaceChildren(element, h('div', { className: 'muted detail-empty' }, state.snapshot ? 'Select a row to see both values.' : ''));
  }

  async function load(): Promise<void> {
    if (state.focusIndex < 0) return render();
    const row = model.rowAt(state.focusIndex).row;
    if (!row) return;
    const current = ++request;
    const slice = (side: DocumentSide) => frame.api.jsonSlice(protocolSide(side), row.id, kSliceBytes);
    try {
      const [left, right] = await Promise.all([row.a ? slice('left') : null, row.b ? slice('right') : null]);
      if (current !== request) return;
      replaceChildren(
        element,
        h(
          'div',
          { className: 'detail-head' },
          badge(row.status),
          h('code', { className: 'node-id', title: row.id }, row.id),
          state.selected.size > 1 ? h('span', { className: 'muted' }, `${state.selected.size} rows selected`) : null,
          h('span', { className: 'spacer' }),
          matchControl(row),
        ),
        h('div', { className: 'split slices' }, ...slicePanes(left, right, row)),
      );
    } catch (error) {
      if (current !== request) return;
      frame.banners.error('Could not read the values', error);
    }
  }

  function matchControl(row: TreeRow): HTMLElement | null {
    const match = row.match;
    const snapshot = state.snapshot;
    if (!match || !snapshot) return null;
    const select = h('select', { id: 'match-mode', 'aria-label': 'How to match the elements of this array' });
    const options: [string, string][] = [['', 'Automatic']];
    for (const candidate of match.candidates) options.push([candidate, `By key “${candidate}”`]);
    options.push(['order', 'By order (align equal elements)'], ['position', 'By position']);
    const current = snapshot.overrides[row.id] ?? '';
    for (const [value, label] of options) select.appendChild(h('option', { value, selected: value === current ? true : null }, label));
    select.addEventListener('change', () => void setMatch(row.id, select.value));
    return h(
      'div',
      { className: 'match-control' },
      h('span', null, 'Array matching:'),
      select,
      h('span', { className: 'muted' }, match.auto ? `automatic: ${matchText(match)}` : `chosen: ${matchText(match)}`),
    );
  }

  async function setMatch(id: string, value: string): Promise<void> {
    const snapshot = state.snapshot;
    if (!snapshot) return;
    const overrides = { ...snapshot.overrides };
    if (value) overrides[id] = value;
    else delete overrides[id];
    try {
      page.applySnapshot(await frame.api.jsonSetMatch(overrides, page.snapshotParams()));
      state.currentDifference = null;
    } catch (error) {
      frame.banners.error('Could not change the array matching', error);
    }
  }

  return {
    element,
    schedule() {
      window.clearTimeout(timer);
      timer = window.setTimeout(() => void load(), kDetailDelayMs);
    },
    render,
    focusValue: () => element.querySelector<HTMLElement>('.slice pre')?.focus(),
  };
}

/** Both values; of a changed object or array read whole, the lines that differ are marked. */
function slicePanes(left: SliceResult | null, right: SliceResult | null, row: TreeRow): HTMLElement[] {
  const whole = (result: SliceResult | null) => !!result && result.exists && !result.truncated;
  let marked: Set<number>[] | null = null;
  if (row.kind !== 'value' && row.status !== 'same' && whole(left) && whole(right)) {
    marked = [new Set(), new Set()];
    let leftLine = 0;
    let rightLine = 0;
    for (const op of diffLines(left!.text, right!.text)) {
      if (op.kind === 'same') {
        leftLine++;
        rightLine++;
      } else if (op.kind === 'leftOnly') marked[0].add(leftLine++);
      else marked[1].add(rightLine++);
    }
  }
  return [slicePane('left', left, row, marked?.[0] ?? null), slicePane('right', right, row, marked?.[1] ?? null)];
}

function slicePane(side: DocumentSide, result: SliceResult | null, row: TreeRow, marked: Set<number> | null): HTMLElement {
  const text = h('pre', { className: 'slice-text', tabindex: '0' });
  let note: HTMLElement | null = null;
  if (!result || !result.exists) {
    text.classList.add('gone');
    const onlyOther = side === 'left' ? row.status === 'rightOnly' : row.status === 'leftOnly';
    text.textContent = onlyOther ? `not in the ${side} document` : '';
  } else if (marked && marked.size > 0) {
    // The text stays the same characters; only the differing lines get a mark.
    result.text.split('\n').forEach((line, index, lines) => {
      text.append(marked.has(index) ? h('span', { className: `line differs ${side}` }, line) : line, index + 1 < lines.length ? '\n' : '');
    });
  } else {
    text.textContent = result.text;
    if (result.truncated) note = h('div', { className: 'truncated', 'data-role': 'truncated' }, `Showing the first ${formatBytes(result.text.length)} of ${formatBytes(result.totalBytes)}.`);
  }
  return h('div', { className: `slice ${side}` }, h('div', { className: 'slice-head' }, h('span', { className: 'side-tag' }, side === 'left' ? 'Left' : 'Right'), note), text);
}
