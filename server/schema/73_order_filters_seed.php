<?php
// What the order manager's filters and service page read with its references: the stored queries (every
// place, as the goods windows' copy has them, without their SQL text: the client offers them by name and the
// server runs them), the in-window links with their rights as the goods picker's lists give them, and the
// full access. Demo: two stored queries of the orders, the order page granted to the managers, and a page
// without login that shows the ids it was posted, for the staff and the reader.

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

$groupOf = function (string $login) use ($db): ?int {
    $q = $db->prepare('SELECT group_id FROM user_shop WHERE login = ?');
    $q->execute([$login]);
    $group = $q->fetchColumn();
    return $group === false || $group === null || (int)$group === 1 ? null : (int)$group;
};

// Queries this server can run (the key set editor's demo query of the orders is in the shop's own dialect).
if ((int)$db->query("SELECT COUNT(*) FROM smart_filter WHERE place = 1 AND name = 'Заказы дороже 2000'")->fetchColumn() === 0) {
    $query = $db->prepare('INSERT INTO smart_filter (id, place, name, sql_txt, pos) VALUES (?, 1, ?, ?, ?)');
    $id = 1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM smart_filter')->fetchColumn();
    $after = (int)$db->query('SELECT COALESCE(MAX(pos), 0) FROM smart_filter WHERE place = 1')->fetchColumn();
    $query->execute([$id, 'Заказы дороже 2000',
                     'SELECT o.id FROM {DBNICK}_orders o JOIN {DBNICK}_order_version v ON v.id = o.version_id
                      WHERE v.total_sum > 2000', $after + 1]);
    $query->execute([$id + 1, 'Заказы без товаров',
                     'SELECT o.id FROM {DBNICK}_orders o WHERE NOT EXISTS (SELECT 1 FROM {DBNICK}_order_store s
                      WHERE s.version_id = o.version_id)', $after + 2]);
}

if ((int)$db->query("SELECT COUNT(*) FROM inside WHERE place = 1 AND url LIKE '%view=order_ids%'")->fetchColumn() === 0) {
    $page = 1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM inside')->fetchColumn();
    $pagePos = 1 + (int)$db->query('SELECT COALESCE(MAX(pos), 0) FROM inside WHERE place = 1')->fetchColumn();
    $db->prepare("INSERT INTO inside (id, skey, place, name, url, auth, pos) VALUES (?, 'ORDER_IDS', 1, ?, ?, 0, ?)")
        ->execute([$page, 'Выбранные заказы', '{SHOP}/outside/page.php?view=order_ids', $pagePos]);
    $db->prepare("INSERT INTO generators (table_name, value) VALUES ('inside', ?)
                  ON CONFLICT (table_name) DO UPDATE SET value = MAX(value, excluded.value)")->execute([$page]);
    $right = $db->prepare('INSERT INTO inside_right (id, inside_id, group_id, user_id)
                           VALUES ((SELECT MAX(id) FROM (SELECT COALESCE(MAX(id), 0) + 1 AS id FROM inside_right
                                    UNION ALL SELECT COALESCE(MAX(id), 0) + 1 FROM outside_right)), ?, ?, NULL)');
    $orderPage = $db->query("SELECT id FROM inside WHERE place = 1 AND url LIKE '%view=order'")->fetchColumn();
    foreach (array_filter([$groupOf('менеджер'), $groupOf('reader')]) as $group) {
        $right->execute([$page, $group]);
    }
    if ($orderPage !== false && ($managers = $groupOf('менеджер')) !== null) {
        $right->execute([(int)$orderPage, $managers]);
    }
}
