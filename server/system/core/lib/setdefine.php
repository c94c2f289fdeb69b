<?php
// Defining a table set in a schema file: the operation under a folder of the operation tree (made at the
// end of the tree when missing), its tables in answer order, a select of the server's own for a table
// where the download is not the whole table, and the rights of groups and users. Group 1 (the
// administrators) needs none. The name is the operation's Russian caption; an English one goes beside it into
// operation_captions (schema files from 56 on). Run once per set, inside the schema file's transaction:
//
//     require_once __DIR__ . '/../system/core/lib/setdefine.php';
//     define_set($db, 'Поставщики', 'GET_PROVIDER', 'Поставщики: просмотр', [['provider', 'PROVIDER']], [2],
//                english: 'Providers: view');
//     define_set($db, 'Поставщики', 'PUT_PROVIDER', 'Поставщики', [['provider', 'PROVIDER']], english: 'Providers');

function define_set(PDO $db, string $folder, string $command, string $name, array $tables, array $groups = [],
                    array $users = [], ?string $english = null): int
{
    if ($english !== null) {
        $db->prepare('INSERT OR REPLACE INTO operation_captions (name, caption, english) VALUES (?, ?, ?)')
            ->execute([$command, $name, $english]);
    }
    $next = fn(string $table, string $column = 'id') => 1 + (int)$db->query("SELECT COALESCE(MAX($column), 0) FROM $table")
        ->fetchColumn();
    $q = $db->prepare('SELECT id FROM operation WHERE name = ? AND folder = 1 AND tlevel = 0');
    $q->execute([$folder]);
    $parent = $q->fetchColumn();
    $insert = $db->prepare('INSERT INTO operation (id, name, tindex, tlevel, absindex, folder, command) VALUES (?, ?, ?, ?, ?, ?, ?)');
    if ($parent === false) {
        $parent = $next('operation');
        $insert->execute([$parent, $folder, 0, 0, $next('operation', 'absindex'), 1, null]);
    }
    // The new operation goes after the folder's last one; what follows in the tree moves down by one.
    $q = $db->prepare('SELECT MAX(absindex) FROM operation WHERE id = ? OR tindex = ?');
    $q->execute([$parent, $parent]);
    $place = (int)$q->fetchColumn() + 1;
    $db->prepare('UPDATE operation SET absindex = absindex + 1 WHERE absindex >= ?')->execute([$place]);
    $id = $next('operation');
    $insert->execute([$id, $name, $parent, 1, $place, 0, $command]);
    $table = $db->prepare('INSERT INTO oper_table (id, oper_id, server_table, local_table, fields_list, pos) VALUES (?, ?, ?, ?, ?, ?)');
    $source = $db->prepare('INSERT INTO oper_table_source (command, server_table, select_sql) VALUES (?, ?, ?)');
    foreach (array_values($tables) as $pos => $t) {
        $table->execute([$next('oper_table'), $id, $t[0], $t[1], 'id', $pos + 1]);
        if (isset($t[2])) {
            $source->execute([$command, $t[0], $t[2]]);
        }
    }
    $right = $db->prepare('INSERT INTO oper_right (id, oper_id, group_id, user_id) VALUES (?, ?, ?, ?)');
    foreach ($groups as $group) {
        $right->execute([$next('oper_right'), $id, $group, null]);
    }
    foreach ($users as $user) {
        $right->execute([$next('oper_right'), $id, null, $user]);
    }
    return $id;
}

// The tables of a window's service pages, for its reference set: the in-window links the user may open
// (by a right of his or his group's, or the full access), those rights, the staff, the full access.
function service_page_tables(): array
{
    $me = 'WITH me (user_id, group_id) AS (
               SELECT users.id, user_shop.group_id FROM users LEFT JOIN user_shop ON user_shop.id = users.id
               WHERE users.id = shop_user_id()),
           everything (yes) AS (
               SELECT 1 FROM outside_access, me
               WHERE outside_access.user_id = me.user_id OR outside_access.group_id = me.group_id) ';
    return [
        ['inside', 'CUT_INSIDE', $me . "SELECT id, skey, place, name,
             CASE WHEN url LIKE '{SHOP}%' THEN shop_address() || SUBSTR(url, 7) ELSE url END AS url, auth, pos
             FROM inside WHERE EXISTS (SELECT 1 FROM everything) OR EXISTS (
                 SELECT 1 FROM inside_right r, me WHERE r.inside_id = inside.id
                 AND (r.user_id = me.user_id OR r.group_id = me.group_id))"],
        ['inside_right', 'CUT_INSIDE_RIGHT', $me . 'SELECT r.id, r.inside_id, r.group_id, r.user_id FROM inside_right r, me
             WHERE r.user_id = me.user_id OR r.group_id = me.group_id'],
        ['user_shop', 'CUT_USER_SHOP', 'SELECT users.id AS id, user_shop.group_id AS group_id, users.name AS name
             FROM users LEFT JOIN user_shop ON user_shop.id = users.id'],
        ['outside_access', 'V_OUTSIDE_ACCESS'],
    ];
}

// More tables for a set a schema file before defined, after its own.
function add_set_tables(PDO $db, string $command, array $tables): void
{
    $q = $db->prepare('SELECT id FROM operation WHERE command = ?');
    $q->execute([$command]);
    $id = $q->fetchColumn();
    if ($id === false) {
        throw new RuntimeException("There is no set $command");
    }
    $q = $db->prepare('SELECT COALESCE(MAX(pos), 0) FROM oper_table WHERE oper_id = ?');
    $q->execute([$id]);
    $pos = (int)$q->fetchColumn();
    $table = $db->prepare('INSERT INTO oper_table (id, oper_id, server_table, local_table, fields_list, pos)
                           VALUES ((SELECT COALESCE(MAX(id), 0) + 1 FROM oper_table), ?, ?, ?, ?, ?)');
    $source = $db->prepare('INSERT INTO oper_table_source (command, server_table, select_sql) VALUES (?, ?, ?)');
    foreach (array_values($tables) as $t) {
        $table->execute([$id, $t[0], $t[1], 'id', ++$pos]);
        if (isset($t[2])) {
            $source->execute([$command, $t[0], $t[2]]);
        }
    }
}

// Key sets a schema file's windows read, each added only where the shop has none of that code (a set
// of the key set tree and its keys in order): [code => [name, [[key_name, value_txt, sys_key], ...]]].
function define_key_sets(PDO $db, array $keySets): void
{
    $hasKeys = $db->prepare('SELECT COUNT(*) FROM key_value WHERE key_set_code = ?');
    $hasSet = $db->prepare('SELECT COUNT(*) FROM key_set WHERE code = ?');
    $set = $db->prepare('INSERT INTO key_set (code, name, tindex, tlevel, absindex, folder) VALUES (?, ?, 0, 0, ?, 0)');
    $key = $db->prepare('INSERT INTO key_value (key_set_code, key_name, value_txt, sys_key, pos) VALUES (?, ?, ?, ?, ?)');
    foreach ($keySets as $code => [$name, $keys]) {
        $hasSet->execute([$code]);
        if ((int)$hasSet->fetchColumn() === 0) {
            $set->execute([$code, $name,
                           1 + (int)$db->query('SELECT COALESCE(MAX(absindex), 0) FROM key_set')->fetchColumn()]);
        }
        $hasKeys->execute([$code]);
        if ((int)$hasKeys->fetchColumn() === 0) {
            foreach ($keys as $pos => [$keyName, $text, $system]) {
                $key->execute([$code, $keyName, $text, $system, $pos + 1]);
            }
        }
    }
}

// The staff group of a demo login, or null for a login the shop lacks or one of the administrators
// (group 1, who need no rights).
function demo_group_of(PDO $db, string $login): ?int
{
    $q = $db->prepare('SELECT group_id FROM user_shop WHERE login = ?');
    $q->execute([$login]);
    $group = $q->fetchColumn();
    return $group === false || $group === null || (int)$group === 1 ? null : (int)$group;
}
