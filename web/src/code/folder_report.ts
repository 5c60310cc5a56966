// The folder comparison as a report to keep or send: a self-contained HTML page (its styles
// inline, statuses in words beside their symbols, light and dark colours, light in print)
// and a CSV table with one line per entry. Both are built from the rows the tree lists
// with every folder open, so the report holds what the "Show" choices keep.
import { formatBytes, formatCount, plural } from '../shared/format';
import { statusLook } from '../shared/status';
import type { Counts, FolderNode } from './folder_model';

export interface ReportInfo {
  leftPath: string;
  rightPath: string;
  /** When the comparison was made, in ms since 1970. */
  comparedAt: number;
  comparedBy: 'sizeTime' | 'content';
  /** Which entries the report leaves out, in words ("equal entries hidden"), or "". */
  filter: string;
  counts: Counts;
}

/**
 * One entry's status in words: "left only", "binary, differs", "renamed to b.txt" (the
 * other name in the same folder), "moved to src/a.txt" (the same name in another folder).
 */
/** A renamed or moved file's tie to its other half: "renamed to", and that half's name (its path when in another folder). */
export function partnerWords(node: FolderNode): { relation: string; other: string } | null {
  const partner = node.partner;
  if (!partner) return null;
  const verb = partner.name === node.name ? 'moved' : 'renamed';
  return { relation: `${verb} ${node.left ? 'to' : 'from'}`, other: partner.parent === node.parent ? partner.name : partner.path };
}

export function statusWords(node: FolderNode): string {
  const partner = partnerWords(node);
  if (partner) return `${partner.relation} ${partner.other}`;
  if (node.note) return node.note;
  if (node.status === 'binary') return 'binary, differs';
  if (node.status === 'pending') return 'not compared';
  return statusLook(node.status).label;
}

// A file name may hold any character but "/" and NUL: quoted when it holds a separator, a
// quote or a line break, with its quotes doubled.
function csvField(value: string): string {
  return /[",\r\n]/.test(value) ? `"${value.replace(/"/g, '""')}"` : value;
}

const isoTime = (ms: number | undefined) => (ms ? new Date(ms).toISOString() : '');

/** The CSV table: a header line, then one line per entry with sizes in bytes and UTC times. */
export function folderReportCsv(nodes: FolderNode[]): string {
  const lines = [['Path', 'Kind', 'Status', 'Left size', 'Left modified', 'Right size', 'Right modified'].join(',')];
  for (const node of nodes) {
    const side = (entry: FolderNode['left']) => (entry ? [entry.dir ? '' : String(entry.size), isoTime(entry.mtime)] : ['', '']);
    lines.push([node.path, node.dir ? 'folder' : 'file', statusWords(node), ...side(node.left), ...side(node.right)].map(csvField).join(','));
  }
  return `${lines.join('\r\n')}\r\n`;
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (character) => `&#${character.charCodeAt(0)};`);
}

// Light and dark colours of the statuses, the page's own; print always takes the light ones,
// and the status words carry the meaning where a printer drops the fills.
const kStyle = `
:root { color-scheme: light dark; --text: #1d232b; --muted: #5d6875; --surface: #ffffff; --head: #eef1f5; --border: #d5dbe2;
  --same: #5d6875; --changed-fill: #fff4d6; --changed-text: #7a5200; --left-fill: #fde4e4; --left-text: #9b1c1c;
  --right-fill: #dff5e3; --right-text: #17652b; --type-fill: #efe5fb; --type-text: #62289c; --grey-fill: #eceff2; --grey-text: #4a5561; }
@media (prefers-color-scheme: dark) {
  :root { --text: #e3e8ee; --muted: #9aa5b1; --surface: #16191d; --head: #22272e; --border: #3a414a;
    --same: #9aa5b1; --changed-fill: #3b3016; --changed-text: #f1cf7c; --left-fill: #43201f; --left-text: #ffaaa5;
    --right-fill: #1c3a25; --right-text: #96e0a8; --type-fill: #2e2340; --type-text: #d2b0ff; --grey-fill: #2a2f36; --grey-text: #c0c8d0; }
}
@media print {
  :root { color-scheme: light; --text: #000000; --muted: #444444; --surface: #ffffff; --head: #eeeeee; --border: #999999;
    --same: #444444; --changed-fill: #fff4d6; --changed-text: #5c3d00; --left-fill: #fde4e4; --left-text: #7a1010;
    --right-fill: #dff5e3; --right-text: #0f4a1f; --type-fill: #efe5fb; --type-text: #4a1c78; --grey-fill: #eeeeee; --grey-text: #333333; }
  body { margin: 0; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
}
body { font: 13px/1.45 system-ui, sans-serif; color: var(--text); background: var(--surface); margin: 24px; }
h1 { font-size: 18px; margin: 0 0 8px; }
dl { display: grid; grid-template-columns: max-content 1fr; gap: 2px 12px; margin: 0 0 12px; }
dt { color: var(--muted); }
dd { margin: 0; font-family: ui-monospace, monospace; word-break: break-all; }
.summary { margin: 0 0 12px; }
table { border-collapse: collapse; width: 100%; }
th, td { border: 1px solid var(--border); padding: 3px 8px; text-align: left; vertical-align: top; }
th { background: var(--head); }
td.size, th.size { text-align: right; white-space: nowrap; }
td.time { white-space: nowrap; color: var(--muted); }
td.name { font-family: ui-monospace, monospace; word-break: break-all; }
td.name.folder { font-weight: 600; }
.sym { font-family: ui-monospace, monospace; font-weight: 700; display: inline-block; width: 1.2em; }
tr.same td.status { color: var(--same); }
tr.different td.status { background: var(--changed-fill); color: var(--changed-text); }
tr.leftOnly td.status { background: var(--left-fill); color: var(--left-text); }
tr.rightOnly td.status { background: var(--right-fill); color: var(--right-text); }
tr.renamed td.status { background: var(--type-fill); color: var(--type-text); }
tr.binary td.status { background: var(--grey-fill); color: var(--grey-text); }
`;

function timeText(ms: number | undefined): string {
  return ms ? new Date(ms).toLocaleString(undefined, { year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', second: '2-digit' }) : '';
}

/** The HTML report: both roots, when and how they were compared, the counts, then every entry. */
export function folderReportHtml(nodes: FolderNode[], info: ReportInfo): string {
  const counts = info.counts;
  const renamedPairs = counts.renamed / 2;
  const differing = counts.different + counts.binary + counts.leftOnly + counts.rightOnly + renamedPairs;
  const summary = [
    plural(differing, 'differing file'),
    `${formatCount(counts.different)} different`,
    `${formatCount(counts.leftOnly)} left only`,
    `${formatCount(counts.rightOnly)} right only`,
    `${formatCount(renamedPairs)} renamed`,
    `${formatCount(counts.binary)} binary`,
    `${formatCount(counts.same)} same`,
  ].join(' · ');
  const side = (entry: FolderNode['left']) =>
    entry ? `<td class="size">${entry.dir ? 'folder' : escapeHtml(formatBytes(entry.size))}</td><td class="time">${escapeHtml(timeText(entry.mtime))}</td>` : '<td class="size"></td><td class="time"></td>';
  const rows = nodes.map((node) => {
    const look = statusLook(node.status === 'binary' ? 'unavailable' : node.status);
    return (
      `<tr class="${node.status}"><td class="name${node.dir ? ' folder' : ''}" style="padding-left:${8 + node.depth * 16}px">${escapeHtml(node.path)}${node.dir ? '/' : ''}</td>` +
      `${side(node.left)}${side(node.right)}<td class="status"><span class="sym" aria-hidden="true">${escapeHtml(look.symbol)}</span>${escapeHtml(statusWords(node))}</td></tr>`
    );
  });
  return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Folder comparison: ${escapeHtml(info.leftPath)} and ${escapeHtml(info.rightPath)}</title>
<style>${kStyle}</style>
</head>
<body>
<h1>Folder comparison</h1>
<dl>
<dt>Left</dt><dd>${escapeHtml(info.leftPath)}</dd>
<dt>Right</dt><dd>${escapeHtml(info.rightPath)}</dd>
<dt>Compared</dt><dd>${escapeHtml(timeText(info.comparedAt))}, by ${info.comparedBy === 'sizeTime' ? 'size and modification time' : 'content'}</dd>
${info.filter ? `<dt>Listed</dt><dd>${escapeHtml(info.filter)}</dd>\n` : ''}</dl>
<p class="summary"><strong>${escapeHtml(summary)}</strong></p>
<table>
<thead><tr><th>Name</th><th class="size">Left size</th><th>Left modified</th><th class="size">Right size</th><th>Right modified</th><th>Status</th></tr></thead>
<tbody>
${rows.join('\n')}
</tbody>
</table>
</body>
</html>
`;
}
