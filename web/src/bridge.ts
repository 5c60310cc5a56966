// The page's one road to the native side: posts each request as an object through the
// host's web view channel, gives it an id and resolves the reply with the same id.
// The worker answers requests one at a time in arrival order, so progress events (which
// carry no id) belong to the oldest unanswered worker request; host commands (dialogs,
// launch files, links) are answered by the host itself and never wait behind the worker.

export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };
export type JsonObject = { [key: string]: JsonValue };

/** A reply or progress event as it arrives from the host. */
export interface Envelope {
  type: string;
  id?: unknown;
  [member: string]: unknown;
}

/** The shape the host injects as window.chrome.webview. */
export interface WebViewChannel {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (event: { data: unknown }) => void): void;
}

export type ProgressListener = (event: Envelope) => void;

export interface SendOptions {
  /** Receives the progress events of this command while it runs. */
  onProgress?: ProgressListener;
}

/** What the page is waiting for: the command the worker runs now, and how many wait. */
export interface BusyState {
  running: string | null;
  waiting: number;
  startedAt: number;
}

/**
 * A failed command: an error reply (envelope faults, "_FAILED" codes, dialog failures, the
 * file bridge's errors without a code) or an open result whose "kind" is "error".
 */
export class CommandError extends Error {
  override readonly name = 'CommandError';
  constructor(
    readonly code: string,
    message: string,
    readonly command: string,
    /** The reply or result that carried the failure, for members such as "side". */
    readonly detail: Record<string, unknown> = {},
  ) {
    super(message);
  }
}

/** Commands the host answers on its own thread; everything else goes to the worker. */
export function isHostCommand(message: { type: string; url?: unknown }): boolean {
  switch (message.type) {
    case 'pickFile':
    case 'saveFile':
    case 'getLaunchFiles':
    case 'closeWindow':
    case 'takeDroppedFiles':
    case 'cancel':
      return true;
    case 'openExternal':
      return typeof message.url === 'string';
    default:
      return false;
  }
}

interface Pending {
  id: number;
  type: string;
  viaWorker: boolean;
  resolve: (reply: Envelope) => void;
  reject: (error: CommandError) => void;
  onProgress?: ProgressListener;
}

function asEnvelope(data: unknown): Envelope | null {
  let value = data;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      return null;
    }
  }
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const envelope = value as Envelope;
  return typeof envelope.type === 'string' ? envelope : null;
}

/** The failure a reply carries, or null when it is a success. */
export function failureOf(command: string, reply: Envelope): CommandError | null {
  if (reply.type === 'error') {
    const code = typeof reply.code === 'string' ? reply.code : 'ERROR';
    const message = typeof reply.message === 'string' ? reply.message : `${command} failed.`;
    return new CommandError(code, message, command, reply);
  }
  const result = reply.result;
  if (result && typeof result === 'object' && (result as Record<string, unknown>).kind === 'error') {
    const failed = result as Record<string, unknown>;
    const code = typeof failed.code === 'string' ? failed.code : 'ERROR';
    // The database open names its text "message", the JSON open "error".
    const text = typeof failed.message === 'string' ? failed.message : failed.error;
    return new CommandError(code, typeof text === 'string' ? text : `${command} failed.`, command, failed);
  }
  return null;
}

export class Bridge {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  /** Worker requests in the order they were posted; the head is the one running. */
  private readonly workerOrder: Pending[] = [];
  private readonly busyListeners = new Set<(state: BusyState) => void>();
  private runningSince = 0;

  constructor(private readonly channel: WebViewChannel | null) {
    channel?.addEventListener('message', (event) => this.receive(event.data));
  }

  get connected(): boolean {
    return this.channel !== null;
  }

  /** Posts one request; resolves with the whole reply, rejects with a CommandError. */
  send(type: string, params: Record<string, unknown> = {}, options: SendOptions = {}): Promise<Envelope> {
    if (!this.channel) {
      return Promise.reject(
        new CommandError('NO_HOST', 'This page runs inside Zentrel Desktop; the native side is not reachable here.', type),
      );
    }
    const id = this.nextId++;
    const message = { ...params, type, id };
    const viaWorker = !isHostCommand(message);
    return new Promise<Envelope>((resolve, reject) => {
      const entry: Pending = { id, type, viaWorker, resolve, reject, onProgress: options.onProgress };
      this.pending.set(id, entry);
      if (viaWorker) {
        this.workerOrder.push(entry);
        if (this.workerOrder.length === 1) this.runningSince = Date.now();
        this.notifyBusy();
      }
      try {
        this.channel!.postMessage(message);
      } catch (error) {
        this.settle(entry);
        reject(new CommandError('POST_FAILED', `Could not send ${type}: ${String(error)}`, type));
      }
    });
  }

  /** Like send, but a failure reply rejects and a success resolves to the reply. */
  async request(type: string, params: Record<string, unknown> = {}, options: SendOptions = {}): Promise<Envelope> {
    const reply = await this.send(type, params, options);
    const failure = failureOf(type, reply);
    if (failure) throw failure;
    return reply;
  }

  busyState(): BusyState {
    const head = this.workerOrder[0];
    return {
      running: head ? head.type : null,
      waiting: Math.max(0, this.workerOrder.length - 1),
      startedAt: head ? this.runningSince : 0,
    };
  }

  /** Calls the listener now and whenever the worker starts or finishes a command. */
  onBusyChange(listener: (state: BusyState) => void): () => void {
    this.busyListeners.add(listener);
    listener(this.busyState());
    return () => this.busyListeners.delete(listener);
  }

  /** Entry point of every message from the host (exposed for tests). */
  receive(data: unknown): void {
    const envelope = asEnvelope(data);
    if (!envelope) return;
    if (envelope.type === 'progress') {
      this.workerOrder[0]?.onProgress?.(envelope);
      return;
    }
    let entry = typeof envelope.id === 'number' ? this.pending.get(envelope.id) : undefined;
    // A reply the host could not tie to a request (an unparsable message) answers the
    // worker's oldest request, the only one it can belong to.
    if (!entry && (envelope.id === null || envelope.id === undefined)) entry = this.workerOrder[0];
    if (!entry) return;
    this.settle(entry);
    entry.resolve(envelope);
  }

  private settle(entry: Pending): void {
    this.pending.delete(entry.id);
    if (!entry.viaWorker) return;
    const position = this.workerOrder.indexOf(entry);
    if (position < 0) return;
    this.workerOrder.splice(position, 1);
    if (position === 0) this.runningSince = Date.now();
    this.notifyBusy();
  }

  private notifyBusy(): void {
    const state = this.busyState();
    for (const listener of this.busyListeners) listener(state);
  }
}

declare global {
  interface Window {
    chrome?: { webview?: WebViewChannel };
  }
}

let shared: Bridge | null = null;

/** The page's bridge over the host's channel (one per page). */
export function pageBridge(): Bridge {
  if (!shared) shared = new Bridge(globalThis.window?.chrome?.webview ?? null);
  return shared;
}
