// The window's close button on a page with nothing unsaved (here the launcher) closes the
// window at once, with no question.
import assert from 'node:assert/strict';
import { runE2e, sleep } from '../harness.mjs';
import { waitInPage, webFolder, windowManager } from './page_helpers.mjs';

await runE2e('close button: a page without unsaved edits closes at once', { args: ['--web-dir', webFolder()] }, async ({ driver, display }) => {
  const wm = windowManager(display);
  await waitInPage(driver, () => !!document.querySelector('.kind-card'), 'the launcher');
  wm.close('Zentrel');
  const deadline = Date.now() + 30000;
  while (wm.exists('Zentrel') && Date.now() < deadline) await sleep(100);
  assert.equal(wm.exists('Zentrel'), false, 'the window closed');
});
