<?php
// Server setup, backup and restore: the server's parameters, the test, install and repair of its database,
// and the shop's dump and modules going to the client and back. Reading the setup needs the right
// SERVER_SETUP (or CHANGE_SERVER_SETUP), changing it or the database CHANGE_SERVER_SETUP; a backup needs
// SHOP_DOWNLOAD, a restore SHOP_UPLOAD. The shop's files travel through sc_table.php (the set SHOP_DOWNLOAD, UPLOAD_FILES
// for SHOP_UPLOAD).
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/serversetup.php';

// Every parameter as a child of the root, with the client's address and the notice of another
// administrator. The database password goes only to those who may change it.
function server_load_params(ShopRequest $r): never
{
    if (!user_may($r->user, 'SERVER_SETUP') && !user_may($r->user, 'CHANGE_SERVER_SETUP')) {
        throw new ShopAnswer('ACCESS_DENIED');
    }
    $params = server_params();
    if (!user_may($r->user, 'CHANGE_SERVER_SETUP')) {
        $params['DB_USER_PASS'] = '';
    }
    $params['MYIP'] = (string)($_SERVER['REMOTE_ADDR'] ?? '');
    $params['ADMIN_HERE'] = server_admin_here($r) ? 'True' : 'False';
    $doc = new DOMDocument('1.0', 'UTF-8');
    $root = $doc->appendChild($doc->createElement('PARAMS'));
    foreach ($params as $name => $value) {
        $root->appendChild($doc->createElement($name))->appendChild($doc->createTextNode((string)$value));
    }
    answer_zip_result(xml_text($doc));
}

function server_save_params(ShopRequest $r): never
{
    require_right($r, 'CHANGE_SERVER_SETUP');
    $changes = [];
    foreach (SERVER_SAVED_FIELDS as $name) {
        $value = $r->param($name);
        if ($value !== null) {
            $changes[$name] = $value;
        }
    }
    foreach (['BACKUP_TIME_BEGIN', 'BACKUP_TIME_END'] as $name) {
        if (isset($changes[$name]) && !preg_match('/^([01]\d|2[0-3]):[0-5]\d:[0-5]\d$/', $changes[$name])) {
            throw new ShopAnswer('PHP_ERROR', "$name is not a time: " . $changes[$name]);
        }
    }
    if (isset($changes['USER_LOG']) && !in_array($changes['USER_LOG'], ['True', 'False'], true)) {
        throw new ShopAnswer('PHP_ERROR', 'USER_LOG is neither True nor False');
    }
    server_params_write($changes);
    answer_query_execute();
}

function server_test_params(ShopRequest $r): never
{
    require_right($r, 'CHANGE_SERVER_SETUP');
    database_connect($r);
    answer_query_execute();
}

// Makes the shop's tables anew, as a new server has them; the database as it was is kept beside it.
function server_install(ShopRequest $r): never
{
    require_right($r, 'CHANGE_SERVER_SETUP');
    database_connect($r);
    $fresh = server_fresh_shop();
    $dump = temporary_file();
    $out = fopen($dump, 'wb');
    shop_dump($fresh['database'], $out);
    fclose($out);
    shop_db()->exec('VACUUM INTO ' . shop_db()->quote(shop_database_file() . '.before-install-' . date('Ymd-His')));
    shop_load_dump(shop_database_file(), $dump, $fresh);
    answer_query_execute();
}

function server_repair(ShopRequest $r): never
{
    require_right($r, 'CHANGE_SERVER_SETUP');
    database_connect($r);
    $db = shop_db();
    $check = $db->query('PRAGMA integrity_check')->fetchAll(PDO::FETCH_COLUMN);
    if ($check !== ['ok']) {
        throw new ShopAnswer('SQL_ERROR', 'The database is damaged: ' . implode('; ', array_slice($check, 0, 5)));
    }
    $db->exec('REINDEX');
    $db->exec('ANALYZE');
    answer_query_execute();
}

// "database": the dump of the shop database as dump.sql; "modules": the modules folder, paths relative to it.
function server_shop_download(ShopRequest $r): never
{
    require_right($r, 'SHOP_DOWNLOAD');
    switch ($r->param('action')) {
        case 'database':
            database_connect($r);
            $file = temporary_file();
            $out = fopen($file, 'wb');
            shop_dump(shop_database_file(), $out);
            fclose($out);
            answer_zip_of_files(['dump.sql' => $file]);
        case 'modules':
            answer_zip_of_files(folder_files(server_modules_folder()));
        default:
            throw new ShopAnswer('PHP_ERROR', 'Unknown action ' . $r->param('action', ''));
    }
}

// "modules": the modules folder becomes what the archive holds; "database": the dump.sql of the archive
// replaces the shop database (shop_load_dump: its tables and indexes, within the restore's bounds, and only
// when someone can log in afterwards).
function server_shop_upload(ShopRequest $r): never
{
    require_right($r, 'SHOP_UPLOAD');
    $action = $r->param('action');
    if ($action !== 'modules' && $action !== 'database') {
        throw new ShopAnswer('PHP_ERROR', 'Unknown action ' . $r->param('action', ''));
    }
    if ($action === 'database') {
        database_connect($r);
    }
    // Unpacked beside the modules folder, so that it can take its place by a rename.
    $work = upload_folder();
    $zip = data_file_archive($r);
    unpack_archive($zip, $work);
    $zip->close();
    if ($action === 'database') {
        if (!is_file($work . '/dump.sql')) {
            throw new ShopAnswer('PHP_ERROR', 'The archive has no dump.sql');
        }
        shop_load_dump(shop_database_file(), $work . '/dump.sql', server_fresh_shop());
    } else {
        $modules = server_modules_folder();
        $old = $modules . '.old-' . bin2hex(random_bytes(6));
        if (is_dir($modules) && !rename($modules, $old)) {
            throw new ShopAnswer('PHP_ERROR', 'The modules folder cannot be replaced');
        }
        if (!rename($work, $modules)) {
            is_dir($old) && rename($old, $modules);
            throw new ShopAnswer('PHP_ERROR', 'The modules folder cannot be replaced');
        }
        remove_tree($old);
    }
    answer_query_execute();
}

shop_run([
    'LOAD_SERVER_PARAMS' => 'server_load_params',
    'SAVE_SERVER_PARAMS' => 'server_save_params',
    'TEST_SERVER_PARAMS' => 'server_test_params',
    'SERVER_INSTALL' => 'server_install',
    'SERVER_REPAIR' => 'server_repair',
    'SHOP_DOWNLOAD' => 'server_shop_download',
    'SHOP_UPLOAD' => 'server_shop_upload',
]);
