<?php
// Users, groups and rights as the rights window edits them (the set GET_USERS / PUT_USERS), and the
// server's table sets as operations of that set. Before, logins lived in "users", staff groups in
// "user_group" / "user_shop" (id, group_id), rights in "user_rights" (per user, read or edit) and sets in
// "table_sets"; every shop is moved onto the new tables here, its data kept:
// - user_group (id, skey, name, pos): the group that holds user 1 becomes group 1, the administrators'
//   group, whose members may run every operation; the ids of the groups it swaps with follow it everywhere
//   (users, user key rights), and the list keeps its old order in pos.
// - user_shop (id, group_id, login, pass_code, name, phone, email, add_group_id, is_provider_id): every
//   login with its staff group; a login without one goes to a group "Без группы". The time of a user's
//   last request moves to user_activity, and "users" stays as a view for what reads logins by that name.
// - operation (a tree: a folder of the table sets, a folder of the other commands) and oper_table: one
//   operation per name of table_sets with its tables in order; a select of its own stays with the server
//   in oper_table_source (the client never sends it), and "files_" tables are the files tables.
// - oper_right: a user's right to read or edit an operation becomes that user's right to run it, except
//   reading a "PUT_" set (which never let anyone send it); editing the server setup becomes the right
//   CHANGE_SERVER_SETUP; "*" (every operation) becomes a right on every operation for a user who is not
//   in group 1.

$db->exec(<<<'SQL'
ALTER TABLE users RENAME TO users_before;
ALTER TABLE user_group RENAME TO user_group_before;
ALTER TABLE user_shop RENAME TO user_shop_before;

CREATE TABLE user_group (
    id INTEGER PRIMARY KEY,
    skey TEXT,
    name TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE user_shop (
    id INTEGER PRIMARY KEY,
    group_id INTEGER,
    login TEXT,
    pass_code TEXT,
    name TEXT,
    phone TEXT,
    email TEXT,
    add_group_id INTEGER,
    is_provider_id INTEGER
);
CREATE INDEX user_shop_login ON user_shop (login);

-- Kept apart from user_shop, which the rights window sends back whole.
CREATE TABLE user_activity (
    user_id INTEGER PRIMARY KEY,
    last_request TEXT
);

CREATE VIEW users AS
    SELECT s.id AS id, s.login AS login, s.pass_code AS pass_code, s.name AS name, a.last_request AS last_request,
           s.group_id AS group_id
    FROM user_shop s LEFT JOIN user_activity a ON a.user_id = s.id;
CREATE TRIGGER users_update INSTEAD OF UPDATE ON users
BEGIN
    UPDATE user_shop SET login = NEW.login, pass_code = NEW.pass_code, name = NEW.name WHERE id = OLD.id;
    INSERT OR REPLACE INTO user_activity (user_id, last_request) VALUES (OLD.id, NEW.last_request);
END;

-- FOLDER 1 marks a folder; COMMAND is the operation name requests carry.
CREATE TABLE operation (
    id INTEGER PRIMARY KEY,
    name TEXT,
    tindex INTEGER NOT NULL DEFAULT 0,
    tlevel INTEGER NOT NULL DEFAULT 0,
    absindex INTEGER NOT NULL DEFAULT 0,
    folder INTEGER DEFAULT 0,
    command TEXT
);

-- The tables of an operation's set in answer order (POS): the server table and the client's local table.
CREATE TABLE oper_table (
    id INTEGER PRIMARY KEY,
    oper_id INTEGER,
    server_table TEXT,
    local_table TEXT,
    fields_list TEXT,
    pos INTEGER NOT NULL DEFAULT 0
);

-- A right to run an operation, of a group (user_id NULL) or of a user (group_id NULL).
CREATE TABLE oper_right (
    id INTEGER PRIMARY KEY,
    oper_id INTEGER,
    group_id INTEGER,
    user_id INTEGER
);

-- The query whose rows a download sends of one table of a set, where it is not the whole table.
CREATE TABLE oper_table_source (
    command TEXT NOT NULL,
    server_table TEXT NOT NULL,
    select_sql TEXT NOT NULL,
    PRIMARY KEY (command, server_table)
);

-- The server's own tables: no set may name them, so no client reads or writes them through a set.
CREATE TABLE private_tables (
    name TEXT PRIMARY KEY
);
INSERT INTO private_tables (name) VALUES
    ('chat_messages'), ('event_reads'), ('events'), ('generators'), ('notice_kinds'), ('oper_table_source'),
    ('operation_captions'), ('private_tables'), ('row_guards'), ('schema_parts'), ('server_settings'),
    ('set_checks'), ('table_dependents'), ('table_locks'), ('upload_parts'), ('user_activity');

-- What a set's upload must leave true: after every PUT_TABLES of the operation each query counts the rows
-- that break a rule, and one above 0 refuses the whole request with the answer given.
CREATE TABLE set_checks (
    operation TEXT NOT NULL,
    pos INTEGER NOT NULL,
    check_sql TEXT NOT NULL,
    keyword TEXT NOT NULL,
    answer_text TEXT,
    PRIMARY KEY (operation, pos)
);
INSERT INTO set_checks (operation, pos, check_sql, keyword, answer_text) VALUES
    ('PUT_USERS', 1, 'SELECT (SELECT COUNT(*) FROM user_group WHERE id = 1) = 0
                      OR (SELECT COUNT(*) FROM user_shop WHERE id = 1 AND group_id = 1) = 0', 'ACCESS_DENIED', NULL),
    ('PUT_USERS', 2, 'SELECT COUNT(*) FROM user_shop WHERE group_id IS NULL OR group_id NOT IN (SELECT id FROM user_group)
                      OR (add_group_id IS NOT NULL AND add_group_id NOT IN (SELECT id FROM user_group))',
     'PHP_ERROR', 'A user belongs to a group that is not in the list of groups'),
    ('PUT_USERS', 3, 'SELECT COUNT(*) FROM oper_right WHERE (group_id IS NULL) = (user_id IS NULL)
                      OR (group_id IS NOT NULL AND group_id NOT IN (SELECT id FROM user_group))',
     'PHP_ERROR', 'A right names no group or user, or a group that is not in the list of groups'),
    ('PUT_USERS', 4, 'SELECT COUNT(*) FROM user_shop WHERE login IS NULL OR login = ''''
                      OR login IN (SELECT login FROM user_shop GROUP BY login HAVING COUNT(*) > 1)',
     'PHP_ERROR', 'Every user needs a login of his own'),
    ('PUT_USERS', 5, 'SELECT COUNT(*) FROM (SELECT command FROM operation WHERE COALESCE(folder, 0) = 0
                      AND command IS NOT NULL AND command <> '''' GROUP BY command HAVING COUNT(*) > 1)',
     'PHP_ERROR', 'Two operations carry the same command'),
    ('PUT_USERS', 6, 'SELECT COUNT(*) FROM oper_table WHERE server_table IS NULL OR local_table IS NULL
                      OR server_table IN (SELECT name FROM private_tables)
                      OR server_table NOT IN (SELECT name FROM sqlite_master WHERE type IN (''table'', ''view''))',
     'PHP_ERROR', 'A table of an operation is not a table of the shop'),
    ('PUT_USERS', 7, 'SELECT 10 - COUNT(DISTINCT o.command || ''/'' || t.server_table) FROM oper_table t
                      JOIN operation o ON o.id = t.oper_id WHERE COALESCE(o.folder, 0) = 0
                      AND o.command IN (''GET_USERS'', ''PUT_USERS'')
                      AND t.server_table IN (''user_group'', ''user_shop'', ''operation'', ''oper_table'', ''oper_right'')',
     'PHP_ERROR', 'GET_USERS and PUT_USERS must keep their five tables');

-- What "ClearDependent" removes after the set came back: the tables and rights of operations that are
-- gone, and the rights of users who are gone. Rows that point at a missing group are refused instead.
INSERT INTO table_dependents (server_table, dependent_table, dependent_column) VALUES
    ('operation', 'oper_table', 'oper_id'),
    ('operation', 'oper_right', 'oper_id'),
    ('user_shop', 'oper_right', 'user_id');

INSERT OR IGNORE INTO operation_captions (name, caption) VALUES
    ('GET_USERS', 'Пользователи и права: просмотр'),
    ('PUT_USERS', 'Пользователи и права'),
    ('GET_DEMO', 'Демо-набор: просмотр'),
    ('GET_USER_KEY', 'Значения ключей: просмотр'),
    ('UPDATE_USER_KEY', 'Значения ключей'),
    ('GET_DATA_EXCHANGE_RELATIVE', 'Импорт товаров: списки'),
    ('GET_SELECT_TOPIC', 'Выбор раздела'),
    ('SHOP_DOWNLOAD', 'Резервная копия магазина'),
    ('SHOP_UPLOAD', 'Восстановление магазина'),
    ('SERVER_SETUP', 'Настройка сервера: просмотр'),
    ('CHANGE_SERVER_SETUP', 'Настройка сервера'),
    ('UNLOCK_ANY_TABLES', 'Снятие чужих блокировок'),
    ('IMPORT_UPDATE_STORE', 'Импорт товаров'),
    ('ADD_FAST_TOPIC', 'Добавление раздела'),
    ('RENAME_FAST_TOPIC', 'Переименование раздела'),
    ('DELETE_FAST_TOPIC', 'Удаление раздела');
SQL);

// The groups in their old order, the group of user 1 swapped into id 1.
$groups = $db->query('SELECT id, name FROM user_group_before ORDER BY id')->fetchAll(PDO::FETCH_KEY_PAIR);
$staff = $db->query('SELECT u.id, s.group_id FROM users_before u LEFT JOIN user_shop_before s ON s.id = u.id
                     ORDER BY u.id')->fetchAll(PDO::FETCH_KEY_PAIR);
$nextGroup = max([0, ...array_keys($groups)]) + 1;
$admins = $staff[1] ?? null;
if ($admins === null || !isset($groups[$admins])) {
    $admins = $nextGroup++;
    $groups[$admins] = 'Администраторы';
}
$orphans = null;
foreach ($staff as $user => $group) {
    if ($group === null || !isset($groups[$group])) {
        $orphans ??= $nextGroup++;
        $staff[$user] = $orphans;
    }
}
if ($orphans !== null) {
    $groups[$orphans] = 'Без группы';
}
$moved = fn(?int $id): ?int => $id === null ? null : ($id === (int)$admins ? 1 : ($id === 1 ? (int)$admins : $id));
$insert = $db->prepare('INSERT INTO user_group (id, skey, name, pos) VALUES (?, NULL, ?, ?)');
$pos = 0;
foreach ($groups as $id => $name) {
    $insert->execute([$moved((int)$id), $name, ++$pos]);
}
$insert = $db->prepare('INSERT INTO user_shop (id, group_id, login, pass_code, name) VALUES (?, ?, ?, ?, ?)');
$activity = $db->prepare('INSERT INTO user_activity (user_id, last_request) VALUES (?, ?)');
foreach ($db->query('SELECT * FROM users_before ORDER BY id')->fetchAll() as $u) {
    $insert->execute([$u['id'], $moved((int)$staff[$u['id']]), $u['login'], $u['pass_code'], $u['name']]);
    if ($u['last_request'] !== null) {
        $activity->execute([$u['id'], $u['last_request']]);
    }
}
// Every other table that names a staff group follows the swap (the key rights, the outside pages' rights).
if ((int)$admins !== 1) {
    $tables = $db->query("SELECT name FROM sqlite_master WHERE type = 'table'")->fetchAll(PDO::FETCH_COLUMN);
    foreach ($tables as $name) {
        if (in_array($name, ['user_group', 'user_shop', 'user_group_before', 'user_shop_before'], true)) {
            continue;
        }
        $table = '"' . str_replace('"', '""', $name) . '"';
        $columns = $db->query('PRAGMA table_info(' . $table . ')')->fetchAll(PDO::FETCH_COLUMN, 1);
        if (in_array('group_id', $columns, true)) {
            $db->prepare('UPDATE ' . $table . ' SET group_id = CASE group_id WHEN ? THEN 1 WHEN 1 THEN ? '
                         . 'ELSE group_id END WHERE group_id IN (?, 1)')
                ->execute([(int)$admins, (int)$admins, (int)$admins]);
        }
    }
}

// The operations: those with tables in the order their sets were made, then the other names rights knew
// and the server checks.
$captions = $db->query('SELECT name, caption FROM operation_captions')->fetchAll(PDO::FETCH_KEY_PAIR);
$sets = $db->query('SELECT name, MIN(rowid) AS first FROM table_sets GROUP BY name ORDER BY first')
    ->fetchAll(PDO::FETCH_COLUMN);
$sets = array_values(array_unique([...$sets, 'GET_USERS', 'PUT_USERS']));
$commands = $db->query("SELECT DISTINCT operation FROM user_rights WHERE operation <> '*' ORDER BY operation")
    ->fetchAll(PDO::FETCH_COLUMN);
$commands = array_values(array_diff(array_unique([...$commands, 'SERVER_SETUP', 'CHANGE_SERVER_SETUP', 'SHOP_UPLOAD',
                                                  'UNLOCK_ANY_TABLES']), $sets));
$operation = $db->prepare('INSERT INTO operation (id, name, tindex, tlevel, absindex, folder, command)
                           VALUES (?, ?, ?, ?, ?, ?, ?)');
$ids = [];
$id = 0;
foreach ([['Наборы таблиц', $sets], ['Команды сервера', $commands]] as [$folderName, $names]) {
    $folder = ++$id;
    $operation->execute([$folder, $folderName, 0, 0, $id, 1, null]);
    foreach ($names as $name) {
        $ids[$name] = ++$id;
        $operation->execute([$id, $captions[$name] ?? $name, $folder, 1, $id, 0, $name]);
    }
}

$table = $db->prepare('INSERT INTO oper_table (id, oper_id, server_table, local_table, fields_list, pos)
                       VALUES (?, ?, ?, ?, ?, ?)');
$source = $db->prepare('INSERT INTO oper_table_source (command, server_table, select_sql) VALUES (?, ?, ?)');
$tableId = 0;
foreach ($db->query('SELECT * FROM table_sets ORDER BY rowid')->fetchAll() as $t) {
    $table->execute([++$tableId, $ids[$t['name']], $t['server_table'], $t['local_table'], 'id', $t['pos']]);
    if ($t['select_sql'] !== null && $t['select_sql'] !== '') {
        $source->execute([$t['name'], $t['server_table'], $t['select_sql']]);
    }
}
foreach (['GET_USERS', 'PUT_USERS'] as $set) {
    foreach (['user_group', 'user_shop', 'operation', 'oper_table', 'oper_right'] as $pos => $name) {
        $table->execute([++$tableId, $ids[$set], $name, strtoupper($name), 'id', $pos + 1]);
    }
}

$right = $db->prepare('INSERT INTO oper_right (id, oper_id, group_id, user_id) VALUES (?, ?, NULL, ?)');
$rightId = 0;
$given = [];
$give = function (int $user, string $command) use ($right, $ids, &$rightId, &$given) {
    if (isset($ids[$command]) && !isset($given[$user][$command])) {
        $given[$user][$command] = true;
        $right->execute([++$rightId, $ids[$command], $user]);
    }
};
foreach ($db->query('SELECT user_id, operation, can_write FROM user_rights ORDER BY user_id, operation')->fetchAll() as $r) {
    $user = (int)$r['user_id'];
    if (!isset($staff[$user]) || $moved((int)$staff[$user]) === 1) {
        continue;
    }
    if ($r['operation'] === '*') {
        foreach (array_keys($ids) as $command) {
            $give($user, $command);
        }
    } elseif ((int)$r['can_write'] === 1 || !str_starts_with($r['operation'], 'PUT_')) {
        $give($user, $r['operation']);
        if ((int)$r['can_write'] === 1 && $r['operation'] === 'SERVER_SETUP') {
            $give($user, 'CHANGE_SERVER_SETUP');
        }
    }
}

$db->exec('DROP TABLE users_before; DROP TABLE user_group_before; DROP TABLE user_shop_before;
           DROP TABLE user_rights; DROP TABLE table_sets;');
