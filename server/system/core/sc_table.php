<?php
// Table sets, rows and their files. Each command is one entry of the table below; the table-set commands
// (WANT_GET_TABLES, GET_TABLES, WANT_PUT_TABLES, PUT_TABLES, UNLOCK_TABLES, LOCK_TABLES, UPLOAD_FILES)
// join it as they are built, each with its own function.
require __DIR__ . '/lib/shop.php';

// The files named by the parameters "file1", "file2", ... (paths below the shop's file store), as one
// ZIP_FILE answer with the same paths. A file that is not there is left out.
function table_download_files(ShopRequest $r): never
{
    $root = realpath(shop_files_folder());
    $entries = [];
    for ($n = 1; ($path = $r->param('file' . $n)) !== null; $n++) {
        $path = str_replace('\\', '/', $path);
        if ($path === '' || str_starts_with($path, '/') || in_array('..', explode('/', $path), true)) {
            throw new ShopAnswer('ACCESS_DENIED');
        }
        $full = $root === false ? false : realpath($root . '/' . $path);
        if ($full !== false && str_starts_with($full, $root . '/') && is_file($full)) {
            $entries[$path] = file_get_contents($full);
        }
    }
    answer_zip_file($entries);
}

shop_run([
    'DOWNLOAD_FILES' => 'table_download_files',
]);
