<?php
// Where the server keeps its state, and the code page it speaks.

function shop_data_folder(): string
{
    $folder = getenv('KSHOP_SERVER_DATA');
    if ($folder === false || $folder === '') {
        throw new RuntimeException('KSHOP_SERVER_DATA is not set');
    }
    return rtrim($folder, '/');
}

function shop_database_file(): string
{
    return shop_data_folder() . '/shop.sqlite';
}

// The shop's file store: paths below it are the ones the client keeps below its shop folder.
function shop_files_folder(): string
{
    return shop_data_folder() . '/files';
}

function shop_code_page(): string
{
    $cp = getenv('KSHOP_SERVER_CODEPAGE');
    return $cp === false || $cp === '' ? 'windows-1251' : $cp;
}

// The longest a request waits for another one's write; the longest write is a whole set's upload.
const DB_BUSY_TIMEOUT_MS = 120000;

// An SQLite file that raises on errors and waits for other writers.
function open_database(string $file): PDO
{
    $db = new PDO('sqlite:' . $file);
    $db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
    $db->exec('PRAGMA busy_timeout = ' . DB_BUSY_TIMEOUT_MS);
    return $db;
}

// The shop database; setup.php has put it in write-ahead-log mode, so readers never wait for a writer.
function shop_db(): PDO
{
    static $db = null;
    if ($db === null) {
        $file = shop_database_file();
        if (!is_file($file)) {
            throw new RuntimeException('The shop database is missing; run server/setup.php');
        }
        $db = open_database($file);
        $db->setAttribute(PDO::ATTR_DEFAULT_FETCH_MODE, PDO::FETCH_ASSOC);
    }
    return $db;
}

// Runs $write in one transaction that holds the write lock from its start: a transaction that read first
// and wrote later would fail at once ("database is locked") when another request wrote in between.
function db_write(callable $write): mixed
{
    $db = shop_db();
    $db->exec('BEGIN IMMEDIATE');
    try {
        $result = $write($db);
        $db->exec('COMMIT');
        return $result;
    } catch (Throwable $e) {
        try {
            $db->exec('ROLLBACK');
        } catch (PDOException) {
            // SQLite has rolled it back itself.
        }
        throw $e;
    }
}

// Text of the wire (the client's code page) to the server's UTF-8 and back. A character the code page
// cannot hold fails loudly rather than turning into something else.
function from_wire(string $bytes): string
{
    $text = @iconv(shop_code_page(), 'UTF-8', $bytes);
    if ($text === false) {
        throw new ShopAnswer('PHP_ERROR', 'Text not in the code page ' . shop_code_page());
    }
    return $text;
}

function to_wire(string $text): string
{
    $bytes = @iconv('UTF-8', shop_code_page(), $text);
    if ($bytes === false) {
        throw new ShopAnswer('PHP_ERROR', 'Text cannot be written in the code page ' . shop_code_page());
    }
    return $bytes;
}
