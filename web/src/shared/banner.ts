// Messages at the top of the content: failures with the system's text and what to do
// next, and confirmations of finished work. Never alert() boxes.
import { CommandError } from '../bridge';
import { h, replaceChildren } from './dom';

export type BannerKind = 'error' | 'info' | 'ok';

// A confirmation of finished work closes by itself after this long, unless the pointer or
// the focus is on it; errors and notes stay until dismissed.
const kOkBannerMs = 8000;

export interface BannerAction {
  label: string;
  run: () => void;
}

export interface BannerHandle {
  close(): void;
}

/** What a user can do about a failure code (and its message), where there is something to say. */
export function hintFor(code: string, message = ''): string | null {
  switch (code) {
    case 'DUCKDB_MISSING':
      return 'DuckDB, Parquet and CSV files need the DuckDB runtime: place libduckdb.so next to the zentrel program (or in third_party/duckdb/), then open the files again.';
    case 'FILE_NOT_FOUND':
    case 'IO_ERROR':
      return 'Check that the file exists and can be read, then choose it again.';
    case 'PARSE_ERROR':
      return /\bline \d+/i.test(message)
        ? 'The file is not valid JSON or NDJSON. Fix the text at the position named above, then open it again.'
        : 'The file is not valid JSON or NDJSON. Fix the text, then open it again.';
    case 'INSPECT_FAILED':
      return 'The file could not be read as a database. Check that it is a SQLite, DuckDB, Parquet or CSV file.';
    case 'NO_HOST':
      return 'Start the page from the Zentrel Desktop window.';
    case 'DIALOG_FAILED':
    case 'DIALOG_ERROR':
      return 'Type or paste the path instead.';
    default:
      return null;
  }
}

export function describeError(error: unknown): { code: string; message: string } {
  if (error instanceof CommandError) return { code: error.code, message: error.message };
  if (error instanceof Error) return { code: 'ERROR', message: error.message };
  return { code: 'ERROR', message: String(error) };
}

export class Banners {
  constructor(private readonly area: HTMLElement) {}

  show(kind: BannerKind, title: string, message = '', options: { hint?: string | null; actions?: BannerAction[]; key?: string } = {}): BannerHandle {
    if (options.key) this.area.querySelector(`[data-key="${CSS.escape(options.key)}"]`)?.remove();
    const icon = kind === 'error' ? '⚠' : kind === 'ok' ? '✓' : 'ℹ';
    const banner = h('div', { className: `banner ${kind}`, role: kind === 'error' ? 'alert' : 'status', 'data-key': options.key });
    const close = () => banner.remove();
    replaceChildren(
      banner,
      h('span', { className: 'banner-icon', 'aria-hidden': 'true' }, icon),
      h(
        'div',
        { className: 'banner-body' },
        h('div', { className: 'banner-title' }, title),
        message ? h('div', { className: 'banner-message' }, message) : null,
        options.hint ? h('div', { className: 'banner-hint' }, options.hint) : null,
      ),
      ...(options.actions ?? []).map((action) =>
        h('button', { type: 'button', onclick: () => { close(); action.run(); } }, action.label),
      ),
      h('button', { type: 'button', className: 'ghost icon', title: 'Dismiss', 'aria-label': 'Dismiss', onclick: close }, '✕'),
    );
    this.area.appendChild(banner);
    if (kind === 'ok') {
      const timer = window.setInterval(() => {
        if (banner.matches(':hover, :focus-within')) return;
        window.clearInterval(timer);
        close();
      }, kOkBannerMs);
    }
    return { close };
  }

  /** Closes the banner shown with this key, when there is one. */
  dismiss(key: string): void {
    this.area.querySelector(`[data-key="${CSS.escape(key)}"]`)?.remove();
  }

  /** A failed command: its code, the system's message and a hint where one helps. */
  error(title: string, error: unknown, actions: BannerAction[] = []): BannerHandle {
    const { code, message } = describeError(error);
    const text = code && code !== 'ERROR' ? `${message} (${code})` : message;
    return this.show('error', title, text, { hint: hintFor(code, message), actions, key: `error:${title}` });
  }

  clear(): void {
    this.area.textContent = '';
  }
}
