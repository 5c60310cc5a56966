// Recent comparisons, remembered in the web view's local storage: pinned ones first, then
// the newest, no duplicates; pinned entries are never dropped for new ones. Storage can be
// unavailable; then nothing is remembered and nothing fails.

export interface RecentEntry {
  left: string;
  right: string;
  page: string;
  kind: string;
  when: number;
  pinned?: boolean;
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

const same = (a: Omit<RecentEntry, 'when'>, b: Omit<RecentEntry, 'when'>) => a.left === b.left && a.right === b.right && a.page === b.page;

export function rememberRecent(entry: Omit<RecentEntry, 'when'>, storage: Storage | null = safeStorage(), now = Date.now()): RecentEntry[] {
  const old = readRecent(storage);
  const pinned = old.find((known) => same(known, entry))?.pinned;
  return store([{ ...entry, when: now, pinned: pinned || undefined }, ...old.filter((known) => !same(known, entry))], storage);
}

/** Pins or unpins one entry; pinned entries are listed first. */
export function pinRecent(entry: Omit<RecentEntry, 'when'>, pinned: boolean, storage: Storage | null = safeStorage()): RecentEntry[] {
  return store(readRecent(storage).map((known) => (same(known, entry) ? { ...known, pinned: pinned || undefined } : known)), storage);
}

export function removeRecent(entry: Omit<RecentEntry, 'when'>, storage: Storage | null = safeStorage()): RecentEntry[] {
  return store(readRecent(storage).filter((known) => !same(known, entry)), storage);
}

function store(entries: RecentEntry[], storage: Storage | null): RecentEntry[] {
  const pinned = entries.filter((entry) => entry.pinned);
  const others = entries.filter((entry) => !entry.pinned);
  const kept = [...pinned, ...others.slice(0, Math.max(0, kMax - pinned.length))];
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
