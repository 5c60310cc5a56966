import { describe, expect, it } from 'vitest';
import { Api } from '../src/api';
import { Bridge, CommandError, type WebViewChannel } from '../src/bridge';

/** Answers every request at once with the reply the test gives for its type. */
function answering(replies: Record<string, (request: Record<string, unknown>) => Record<string, unknown>>) {
  const sent: Record<string, unknown>[] = [];
  let listener: ((event: { data: unknown }) => void) | null = null;
  const channel: WebViewChannel = {
    postMessage(message) {
      const request = message as Record<string, unknown>;
      sent.push(request);
      const make = replies[String(request.type)];
      if (make) queueMicrotask(() => listener?.({ data: { id: request.id, ...make(request) } }));
    },
    addEventListener(_type, handler) {
      listener = handler;
    },
  };
  return { api: new Api(new Bridge(channel)), sent };
}

describe('Api', () => {
  it('returns the result member of each reply', async () => {
    const { api, sent } = answering({
      'db.open': () => ({ type: 'opened', result: { kind: 'ok', items: [], formats: { left: 'sqlite', right: 'sqlite' }, crossType: false } }),
      'db.structure': () => ({ type: 'structure', diff: null }),
      'table.compare': () => ({ type: 'tableCompared', summary: { totalRows: 3 } }),
      'table.page': () => ({ type: 'tablePage', page: { rows: [], totalFiltered: 0 } }),
      'json.stepDiff': () => ({ type: 'jsonStep', result: { targetId: null, index: -1, total: 0, ancestorIds: [], pages: {} } }),
    });
    expect((await api.dbOpen('a.db', 'b.db')).kind).toBe('ok');
    expect(await api.dbStructure('t', 't')).toBeNull();
    expect((await api.tableCompare('t', 't')).totalRows).toBe(3);
    expect((await api.tablePage(400, 200, 'changed')).totalFiltered).toBe(0);
    expect((await api.jsonStep('$.a', -1, { onlyDiff: true })).targetId).toBeNull();
    expect(sent.map((request) => request.type)).toEqual(['db.open', 'db.structure', 'table.compare', 'table.page', 'json.stepDiff']);
    expect(sent[3]).toMatchObject({ offset: 400, limit: 200, filter: 'changed' });
    expect(sent[4]).toMatchObject({ currentId: '$.a', delta: -1, onlyDiff: true });
  });

  it('turns cancelled dialogs into null and sends folder choices as such', async () => {
    const { api, sent } = answering({
      pickFile: (request) => (request.folder ? { type: 'filePicked', cancelled: false, path: '/src', name: 'src', size: 0 } : { type: 'filePicked', cancelled: true }),
      saveFile: () => ({ type: 'fileSaved', cancelled: true }),
    });
    expect(await api.pickFile('Left', [])).toBeNull();
    expect(await api.pickFile('Left folder', [], true)).toEqual({ path: '/src', name: 'src', size: 0 });
    expect(await api.saveFile('Report', 'r.html')).toBeNull();
    expect(sent[1]).toMatchObject({ folder: true, title: 'Left folder' });
    expect(sent[2]).toMatchObject({ defaultName: 'r.html' });
  });

  it('rejects open failures and error replies with their codes', async () => {
    const { api } = answering({
      'json.open': () => ({ type: 'jsonOpened', result: { kind: 'error', code: 'IO_ERROR', error: 'File not found: /x.json' } }),
      'json.save': () => ({ type: 'error', code: 'JSON_SAVE_FAILED', message: 'Disk write error while saving: /x.json' }),
    });
    await expect(api.jsonOpen('/x.json', '/y.json', {})).rejects.toMatchObject({ code: 'IO_ERROR', message: 'File not found: /x.json' });
    const failure = await api.jsonSave('b').catch((error) => error);
    expect(failure).toBeInstanceOf(CommandError);
    expect(failure.code).toBe('JSON_SAVE_FAILED');
    expect(failure.command).toBe('json.save');
  });
});
