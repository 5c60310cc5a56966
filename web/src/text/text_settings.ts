// The text options and ignore rules a user chose last, kept in the page's local storage so
// that the next comparison (this window or a later one) starts with them. Unreadable or
// missing settings give the defaults; a failed write is not an error worth a banner.
import { noRules, type IgnoreRules } from './ignore_rules';
import { noIgnoring, type TextOptions } from './line_diff';

const kKey = 'zentrel.text.settings';

export interface TextSettings {
  options: TextOptions;
  rules: IgnoreRules;
}

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

/** The saved settings, each field checked, with the defaults for what is missing. */
export function loadTextSettings(defaults: TextOptions = noIgnoring, store: Storage | null = storage()): TextSettings {
  let saved: Record<string, unknown> = {};
  try {
    const parsed: unknown = JSON.parse(store?.getItem(kKey) ?? '{}');
    if (parsed && typeof parsed === 'object') saved = parsed as Record<string, unknown>;
  } catch {
    saved = {};
  }
  const flag = (from: unknown, name: string, fallback: boolean) => {
    const value = from && typeof from === 'object' ? (from as Record<string, unknown>)[name] : undefined;
    return typeof value === 'boolean' ? value : fallback;
  };
  const patterns = saved.rules && typeof saved.rules === 'object' ? (saved.rules as Record<string, unknown>).patterns : undefined;
  return {
    options: {
      ignoreWhitespace: flag(saved.options, 'ignoreWhitespace', defaults.ignoreWhitespace),
      ignoreCase: flag(saved.options, 'ignoreCase', defaults.ignoreCase),
      ignoreLineEndings: flag(saved.options, 'ignoreLineEndings', defaults.ignoreLineEndings),
    },
    rules: {
      blankLines: flag(saved.rules, 'blankLines', noRules.blankLines),
      comments: flag(saved.rules, 'comments', noRules.comments),
      patterns: Array.isArray(patterns) ? patterns.filter((pattern): pattern is string => typeof pattern === 'string') : [],
    },
  };
}

export function saveTextSettings(settings: TextSettings, store: Storage | null = storage()): void {
  try {
    store?.setItem(kKey, JSON.stringify(settings));
  } catch {
    // Private mode or a full store: the choice lasts for this page only.
  }
}
