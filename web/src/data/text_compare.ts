// XML and YAML files on the data page: read through the file bridge (which serves the
// files the program was started with) and shown as aligned lines side by side.
import type { Bridge } from '../bridge';
import type { Banners } from '../shared/banner';
import { h, replaceChildren } from '../shared/dom';
import { FileSides } from '../shared/file_sides';
import { formatCount } from '../shared/format';
import { Shortcuts, withKeys } from '../shared/keys';
import type { LaunchPaths } from '../shared/launch';
import { alignLines, diffLines, type AlignedLine } from '../shared/line_diff';
import type { ProgressStrip } from '../shared/progress';
import type { StatusBar } from '../shared/status_bar';
import { statusLook } from '../shared/status';
import { VirtualList } from '../shared/virtual_list';

interface TextContext {
  bridge: Bridge;
  banners: Banners;
  content: HTMLElement;
  statusBar: StatusBar;
  toolRow: HTMLElement;
  paths: LaunchPaths;
  progress: ProgressStrip;
}

/** Resolves true once both files were read and are shown. */
export async function showTextComparison(context: TextContext): Promise<boolean> {
  const { bridge, banners, content, statusBar, toolRow, paths, progress } = context;
  replaceChildren(toolRow, h('span', { className: 'muted' }, 'XML and YAML are compared as text, line by line.'));
  progress.start('Reading both files…');
  let left: string;
  let right: string;
  try {
    // The file bridge serves only the two files the program was started with.
    const files = new FileSides(bridge);
    const roots = await files.session();
    if (!roots || roots.left.path !== paths.left || roots.right.path !== paths.right) {
      throw new Error('Text comparison reads the two files the program was started with. Start Zentrel with these files (zentrel --left FILE --right FILE) to compare them.');
    }
    const decoder = new TextDecoder('utf-8');
    left = decoder.decode((await files.read('left')).bytes);
    right = decoder.decode((await files.read('right')).bytes);
    progress.done();
  } catch (error) {
    progress.done();
    banners.error('Could not read the files', error);
    replaceChildren(content, h('div', { className: 'empty' }, h('h2', null, 'The files could not be read'), h('a', { className: 'button', href: 'index.html' }, 'Choose files…')));
    return false;
  }
  // A final line feed ends the last line; it does not start an empty one.
  const trim = (text: string) => (text.endsWith('\n') ? text.slice(0, -1) : text);
  const lines = alignLines(diffLines(trim(left), trim(right)));
  const differences: number[] = [];
  lines.forEach((line, index) => {
    if (line.status !== 'same' && (index === 0 || lines[index - 1].status === 'same')) differences.push(index);
  });
  let current = -1;
  const cell = (text: string | null, number: number | null, side: string) =>
    h('div', { className: `text-cell ${side}${text === null ? ' gone' : ''}` }, h('span', { className: 'line-number' }, number === null ? '' : String(number)), h('span', { className: 'line-text' }, text ?? ''));
  const list = new VirtualList({
    rowHeight: 22,
    label: 'Lines side by side',
    className: 'text-lines',
    renderRow: (index) => {
      const line: AlignedLine = lines[index];
      return h(
        'div',
        { className: `vrow text-row status-${line.status}`, 'aria-selected': String(differences[current] === index) },
        h('span', { className: `sym ${statusLook(line.status).className}` }, line.status === 'same' ? '' : statusLook(line.status).symbol),
        cell(line.left, line.leftNumber, 'left'),
        cell(line.right, line.rightNumber, 'right'),
      );
    },
  });
  const go = (delta: number) => {
    if (differences.length === 0) return;
    current = (current + delta + differences.length) % differences.length;
    list.scrollToIndex(differences[current], 'center');
    list.refresh();
    statusBar.set('current', `Difference ${current + 1} of ${differences.length}`);
  };
  const prev = h('button', { type: 'button', id: 'prev-diff', title: withKeys('Previous difference', ['Shift+F7', 'Alt+ArrowUp']) }, '▲ Prev');
  const next = h('button', { type: 'button', id: 'next-diff', title: withKeys('Next difference', ['F7', 'Alt+ArrowDown']) }, '▼ Next');
  prev.addEventListener('click', () => go(-1));
  next.addEventListener('click', () => go(1));
  toolRow.append(h('span', { className: 'sep' }), prev, next);
  const shortcuts = new Shortcuts();
  shortcuts.add(['F7', 'Alt+ArrowDown'], () => go(1), true);
  shortcuts.add(['Shift+F7', 'Alt+ArrowUp'], () => go(-1), true);
  replaceChildren(content, list.element);
  list.setCount(lines.length);
  const changedLines = lines.filter((line) => line.status !== 'same').length;
  statusBar.set('counts', h('strong', null, `${formatCount(differences.length)} changed blocks`), ` · ${formatCount(changedLines)} lines differ of ${formatCount(lines.length)}`);
  return true;
}
