// Recent comparisons, remembered in the web view's local storage (newest first, no
// duplicates). Storage can be unavailable; then nothing is remembered and nothing fails.

export interface RecentEntry {
  left: string;
  right: string;
  page: string;
  kind: string;
  when: number;
}

const kKey = 'zentrel.recent';
const kMax = 12;

export function readRecent(storage: Storage | null = safeStorage()): RecentEntry[] {
  if (!storage) return [];
  try {
    const parsed = JSON.parse(storage.getItem(kKey) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    return parsed.filter(
      (entry): entry is RecentEntry =>
        entry && typeof entry.left === 'string' && typeof entry.right === 'string' && typeof entry.page === 'string',
    );
  } catch {
    return [];
  }
}

export function rememberRecent(entry: Omit<RecentEntry, 'when'>, storage: Storage | null = safeStorage(), now = Date.now()): RecentEntry[] {
  const list = readRecent(storage).filter((old) => !(old.left === entry.left && old.right === entry.right && old.page === entry.page));
  list.unshift({ ...entry, when: now });
  const kept = list.slice(0, kMax);
  try {
    storage?.setItem(kKey, JSON.stringify(kept));
  } catch {
    // A full or refused storage only loses the history.
  }
  return kept;
}

export function forgetRecent(storage: Storage | null = safeStorage()): void {
  try {
    storage?.removeItem(kKey);
  } catch {
    // Nothing to forget then.
  }
}

function safeStorage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}
