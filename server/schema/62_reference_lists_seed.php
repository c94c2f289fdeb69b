<?php
// The sets of the providers, currencies and key sets windows, and demo data: three currencies, the key sets
// the catalogue's windows read (goods, topics, info fields, goods sets, file kinds, masks, style sheets,
// picture profiles) with "kDefault" as a system key, a mask picture and a style sheet in the file store, two
// picture profiles, and stored queries of the three places. The managers'
// group edits providers and currencies, the managers' and the reader's groups read all three sets; the key
// sets are sent back by the administrators only.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

// Columns a table made by another area may lack.
$columns = [
    'currency' => ['skey' => 'TEXT', 'name' => 'TEXT', 'multiplex' => 'REAL', 'division' => 'INTEGER',
                   'pos' => 'INTEGER DEFAULT 0'],
    'key_set' => ['code' => 'TEXT', 'name' => 'TEXT', 'tindex' => 'INTEGER DEFAULT 0', 'tlevel' => 'INTEGER DEFAULT 0',
                  'absindex' => 'INTEGER DEFAULT 0', 'folder' => 'INTEGER DEFAULT 0'],
    'key_value' => ['key_set_code' => 'TEXT', 'key_name' => 'TEXT', 'value_txt' => 'TEXT',
                    'sys_key' => 'INTEGER DEFAULT 0', 'pos' => 'INTEGER DEFAULT 0'],
];
foreach ($columns as $table => $wanted) {
    $have = $db->query('PRAGMA table_info(' . $table . ')')->fetchAll(PDO::FETCH_COLUMN, 1);
    foreach ($wanted as $column => $type) {
        if (!in_array($column, $have, true)) {
            $db->exec('ALTER TABLE ' . $table . ' ADD COLUMN ' . $column . ' ' . $type);
        }
    }
}

$editors = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$readers = array_values(array_unique(array_filter([demo_group_of($db, 'менеджер'), demo_group_of($db, 'reader')])));

$folder = 'Наборы таблиц';
$provider = [['provider', 'PROVIDER']];
define_set($db, $folder, 'GET_PROVIDER', 'Поставщики: просмотр', $provider, $readers, english: 'Providers: view');
define_set($db, $folder, 'PUT_PROVIDER', 'Поставщики', $provider, $editors, english: 'Providers');
$currency = [['currency', 'CURRENCY']];
define_set($db, $folder, 'GET_CURRENCY', 'Валюты: просмотр', $currency, $readers, english: 'Currencies: view');
define_set($db, $folder, 'PUT_CURRENCY', 'Валюты', $currency, $editors, english: 'Currencies');
$keys = [['key_set', 'KEY_SET'], ['key_value', 'KEY_VALUE'], ['files_key_value', 'FILES_KEY_VALUE'],
         ['user_key', 'USER_KEY'], ['user_key_value', 'USER_KEY_VALUE'], ['user_key_right', 'USER_KEY_RIGHT'],
         ['smart_filter', 'SMART_FILTER']];
// The download also gives, read only, the staff groups and users the user keys' rights are given to.
$download = $keys;
$download[2][] = 'SELECT files_key_value.*, files_key_value.id AS base_id FROM files_key_value';
$download[] = ['user_group', 'CUT_USER_GROUP', 'SELECT id, name, pos FROM user_group'];
$download[] = ['user_shop', 'CUT_USER_SHOP', 'SELECT id, group_id, login, name FROM user_shop'];
define_set($db, $folder, 'GET_KEY_VALUE', 'Списки и ключи: просмотр', $download, $readers,
           english: 'Key sets and user keys: view');
define_set($db, $folder, 'PUT_KEY_VALUE', 'Списки и ключи', $keys, english: 'Key sets and user keys');

// Three currencies, each where the shop has none of its key (the price area may have made the first two).
$hasCurrency = $db->prepare('SELECT COUNT(*) FROM currency WHERE skey = ? OR id = ?');
$addCurrency = $db->prepare('INSERT INTO currency (id, skey, name, multiplex, division, pos) VALUES (?, ?, ?, ?, ?, ?)');
foreach ([[1, 'RUB', 'Рубль', 1, 0, 1], [2, 'USD', 'Доллар США', 90, 0, 2], [3, 'KZT', 'Тенге', 5.25, 1, 3]] as $c) {
    $hasCurrency->execute([$c[1], $c[0]]);
    if ((int)$hasCurrency->fetchColumn() === 0) {
        $addCurrency->execute($c);
    }
}

// The key sets, each where the shop has no set of its code, under folders of their own at the end of the
// tree; a set's keys where the shop has none of that set.
$profile = fn(string $mask, int $pos, int $alpha, int $sharpen, int $border, int $quality, int $width, int $height,
              string $kind) => '<?xml version="1.0" encoding="UTF-8"?>' . "\n"
    . '<DIRERADORA ShopVersion="Korvan Shop 6">' . "\n"
    . '    <MASK File="' . $mask . '" Pos="' . $pos . '" Alpha="' . $alpha . '"/>' . "\n"
    . '    <SHARPEN Alpha="' . $sharpen . '"/>' . "\n"
    . '    <CANVAS Color="16777215" Border="' . $border . '"/>' . "\n"
    . '    <JPEG Compress="' . $quality . '" Width="' . $width . '" Hight="' . $height . '" Smart="True"/>' . "\n"
    . '    <FILE KindKey="' . $kind . '"/>' . "\n"
    . '</DIRERADORA>' . "\n";
$uploaded = '2024-03-05 13:05:00';
$store = 'files/' . date('Y/m_d/H_i', strtotime($uploaded));
$maskPath = $store . '/files_key_value_1_1.png';
$tree = [
    ['Товары', [
        ['STORE_STATUS_KEY', 'Статусы товаров', [['kDefault', 'Обычный', 1], ['kNew', 'Новинка', 0],
                                                  ['kHit', 'Хит продаж', 0], ['kSale', 'Распродажа', 0]]],
        ['STORE_KIND_KEY', 'Виды товаров', [['kDefault', 'Товар', 1], ['kService', 'Услуга', 0]]],
        ['STORE_STATE_KEY', 'Наличие', [['kDefault', 'В наличии', 1], ['kOrder', 'Под заказ', 0],
                                         ['kAbsent', 'Нет в наличии', 0]]],
        ['STORE_TEMPL_KEY', 'Шаблоны товаров', [['kDefault', 'Обычный', 1], ['kWide', 'Широкий', 0]]],
        ['STORE_SET_KIND_KEY', 'Виды наборов товаров', [['kDefault', 'С этим покупают', 1], ['kAnalog', 'Аналоги', 0]]],
    ]],
    ['Разделы', [
        ['TOPIC_KIND_KEY', 'Виды разделов', [['kGoods', 'Товары', 1], ['kLink', 'Ссылка', 1], ['kText', 'Статья', 0]]],
        ['TOPIC_TEMPL_KEY', 'Шаблоны разделов', [['kDefault', 'Обычный', 1], ['kTiles', 'Плитка', 0]]],
        ['TOPIC_ORDER_KEY', 'Порядок товаров', [['kDefault', 'По позиции', 1], ['kName', 'По названию', 0],
                                                 ['kPrice', 'По цене', 0]]],
        ['ALT_TOPIC_KIND_KEY', 'Виды дополнительных разделов', [['kDefault', 'Обычный', 1]]],
    ]],
    ['Инфо-поля', [
        ['INFO_TYPE_KEY', 'Типы инфо-полей', [['kDefault', 'Текст', 1], ['kSet', 'Список значений', 1],
                                              ['kDecimal', 'Число', 1]]],
        ['INFO_KIND_KEY', 'Виды инфо-полей', [['kDefault', 'Обычное', 1], ['kFilter', 'Для фильтра', 0]]],
        ['INFO_VALUE_KIND_KEY', 'Виды значений', [['kDefault', 'Обычное', 1], ['kColor', 'Цвет', 0]]],
    ]],
    ['Файлы', [
        ['FILES_STORE', 'Файлы товаров', [['kDefault', 'Файл', 1], ['kPicture', 'Картинка', 0],
                                          ['kSmall', 'Миниатюра', 0]]],
        ['FILES_TOPIC', 'Файлы разделов', [['kDefault', 'Файл', 1], ['kPicture', 'Картинка', 0]]],
        ['FILES_MASK', 'Маски картинок', [['kLogoMask', 'Логотип в углу', 0]]],
        ['FILES_CSS', 'Стили сайта', [['kSiteCss', 'Основные стили сайта', 0]]],
        ['FILES_PROFILE', 'Профили картинок', [
            ['kSmallProfile', $profile($maskPath, 3, 40, 20, 5, 85, 150, 150, 'kSmall'), 0],
            ['kPictureProfile', $profile($maskPath, 0, 120, 1, 0, 90, 800, 600, 'kPicture'), 0]]],
    ]],
];
$has = $db->prepare('SELECT COUNT(*) FROM key_set WHERE code = ?');
$hasKeys = $db->prepare('SELECT COUNT(*) FROM key_value WHERE key_set_code = ?');
$node = $db->prepare('INSERT INTO key_set (id, code, name, tindex, tlevel, absindex, folder) VALUES (?, ?, ?, ?, ?, ?, ?)');
$key = $db->prepare('INSERT INTO key_value (id, key_set_code, key_name, value_txt, sys_key, pos) VALUES (?, ?, ?, ?, ?, ?)');
$next = fn(string $table, string $column = 'id') => 1 + (int)$db->query("SELECT COALESCE(MAX($column), 0) FROM $table")
    ->fetchColumn();
$keyIds = [];
foreach ($tree as [$folderName, $sets]) {
    $folderId = null;
    foreach ($sets as [$code, $name, $values]) {
        $has->execute([$code]);
        if ((int)$has->fetchColumn() === 0) {
            if ($folderId === null) {
                $folderId = $next('key_set');
                $node->execute([$folderId, null, $folderName, 0, 0, $next('key_set', 'absindex'), 1]);
            }
            $node->execute([$next('key_set'), $code, $name, $folderId, 1, $next('key_set', 'absindex'), 0]);
        }
        $hasKeys->execute([$code]);
        if ((int)$hasKeys->fetchColumn() === 0) {
            foreach ($values as $pos => [$keyName, $text, $system]) {
                $id = $next('key_value');
                $key->execute([$id, $code, $keyName, $text, $system, $pos + 1]);
                $keyIds[$code][$keyName] = $id;
            }
        }
    }
}

// The mask picture and the style sheet, in the file store as the client keeps them.
$files = [
    ['FILES_MASK', 'kLogoMask', 'files_key_value_1_1.png', 'logo-mask.png', file_get_contents(__DIR__ . '/pictures/mask.png')],
    ['FILES_CSS', 'kSiteCss', 'files_key_value_1_2.css', 'site.css',
     ".price { color: #c00; font-weight: bold; }\n.note { color: #666; font-size: 90%; }\n"
     . ".goods-name { font-size: 120%; }\n"],
];
$file = $db->prepare('INSERT INTO files_key_value (id, elem_id, kind_key, file_name, file_size, upload_time, real_name, pos)
                      VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
$folderOnDisk = shop_files_folder() . '/' . date('Y/m_d/H_i', strtotime($uploaded));
foreach ($files as [$code, $keyName, $stored, $real, $bytes]) {
    if (!isset($keyIds[$code][$keyName]) || $bytes === false) {
        continue;
    }
    @mkdir($folderOnDisk, 0777, true);
    file_put_contents($folderOnDisk . '/' . $stored, $bytes);
    $file->execute([$next('files_key_value'), $keyIds[$code][$keyName], 'kDefault', $stored, strlen($bytes), $uploaded,
                    $real, 1]);
}

// Stored queries, one or two a place, in a shop that has none.
if ((int)$db->query('SELECT COUNT(*) FROM smart_filter')->fetchColumn() === 0) {
    $query = $db->prepare('INSERT INTO smart_filter (id, place, name, sql_txt, pos) VALUES (?, ?, ?, ?, ?)');
    foreach ([
        [1, 0, 'Дорогие товары', "SELECT id FROM {DBNICK}_store WHERE price > 1000", 1],
        [2, 0, 'Без поставщика', "SELECT id FROM {DBNICK}_store WHERE provider_id IS NULL OR provider_id = 0", 2],
        [3, 1, 'Заказы за неделю', "SELECT id FROM {DBNICK}_orders WHERE date_time > datetime('now', '-7 days')", 1],
        [4, 2, 'Клиенты без заказов',
         "SELECT id FROM {DBNICK}_client WHERE id NOT IN (SELECT client_id FROM {DBNICK}_orders)", 1],
    ] as $q) {
        $query->execute($q);
    }
}
