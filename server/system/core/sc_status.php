<?php
// The lock status window: the live locks of every staff user, and releasing them, the user's own or, with
// the right UNLOCK_ANY_TABLES, anybody's; a released lock takes what its holder kept of an upload with it.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/systalk.php';

// One page ("start=" n, from 1, at most max_get_instr rows) of the locked tables, for STATUS_TABLE.
function status_lock_list(ShopRequest $r): never
{
    $start = max(1, (int)$r->option('start', '1'));
    $limit = $r->maxGetInstr > 0 ? $r->maxGetInstr : 3000;
    $rows = array_map(fn($l) => ['user_name' => $l['user_name'], 'oper_name' => $l['oper_name'],
                                 'oper_comm' => $l['oper_comm'], 'from_time' => $l['from_time'],
                                 'table_name' => $l['table_name']],
                      systalk_lock_rows($limit, $start - 1));
    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('ANSWER'));
    $table = systalk_table($doc, $root, 'STATUS_TABLE', $rows, $start === 1 ? 'DeleteBefore' : null);
    $table->setAttribute('RowsCount', (string)count(systalk_lock_rows()));
    systalk_zip_result($doc);
}

// The operation names of the request: the parameters COMMAND0, COMMAND1, ...
function status_operations(ShopRequest $r): array
{
    $names = [];
    for ($n = 0; ($name = $r->param('COMMAND' . $n)) !== null; $n++) {
        $names[] = $name;
    }
    return $names;
}

function status_unlock_my(ShopRequest $r): never
{
    foreach (status_operations($r) as $name) {
        lock_release($r, $name);
    }
    answer_query_execute();
}

function status_unlock_any(ShopRequest $r): never
{
    require_right($r, 'UNLOCK_ANY_TABLES');
    $names = status_operations($r);
    db_write(function () use ($r, $names) {
        foreach ($names as $name) {
            lock_drop($name) && systalk_event('kLockRelease', (int)$r->user['id'], $name);
        }
    });
    answer_query_execute();
}

shop_run([
    'LOAD_LOCK_TABLES_LIST' => 'status_lock_list',
    'UNLOCK_MY_TABLES' => 'status_unlock_my',
    'UNLOCK_ANY_TABLES' => 'status_unlock_any',
]);
