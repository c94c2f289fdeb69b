<?php
// The scripts window's commands as operations with rights (the managers' group runs them all, the guests'
// group, where the reader is, only loads), and the demo shop's site: two templates with their sheets, a
// script and pictures, three PHP pages with their HTML pages in both templates, three modules that use
// "{DBNICK}" tables, and pictures. The site's texts are written in the shop's code page, as the window
// loads them by default.
require_once __DIR__ . '/../system/core/lib/setdefine.php';
require_once __DIR__ . '/../system/core/lib/scripts.php';

$loads = ['LOAD_SCRIPTS_TREE' => ['Скрипты сайта: дерево', 'Site scripts: the tree'],
          'SCRIPTS_PHP_LOAD' => ['Скрипты сайта: чтение PHP', 'Site scripts: reading PHP'],
          'SCRIPTS_HTML_LOAD' => ['Скрипты сайта: чтение страниц', 'Site scripts: reading pages'],
          'SCRIPTS_FILE_LOAD' => ['Скрипты сайта: чтение стилей и скриптов', 'Site scripts: reading sheets and scripts']];
$changes = ['SCRIPTS_PHP_SAVE' => ['Скрипты сайта: запись PHP', 'Site scripts: writing PHP'],
            'SCRIPTS_HTML_SAVE' => ['Скрипты сайта: запись страниц', 'Site scripts: writing pages'],
            'SCRIPTS_FILE_SAVE' => ['Скрипты сайта: запись стилей и скриптов', 'Site scripts: writing sheets and scripts'],
            'SCRIPTS_TEMPLATE_ADD' => ['Скрипты сайта: новый шаблон', 'Site scripts: a new template'],
            'SCRIPTS_TEMPLATE_RENAME' => ['Скрипты сайта: переименование шаблона', 'Site scripts: renaming a template'],
            'SCRIPTS_TEMPLATE_REMOVE' => ['Скрипты сайта: удаление шаблона', 'Site scripts: removing a template'],
            'SCRIPTS_FILE_ADD' => ['Скрипты сайта: новый файл шаблона', 'Site scripts: a new template file'],
            'SCRIPTS_FILE_RENAME' => ['Скрипты сайта: переименование файла шаблона', 'Site scripts: renaming a template file'],
            'SCRIPTS_FILE_REMOVE' => ['Скрипты сайта: удаление файла шаблона', 'Site scripts: removing a template file'],
            'SCRIPTS_PHP_ADD' => ['Скрипты сайта: новый PHP-файл', 'Site scripts: a new PHP file'],
            'SCRIPTS_PHP_RENAME' => ['Скрипты сайта: переименование PHP-файла', 'Site scripts: renaming a PHP file'],
            'SCRIPTS_PHP_REMOVE' => ['Скрипты сайта: удаление PHP-файла', 'Site scripts: removing a PHP file'],
            'SCRIPTS_HTML_ADD' => ['Скрипты сайта: новая страница', 'Site scripts: a new page'],
            'SCRIPTS_HTML_RENAME' => ['Скрипты сайта: переименование страницы', 'Site scripts: renaming a page'],
            'SCRIPTS_HTML_REMOVE' => ['Скрипты сайта: удаление страницы', 'Site scripts: removing a page'],
            'SCRIPTS_IMAGE_ADD' => ['Скрипты сайта: новый рисунок', 'Site scripts: a new picture'],
            'SCRIPTS_IMAGE_RENAME' => ['Скрипты сайта: переименование рисунка', 'Site scripts: renaming a picture'],
            'SCRIPTS_IMAGE_REMOVE' => ['Скрипты сайта: удаление рисунка', 'Site scripts: removing a picture'],
            'SCRIPTS_IMAGE_DIR_ADD' => ['Скрипты сайта: новая папка рисунков', 'Site scripts: a new picture folder'],
            'SCRIPTS_IMAGE_DIR_RENAME' => ['Скрипты сайта: переименование папки рисунков', 'Site scripts: renaming a picture folder'],
            'SCRIPTS_IMAGE_DIR_REMOVE' => ['Скрипты сайта: удаление папки рисунков', 'Site scripts: removing a picture folder'],
            'SCRIPTS_CAHCE_CLEAR' => ['Скрипты сайта: очистка кэша', "Site scripts: clearing the modules' cache"]];
foreach ($loads as $command => [$name, $english]) {
    define_set($db, 'Скрипты сайта', $command, $name, [], [2, 3], english: $english);
}
foreach ($changes as $command => [$name, $english]) {
    define_set($db, 'Скрипты сайта', $command, $name, [], [2], english: $english);
}

// A small PNG of one colour, made without a picture library.
function scripts_seed_png(int $width, int $height, array $rgb): string
{
    $chunk = fn(string $type, string $data) => pack('N', strlen($data)) . $type . $data
        . pack('N', crc32($type . $data));
    $rows = '';
    for ($y = 0; $y < $height; $y++) {
        $rows .= "\0" . str_repeat(pack('C3', ...$rgb), $width);
    }
    return "\x89PNG\r\n\x1a\n" . $chunk('IHDR', pack('NNCCCCC', $width, $height, 8, 2, 0, 0, 0))
        . $chunk('IDAT', gzcompress($rows)) . $chunk('IEND', '');
}

$page = fn(string $title, string $body) => "<!DOCTYPE html>\n<html>\n<head>\n"
    . "<meta http-equiv=\"Content-Type\" content=\"text/html; charset={CHARSET}\">\n"
    . "<title>$title</title>\n<link rel=\"stylesheet\" href=\"{PATH}/style.css\">\n"
    . "<script src=\"{PATH}/menu.js\"></script>\n</head>\n<body>\n"
    . "<div class=\"top\"><img src=\"{PATH}/images/logo.png\" alt=\"\"> Чайный магазин</div>\n"
    . "$body\n<div class=\"bottom\">{KORVAN:basket()}</div>\n</body>\n</html>\n";
$texts = [
    'templates/default/style.css' => "body { font-family: sans-serif; margin: 0; }\n.top { background: #3a7bd5; color: #fff; padding: 8px; }\n.bottom { border-top: 1px solid #ccc; padding: 8px; }\n",
    'templates/default/print.css' => "/* Печать: без меню. */\n.top, .bottom { display: none; }\n",
    'templates/default/menu.js' => "// Меню магазина.\nfunction toggleMenu(id) {\n  var m = document.getElementById(id);\n  m.style.display = m.style.display == 'none' ? '' : 'none';\n}\n",
    'templates/blue/style.css' => "body { font-family: serif; background: #eef4ff; }\n.top { background: #1b3a6b; color: #fff; padding: 12px; }\n",
    'templates/default/index/index.htm' => $page('Главная', "<h1>Добро пожаловать</h1>\n{KORVAN:news(5)}"),
    'templates/default/catalog/catalog.htm' => $page('Каталог', "<h1>Каталог</h1>\n{KORVAN:topics()}"),
    'templates/default/catalog/catalog_item.htm' => "<div class=\"item\">{NAME} — {PRICE} руб.</div>\n",
    'templates/blue/index/index.htm' => $page('Главная', "<h1>Добро пожаловать в синий магазин</h1>\n{KORVAN:news(3)}"),
    'templates/default/about/about.htm' => $page('О магазине', "<h1>О магазине</h1>\n<p>Чай и кофе с 1999 года.</p>"),
    'index.php' => "<?php\n// Главная страница.\n\$gTemplate = 'default';\nParsingPage(\$gSitePath, \$gTemplate, 'index.htm', \$gUseCache);\nFetchPage();\n",
    'catalog.php' => "<?php\n// Каталог товаров раздела.\nKORVAN_INC('goods');\n\$topic = (int)\$_GET['topic'];\n\$query = SqlQuery(__LINE__, \"SELECT * FROM {DBNICK}_store s JOIN {DBNICK}_topic_store t ON t.store_id = s.id WHERE t.topic_id = \$topic\");\nParsingPage(\$gSitePath, \$gTemplate, 'catalog.htm', \$gUseCache);\nFetchPage();\n",
    'about.php' => "<?php\n// О магазине.\nParsingPage(\$gSitePath, \$gTemplate, 'about.htm', \$gUseCache);\nFetchPage();\n",
    'modules/news.php' => "<?php\n// Новости на главной.\nfunction news(\$count)\n{\n  \$query = SqlQuery(__LINE__, \"SELECT * FROM {DBNICK}_news ORDER BY time DESC LIMIT \$count\");\n  return SqlSelectToArray(__LINE__, \$query);\n}\n",
    'modules/topics.php' => "<?php\n// Разделы каталога.\nfunction topics()\n{\n  return SqlSelectToArray(__LINE__, \"SELECT id, name FROM {DBNICK}_topic ORDER BY absindex\");\n}\n",
    'modules/basket.php' => "<?php\n// Корзина покупателя.\nfunction basket()\n{\n  \$id = \$gSession->basket;\n  return SqlSelectToArray(__LINE__, \"SELECT * FROM {DBNICK}_basket WHERE session = '\$id'\");\n}\n",
];
$root = site_folder();
foreach ($texts as $name => $text) {
    $file = "$root/$name";
    if (!is_file($file)) {
        @mkdir(dirname($file), 0777, true);
        file_put_contents($file, iconv('UTF-8', $codePage, $text));
    }
}
$pictures = [
    'templates/default/images/logo.png' => scripts_seed_png(24, 24, [0xf2, 0xb1, 0x1b]),
    'templates/blue/images/logo.png' => scripts_seed_png(24, 24, [0xee, 0xf4, 0xff]),
    'images/banner.png' => scripts_seed_png(120, 30, [0xe0, 0x8a, 0x1e]),
    'images/goods/tea.jpg' => (string)file_get_contents(__DIR__ . '/pictures/tea.jpg'),
];
foreach ($pictures as $name => $bytes) {
    $file = "$root/$name";
    if (!is_file($file)) {
        @mkdir(dirname($file), 0777, true);
        file_put_contents($file, $bytes);
    }
}
@mkdir("$root/images/banners", 0777, true);

$a = $db->prepare('INSERT OR REPLACE INTO script_attributes (path, unit_info, param_info, table_info, includes, cache_on,
                   cache_time) VALUES (?, ?, ?, ?, ?, ?, ?)');
$a->execute(['/modules/news.php', 'Новости на главной', '$count: сколько новостей', '_news=1', '', 1, 600]);
$a->execute(['/modules/topics.php', 'Разделы каталога', '', '_topic=1', '', 1, 0]);
$a->execute(['/modules/basket.php', 'Корзина покупателя', '', '_basket=1', '', 0, 0]);
$a->execute(['/catalog.php', 'Каталог товаров раздела', '', '_store=1|_topic_store=1', '', 1, 0]);
