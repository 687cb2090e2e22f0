export function origin() { return 'customer'; }
