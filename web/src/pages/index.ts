// The launcher: choose what to compare, pick or type the two sides, see the kinds
// recognised, and start the comparison on the page for that kind. Launch files given to
// the program decide the page at once.
import { pageBridge } from '../bridge';
import { Api, type DroppedFile, type FileFilter } from '../api';
import { Banners } from '../shared/banner';
import { h, replaceChildren } from '../shared/dom';
import { acceptFileDrops } from '../shared/file_drop';
import { baseName, formatBytes } from '../shared/format';
import { comparePageUrl, kindOfPath, pageOfKind, type CompareKind } from '../shared/kinds';
import { forgetRecent, pinRecent, readRecent, removeRecent } from '../shared/recent';
import '../shared/theme.css';
import './index.css';

interface KindChoice {
  kind: CompareKind;
  title: string;
  detail: string;
  icon: string;
  filters: FileFilter[];
  /** Whether its sides may be folders: then a folder dialog is offered beside the file one. */
  folders: boolean;
}

const allFiles: FileFilter = { name: 'All files', spec: '*' };

const choices: KindChoice[] = [
  {
    kind: 'database',
    title: 'Databases',
    detail: 'SQLite, DuckDB, Parquet, CSV/TSV',
    icon: '▦',
    filters: [{ name: 'Databases and tables', spec: '*.db;*.sqlite;*.sqlite3;*.db3;*.duckdb;*.ddb;*.parquet;*.pq;*.csv;*.tsv' }, allFiles],
    folders: false,
  },
  {
    kind: 'data',
    title: 'JSON data',
    detail: 'JSON, NDJSON/JSONL, XML, YAML',
    icon: '{ }',
    filters: [{ name: 'Data documents', spec: '*.json;*.jsonc;*.ndjson;*.jsonl;*.xml;*.yaml;*.yml' }, allFiles],
    folders: false,
  },
  { kind: 'folder', title: 'Folders or code', detail: 'Two folders, or two source files', icon: '⌸', filters: [allFiles], folders: true },
  { kind: 'text', title: 'Text', detail: 'Plain text, logs, Markdown', icon: '¶', filters: [{ name: 'Text files', spec: '*.txt;*.log;*.md' }, allFiles], folders: false },
  {
    kind: 'spreadsheet',
    title: 'Spreadsheets',
    detail: 'Excel workbooks',
    icon: '▤',
    filters: [{ name: 'Workbooks', spec: '*.xlsx;*.xls' }, allFiles],
    folders: false,
  },
];

const bridge = pageBridge();
const api = new Api(bridge);

let chosen: KindChoice = choices[0];
let chosenByUser = false;
const picked: Record<'left' | 'right', { folder: boolean; size?: number }> = { left: { folder: false }, right: { folder: false } };

const bannerArea = h('div', { className: 'banner-area' });
const banners = new Banners(bannerArea);
const versionText = h('span', { id: 'version', className: 'muted' }, 'version …');

const cards = choices.map((choice) =>
  h(
    'button',
    { type: 'button', className: 'kind-card', role: 'radio', 'data-kind': choice.kind, 'aria-checked': 'false', onclick: () => choose(choice, true) },
    h('span', { className: 'kind-icon', 'aria-hidden': 'true' }, choice.icon),
    h('span', { className: 'kind-title' }, choice.title),
    h('span', { className: 'kind-detail' }, choice.detail),
  ),
);

function sideRow(side: 'left' | 'right') {
  const input = h('input', {
    type: 'text',
    id: `${side}-path`,
    className: 'path-input',
    placeholder: side === 'left' ? 'Left file or folder: type, paste or browse' : 'Right file or folder: type, paste or browse',
    spellcheck: 'false',
    autocomplete: 'off',
    'aria-label': `${side === 'left' ? 'Left' : 'Right'} path`,
  });
  const browse = h('button', { type: 'button', id: `${side}-browse` }, 'Browse…');
  const browseFolder = h('button', { type: 'button', id: `${side}-browse-folder`, hidden: true }, 'Folder…');
  const recognised = h('div', { className: 'recognised', id: `${side}-kind`, 'aria-live': 'polite' });
  input.addEventListener('input', () => {
    picked[side] = { folder: false };
    update();
  });
  browse.addEventListener('click', () => browseSide(side, false));
  browseFolder.addEventListener('click', () => browseSide(side, true));
  const row = h(
    'div',
    { className: `side-row ${side}` },
    h('span', { className: 'side-tag' }, side === 'left' ? 'Left' : 'Right'),
    h('div', { className: 'side-input' }, input, recognised),
    h('div', { className: 'side-browse' }, browse, browseFolder),
  );
  return { row, input, browse, browseFolder, recognised };
}

const left = sideRow('left');
const right = sideRow('right');
const swap = h('button', { type: 'button', id: 'swap', title: 'Swap left and right' }, '⇅ Swap sides');
const compare = h('button', { type: 'button', className: 'primary', id: 'compare' }, 'Compare');
const compareNote = h('div', { className: 'muted', id: 'compare-note' });
const recentList = h('div', { className: 'recent-list', id: 'recent' });

swap.addEventListener('click', () => {
  [left.input.value, right.input.value] = [right.input.value, left.input.value];
  [picked.left, picked.right] = [picked.right, picked.left];
  update();
});
compare.addEventListener('click', () => start());

function takeDropped(side: 'left' | 'right', file: DroppedFile): void {
  (side === 'left' ? left : right).input.value = file.path;
  picked[side] = { folder: file.folder, size: file.folder ? undefined : file.size };
}

// Two files dropped anywhere are the two sides; one file dropped onto a side is that side,
// and dropped elsewhere it fills the left side, or the right once the left is chosen.
function dropFiles(files: DroppedFile[], onto?: 'left' | 'right'): void {
  if (files.length >= 2) {
    takeDropped('left', files[0]);
    takeDropped('right', files[1]);
  } else {
    takeDropped(onto ?? (left.input.value.trim() ? 'right' : 'left'), files[0]);
  }
  update();
}
const dropError = (error: unknown) => banners.error('The dropped files could not be taken', error);
for (const side of ['left', 'right'] as const) {
  acceptFileDrops((side === 'left' ? left : right).row, { take: () => api.takeDroppedFiles(), onFiles: (files) => dropFiles(files, side), onError: dropError });
}
acceptFileDrops(document.body, { take: () => api.takeDroppedFiles(), onFiles: (files) => dropFiles(files), onError: dropError });
for (const input of [left.input, right.input]) {
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') start();
  });
}

function choose(choice: KindChoice, byUser: boolean): void {
  chosen = choice;
  if (byUser) chosenByUser = true;
  for (const card of cards) card.setAttribute('aria-checked', String(card.dataset.kind === choice.kind));
  for (const row of [left, right]) {
    const side = row === left ? 'left' : 'right';
    row.browse.textContent = choice.folders ? 'File…' : 'Browse…';
    row.browse.title = choice.folders ? `Choose the ${side} file` : '';
    row.browseFolder.hidden = !choice.folders;
    row.browseFolder.title = `Choose the ${side} folder`;
  }
  update();
}

function describe(side: 'left' | 'right'): string {
  const path = (side === 'left' ? left.input : right.input).value.trim();
  if (!path) return '';
  const info = kindOfPath(path, picked[side].folder);
  const size = picked[side].size;
  return `${info.label}${size ? ` · ${formatBytes(size)}` : ''}`;
}

/** The page the two paths go to: the chosen kind, or what the files are when recognised. */
function targetPage(): { page: string; note: string } {
  const leftPath = left.input.value.trim();
  const rightPath = right.input.value.trim();
  const leftKind = leftPath ? kindOfPath(leftPath, picked.left.folder) : null;
  const rightKind = rightPath ? kindOfPath(rightPath, picked.right.folder) : null;
  if (leftKind && rightKind && leftKind.kind !== rightKind.kind && leftKind.kind !== 'code' && rightKind.kind !== 'code') {
    return { page: pageOfKind[chosen.kind], note: `The sides are of different kinds (${leftKind.label}, ${rightKind.label}); they are compared as ${chosen.title.toLowerCase()}.` };
  }
  return { page: pageOfKind[chosen.kind], note: '' };
}

function update(): void {
  const leftPath = left.input.value.trim();
  const rightPath = right.input.value.trim();
  // A recognised file kind picks its card until the user picks one.
  if (!chosenByUser) {
    const detected = [rightPath, leftPath].map((path) => (path ? kindOfPath(path) : null)).find((info) => info && info.kind !== 'code');
    if (detected && detected.kind !== chosen.kind) {
      const choice = choices.find((c) => c.kind === detected.kind);
      if (choice) {
        chosen = choice;
        for (const card of cards) card.setAttribute('aria-checked', String(card.dataset.kind === choice.kind));
      }
    }
  }
  left.recognised.textContent = describe('left');
  right.recognised.textContent = describe('right');
  compare.disabled = !leftPath || !rightPath;
  const target = targetPage();
  compareNote.textContent = target.note || (leftPath && rightPath ? `Opens the ${chosen.title.toLowerCase()} comparison.` : 'Choose both sides to compare.');
}

async function browseSide(side: 'left' | 'right', folder: boolean): Promise<void> {
  const row = side === 'left' ? left : right;
  try {
    const file = await api.pickFile(folder ? `Choose the ${side} folder` : `Choose the ${side} file`, folder ? [] : chosen.filters, folder);
    if (!file) return;
    row.input.value = file.path;
    picked[side] = { folder, size: folder ? undefined : file.size };
    update();
  } catch (error) {
    banners.error('The file dialog failed', error);
  }
}

// The page records the comparison once it has opened, so a failed one is not listed.
function go(page: string, leftPath: string, rightPath: string): void {
  location.href = comparePageUrl(page, leftPath, rightPath);
}

function start(): void {
  const leftPath = left.input.value.trim();
  const rightPath = right.input.value.trim();
  if (!leftPath || !rightPath) {
    banners.show('info', 'Choose both sides', 'Pick or type a left and a right path first.', { key: 'missing' });
    return;
  }
  if (picked.left.folder !== picked.right.folder) {
    const [folderSide, fileSide] = picked.left.folder ? ['left', 'right'] : ['right', 'left'];
    banners.show('error', 'A folder and a file', `The ${folderSide} side is a folder and the ${fileSide} side a file: choose two files or two folders.`, { key: 'missing' });
    return;
  }
  go(targetPage().page, leftPath, rightPath);
}

function renderRecent(): void {
  const entries = readRecent();
  if (entries.length === 0) {
    replaceChildren(recentList, h('div', { className: 'muted recent-empty' }, 'Comparisons you start appear here.'));
    return;
  }
  replaceChildren(
    recentList,
    ...entries.map((entry) => {
      const choice = choices.find((c) => pageOfKind[c.kind] === entry.page);
      const names = `${baseName(entry.left)} and ${baseName(entry.right)}`;
      return h(
        'div',
        { className: `recent-row${entry.pinned ? ' pinned' : ''}` },
        h(
          'button',
          {
            type: 'button',
            className: 'recent-item',
            title: `${entry.left}\n${entry.right}`,
            onclick: () => go(entry.page, entry.left, entry.right),
          },
          h('span', { className: 'kind-icon small', 'aria-hidden': 'true' }, choice?.icon ?? '•'),
          h('span', { className: 'recent-names' }, h('strong', null, baseName(entry.left)), h('span', { className: 'muted' }, ' ↔ '), h('strong', null, baseName(entry.right))),
          h('span', { className: 'muted recent-when' }, new Date(entry.when).toLocaleString()),
        ),
        h(
          'button',
          {
            type: 'button',
            className: 'ghost icon recent-pin',
            title: entry.pinned ? `Unpin ${names}` : `Pin ${names} to the top`,
            'aria-label': entry.pinned ? `Unpin ${names}` : `Pin ${names}`,
            'aria-pressed': String(!!entry.pinned),
            onclick: () => {
              pinRecent(entry, !entry.pinned);
              renderRecent();
            },
          },
          entry.pinned ? '★' : '☆',
        ),
        h(
          'button',
          {
            type: 'button',
            className: 'ghost icon recent-remove',
            title: `Remove ${names} from the list`,
            'aria-label': `Remove ${names}`,
            onclick: () => {
              removeRecent(entry);
              renderRecent();
            },
          },
          '✕',
        ),
      );
    }),
  );
}

const clearRecent = h('button', { type: 'button', className: 'ghost', id: 'clear-recent' }, 'Clear');
clearRecent.addEventListener('click', () => {
  forgetRecent();
  renderRecent();
});

document.body.classList.add('launcher');
document.body.replaceChildren(
  h(
    'header',
    { className: 'launcher-head' },
    h('div', { className: 'brand' }, h('span', { className: 'brand-mark' }), h('span', null, 'Zentrel Desktop')),
    h('span', { className: 'spacer' }),
    versionText,
  ),
  bannerArea,
  h(
    'main',
    { className: 'launcher-main' },
    h('section', { className: 'launcher-card' },
      h('h1', null, 'Compare two files or folders'),
      h('div', { className: 'kind-cards', role: 'radiogroup', 'aria-label': 'What to compare' }, ...cards),
      h('div', { className: 'sides' }, left.row, right.row),
      h('div', { className: 'start-row' }, compareNote, h('span', { className: 'spacer' }), swap, compare),
    ),
    h('section', { className: 'launcher-card recent' },
      h('div', { className: 'recent-head' }, h('h2', null, 'Recent comparisons'), h('span', { className: 'spacer' }), clearRecent),
      recentList,
    ),
  ),
);

choose(choices[0], false);
renderRecent();

async function startUp(): Promise<void> {
  if (!bridge.connected) {
    banners.error('Not connected', new Error('This page needs the Zentrel Desktop window: the native side is not reachable here.'));
    versionText.textContent = '';
    return;
  }
  try {
    const files = await api.launchFiles();
    if (files.left && files.right) {
      const info = kindOfPath(files.right.path);
      const page = info.kind === 'code' ? kindOfPath(files.left.path).page : info.page;
      go(page, files.left.path, files.right.path);
      return;
    }
    const only = files.left ?? files.right;
    if (only) {
      left.input.value = only.path;
      picked.left = { folder: false, size: only.size };
      update();
    }
  } catch (error) {
    banners.error('Could not read the launch files', error);
  }
  try {
    const info = await api.appInfo();
    versionText.textContent = `version ${info.version} · ${info.platform}`;
  } catch (error) {
    versionText.textContent = '';
    banners.error('Could not read the application version', error);
  }
}

void startUp();
