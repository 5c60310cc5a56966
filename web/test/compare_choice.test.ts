import { describe, expect, it } from 'vitest';
import type { ColumnItem, Structure } from '../src/api';
import { compareOptionsOf, defaultCompareChoice } from '../src/db/db_state';

function structureWith(statuses: ColumnItem['status'][]): Structure {
  return {
    crossType: false,
    columns: statuses.map((status, index) => ({ name: `c${index}`, status })),
    objects: [],
    primaryKey: { left: [], right: [] },
    sql: { left: null, right: null },
    sqlDiffers: false,
    differs: statuses.some((status) => status !== 'same'),
  };
}

describe('defaultCompareChoice', () => {
  const cases: { note: string; statuses: ColumnItem['status'][]; sharedOnly: boolean }[] = [
    { note: 'the same columns compare everything', statuses: ['same', 'same'], sharedOnly: false },
    { note: 'a column gained on the right compares the shared ones', statuses: ['same', 'rightOnly'], sharedOnly: true },
    { note: 'a column lost on the right too', statuses: ['leftOnly', 'same'], sharedOnly: true },
    { note: 'a column of another type keeps every column compared', statuses: ['different', 'rightOnly'], sharedOnly: false },
  ];
  for (const { note, statuses, sharedOnly } of cases) {
    it(note, () => expect(defaultCompareChoice(structureWith(statuses)).sharedOnly).toBe(sharedOnly));
  }
  it('without a structure compares everything, rows paired as the engine does', () =>
    expect(defaultCompareChoice(null)).toEqual({ keyColumns: null, sharedOnly: false, ignoreColumns: [], tolerance: 0 }));
});

describe('compareOptionsOf', () => {
  it('an untouched choice asks for nothing, so the engine answers as without options', () =>
    expect(compareOptionsOf(defaultCompareChoice(null))).toEqual({}));
  it('sends what was chosen', () =>
    expect(compareOptionsOf({ keyColumns: ['sku'], sharedOnly: true, ignoreColumns: ['note'], tolerance: 0.5 })).toEqual({
      keyColumns: ['sku'],
      columns: 'shared',
      ignoreColumns: ['note'],
      numericTolerance: 0.5,
    }));
  it('an empty key list pairs by position', () =>
    expect(compareOptionsOf({ keyColumns: [], sharedOnly: false, ignoreColumns: [], tolerance: 0 })).toEqual({}));
});
