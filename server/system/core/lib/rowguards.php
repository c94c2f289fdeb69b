<?php
// Rights on single rows (schema/25_row_guards.sql): the checks an operation names per server table.

function row_guards(string $operation): array
{
    $q = shop_db()->prepare('SELECT server_table, check_sql FROM row_guards WHERE operation = ?');
    $q->execute([$operation]);
    $out = [];
    foreach ($q->fetchAll() as $g) {
        $out[$g['server_table']] = $g['check_sql'];
    }
    return $out;
}

// Refuses the whole request when the user may not change this row of a guarded table.
function row_guard_check(array $guards, string $table, string $id, ShopRequest $r): void
{
    if (!isset($guards[$table])) {
        return;
    }
    $q = shop_db()->prepare($guards[$table]);
    $q->execute([':id' => $id, ':user_id' => (int)$r->user['id']]);
    if ((int)$q->fetchColumn() <= 0) {
        throw new ShopAnswer('ACCESS_DENIED');
    }
}
