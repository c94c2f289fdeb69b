<?php
// The server's modules folder, as a shop has it: a few modules, one with a name outside ASCII.
$modules = shop_data_folder() . '/modules';
$files = [
    'news/news.php' => "<?php\n// The news block of the start page.\necho 'news';\n",
    'news/config.xml' => "<?xml version=\"1.0\"?>\n<config><count>5</count></config>\n",
    'поиск/поиск.php' => "<?php\n// Поиск по каталогу.\necho 'search';\n",
];
foreach ($files as $name => $bytes) {
    $path = $modules . '/' . $name;
    if (!is_file($path)) {
        @mkdir(dirname($path), 0777, true);
        file_put_contents($path, $bytes);
    }
}
