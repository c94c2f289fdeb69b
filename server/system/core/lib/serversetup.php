<?php
// What sc_server.php keeps and does: the server's own parameters (server_params.json in the data folder,
// outside the shop database, so that a restored dump or an install leaves them as they are), the stand-in's
// database server that the database fields must name, the dump of the shop database and its bounded loading,
// and the server's modules folder.

const SERVER_DB_FIELDS = ['DB_HOST_NAME', 'DB_USER_NAME', 'DB_USER_PASS', 'DB_NAME', 'DB_NICK', 'DB_CHARSET',
                          'DB_COMMAND'];
const SERVER_SAVED_FIELDS = [...SERVER_DB_FIELDS, 'SHOP_GMT', 'SHOP_LOCALE', 'DEBUG_CODE', 'SHOP_CHARSET', 'IP_LIST',
                             'SEC_MAX_CLIENT', 'SEC_MAX_DAY', 'TEMPLATE', 'BACKUP_TIME_BEGIN', 'BACKUP_TIME_END',
                             'USER_LOG'];

function server_modules_folder(): string
{
    return shop_data_folder() . '/modules';
}

// The one account of the stand-in's database server: db_account.json of the data folder when there is one
// ({"hosts": [...], "user": ..., "password": ..., "database": ...}), else the demo account.
function database_account(): array
{
    $account = ['hosts' => ['localhost', '127.0.0.1'], 'user' => 'kshop', 'password' => 'kshop', 'database' => 'shop'];
    $stored = json_decode((string)@file_get_contents(shop_data_folder() . '/db_account.json'), true);
    return is_array($stored) ? array_merge($account, $stored) : $account;
}

function server_default_params(): array
{
    $account = database_account();
    return [
        'DB_HOST_NAME' => 'localhost', 'DB_USER_NAME' => $account['user'], 'DB_USER_PASS' => $account['password'],
        'DB_NAME' => $account['database'], 'DB_NICK' => 'ks', 'DB_CHARSET' => 'utf8', 'DB_COMMAND' => "SET NAMES utf8",
        'SHOP_GMT' => '+3', 'SHOP_LOCALE' => 'ru_RU.UTF-8', 'DEBUG_CODE' => '', 'SHOP_CHARSET' => 'windows-1251',
        'IP_LIST' => '', 'SEC_MAX_CLIENT' => '60', 'SEC_MAX_DAY' => '5000',
        'TEMPLATE_LIST' => 'default;spring;winter', 'TEMPLATE' => 'default',
        'BACKUP_TIME_BEGIN' => '03:00:00', 'BACKUP_TIME_END' => '03:30:00', 'USER_LOG' => 'True',
    ];
}

function server_params_file(): string
{
    return shop_data_folder() . '/server_params.json';
}

// Runs $work under the parameters' lock: shared to read, exclusive to change them.
function server_params_locked(int $mode, callable $work): mixed
{
    $lock = fopen(server_params_file() . '.lock', 'c');
    flock($lock, $mode);
    try {
        return $work();
    } finally {
        flock($lock, LOCK_UN);
        fclose($lock);
    }
}

function server_params_read(): array
{
    $stored = json_decode((string)@file_get_contents(server_params_file()), true);
    return array_merge(server_default_params(), is_array($stored) ? $stored : []);
}

function server_params(): array
{
    return server_params_locked(LOCK_SH, 'server_params_read');
}

function server_params_write(array $changes): void
{
    server_params_locked(LOCK_EX, function () use ($changes) {
        $file = server_params_file();
        $json = json_encode(array_merge(server_params_read(), $changes), JSON_PRETTY_PRINT | JSON_UNESCAPED_UNICODE);
        if (file_put_contents($file . '.tmp', $json) !== strlen($json) || !rename($file . '.tmp', $file)) {
            throw new ShopAnswer('PHP_ERROR', 'The server parameters cannot be written');
        }
    });
}

// Whether another user who may change the setup sent a request in the last quarter of an hour.
function server_admin_here(ShopRequest $r): bool
{
    $q = shop_db()->prepare("SELECT s.* FROM user_shop s JOIN user_activity a ON a.user_id = s.id
                             WHERE s.id <> ? AND a.last_request >= datetime('now', 'localtime', '-15 minutes')");
    $q->execute([$r->user['id']]);
    foreach ($q->fetchAll() as $user) {
        if (user_may($user, 'CHANGE_SERVER_SETUP')) {
            return true;
        }
    }
    return false;
}

// Connects with the database fields of the request as a database server would: wrong fields fail with
// SQL_ERROR and the server's text, which never carries the password.
function database_connect(ShopRequest $r): void
{
    $f = fn(string $name) => (string)$r->param($name, '');
    $account = database_account();
    $host = $f('DB_HOST_NAME');
    if (!in_array(strtolower($host), $account['hosts'], true)) {
        throw new ShopAnswer('SQL_ERROR', "Can't connect to the database server on '$host'");
    }
    if (!hash_equals($account['user'], $f('DB_USER_NAME')) || !hash_equals($account['password'], $f('DB_USER_PASS'))) {
        throw new ShopAnswer('SQL_ERROR', "Access denied for user '" . $f('DB_USER_NAME') . "'@'$host'");
    }
    if ($f('DB_NAME') !== $account['database']) {
        throw new ShopAnswer('SQL_ERROR', "Unknown database '" . $f('DB_NAME') . "'");
    }
    if (!preg_match('/^[A-Za-z0-9_]*$/', $f('DB_NICK'))) {
        throw new ShopAnswer('SQL_ERROR', "Wrong table prefix '" . $f('DB_NICK') . "'");
    }
    if (!in_array(strtolower($f('DB_CHARSET')), ['utf8', 'utf8mb4', 'cp1251', 'latin1'], true)) {
        throw new ShopAnswer('SQL_ERROR', "Unknown character set: '" . $f('DB_CHARSET') . "'");
    }
    // The commands sent at every connection: session settings only.
    foreach (preg_split('/\r\n|\n|\r/', $f('DB_COMMAND')) as $line) {
        $line = trim($line);
        if ($line !== '' && !preg_match('/^SET\s+\w+/i', $line)) {
            throw new ShopAnswer('SQL_ERROR', "You have an error in your SQL syntax near '$line'");
        }
    }
}

// Writes the shop database as SQL: its tables with their rows, then its indexes. Views and triggers are
// the server's own schema and never travel in a dump. One read transaction makes it a picture of one moment.
function shop_dump(string $databaseFile, $out): void
{
    $db = open_database($databaseFile);
    $db->beginTransaction();
    try {
        fwrite($out, '-- Shop database dump of ' . date('Y-m-d H:i:s') . "\n");
        $objects = $db->query("SELECT type, name, sql FROM sqlite_master WHERE type IN ('table', 'index') AND sql IS NOT NULL
                               AND name NOT LIKE 'sqlite_%' ORDER BY CASE type WHEN 'table' THEN 0 ELSE 1 END, rowid")
            ->fetchAll(PDO::FETCH_ASSOC);
        foreach ($objects as $o) {
            fwrite($out, $o['sql'] . ";\n");
            if ($o['type'] !== 'table') {
                continue;
            }
            $columns = array_map(fn($c) => 'quote(' . quoted_name($c['name']) . ')',
                                 $db->query('PRAGMA table_info(' . quoted_name($o['name']) . ')')->fetchAll());
            $rows = $db->query('SELECT ' . implode(" || ',' || ", $columns) . ' FROM ' . quoted_name($o['name']));
            $insert = 'INSERT INTO ' . quoted_name($o['name']) . ' VALUES(';
            while (($values = $rows->fetchColumn()) !== false) {
                fwrite($out, $insert . $values . ");\n");
            }
        }
        $db->commit();
    } catch (Throwable $e) {
        $db->rollBack();
        throw $e;
    }
}

// What a restore may cost: the time its dump's statements take (KSHOP_SERVER_RESTORE_SECONDS, 300) and how
// far it may grow the database file (KSHOP_SERVER_RESTORE_MB, 1024). Past either it is answered
// SECURITY_LIMIT and the database stays as it was.
function restore_seconds(): float
{
    $seconds = getenv('KSHOP_SERVER_RESTORE_SECONDS');
    return is_string($seconds) && is_numeric($seconds) && (float)$seconds > 0 ? (float)$seconds : 300.0;
}

function restore_growth_bytes(): int
{
    $mb = getenv('KSHOP_SERVER_RESTORE_MB');
    return (is_string($mb) && ctype_digit($mb) && (int)$mb > 0 ? (int)$mb : 1024) * 1024 * 1024;
}

// What a dump may do while it loads: make tables and indexes and fill them with values as they stand. A
// trigger in it is passed over, and a view (which an older dump's triggers may stand on) is dropped once the
// dump has run: the server makes its own. Anything else refuses the dump: no query, no function, no change
// of rows already there, no setting, no other file, no end of the transaction it runs in. So every
// statement's work is bounded by its own text, and the time is checked before each one.
final class DumpGuard
{
    public bool $late = false;
    public ?string $refused = null;
    private float $deadline;

    public function __construct(float $seconds)
    {
        $this->deadline = microtime(true) + $seconds;
    }

    public function authorize(int $action, ...$names): int
    {
        if (microtime(true) > $this->deadline) {
            $this->late = true;
            return SQLite3::DENY;
        }
        $table = strtolower((string)($names[0] ?? ''));
        switch ($action) {
            case SQLite3::CREATE_TABLE:
            case SQLite3::CREATE_INDEX:
            case SQLite3::CREATE_VIEW:
            case SQLite3::INSERT:
            case SQLite3::READ:
            case SQLite3::REINDEX:
                return SQLite3::OK;
            case SQLite3::UPDATE:
                // The schema's own record of a new table.
                if ($table === 'sqlite_master') {
                    return SQLite3::OK;
                }
                break;
            case SQLite3::CREATE_TRIGGER:
            case SQLite3::CREATE_TEMP_TRIGGER:
                return SQLite3::IGNORE;
        }
        $this->refused ??= match ($action) {
            SQLite3::SELECT => 'a query',
            SQLite3::FUNCTION => 'a function ' . ($names[1] ?? ''),
            SQLite3::UPDATE, SQLite3::DELETE => 'a change of rows in ' . ($names[0] ?? ''),
            SQLite3::PRAGMA => 'a setting',
            SQLite3::ATTACH, SQLite3::DETACH => 'another database file',
            SQLite3::TRANSACTION, SQLite3::SAVEPOINT => 'a transaction',
            default => 'a statement other than CREATE TABLE, CREATE INDEX and INSERT',
        };
        return SQLite3::DENY;
    }
}

// Drops every view or table of the database (the views first: they stand on the tables).
function dump_drop_objects(SQLite3 $db, array $types): void
{
    $objects = [];
    $list = $db->query("SELECT type, name FROM sqlite_master WHERE type IN ('" . implode("', '", $types) . "')
                        AND name NOT LIKE 'sqlite_%' ORDER BY type DESC");
    while (($o = $list->fetchArray(SQLITE3_ASSOC)) !== false) {
        $objects[] = $o;
    }
    foreach ($objects as $o) {
        $db->exec('DROP ' . strtoupper($o['type']) . ' ' . quoted_name($o['name']));
    }
}

// Replaces the shop database by a dump's tables and indexes, in one transaction that holds the write lock:
// then the views and triggers that the server's own schema parts make (those of the fresh shop that the
// dump's schema_parts names), and the rules every check-in of the users and rights keeps. A dump that fails
// part-way, goes past the bounds, is no dump of a shop, or would leave no one to log in leaves the database
// as it was.
function shop_load_dump(string $databaseFile, string $dumpFile, array $fresh): void
{
    $sql = file_get_contents($dumpFile);
    if ($sql === false || !mb_check_encoding($sql, 'UTF-8')) {
        throw new ShopAnswer('PHP_ERROR', 'The dump is not a text in UTF-8');
    }
    $rules = new SQLite3($fresh['database'], SQLITE3_OPEN_READONLY);
    $checks = [];
    $list = $rules->query("SELECT check_sql, answer_text FROM set_checks WHERE operation = 'PUT_USERS' ORDER BY pos");
    while (($check = $list->fetchArray(SQLITE3_ASSOC)) !== false) {
        $checks[] = $check;
    }
    $rules->close();

    $db = new SQLite3($databaseFile);
    $db->enableExceptions(true);
    $db->busyTimeout(DB_BUSY_TIMEOUT_MS);
    $guard = new DumpGuard(restore_seconds());
    $db->exec('BEGIN IMMEDIATE');
    try {
        $pages = (int)$db->querySingle('PRAGMA page_count');
        $db->querySingle('PRAGMA max_page_count = ' . ($pages + intdiv(restore_growth_bytes(),
                                                                         (int)$db->querySingle('PRAGMA page_size'))));
        dump_drop_objects($db, ['view', 'table']);
        $db->setAuthorizer([$guard, 'authorize']);
        try {
            $db->exec($sql);
        } finally {
            $db->setAuthorizer(null);
        }
        unset($sql);
        dump_drop_objects($db, ['view']);
        foreach (['user_shop', 'user_group', 'schema_parts'] as $needed) {
            $found = $db->querySingle("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '$needed'");
            if ((int)$found === 0) {
                throw new ShopAnswer('PHP_ERROR', "The dump is not a dump of a shop: it has no table $needed");
            }
        }
        $parts = [];
        $done = $db->query('SELECT name FROM schema_parts');
        while (($part = $done->fetchArray(SQLITE3_NUM)) !== false) {
            $parts[(string)$part[0]] = true;
        }
        foreach ($fresh['objects'] as $o) {
            if (isset($parts[(string)$o['part']])) {
                try {
                    $db->exec($o['sql']);
                } catch (Exception $e) {
                    throw new ShopAnswer('PHP_ERROR', 'The dump does not fit the shop\'s schema: the ' . $o['type'] . ' '
                                         . $o['name'] . ' cannot be made');
                }
            }
        }
        foreach ($checks as $check) {
            try {
                $broken = (int)$db->querySingle($check['check_sql']) > 0;
            } catch (Exception $e) {
                throw new ShopAnswer('PHP_ERROR', 'The dump is not a dump of a shop as this server keeps it: '
                                     . $e->getMessage());
            }
            if ($broken) {
                throw new ShopAnswer('PHP_ERROR', 'The dump cannot be restored: '
                                     . ($check['answer_text'] ?? 'user 1 must be in group 1, the administrators'));
            }
        }
        $admin = $db->querySingle("SELECT COUNT(*) FROM user_shop WHERE id = 1 AND length(pass_code) = 32
                                   AND COALESCE(login, '') <> ''");
        if ((int)$admin === 0) {
            throw new ShopAnswer('PHP_ERROR', 'The dump cannot be restored: user 1 has no login or password');
        }
        $db->exec('COMMIT');
    } catch (Throwable $e) {
        // A full database ends the transaction by itself.
        $full = $db->lastErrorCode() === 13;
        try {
            $db->exec('ROLLBACK');
        } catch (Exception) {
        }
        if ($guard->late || $full) {
            throw new ShopAnswer('SECURITY_LIMIT');
        }
        if ($e instanceof ShopAnswer) {
            throw $e;
        }
        if ($guard->refused !== null) {
            throw new ShopAnswer('PHP_ERROR', 'The dump may only make and fill tables and indexes; it holds '
                                 . $guard->refused);
        }
        throw new ShopAnswer('SQL_ERROR', $e->getMessage());
    } finally {
        $db->close();
    }
}

// A new shop made by setup.php in a folder of its own (removed when the request ends): its database, and the
// views and triggers that each of the server's schema parts made there.
function server_fresh_shop(): array
{
    $work = temporary_file(true);
    $objects = $work . '/objects.json';
    $setup = proc_open([PHP_BINARY, dirname(__DIR__, 3) . '/setup.php'], [1 => ['file', '/dev/null', 'w'],
                           2 => ['file', $work . '/setup.log', 'w']], $pipes, null, ['KSHOP_SERVER_DATA' => $work,
                           'KSHOP_SERVER_CODEPAGE' => shop_code_page(), 'KSHOP_SETUP_OBJECTS' => $objects]);
    if ($setup === false || proc_close($setup) !== 0) {
        throw new ShopAnswer('PHP_ERROR', 'The new tables cannot be made: ' . @file_get_contents($work . '/setup.log'));
    }
    $list = json_decode((string)@file_get_contents($objects), true);
    return ['database' => $work . '/shop.sqlite', 'objects' => is_array($list) ? $list : []];
}

// The files below a folder, as relative "/" path => full path; links are not followed.
function folder_files(string $folder, string $prefix = ''): array
{
    $files = [];
    foreach (is_dir($folder) ? scandir($folder) : [] as $name) {
        $path = $folder . '/' . $name;
        if ($name === '.' || $name === '..' || is_link($path)) {
            continue;
        }
        if (is_dir($path)) {
            $files += folder_files($path, $prefix . $name . '/');
        } elseif (is_file($path)) {
            $files[$prefix . $name] = $path;
        }
    }
    return $files;
}

// "ZIP_FILE" and an archive of files on disk (entry name => path), built in a temporary file.
function answer_zip_of_files(array $files): never
{
    if (count($files) === 0) {
        // An archive without entries: its end record alone.
        answer_bytes('ZIP_FILE' . "PK\x05\x06" . str_repeat("\0", 18));
    }
    $file = temporary_file();
    $zip = new ZipArchive();
    if ($zip->open($file, ZipArchive::CREATE | ZipArchive::OVERWRITE) !== true) {
        throw new ShopAnswer('PHP_ERROR', 'Cannot create an archive');
    }
    foreach ($files as $name => $path) {
        $zip->addFile($path, (string)$name);
    }
    if (!$zip->close()) {
        throw new ShopAnswer('PHP_ERROR', 'Cannot write an archive');
    }
    answer_bytes('ZIP_FILE' . file_get_contents($file));
}

// A temporary file or folder removed when the request ends: an answer ends it with exit, which runs no
// finally block.
function temporary_file(bool $folder = false): string
{
    $path = sys_get_temp_dir() . '/kshop-' . bin2hex(random_bytes(8));
    $folder ? mkdir($path) : touch($path);
    register_shutdown_function(fn() => remove_tree($path));
    return $path;
}

// Removes a file or a folder with everything in it; it runs at the end of requests too, where it must not fail.
function remove_tree(string $path): void
{
    if (is_dir($path) && !is_link($path)) {
        foreach (@scandir($path) ?: [] as $name) {
            if ($name !== '.' && $name !== '..') {
                remove_tree($path . '/' . $name);
            }
        }
        @rmdir($path);
    } elseif (file_exists($path) || is_link($path)) {
        @unlink($path);
    }
}

// A folder of the data folder for an upload's archive, removed when the request ends however it ends; one
// that an ended worker left behind (older than any restore can take) goes at the next upload.
function upload_folder(): string
{
    $stale = time() - (int)ceil(restore_seconds()) - 3600;
    foreach (glob(shop_data_folder() . '/upload-*', GLOB_NOSORT) ?: [] as $left) {
        $time = @filemtime($left);
        if ($time !== false && $time < $stale) {
            remove_tree($left);
        }
    }
    $work = shop_data_folder() . '/upload-' . bin2hex(random_bytes(6));
    register_shutdown_function(fn() => remove_tree($work));
    return $work;
}

// The request's data file as an archive, within the bounds of a request's archives: at most
// UNPACK_LIMIT_ENTRIES entries that unpack to at most UNPACK_LIMIT_BYTES together (SECURITY_LIMIT otherwise).
function data_file_archive(ShopRequest $r): ZipArchive
{
    if ($r->dataFile === null) {
        throw new ShopAnswer('PHP_ERROR', 'The request has no data file');
    }
    $zip = new ZipArchive();
    if ($zip->open($r->dataFile['path'], ZipArchive::RDONLY) !== true) {
        throw new ShopAnswer('PHP_ERROR', 'The data file is not a ZIP archive');
    }
    if ($zip->numFiles > UNPACK_LIMIT_ENTRIES) {
        throw new ShopAnswer('SECURITY_LIMIT');
    }
    $total = 0;
    for ($i = 0; $i < $zip->numFiles; $i++) {
        $size = (int)($zip->statIndex($i)['size'] ?? -1);
        if ($size < 0) {
            throw new ShopAnswer('PHP_ERROR', 'The data file is a broken archive');
        }
        $total += $size;
    }
    if ($total > UNPACK_LIMIT_BYTES) {
        throw new ShopAnswer('SECURITY_LIMIT');
    }
    return $zip;
}

// An entry name of an archive as a path below the folder it is unpacked into, or null when it would leave it.
function archive_relative_path(string $name): ?string
{
    $name = str_replace('\\', '/', $name);
    if ($name === '' || $name[0] === '/' || str_contains($name, "\0") || preg_match('/^[A-Za-z]:/', $name)) {
        return null;
    }
    $parts = array_filter(explode('/', $name), fn($p) => $p !== '' && $p !== '.');
    return in_array('..', $parts, true) ? null : implode('/', $parts);
}

// Unpacks every entry of the archive below the folder, which must not exist yet.
function unpack_archive(ZipArchive $zip, string $folder): void
{
    mkdir($folder, 0777, true);
    for ($i = 0; $i < $zip->numFiles; $i++) {
        $name = (string)$zip->getNameIndex($i);
        $relative = archive_relative_path($name);
        if ($relative === null) {
            throw new ShopAnswer('PHP_ERROR', "The archive entry $name would leave its folder");
        }
        if ($relative === '') {
            continue;
        }
        $target = $folder . '/' . $relative;
        if (str_ends_with($name, '/')) {
            @mkdir($target, 0777, true);
            continue;
        }
        @mkdir(dirname($target), 0777, true);
        // An entry holds what it declares, no byte more: the bound was checked on what they declare.
        $size = (int)$zip->statIndex($i)['size'];
        $in = $zip->getStreamIndex($i);
        $out = fopen($target, 'wb');
        $copied = $in === false || $out === false ? false : stream_copy_to_stream($in, $out, $size + 1);
        $in !== false && fclose($in);
        $out !== false && fclose($out);
        if ($copied === false) {
            throw new ShopAnswer('PHP_ERROR', "The archive entry $name cannot be unpacked");
        }
        if ($copied !== $size) {
            throw new ShopAnswer('PHP_ERROR', "The archive entry $name holds other than it declares");
        }
    }
}
