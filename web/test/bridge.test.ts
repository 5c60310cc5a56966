import { describe, expect, it } from 'vitest';
import { Bridge, CommandError, failureOf, isHostCommand, type Envelope, type WebViewChannel } from '../src/bridge';

/** A host stand-in: records what the page posts and lets the test answer. */
class FakeChannel implements WebViewChannel {
  posted: Record<string, unknown>[] = [];
  private listener: ((event: { data: unknown }) => void) | null = null;
  postMessage(message: unknown): void {
    this.posted.push(message as Record<string, unknown>);
  }
  addEventListener(_type: 'message', listener: (event: { data: unknown }) => void): void {
    this.listener = listener;
  }
  deliver(data: unknown): void {
    this.listener?.({ data });
  }
  lastId(): number {
    return this.posted[this.posted.length - 1].id as number;
  }
}

function setup() {
  const channel = new FakeChannel();
  return { channel, bridge: new Bridge(channel) };
}

describe('Bridge', () => {
  it('posts objects with distinct ids and resolves each reply by its id', async () => {
    const { channel, bridge } = setup();
    const first = bridge.send('ping');
    const second = bridge.send('db.open', { leftPath: 'a.db', rightPath: 'b.db' });
    expect(channel.posted).toHaveLength(2);
    const [a, b] = channel.posted;
    expect(a).toMatchObject({ type: 'ping' });
    expect(b).toMatchObject({ type: 'db.open', leftPath: 'a.db', rightPath: 'b.db' });
    expect(a.id).not.toEqual(b.id);
    channel.deliver({ type: 'opened', id: b.id, result: { kind: 'ok', items: [] } });
    channel.deliver({ type: 'pong', id: a.id, version: '0.1.0' });
    await expect(second).resolves.toMatchObject({ type: 'opened' });
    await expect(first).resolves.toMatchObject({ type: 'pong', version: '0.1.0' });
  });

  it('accepts replies delivered as JSON text and ignores foreign or broken messages', async () => {
    const { channel, bridge } = setup();
    const reply = bridge.send('ping');
    channel.deliver('not json');
    channel.deliver(42);
    channel.deliver({ id: channel.lastId() }); // no type
    channel.deliver({ type: 'pong', id: 999 }); // nobody asked
    channel.deliver(JSON.stringify({ type: 'pong', id: channel.lastId() }));
    await expect(reply).resolves.toMatchObject({ type: 'pong' });
  });

  it('hands progress events to the running worker command, not to host commands', async () => {
    const { channel, bridge } = setup();
    const seen: string[] = [];
    const compare = bridge.send('table.compare', { left: 't', right: 't' }, { onProgress: (e) => seen.push(`compare ${e.processed}`) });
    const compareId = channel.lastId();
    const dialog = bridge.send('pickFile', {}, { onProgress: () => seen.push('dialog') });
    const dialogId = channel.lastId();
    const page = bridge.send('table.page', {}, { onProgress: (e) => seen.push(`page ${e.processed}`) });
    const pageId = channel.lastId();
    channel.deliver({ type: 'progress', stage: 'table.compare', processed: 50000, total: 90000 });
    channel.deliver({ type: 'filePicked', id: dialogId, cancelled: true });
    channel.deliver({ type: 'progress', stage: 'table.compare', processed: 100000, total: 90000 });
    channel.deliver({ type: 'tableCompared', id: compareId, summary: {} });
    channel.deliver({ type: 'progress', stage: 'x', processed: 1, total: 1 });
    channel.deliver({ type: 'tablePage', id: pageId, page: {} });
    await Promise.all([compare, dialog, page]);
    expect(seen).toEqual(['compare 50000', 'compare 100000', 'page 1']);
  });

  it('reports which worker command runs and how many wait behind it', async () => {
    const { channel, bridge } = setup();
    const states: string[] = [];
    bridge.onBusyChange((state) => states.push(`${state.running ?? '-'}+${state.waiting}`));
    const compare = bridge.send('table.compare', { left: 't', right: 't' });
    const compareId = channel.lastId();
    const launch = bridge.send('getLaunchFiles');
    const launchId = channel.lastId();
    const page = bridge.send('table.page');
    const pageId = channel.lastId();
    channel.deliver({ type: 'launchFiles', id: launchId, left: null, right: null });
    channel.deliver({ type: 'tableCompared', id: compareId, summary: {} });
    channel.deliver({ type: 'tablePage', id: pageId, page: {} });
    await Promise.all([compare, launch, page]);
    expect(states).toEqual(['-+0', 'table.compare+0', 'table.compare+1', 'table.page+0', '-+0']);
  });

  it('gives an id-less error reply to the oldest worker request', async () => {
    const { channel, bridge } = setup();
    const reply = bridge.request('ping');
    channel.deliver({ type: 'error', id: null, code: 'INVALID_JSON', message: 'Invalid JSON request: x' });
    await expect(reply).rejects.toMatchObject({ code: 'INVALID_JSON' });
  });

  it('rejects at once without a host channel', async () => {
    const bridge = new Bridge(null);
    await expect(bridge.request('ping')).rejects.toMatchObject({ code: 'NO_HOST' });
    expect(bridge.connected).toBe(false);
  });
});

describe('failureOf', () => {
  const cases: { name: string; reply: Envelope; code: string | null; message?: string }[] = [
    { name: 'success reply', reply: { type: 'pong', id: 1 }, code: null },
    { name: 'open success', reply: { type: 'opened', id: 1, result: { kind: 'ok', items: [] } }, code: null },
    {
      name: 'error reply',
      reply: { type: 'error', id: 1, code: 'TABLE_COMPARE_FAILED', message: 'Table not found in opened databases.' },
      code: 'TABLE_COMPARE_FAILED',
      message: 'Table not found in opened databases.',
    },
    {
      name: 'file bridge error without code',
      reply: { type: 'error', id: 1, message: 'Invalid or unauthorized path.' },
      code: 'ERROR',
      message: 'Invalid or unauthorized path.',
    },
    {
      name: 'database open failure',
      reply: { type: 'opened', id: 1, result: { kind: 'error', code: 'DUCKDB_MISSING', message: 'libduckdb.so not found', prompts: [] } },
      code: 'DUCKDB_MISSING',
      message: 'libduckdb.so not found',
    },
    {
      name: 'JSON open failure names its text "error"',
      reply: { type: 'jsonOpened', id: 1, result: { kind: 'error', code: 'PARSE_ERROR', side: 'b', error: 'JSON parse error: x' } },
      code: 'PARSE_ERROR',
      message: 'JSON parse error: x',
    },
  ];
  for (const testCase of cases) {
    it(testCase.name, () => {
      const failure = failureOf('cmd', testCase.reply);
      if (testCase.code === null) {
        expect(failure).toBeNull();
      } else {
        expect(failure).toBeInstanceOf(CommandError);
        expect(failure?.code).toBe(testCase.code);
        expect(failure?.message).toBe(testCase.message);
      }
    });
  }

  it('keeps the failing side of a JSON parse error', () => {
    const failure = failureOf('json.open', { type: 'jsonOpened', result: { kind: 'error', code: 'PARSE_ERROR', side: 'a', error: 'e' } });
    expect(failure?.detail.side).toBe('a');
  });
});

describe('isHostCommand', () => {
  const cases: [Record<string, unknown> & { type: string }, boolean][] = [
    [{ type: 'pickFile' }, true],
    [{ type: 'saveFile' }, true],
    [{ type: 'getLaunchFiles' }, true],
    [{ type: 'closeWindow' }, true],
    [{ type: 'cancel' }, true],
    [{ type: 'openExternal', url: 'https://example.org' }, true],
    [{ type: 'openExternal' }, false],
    [{ type: 'openExternal', url: 7 }, false],
    [{ type: 'fs.session' }, false],
    [{ type: 'PickFile' }, false],
  ];
  for (const [message, expected] of cases) {
    it(`${JSON.stringify(message)} -> ${expected}`, () => expect(isHostCommand(message)).toBe(expected));
  }
});
