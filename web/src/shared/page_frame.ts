// The frame of a compare page: top bar, tool row, banner area, progress strip, content
// and status bar, in that order, filling the window.
import { pageBridge, type Bridge } from '../bridge';
import { Api } from '../api';
import { Banners } from './banner';
import { h, replaceChildren } from './dom';
import { ProgressStrip } from './progress';
import { StatusBar } from './status_bar';
import { TopBar, type TopBarOptions } from './top_bar';
import { statusLook } from './status';
import './theme.css';

export interface PageFrame {
  bridge: Bridge;
  api: Api;
  topBar: TopBar;
  toolRow: HTMLElement;
  banners: Banners;
  progress: ProgressStrip;
  content: HTMLElement;
  statusBar: StatusBar;
}

export function buildFrame(options: { topBar?: TopBarOptions; statusSegments: string[]; describeCommand?: (command: string) => string }): PageFrame {
  const bridge = pageBridge();
  const api = new Api(bridge);
  const topBar = new TopBar(options.topBar);
  const toolRow = h('div', { className: 'tool-row', role: 'toolbar' });
  const bannerArea = h('div', { className: 'banner-area', 'aria-live': 'polite' });
  const progress = new ProgressStrip();
  const content = h('main', { className: 'content' });
  const statusBar = new StatusBar(options.statusSegments);
  statusBar.watch(bridge, options.describeCommand);
  document.body.classList.add('app');
  // The progress strip shares the banner row so that the content keeps its grid row.
  document.body.replaceChildren(topBar.element, toolRow, h('div', null, bannerArea, progress.element), content, statusBar.element);
  const banners = new Banners(bannerArea);
  if (!bridge.connected) {
    banners.error('Not connected', new Error('This page needs the Zentrel Desktop window: the native side is not reachable here.'));
  }
  return { bridge, api, topBar, toolRow, banners, progress, content, statusBar };
}

/** A status badge: colour, symbol and word. */
export function badge(status: string, text?: string): HTMLElement {
  const look = statusLook(status);
  return h(
    'span',
    { className: `badge ${look.className}`, title: look.description, 'data-status': status },
    h('span', { className: 'sym', 'aria-hidden': 'true' }, look.symbol),
    text ?? look.label,
  );
}

/** The legend of the statuses a page uses. */
export function legend(statuses: string[]): HTMLElement {
  return h('div', { className: 'legend', 'aria-label': 'Legend' }, ...statuses.map((status) => badge(status)));
}

/** Fills a page's empty state: a title, a text, "Try again" when `retry` is given, and the way back to the launcher. */
export function fillEmptyState(container: HTMLElement, title: string, text: string, retry?: () => void, chooseLabel = 'Choose files…'): void {
  container.hidden = false;
  replaceChildren(
    container,
    h('h2', null, title),
    h('p', null, text),
    h(
      'div',
      { className: 'empty-actions' },
      retry ? h('button', { type: 'button', className: 'primary', onclick: () => retry() }, 'Try again') : null,
      h('a', { className: 'button', href: 'index.html' }, chooseLabel),
    ),
  );
}

/** Puts an empty state in place of the page's content and hides the tools, which would only mislead. */
export function showEmptyPage(frame: Pick<PageFrame, 'content' | 'toolRow'>, title: string, text: string, chooseLabel?: string): void {
  frame.toolRow.hidden = true;
  const container = h('div', { className: 'empty' });
  fillEmptyState(container, title, text, undefined, chooseLabel);
  replaceChildren(frame.content, container);
}
