// The shared top bar in the real window at 1280x820: the two side cards share the width
// evenly around the swap button whether or not the page has page actions, the right card reaches
// the bar's end when nothing follows it, and long names never widen a narrow window.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { runE2e } from '../harness.mjs';
import { fixtureFolder, sqlite, waitInPage, webFolder } from './page_helpers.mjs';

const folder = fixtureFolder('zentrel-top-bar-e2e-');
const left = path.join(folder, 'left_release_notes_with_a_rather_long_name_for_version_one.txt');
const right = path.join(folder, 'right.txt');
writeFileSync(left, 'one\ntwo\n');
writeFileSync(right, 'one\nTWO\n');
const leftDb = path.join(folder, 'left.db');
const rightDb = path.join(folder, 'right.db');
for (const file of [leftDb, rightDb]) sqlite(file, 'CREATE TABLE t(id INTEGER PRIMARY KEY);');

const layout = (driver) =>
  driver.executeScript(() => {
    const box = (selector) => {
      const element = document.querySelector(selector);
      if (!element || element.offsetWidth === 0) return null;
      const rect = element.getBoundingClientRect();
      return { left: Math.round(rect.left), right: Math.round(rect.right), width: Math.round(rect.width) };
    };
    const bar = document.querySelector('.top-bar');
    return {
      bar: box('.top-bar'),
      padding: parseFloat(getComputedStyle(bar).paddingRight),
      leftCard: box('.top-bar [data-side="left"]'),
      rightCard: box('.top-bar [data-side="right"]'),
      swap: box('.top-bar #swap'),
      actions: box('.top-bar .top-actions'),
      pageWidth: document.documentElement.scrollWidth,
      viewWidth: innerWidth,
    };
  });

await runE2e('top bar: side cards share the width with a swap button, with and without page actions', { args: ['--web-dir', webFolder(), '--left', left, '--right', right] }, async ({ driver }) => {
  await driver.manage().window().setRect({ width: 1280, height: 820 });
  await waitInPage(driver, () => location.pathname.endsWith('text.html') && /left_release_notes/.test(document.querySelector('.top-bar [data-side="left"]')?.textContent ?? ''), 'the text page with its sides');

  // A swap button and no page actions: two equal cards around the button, the right one
  // ending at the bar's padding.
  const text = await layout(driver);
  assert.ok(text.swap && text.leftCard.right < text.swap.left && text.swap.right < text.rightCard.left, JSON.stringify(text));
  assert.equal(text.actions, null);
  assert.ok(Math.abs(text.leftCard.width - text.rightCard.width) <= 1, JSON.stringify(text));
  assert.ok(text.leftCard.width > 500, `cards use the width: ${JSON.stringify(text)}`);
  assert.ok(Math.abs(text.bar.right - text.padding - text.rightCard.right) <= 1, JSON.stringify(text));

  // A narrow window: the long name is cut, the page does not scroll sideways.
  await driver.manage().window().setRect({ width: 640, height: 410 });
  await waitInPage(driver, () => innerWidth <= 640, 'the narrow window');
  const narrow = await layout(driver);
  assert.ok(narrow.pageWidth <= narrow.viewWidth, JSON.stringify(narrow));
  assert.ok(Math.abs(narrow.leftCard.width - narrow.rightCard.width) <= 1, JSON.stringify(narrow));

  // With a swap button and page actions the cards stay equal around the button.
  await driver.manage().window().setRect({ width: 1280, height: 820 });
  const address = new URL('db.html', await driver.getCurrentUrl());
  address.search = new URLSearchParams({ left: leftDb, right: rightDb }).toString();
  await driver.get(address.href);
  await waitInPage(driver, () => /left\.db/.test(document.querySelector('.top-bar [data-side="left"]')?.textContent ?? '') && document.querySelector('.top-bar .top-actions')?.children.length > 0, 'the database page with its sides');
  const db = await layout(driver);
  assert.ok(db.swap && db.actions, JSON.stringify(db));
  assert.ok(Math.abs(db.leftCard.width - db.rightCard.width) <= 1, JSON.stringify(db));
  assert.ok(db.leftCard.right < db.swap.left && db.swap.right < db.rightCard.left && db.rightCard.right < db.actions.left, JSON.stringify(db));
});
