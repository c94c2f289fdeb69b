<?php
// Creates the demo shop in the data folder when it has no shop database yet. Every file in schema/ is one
// area of the shop, run in name order: "*.sql" files as they stand, "*.php" files with $db (PDO) and
// $codePage (the wire code page) in scope.
require __DIR__ . '/system/core/lib/config.php';

$file = shop_database_file();
if (is_file($file)) {
    exit(0);
}
$temp = $file . '.new';
@unlink($temp);
$db = new PDO('sqlite:' . $temp);
$db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
$codePage = shop_code_page();
$parts = glob(__DIR__ . '/schema/*.{sql,php}', GLOB_BRACE);
sort($parts, SORT_STRING);
$db->beginTransaction();
foreach ($parts as $part) {
    if (str_ends_with($part, '.sql')) {
        $db->exec(file_get_contents($part));
    } else {
        (function () use ($db, $codePage, $part) {
            require $part;
        })();
    }
}
$db->commit();
$db = null;
rename($temp, $file);
@mkdir(shop_files_folder(), 0777, true);
