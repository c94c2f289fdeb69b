<?php
// Table sets, rows and their files: download and upload of whole sets with their locks, generators and
// files, row uploads of working copies, named locks, and the shop's file store. Which tables a set covers
// is data (operation and oper_table, see schema/50_user_rights.php); the user's rights are checked on every command.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/rowguards.php';
require_once __DIR__ . '/lib/upload.php';

// The files named by the parameters "file1", "file2", ... ("files/..." or paths below the shop's file
// store), as one ZIP_FILE answer with the same paths. A file that is not there is left out, and so is one
// that no files table of a set the user may read names (ReadableFiles): the answer does not tell them apart.
function table_download_files(ShopRequest $r): never
{
    $root = realpath(shop_files_folder());
    $readable = new ReadableFiles($r);
    $entries = [];
    for ($n = 1; ($path = $r->param('file' . $n)) !== null; $n++) {
        $relative = store_relative_path($path);
        if ($relative === null) {
            throw new ShopAnswer('ACCESS_DENIED');
        }
        $full = $root === false ? false : realpath($root . '/' . $relative);
        if ($full !== false && str_starts_with($full, $root . '/') && is_file($full)
            && $readable->has(substr($full, strlen($root) + 1))) {
            $entries[str_replace('\\', '/', $path)] = file_get_contents($full);
        }
    }
    answer_zip_file($entries);
}

// Whether the set may be had: ALLOW (locked for the user), READ_ONLY (the user may only read it),
// TABLES_BUSY + the holder's name in UTF-8 (someone else edits it); a set without a put name takes no lock.
function table_want_get_tables(ShopRequest $r): never
{
    require_set($r, (string)$r->option('get_command', ''));
    $put = (string)$r->option('put_command', '');
    if ($put === '') {
        answer_query_execute();
    }
    if (count(set_tables($put)) === 0) {
        throw new ShopAnswer('ACCESS_DENIED');
    }
    if (!user_may($r->user, $put)) {
        answer_return_value('READ_ONLY');
    }
    $holder = lock_take($r, $put);
    if ($holder !== null) {
        answer_bytes('RETURN_VALUE:TABLES_BUSY' . lock_holder_text($holder));
    }
    answer_return_value('ALLOW');
}

// One part of a set download: at most max_get_instr rows, table after table. The first part
// ("starting=yes") also carries the generators and the files tables; CommandOptions continues the
// download, and HappyEnd marks the last part.
function table_get_tables(ShopRequest $r): never
{
    $get = (string)$r->option('get_command', '');
    $tables = require_set($r, $get);
    $limit = $r->maxGetInstr > 0 ? $r->maxGetInstr : 3000;
    $starting = $r->option('starting') === 'yes';
    $t = $starting ? 0 : (int)$r->option('part_table', '0');
    $offset = $starting ? 0 : (int)$r->option('part_offset', '0');
    if ($t < 0 || $t > count($tables) || $offset < 0) {
        throw new ShopAnswer('PHP_ERROR', 'Wrong continuation of ' . $get);
    }

    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('ANSWER'));
    $root->setAttribute('UserID', (string)$r->user['id']);
    $system = $root->appendChild($doc->createElement('SYSTEM'));
    $total = 0;
    foreach ($tables as $entry) {
        $total += set_row_count($entry);
    }
    $system->setAttribute('TotalRows', (string)$total);
    if ($starting) {
        $generators = $system->appendChild($doc->createElement('GENERATORS'));
        $files = null;
        foreach ($tables as $entry) {
            $g = $generators->appendChild($doc->createElement('GENERATOR'));
            $g->setAttribute('Table', $entry['local_table']);
            $g->setAttribute('Value', (string)generator_value($entry['server_table'],
                                                              table_owner($r, $entry['server_table'])));
            if ((int)$entry['files'] === 1) {
                $files ??= $system->appendChild($doc->createElement('TABLE_FILES'));
                $files->appendChild($doc->createElement('FILES'))->setAttribute('Table', $entry['local_table']);
            }
        }
    }
    $out = $system->appendChild($doc->createElement('TABLES'));
    $room = $limit;
    while ($t < count($tables)) {
        $entry = $tables[$t];
        $rows = set_rows($entry, $offset, $room);
        $table = $out->appendChild($doc->createElement('TABLE'));
        $table->setAttribute('Name', $entry['local_table']);
        // A table that adds to what the client holds replaces rows by id in every part; any other is emptied
        // before its first part.
        if ($entry['answer_command'] === 'PartInsert') {
            $table->setAttribute('Command', 'PartInsert');
        } elseif ($offset === 0) {
            $table->setAttribute('Command', 'DeleteBefore');
        }
        foreach ($rows as $row) {
            $table->appendChild(row_element($doc, 'ROW', $row));
        }
        $room -= count($rows);
        $offset += count($rows);
        if ($room === 0) {
            // A table that ended exactly with the part is done: the next part begins with the next table.
            if ($offset >= set_row_count($entry)) {
                $t++;
                $offset = 0;
            }
            break;
        }
        $t++;
        $offset = 0;
    }
    $system->setAttribute('HappyEnd', $t >= count($tables) ? 'True' : 'False');
    $system->setAttribute('CommandOptions',
        'get_command=' . rawurlencode($get) . '&part_table=' . $t . '&part_offset=' . $offset);
    answer_zip_result(xml_text($doc));
}

// The tables of an upload set with the local table each comes from; the sender must hold its lock.
function table_want_put_tables(ShopRequest $r): never
{
    $put = (string)$r->option('for_command', '');
    $tables = require_set($r, $put);
    lock_require($r, $put);
    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('ANSWER'));
    $list = $root->appendChild($doc->createElement('SYSTEM'))->appendChild($doc->createElement('TABLES'));
    foreach ($tables as $entry) {
        $e = $list->appendChild($doc->createElement('TABLE'));
        $e->setAttribute('LocalTable', $entry['local_table']);
        $e->setAttribute('ServerTable', $entry['server_table']);
    }
    answer_zip_result(xml_text($doc));
}

// Runs the commands of the XML body in one transaction: a refused command leaves the tables as they were.
// A document of a set's upload in several parts is kept until the last one arrives, which applies them
// all in one transaction. The answer is QUERY_EXECUTE, or, when rows were inserted with new ids, their
// server ids (base_id) with the client's ids (id).
function table_put_tables(ShopRequest $r): never
{
    $op = (string)$r->option('for_command', '');
    $tables = require_set($r, $op);
    if (is_set_upload($op)) {
        lock_require($r, $op);
    }
    lock_not_busy($r, $op);
    $commands = body_commands($r->xmlDocument(), $op, $tables);
    $part = upload_part($r, $op);
    try {
        if ($part !== null && $part[0] < $part[1]) {
            upload_keep($r, $op, $part[0], $part[1]);
            answer_query_execute();
        }
        $run = db_write(function () use ($r, $op, $tables, $commands, $part) {
            $run = new CommandRun($r, $op);
            if ($part !== null) {
                foreach (upload_earlier_parts($r, $op, $part[0], $part[1]) as $xml) {
                    $run->run(body_commands(xml_body_document($xml), $op, $tables));
                }
                upload_drop($r, $op);
            }
            $run->run($commands);
            set_checks_pass($op);
            str_starts_with($op, 'PUT_') && systalk_event('kTableSetSent', (int)$r->user['id'], $op);
            return $run;
        });
    } catch (Throwable $e) {
        // A broken upload is sent again from its first document.
        if ($part !== null) {
            upload_drop($r, $op);
        }
        throw $e;
    }
    if ($run->unlock) {
        lock_release($r, $op);
    }
    if ($run->generated) {
        answer_zip_result(xml_text($run->answer));
    }
    answer_query_execute();
}

// Takes a named lock; TABLES_BUSY + the holder's name in UTF-8 when someone else holds it.
function table_lock_tables(ShopRequest $r): never
{
    $op = (string)$r->option('for_command', '');
    require_right($r, $op);
    $holder = lock_take($r, $op);
    if ($holder !== null) {
        answer_bytes('RETURN_VALUE:TABLES_BUSY' . lock_holder_text($holder));
    }
    answer_query_execute();
}

// Releases the user's own lock of that name; a lock the user does not hold stays as it is. Who may read a
// set may give up its lock.
function table_unlock_tables(ShopRequest $r): never
{
    $op = (string)$r->option('for_command', '');
    if (!user_may($r->user, $op) && !(is_set_upload($op) && user_may($r->user, 'GET_' . substr($op, 4)))) {
        throw new ShopAnswer('ACCESS_DENIED');
    }
    lock_release($r, $op);
    answer_query_execute();
}

// Puts the zipped files into the shop's file store under the paths they carry.
function table_upload_files(ShopRequest $r): never
{
    $op = (string)$r->option('for_command', '');
    require_right($r, $op);
    if (is_set_upload($op)) {
        lock_require($r, $op);
    }
    lock_not_busy($r, $op);
    $root = shop_files_folder();
    $write = [];
    foreach ($r->zipFiles as $name => $bytes) {
        $relative = store_relative_path((string)$name);
        if ($relative === null) {
            throw new ShopAnswer('ACCESS_DENIED');
        }
        $write[$relative] = $bytes;
    }
    foreach ($write as $relative => $bytes) {
        $target = $root . '/' . $relative;
        if (!is_dir(dirname($target)) && !@mkdir(dirname($target), 0777, true) && !is_dir(dirname($target))) {
            throw new ShopAnswer('PHP_ERROR', 'Cannot create the folder of ' . $relative);
        }
        if (@file_put_contents($target . '.part', $bytes) !== strlen($bytes) || !@rename($target . '.part', $target)) {
            throw new ShopAnswer('PHP_ERROR', 'Cannot write ' . $relative);
        }
    }
    db_write(fn() => table_mark_uploaded($r, $op, array_keys($write)));
    answer_query_execute();
}

// The rows of the operation's files tables that name a file now in the store ("yyyy/mm_dd/hh_mm/name") are
// marked uploaded: a set's rows go up before their files, still waiting. Only the sender's rows of a per-user
// table.
function table_mark_uploaded(ShopRequest $r, string $op, array $relatives): void
{
    $db = shop_db();
    // A set the shop cannot serve has no rows to mark.
    try {
        $tables = set_tables($op);
    } catch (ShopAnswer) {
        return;
    }
    $written = array_fill_keys($relatives, true);
    $names = json_encode(array_values(array_unique(array_map('basename', $relatives))));
    foreach ($tables as $t) {
        $columns = table_columns($t['server_table']);
        if ((int)$t['files'] !== 1 || count(array_diff(['id', 'file_name', 'upload_time', 'upload_ok'], $columns)) > 0) {
            continue;
        }
        $owner = table_owner($r, $t['server_table']);
        $mine = $owner === null ? '' : ' AND user_id = ?';
        $owners = $owner === null ? [] : [$owner];
        $table = quoted_name($t['server_table']);
        $find = $db->prepare("SELECT id, file_name, upload_time FROM $table
                              WHERE file_name IN (SELECT value FROM json_each(?))$mine");
        $mark = $db->prepare("UPDATE $table SET upload_ok = 1 WHERE id = ?$mine");
        $find->execute([$names, ...$owners]);
        foreach ($find->fetchAll() as $row) {
            if (isset($written[store_folder_of((string)$row['upload_time']) . '/' . $row['file_name']])) {
                $mark->execute([$row['id'], ...$owners]);
            }
        }
    }
}

// Commands for tests only (served while the test switch file exists).
function table_test_commands(): array
{
    return [
        // Fills the demo table with "rows" generated rows (and nothing else), for paging and benchmarks.
        'TEST_DEMO_ROWS' => function (ShopRequest $r) {
            $n = max(0, (int)$r->param('rows', '0'));
            db_write(function (PDO $db) use ($n) {
                $db->exec('DELETE FROM demo');
                $q = $db->prepare('INSERT INTO demo (id, name, price, made, note, pos) VALUES (?, ?, ?, ?, ?, ?)');
                for ($i = 1; $i <= $n; $i++) {
                    $q->execute([$i, 'Товар номер ' . $i, 10 + $i / 100, date('Y-m-d H:i:s', 1700000000 + $i * 61),
                                 $i % 3 === 0 ? null : 'примечание ' . $i, $i]);
                }
            });
            answer_query_execute();
        },
        // Makes every lock older than its lifetime, as if its holder had been away too long.
        'TEST_AGE_LOCKS' => function (ShopRequest $r) {
            shop_db()->prepare('UPDATE table_locks SET locked_at = ?')->execute([time() - lock_lifetime_seconds() - 60]);
            answer_query_execute();
        },
        // One page ("start=" n, counted from 1) of a table of a set the user may read, as a paged answer.
        'TEST_LOAD_TABLE' => function (ShopRequest $r) {
            $set = (string)$r->param('set', '');
            $tables = require_set($r, $set);
            $entry = null;
            foreach ($tables as $e) {
                if ($e['server_table'] === $r->param('table')) {
                    $entry = $e;
                }
            }
            if ($entry === null) {
                throw new ShopAnswer('ACCESS_DENIED');
            }
            $start = max(1, (int)$r->option('start', '1'));
            $limit = $r->maxGetInstr > 0 ? $r->maxGetInstr : 3000;
            $doc = new DOMDocument('1.0', 'UTF-8');
            $table = $doc->appendChild($doc->createElement('ANSWER'))->appendChild($doc->createElement('TABLE'));
            $table->setAttribute('Name', $entry['local_table']);
            $table->setAttribute('RowsCount', (string)set_row_count($entry));
            if ($start === 1) {
                $table->setAttribute('Command', 'DeleteBefore');
            }
            foreach (set_rows($entry, $start - 1, $limit) as $row) {
                $table->appendChild(row_element($doc, 'ROW', $row));
            }
            answer_zip_result(xml_text($doc));
        },
    ];
}

shop_run([
    'DOWNLOAD_FILES' => 'table_download_files',
    'WANT_GET_TABLES' => 'table_want_get_tables',
    'GET_TABLES' => 'table_get_tables',
    'WANT_PUT_TABLES' => 'table_want_put_tables',
    'PUT_TABLES' => 'table_put_tables',
    'LOCK_TABLES' => 'table_lock_tables',
    'UNLOCK_TABLES' => 'table_unlock_tables',
    'UPLOAD_FILES' => 'table_upload_files',
] + (test_mode() ? table_test_commands() : []));
