<?php
// What the order manager's filters and service page read with its references: the stored queries (every
// place, as the goods windows' copy has them, without their SQL text: the client offers them by name and the
// server runs them), the in-window links with their rights as the goods picker's lists give them, and the
// full access. The demo's order page ("Заказ на сайте", outside/page.php) shows the fields it was posted.

$relative = $db->prepare("SELECT id FROM operation WHERE command = 'GET_ORDER_RELATIVE' AND COALESCE(folder, 0) = 0");
$relative->execute();
$operation = $relative->fetchColumn();
if ($operation !== false) {
    $pos = $db->prepare('SELECT COALESCE(MAX(pos), 0) FROM oper_table WHERE oper_id = ?');
    $pos->execute([$operation]);
    $next = (int)$pos->fetchColumn();
    $table = $db->prepare('INSERT INTO oper_table (id, oper_id, server_table, local_table, fields_list, pos)
                           VALUES ((SELECT COALESCE(MAX(id), 0) + 1 FROM oper_table), ?, ?, ?, ?, ?)');
    $source = $db->prepare('INSERT OR REPLACE INTO oper_table_source (command, server_table, select_sql) VALUES (?, ?, ?)');
    // The links and their rights are the user's own, as the goods picker reads them: one select for both.
    $picker = $db->prepare("SELECT select_sql FROM oper_table_source WHERE command = 'GET_SELECT_STORE_RELATIVE'
                            AND server_table = ?");
    $pickerSelect = function (string $server) use ($picker): ?string {
        $picker->execute([$server]);
        $sql = $picker->fetchColumn();
        $picker->closeCursor();
        return $sql === false ? null : (string)$sql;
    };
    foreach ([['smart_filter', 'CUT_SMART_FILTER', 'SELECT id, place, name, pos FROM smart_filter'],
              ['inside', 'CUT_INSIDE', $pickerSelect('inside')],
              ['inside_right', 'CUT_INSIDE_RIGHT', $pickerSelect('inside_right')],
              ['outside_access', 'V_OUTSIDE_ACCESS', null]] as [$server, $local, $select]) {
        $table->execute([$operation, $server, $local, 'id', ++$next]);
        if ($select !== null) {
            $source->execute(['GET_ORDER_RELATIVE', $server, $select]);
        }
    }
}
