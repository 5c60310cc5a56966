// Saving the folder report: the save dialog offers an HTML page and a CSV table (a chosen
// name ending in .csv gets the table), the file is written by the host, and a banner says
// where and how many entries went in, or why nothing was written.
import { encodeBase64 } from '../shared/base64';
import { formatBytes, plural } from '../shared/format';
import type { CodePage } from './code_state';
import { folderReportCsv, folderReportHtml } from './folder_report';
import { kShowAll, visibleRows, type FolderNode } from './folder_model';

const kKindWords = { different: 'different', leftOnly: 'left only', rightOnly: 'right only', same: 'same' } as const;

/** Which entries the tree's choices leave out, in words; "" when it lists them all. */
export function filterWords(shown: ReadonlySet<keyof typeof kKindWords>, hideSame: boolean): string {
  const kept = [...kShowAll].filter((kind) => shown.has(kind) && !(hideSame && kind === 'same'));
  if (kept.length === kShowAll.size) return '';
  if (kept.length === 0) return 'no entries (every kind left out)';
  return `only ${kept.map((kind) => kKindWords[kind]).join(', ')} entries`;
}

export async function exportFolderReport(page: CodePage): Promise<void> {
  const { state, frame } = page;
  const session = state.session;
  if (!session || state.busy) return;
  let target: string | null;
  try {
    target = await frame.api.saveFile(
      'Save the folder report',
      `folders-${session.left.name}-${session.right.name}.html`,
      [
        { name: 'HTML page', spec: '*.html;*.htm' },
        { name: 'CSV table', spec: '*.csv' },
      ],
      'html',
    );
  } catch (error) {
    frame.banners.error('The save dialog failed', error);
    return;
  }
  if (!target) return;
  // Every folder open: the report lists what the choices keep, not what happens to be open.
  const allOpen = new Set<string>();
  const visit = (node: FolderNode) => node.children.forEach((child) => child.dir && (allOpen.add(child.path), visit(child)));
  visit(state.root);
  const nodes = visibleRows(state.root, allOpen, state.hideSame, state.shown).map((row) => row.node);
  const csv = /\.csv$/i.test(target);
  const text = csv
    ? folderReportCsv(nodes)
    : folderReportHtml(nodes, {
        leftPath: session.left.path,
        rightPath: session.right.path,
        comparedAt: state.comparedAt,
        comparedBy: state.comparedBy,
        filter: filterWords(state.shown, state.hideSame),
        counts: state.root.counts,
      });
  try {
    const reply = await frame.bridge.request('writeSavedFile', { path: target, dataBase64: encodeBase64(new TextEncoder().encode(text)) });
    frame.banners.show('ok', csv ? 'Saved the CSV table' : 'Saved the report', `${plural(nodes.length, 'entry', 'entries')}, ${formatBytes(Number(reply.size ?? text.length))} written to ${target}.`, { key: 'report' });
  } catch (error) {
    frame.banners.error('Could not save the report', error);
  }
}
