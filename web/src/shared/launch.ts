// Which two paths a compare page works on: the launcher passes them in the address;
// when the host opened the page directly for its launch files, getLaunchFiles names them.
import type { Api } from '../api';

export interface LaunchPaths {
  left: string;
  right: string;
  leftSize?: number;
  rightSize?: number;
}

export function pathsFromQuery(search: string): LaunchPaths | null {
  const query = new URLSearchParams(search);
  const left = query.get('left');
  const right = query.get('right');
  return left && right ? { left, right } : null;
}

export async function resolveLaunchPaths(api: Api, search = location.search): Promise<LaunchPaths | null> {
  const fromQuery = pathsFromQuery(search);
  if (fromQuery) return fromQuery;
  const files = await api.launchFiles();
  if (files.left && files.right) {
    // The host names the launch files only once; keeping them in the address lets a
    // reload of the page compare the same files again.
    const query = new URLSearchParams(search);
    query.set('left', files.left.path);
    query.set('right', files.right.path);
    history.replaceState(null, '', `${location.pathname}?${query.toString()}`);
    return { left: files.left.path, right: files.right.path, leftSize: files.left.size, rightSize: files.right.size };
  }
  return null;
}
