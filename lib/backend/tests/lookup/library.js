export function origin() { return 'library'; }
