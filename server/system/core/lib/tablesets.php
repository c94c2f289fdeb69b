<?php
// Table sets, rights, locks and generators as sc_table.php uses them. A set is the operation of that name
// with its tables (operation, oper_table), which the rights window sends back: every table name of a set
// is checked against the real schema before it reaches SQL, quoted, and never one of the server's own.
require_once __DIR__ . '/systalk.php';
require_once __DIR__ . '/upload.php';

// The tables of an operation name (the COMMAND of an operation that is no folder), in answer order, each
// with its server table, local table, the select of its own the server keeps (oper_table_source) and
// whether it is a files table (named "files_" or "u_files_") and how the client stores its rows
// (answer_command: "PartInsert", or none for "DeleteBefore"); empty when the name defines no set. A set
// that names one of the server's own tables, or no table of the shop, is refused whole.
function set_tables(string $name): array
{
    $q = shop_db()->prepare(
        "SELECT s.*, t.server_table AS server_table, t.local_table AS local_table, s.select_sql AS select_sql,
                (SELECT COUNT(*) FROM sqlite_master m WHERE m.type IN ('table', 'view') AND m.name = t.server_table)
                    AS known,
                (SELECT COUNT(*) FROM private_tables p WHERE p.name = t.server_table) AS private
         FROM oper_table t JOIN operation o ON o.id = t.oper_id
         LEFT JOIN oper_table_source s ON s.command = o.command AND s.server_table = t.server_table
         WHERE o.command = ? AND COALESCE(o.folder, 0) = 0 ORDER BY t.pos, t.id");
    $q->execute([$name]);
    $tables = $q->fetchAll();
    foreach ($tables as &$t) {
        if ((int)$t['known'] === 0 || (int)$t['private'] > 0 || (string)$t['local_table'] === '') {
            throw new ShopAnswer('PHP_ERROR', 'The set ' . $name . ' names a table the shop does not serve');
        }
        $t['files'] = preg_match('/^(u_)?files_/i', $t['server_table']) ? 1 : 0;
        // A shop restored from a dump older than the column reads as "DeleteBefore".
        $t['answer_command'] ??= null;
    }
    return $tables;
}

// Tables whose rows belong each to one user (the user frame's working copy, schema 68): an upload writes,
// replaces and numbers only the sender's rows (whatever user_id they carry), its generators are per user,
// and a set named in per_user_sets is locked per user, so users hold their copies side by side.
function per_user_table(string $table): bool
{
    static $names = null;
    if ($names === null) {
        $db = shop_db();
        $has = (int)$db->query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'per_user_tables'")
            ->fetchColumn();
        $names = $has ? $db->query('SELECT name FROM per_user_tables')->fetchAll(PDO::FETCH_COLUMN) : [];
    }
    return in_array(strtolower($table), $names, true);
}

// The user whose rows of the table a request touches, or null for a table of the whole shop.
function table_owner(ShopRequest $r, string $table): ?int
{
    return per_user_table($table) ? (int)$r->user['id'] : null;
}

// The name a lock is kept under: a per-user set's lock is the sender's own.
function lock_key(ShopRequest $r, string $name): string
{
    $db = shop_db();
    $has = (int)$db->query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'per_user_sets'")
        ->fetchColumn();
    if ($has === 0) {
        return $name;
    }
    $q = $db->prepare('SELECT COUNT(*) FROM per_user_sets WHERE name = ?');
    $q->execute([$name]);
    return (int)$q->fetchColumn() > 0 ? $name . '#' . (int)$r->user['id'] : $name;
}

// Whether the user may run the operation: a member of group 1 (the administrators) runs every operation;
// anyone else needs a right on an operation carrying that command, of his own, of his group or of his
// additional group.
function user_may(array $user, string $operation): bool
{
    if ((int)($user['group_id'] ?? 0) === 1) {
        return true;
    }
    $q = shop_db()->prepare('SELECT COUNT(*) FROM oper_right r JOIN operation o ON o.id = r.oper_id
                             WHERE o.command = ? AND COALESCE(o.folder, 0) = 0
                               AND (r.user_id = ? OR (r.group_id IS NOT NULL AND r.group_id IN (?, ?)))');
    $q->execute([$operation, $user['id'], (int)($user['group_id'] ?? 0), (int)($user['add_group_id'] ?? 0)]);
    return (int)$q->fetchColumn() > 0;
}

// ACCESS_DENIED unless the user may run the operation.
function require_right(ShopRequest $r, string $operation): void
{
    if (!user_may($r->user, $operation)) {
        throw new ShopAnswer('ACCESS_DENIED');
    }
}

// The tables of a set the user may use; an operation that defines no set is refused like a missing right.
function require_set(ShopRequest $r, string $name): array
{
    require_right($r, $name);
    $tables = set_tables($name);
    if (count($tables) === 0) {
        throw new ShopAnswer('ACCESS_DENIED');
    }
    return $tables;
}

// What a set's upload must leave true (set_checks): the first rule broken refuses the request.
function set_checks_pass(string $operation): void
{
    $q = shop_db()->prepare('SELECT check_sql, keyword, answer_text FROM set_checks WHERE operation = ? ORDER BY pos');
    $q->execute([$operation]);
    foreach ($q->fetchAll() as $check) {
        if ((int)shop_db()->query($check['check_sql'])->fetchColumn() > 0) {
            throw new ShopAnswer($check['keyword'], $check['answer_text']);
        }
    }
}

function lock_lifetime_seconds(): int
{
    $q = shop_db()->prepare("SELECT value FROM server_settings WHERE name = 'lock_lifetime_minutes'");
    $q->execute();
    $minutes = (int)$q->fetchColumn();
    return 60 * ($minutes > 0 ? $minutes : 1440);
}

// The live lock of a name with its holder's name; an expired lock is dropped on the way.
function lock_current(string $name): ?array
{
    locks_expire();
    $q = shop_db()->prepare('SELECT l.*, u.name AS holder, u.login FROM table_locks l LEFT JOIN user_shop u ON u.id = l.user_id
                             WHERE l.name = ?');
    $q->execute([$name]);
    $lock = $q->fetch();
    return $lock === false ? null : $lock;
}

function lock_holder_text(array $lock): string
{
    return (string)($lock['holder'] ?: $lock['login'] ?: ('#' . $lock['user_id']));
}

// The lock l under which the upload_parts row was kept: its holder's lock of the operation, which for a
// per-user set is named "operation#user id" (lock_key).
const UPLOAD_UNDER_LOCK = "l.user_id = upload_parts.user_id
    AND (l.name = upload_parts.operation OR l.name = upload_parts.operation || '#' || upload_parts.user_id)";

// Drops every lock older than its lifetime, and with it what its holder kept of an upload under it.
function locks_expire(): void
{
    $before = time() - lock_lifetime_seconds();
    $db = shop_db();
    $db->prepare('DELETE FROM upload_parts WHERE EXISTS (SELECT 1 FROM table_locks l WHERE ' . UPLOAD_UNDER_LOCK
                 . ' AND l.locked_at < ?)')->execute([$before]);
    $db->prepare('DELETE FROM table_locks WHERE locked_at < ?')->execute([$before]);
}

// Ends whoever's lock of the name, with what its holder kept of an upload under it; whether there was one.
function lock_drop(string $name): bool
{
    $db = shop_db();
    $db->prepare('DELETE FROM upload_parts WHERE EXISTS (SELECT 1 FROM table_locks l WHERE ' . UPLOAD_UNDER_LOCK
                 . ' AND l.name = ?)')->execute([$name]);
    $q = $db->prepare('DELETE FROM table_locks WHERE name = ?');
    $q->execute([$name]);
    return $q->rowCount() > 0;
}

// The server tables that commands without a set of their own change: their locks and the commands wait
// while another user holds a set over one of them.
const COMMAND_TABLES = [
    'ADD_FAST_TOPIC' => ['topic'],
    'RENAME_FAST_TOPIC' => ['topic'],
    'DELETE_FAST_TOPIC' => ['topic', 'topic_store', 'topic_right', 'alt_topic', 'files_topic'],
    'ADD_FAST_INFO' => ['info'],
    'RENAME_FAST_INFO' => ['info'],
    'DELETE_FAST_INFO' => ['info', 'info_value', 'store_info', 'files_info', 'files_info_value'],
    'MERGE_TABLES' => ['info_value', 'store', 'topic_store', 'store_info', 'store_set', 'files_store'],
];

// Runs one quick command on a tree in a transaction that holds the write lock from its start: the sender's
// right and lock of the command's name, no set over its tables held by anyone else (TABLES_BUSY with the
// holder), the change, the tree renumbered.
function quick_tree_change(ShopRequest $r, string $command, string $table, callable $change): never
{
    require_right($r, $command);
    db_write(function (PDO $db) use ($r, $command, $table, $change) {
        lock_require($r, $command);
        lock_not_busy($r, $command);
        $change($db);
        tree_renumber($db, $table);
    });
    answer_query_execute();
}

// The topic ids a command takes as its fields (each field named by an id, its value empty), each once; a field
// of any other name refuses the command.
function topic_id_fields(ShopRequest $r): array
{
    $topics = [];
    foreach (array_keys($r->params) as $name) {
        if (!preg_match('/^\d{1,18}$/', (string)$name)) {
            throw new ShopAnswer('PHP_ERROR', 'Only topic ids are taken as fields, not "' . $name . '"');
        }
        $topics[] = (int)$name;
    }
    return array_values(array_unique($topics));
}

// The sender's choice in a table of chosen rows (user_id and one id column, named by the caller) replaced by
// the ids given; inside the caller's write.
function user_choice_replace(PDO $db, string $table, string $column, int $user, array $ids): void
{
    $db->prepare('DELETE FROM ' . quoted_name($table) . ' WHERE user_id = ?')->execute([$user]);
    $add = $db->prepare('INSERT OR IGNORE INTO ' . quoted_name($table) . ' (user_id, ' . quoted_name($column)
                        . ') VALUES (?, ?)');
    foreach ($ids as $id) {
        $add->execute([$user, (int)$id]);
    }
}

// The goods placed in any of the topics, each once.
function goods_of_topics(PDO $db, array $topics): array
{
    $q = $db->prepare('SELECT DISTINCT store_id FROM topic_store WHERE topic_id IN (SELECT value FROM json_each(?))');
    $q->execute([json_encode(array_values($topics))]);
    return $q->fetchAll(PDO::FETCH_COLUMN);
}

// Depth and place in a depth-first walk of every row of a tree table (topic, info), from the parents and
// the present order; the caller holds the write.
function tree_renumber(PDO $db, string $table): void
{
    if (!in_array($table, ['topic', 'info'], true)) {
        throw new ShopAnswer('PHP_ERROR', 'No tree table ' . $table);
    }
    $children = [];
    foreach ($db->query("SELECT id, tindex FROM $table ORDER BY absindex, id")->fetchAll() as $t) {
        $children[(int)$t['tindex']][] = (int)$t['id'];
    }
    $update = $db->prepare("UPDATE $table SET tlevel = ?, absindex = ? WHERE id = ?");
    $place = 0;
    $walk = function (int $parent, int $level) use (&$walk, &$children, &$place, $update) {
        foreach ($children[$parent] ?? [] as $id) {
            $update->execute([$level, $place++, $id]);
            $walk($id, $level + 1);
        }
    };
    $walk(0, 0);
}

// The live lock another user holds on the name itself or on a set that shares a server table with the
// name's set (or with the tables its command changes): either keeps the name's tables from everyone else.
function lock_conflict(ShopRequest $r, string $name): ?array
{
    locks_expire();
    $q = shop_db()->prepare(
        'SELECT l.*, u.name AS holder, u.login FROM table_locks l LEFT JOIN user_shop u ON u.id = l.user_id
         WHERE l.user_id <> ? AND (l.name = ? OR l.name IN (SELECT so.command FROM oper_table st
               JOIN operation so ON so.id = st.oper_id WHERE st.server_table IN
               (SELECT t.server_table FROM oper_table t JOIN operation o ON o.id = t.oper_id WHERE o.command = ?
                UNION ALL SELECT value FROM json_each(?))))
         ORDER BY l.locked_at LIMIT 1');
    $q->execute([$r->user['id'], $name, $name, json_encode(COMMAND_TABLES[$name] ?? [])]);
    $lock = $q->fetch();
    return $lock === false ? null : $lock;
}

// Takes (or renews) the lock for the user. Returns null when it is the user's now, else the other holder.
// A new holder's lock ends what an earlier one left of an upload in parts.
function lock_take(ShopRequest $r, string $operation): ?array
{
    $name = lock_key($r, $operation);
    return db_write(function (PDO $db) use ($r, $name, $operation) {
        $other = lock_conflict($r, $name);
        if ($other !== null) {
            return $other;
        }
        $held = lock_current($name);
        $db->prepare('INSERT OR REPLACE INTO table_locks (name, user_id, locked_at) VALUES (?, ?, ?)')
            ->execute([$name, $r->user['id'], time()]);
        $held === null && systalk_event('kLockTake', (int)$r->user['id'], $operation);
        $db->prepare('DELETE FROM upload_parts WHERE operation = ? AND user_id <> ?')->execute([$name, $r->user['id']]);
        return null;
    });
}

function lock_release(ShopRequest $r, string $name): void
{
    db_write(function (PDO $db) use ($r, $name) {
        $q = $db->prepare('DELETE FROM table_locks WHERE name = ? AND user_id = ?');
        $q->execute([lock_key($r, $name), $r->user['id']]) && $q->rowCount() > 0
            && systalk_event('kLockRelease', (int)$r->user['id'], $name);
        upload_drop($r, $name);
    });
}

// A set sent back must still be locked by its sender; a lock that expired or was reset ends the check-out.
function lock_require(ShopRequest $r, string $name): void
{
    $name = lock_key($r, $name);
    $lock = lock_current($name);
    if ($lock === null || (int)$lock['user_id'] !== (int)$r->user['id']) {
        throw new ShopAnswer('TABLES_RESET');
    }
    shop_db()->prepare('UPDATE table_locks SET locked_at = ? WHERE name = ?')->execute([time(), $name]);
}

// Tables another user holds are refused to everyone else, with TABLES_BUSY and the holder's name (UTF-8)
// as the answer to a set's lock has it.
function lock_not_busy(ShopRequest $r, string $name): void
{
    $lock = lock_conflict($r, lock_key($r, $name));
    if ($lock !== null) {
        throw new ShopAnswer('TABLES_BUSY' . lock_holder_text($lock));
    }
}

// The columns of a server table, lower case; the table name comes from oper_table.
function table_columns(string $table): array
{
    static $cache = [];
    if (!isset($cache[$table])) {
        $q = shop_db()->query('PRAGMA table_info("' . str_replace('"', '""', $table) . '")');
        $cache[$table] = array_map(fn($c) => strtolower($c['name']), $q->fetchAll());
    }
    return $cache[$table];
}

function quoted_name(string $name): string
{
    return '"' . str_replace('"', '""', $name) . '"';
}

// The generator of a table: the last id handed out, never below the largest id the table holds.
// A per-user table (table_owner) has one generator per user, over that user's rows.
function generator_value(string $table, ?int $owner = null): int
{
    $db = shop_db();
    $q = $db->prepare('SELECT value FROM generators WHERE table_name = ?');
    $q->execute([$owner === null ? $table : $table . '#' . $owner]);
    $stored = (int)$q->fetchColumn();
    if ($owner === null) {
        $max = (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM ' . quoted_name($table))->fetchColumn();
    } else {
        $m = $db->prepare('SELECT COALESCE(MAX(id), 0) FROM ' . quoted_name($table) . ' WHERE user_id = ?');
        $m->execute([$owner]);
        $max = (int)$m->fetchColumn();
    }
    return max($stored, $max);
}

function generator_set(string $table, int $value, ?int $owner = null): void
{
    $value = max($value, generator_value($table, $owner));
    shop_db()->prepare('INSERT OR REPLACE INTO generators (table_name, value) VALUES (?, ?)')
        ->execute([$owner === null ? $table : $table . '#' . $owner, $value]);
}

function generator_next(string $table, ?int $owner = null): int
{
    $next = generator_value($table, $owner) + 1;
    generator_set($table, $next, $owner);
    return $next;
}

// The rows a download sends of one table of a set, from an offset, at most $limit of them, in id order.
function set_rows(array $entry, int $offset, int $limit): array
{
    $source = $entry['select_sql'] !== null && $entry['select_sql'] !== ''
        ? '(' . $entry['select_sql'] . ')'
        : quoted_name($entry['server_table']);
    $q = shop_db()->prepare('SELECT * FROM ' . $source . ' AS rows_of_set ORDER BY id LIMIT ? OFFSET ?');
    $q->execute([$limit, $offset]);
    return $q->fetchAll();
}

function set_row_count(array $entry): int
{
    $source = $entry['select_sql'] !== null && $entry['select_sql'] !== ''
        ? '(' . $entry['select_sql'] . ')'
        : quoted_name($entry['server_table']);
    return (int)shop_db()->query('SELECT COUNT(*) FROM ' . $source . ' AS rows_of_set')->fetchColumn();
}

// One row as an element whose attributes are the lower-case column names; NULL columns are left out.
function row_element(DOMDocument $doc, string $tag, array $row): DOMElement
{
    $e = $doc->createElement($tag);
    foreach ($row as $name => $value) {
        if ($value !== null) {
            $e->setAttribute(strtolower((string)$name), (string)$value);
        }
    }
    return $e;
}

// The store folder of a file by its row's upload time ("yyyy-mm-dd hh:mm:ss" or a date alone), as the client
// files it: "yyyy/mm_dd/hh_mm".
function store_folder_of(string $uploadTime): ?string
{
    if (!preg_match('/^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}):(\d{2}))?/', $uploadTime, $m)) {
        return null;
    }
    return sprintf('%s/%s_%s/%s_%s', $m[1], $m[2], $m[3], $m[4] ?? '00', $m[5] ?? '00');
}

// Which files of the store the user may have: those named by a row of a files table that a set or command
// the user may run gives (through its own select, when it has one). A set that cannot be served names none.
class ReadableFiles
{
    private array $sources = [];

    public function __construct(ShopRequest $r)
    {
        $commands = shop_db()->query("SELECT DISTINCT o.command FROM operation o JOIN oper_table t ON t.oper_id = o.id
                                      WHERE COALESCE(o.folder, 0) = 0 AND o.command IS NOT NULL")
            ->fetchAll(PDO::FETCH_COLUMN);
        foreach ($commands as $command) {
            if (!user_may($r->user, $command)) {
                continue;
            }
            try {
                $tables = set_tables($command);
            } catch (ShopAnswer) {
                continue;
            }
            foreach ($tables as $t) {
                if ((int)$t['files'] === 1) {
                    $source = $t['select_sql'] !== null && $t['select_sql'] !== ''
                        ? '(' . $t['select_sql'] . ')' : quoted_name($t['server_table']);
                    $this->sources[$source] = true;
                }
            }
        }
    }

    // A path below the store ("yyyy/mm_dd/hh_mm/name"). Each source's paths are read once per request.
    public function has(string $relative): bool
    {
        foreach ($this->sources as $source => &$paths) {
            if ($paths === true) {
                $paths = [];
                $q = shop_db()->query('SELECT file_name, upload_time FROM ' . $source . ' AS rows_of_set');
                while (($row = $q->fetch(PDO::FETCH_NUM)) !== false) {
                    $folder = store_folder_of((string)$row[1]);
                    if ($folder !== null && (string)$row[0] !== '') {
                        $paths[$folder . '/' . $row[0]] = true;
                    }
                }
            }
            if (isset($paths[$relative])) {
                return true;
            }
        }
        return false;
    }
}

// The file store path of a file the client names: "files/..." or a path below the store, never outside it.
function store_relative_path(string $path): ?string
{
    $path = str_replace('\\', '/', $path);
    if (str_starts_with($path, 'files/')) {
        $path = substr($path, 6);
    }
    if ($path === '' || str_starts_with($path, '/') || in_array('..', explode('/', $path), true)
        || str_contains($path, "\0")) {
        return null;
    }
    return $path;
}
