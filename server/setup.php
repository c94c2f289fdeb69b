<?php
// Brings the shop database in the data folder up to date: a folder without one gets the demo shop, and a
// shop made by an earlier server gets the areas added since. Every file in schema/ is one area of the
// shop, run once, in name order: "*.sql" files as they stand, "*.php" files with $db (PDO) and $codePage
// (the wire code page) in scope. Table schema_parts records which have run. The database is kept in
// write-ahead-log mode: readers never wait for a writer, and writers wait for each other.
require __DIR__ . '/system/core/lib/config.php';

function schema_parts(): array
{
    $parts = glob(__DIR__ . '/schema/*.{sql,php}', GLOB_BRACE);
    sort($parts, SORT_STRING);
    return $parts;
}

// The views and triggers of the database, name => [type, sql], in the order they were made.
function schema_objects(PDO $db): array
{
    $objects = [];
    foreach ($db->query("SELECT type, name, sql FROM sqlite_master WHERE type IN ('view', 'trigger') AND sql IS NOT NULL
                         ORDER BY rowid")->fetchAll(PDO::FETCH_ASSOC) as $o) {
        $objects[$o['name']] = $o;
    }
    return $objects;
}

function run_schema_part(PDO $db, string $codePage, string $part): void
{
    if (str_ends_with($part, '.sql')) {
        $db->exec(file_get_contents($part));
    } else {
        (function () use ($db, $codePage, $part) {
            require $part;
        })();
    }
    $db->prepare('INSERT INTO schema_parts (name) VALUES (?)')->execute([basename($part)]);
}

const SCHEMA_RECORD = 'CREATE TABLE schema_parts (name TEXT PRIMARY KEY)';

$file = shop_database_file();
$codePage = shop_code_page();
@mkdir(shop_files_folder(), 0777, true);

if (is_file($file)) {
    $db = open_database($file);
    $db->exec('PRAGMA journal_mode = WAL');
    $recorded = $db->query("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_parts'")
        ->fetchColumn() > 0;
    if ($recorded) {
        $done = array_flip($db->query('SELECT name FROM schema_parts')->fetchAll(PDO::FETCH_COLUMN));
        foreach (schema_parts() as $part) {
            if (isset($done[basename($part)])) {
                continue;
            }
            // Each area in a transaction of its own, which holds the write lock from its start: one that fails
            // leaves the shop as it was before it.
            $db->exec('BEGIN IMMEDIATE');
            try {
                run_schema_part($db, $codePage, $part);
                $db->exec('COMMIT');
            } catch (Throwable $e) {
                $db->exec('ROLLBACK');
                fwrite(STDERR, 'setup: ' . basename($part) . ': ' . $e->getMessage() . "\n");
                exit(1);
            }
        }
        exit(0);
    }
    // Made before the record existed: which areas it has is unknown, so it is kept aside and a new demo
    // shop is made.
    $db = null;
    $aside = $file . '.old-' . date('Ymd-His');
    foreach (['', '-wal', '-shm'] as $suffix) {
        if (is_file($file . $suffix)) {
            rename($file . $suffix, $aside . $suffix);
        }
    }
    fwrite(STDERR, "setup: the shop database was made by an earlier server; kept as $aside\n");
}

$temp = $file . '.new';
@unlink($temp);
$db = open_database($temp);
$db->exec('PRAGMA journal_mode = WAL');
$db->exec('BEGIN IMMEDIATE');
$db->exec(SCHEMA_RECORD);
// Which part made each view and trigger, for a restore that makes them anew: KSHOP_SETUP_OBJECTS names the
// file that gets them as JSON ([{part, type, name, sql}, ...] in the order they were made).
$madeBy = [];
foreach (schema_parts() as $part) {
    $before = schema_objects($db);
    run_schema_part($db, $codePage, $part);
    foreach (array_diff_key(schema_objects($db), $before) as $name => $o) {
        $madeBy[$name] = basename($part);
    }
}
$objectsFile = getenv('KSHOP_SETUP_OBJECTS');
if (is_string($objectsFile) && $objectsFile !== '') {
    $objects = [];
    foreach (schema_objects($db) as $name => $o) {
        $objects[] = ['part' => $madeBy[$name] ?? null, 'type' => $o['type'], 'name' => $name, 'sql' => $o['sql']];
    }
    file_put_contents($objectsFile, json_encode($objects, JSON_UNESCAPED_UNICODE));
}
$db->exec('COMMIT');
$db = null;
rename($temp, $file);
