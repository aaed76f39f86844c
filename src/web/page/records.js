// The records the page keeps for its read-only hook: each holds the last
// few hundred entries of its kind, so that a long game keeps no more.
export const kRecordLength = 200;

// Appends `entry` to `record`, forgetting the oldest beyond the record's length.
export function remember(record, entry) {
  record.push(entry);
  if (record.length > kRecordLength) record.splice(0, record.length - kRecordLength);
}
