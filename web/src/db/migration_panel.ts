// The migration panel of the database page: the script that makes one file equal to the
// other (direction, drops), its preview, saving it, and applying it after a backup copy.
import { confirmDialog, pathLine } from '../shared/confirm';
import { h, replaceChildren } from '../shared/dom';
import { baseName, formatBytes, formatMs, plural } from '../shared/format';
import type { Overview } from '../api';
import type { DbPage } from './db_state';

export interface MigrationPanel {
  /** Builds the script for the current options and shows it. */
  preview(): Promise<void>;
}

export function createMigrationPanel(page: DbPage, panel: HTMLElement): MigrationPanel {
  const { state, frame } = page;
  const { api, banners, progress, statusBar } = frame;
  const directionLeft = h('input', { type: 'radio', name: 'direction', value: 'leftToRight', id: 'direction-ltr', checked: true });
  const directionRight = h('input', { type: 'radio', name: 'direction', value: 'rightToLeft', id: 'direction-rtl' });
  const dropsBox = h('input', { type: 'checkbox', id: 'include-drops', checked: true });
  const previewButton = h('button', { type: 'button', className: 'needs-idle', id: 'preview-sql' }, 'Preview SQL');
  const saveButton = h('button', { type: 'button', className: 'needs-idle', id: 'save-sql' }, 'Save script…');
  const applyButton = h('button', { type: 'button', className: 'danger needs-idle', id: 'apply-sync' }, 'Apply…');
  const stats = h('div', { className: 'migration-stats', id: 'migration-stats' });
  const scriptText = h('pre', { className: 'sql migration', id: 'migration-sql' });
  for (const input of [directionLeft, directionRight, dropsBox]) {
    input.addEventListener('change', () => {
      state.direction = directionRight.checked ? 'rightToLeft' : 'leftToRight';
      state.includeDrops = dropsBox.checked;
      updateApplyLabel();
      void preview();
    });
  }
  previewButton.addEventListener('click', () => preview());
  saveButton.addEventListener('click', () => saveScript());
  applyButton.addEventListener('click', () => apply());
  replaceChildren(
    panel,
    h(
      'div',
      { className: 'migration-options' },
      h(
        'fieldset',
        null,
        h('legend', null, 'Direction'),
        h('label', { className: 'check' }, directionLeft, 'Left → Right: make the right file equal to the left'),
        h('label', { className: 'check' }, directionRight, 'Right → Left: make the left file equal to the right'),
      ),
      h('label', { className: 'check', title: 'Drop the tables and views that only the target has' }, dropsBox, 'Include drops'),
    ),
    h('div', { className: 'migration-actions' }, previewButton, saveButton, h('span', { className: 'spacer' }), applyButton),
    stats,
    scriptText,
  );

  function targetPath(): string {
    return state.direction === 'rightToLeft' ? state.paths!.left : state.paths!.right;
  }

  function updateApplyLabel(): void {
    if (!state.paths) return;
    applyButton.textContent = `Apply to ${baseName(targetPath())}…`;
    applyButton.title = `Run the script on ${targetPath()} after making a backup copy`;
  }

  // Not held back while the worker is busy: the request waits its turn there, and a
  // preview asked for right after an apply must show the files as they are now.
  async function preview(): Promise<void> {
    if (!state.overview || state.columnar) return;
    state.migrationLoaded = true;
    updateApplyLabel();
    replaceChildren(stats, h('span', { className: 'muted' }, 'Building the script…'));
    try {
      const result = await api.migrationSql(state.direction, state.includeDrops);
      replaceChildren(
        stats,
        h('strong', null, plural(result.statementCount, 'statement')),
        h('span', { className: 'muted' }, ` · ${formatBytes(result.totalBytes ?? 0)}`),
        result.statementCount === 0 ? h('span', { className: 'muted' }, ' · the target already matches') : null,
        result.truncated
          ? h('span', { className: 'truncated', id: 'migration-truncated' }, ` Showing the first ${formatBytes((result.sql ?? '').length)} of ${formatBytes(result.totalBytes ?? 0)}; save the script to get all of it.`)
          : null,
      );
      scriptText.textContent = result.sql ?? '';
      page.block(applyButton, false);
    } catch (error) {
      replaceChildren(stats);
      scriptText.textContent = '';
      banners.error('Could not build the migration script', error);
    }
  }

  async function saveScript(): Promise<void> {
    if (!state.paths) return;
    try {
      const target = await api.saveFile('Save the migration script', `migrate_${baseName(targetPath()).replace(/\.[^.]*$/, '')}.sql`, [{ name: 'SQL scripts', spec: '*.sql' }], 'sql');
      if (!target) return;
      const result = await api.migrationSql(state.direction, state.includeDrops, target);
      banners.show('ok', 'Script saved', `${plural(result.statementCount, 'statement')} written to ${result.outputPath ?? target}`, { key: 'saved-sql' });
    } catch (error) {
      banners.error('Could not save the script', error);
    }
  }

  async function apply(): Promise<void> {
    if (!state.paths || state.busy) return;
    const target = targetPath();
    const confirmed = await confirmDialog({
      title: `Change ${baseName(target)}?`,
      body: [
        h('p', null, 'The migration script will run on this file:'),
        pathLine(target),
        h(
          'p',
          null,
          `A backup copy is made first, next to it (${baseName(target)}.bak_ followed by the date and time). ${state.includeDrops ? 'Tables and views that only this file has are dropped.' : 'Tables and views that only this file has are kept.'}`,
        ),
      ],
      confirmLabel: 'Back up and apply',
      danger: true,
    });
    if (!confirmed) return;
    progress.start(`Applying the script to ${baseName(target)}…`);
    try {
      const result = await api.applySync(state.direction, state.includeDrops);
      const elapsed = progress.done();
      statusBar.set('elapsed', `Applied in ${formatMs(elapsed)}`);
      banners.show('ok', `Applied ${plural(result.statementCount, 'statement')} to ${baseName(result.targetPath)}`, `Backup: ${result.backupPath}`, { key: 'applied' });
      if (result.overview && (result.overview as Overview).kind === 'ok') page.applyOverview(result.overview as Overview, state.selectedItem);
      else await page.openDatabases();
      void preview();
    } catch (error) {
      progress.done();
      banners.error('The sync was not applied', error);
      // The engine reopens the pair after a failure; show its state.
      await page.openDatabases();
    }
  }

  return { preview };
}
