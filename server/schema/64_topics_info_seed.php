<?php
// The sets of the info fields manager (GET_INFO_VALUE / PUT_INFO_VALUE) and of the topic manager (GET_TOPIC /
// PUT_TOPIC), the command SEARCH_UNUSED_INFO_VALUE, the topic table's further columns, the key sets both
// windows read (where the shop has none of their code), and demo data: info folders with listed and decimal
// fields and their values, goods using some of them, topic texts and pictures, an alternative tree, the
// managers' rights on the topics and the administrators' full access. The managers' group edits both sets,
// the reader's group reads them.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

// The topic manager's columns of the goods import's topic table, each where the table lacks it.
$have = $db->query('PRAGMA table_info(topic)')->fetchAll(PDO::FETCH_COLUMN, 1);
foreach (['intro' => 'TEXT', 'descr' => 'TEXT', 'link' => 'TEXT', 'seo_psu' => 'TEXT', 'seo_title' => 'TEXT',
          'seo_descr' => 'TEXT', 'seo_keywords' => 'TEXT', 'seo_link' => 'TEXT', 'in_xml' => 'INTEGER DEFAULT 1',
          'templ_key' => "TEXT DEFAULT 'kDefault'", 'order_key' => "TEXT DEFAULT 'kDefault'",
          'order_asc' => 'INTEGER DEFAULT 0', 'option_code' => 'TEXT'] as $column => $type) {
    if (!in_array($column, $have, true)) {
        $db->exec("ALTER TABLE topic ADD COLUMN $column $type");
    }
}

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$readers = array_values(array_unique(array_filter([demo_group_of($db, 'менеджер'), demo_group_of($db, 'reader')])));

// What both downloads add, read only: the key values of the windows' combos, the staff groups and users the
// rights grids list (no password digests).
$references = [
    ['key_value', 'CUT_KEY_VALUE', 'SELECT id, key_set_code, key_name, value_txt, sys_key, pos FROM key_value'],
    ['user_group', 'CUT_USER_GROUP', 'SELECT id, name, pos FROM user_group'],
    ['user_shop', 'CUT_USER_SHOP', 'SELECT id, group_id, name, login FROM user_shop'],
];
$folder = 'Наборы таблиц';
$info = [['info', 'INFO'], ['info_value', 'INFO_VALUE'], ['files_info', 'FILES_INFO'],
         ['files_info_value', 'FILES_INFO_VALUE']];
$infoDownload = $info;
$infoDownload[2][] = 'SELECT files_info.*, files_info.id AS base_id FROM files_info';
$infoDownload[3][] = 'SELECT files_info_value.*, files_info_value.id AS base_id FROM files_info_value';
array_push($infoDownload, ...$references);
define_set($db, $folder, 'GET_INFO_VALUE', 'Инфо-поля: просмотр', $infoDownload, $readers,
           english: 'Info fields: view');
define_set($db, $folder, 'PUT_INFO_VALUE', 'Инфо-поля', $info, $managers, english: 'Info fields');
$topic = [['topic', 'TOPIC'], ['alt_topic', 'ALT_TOPIC'], ['topic_right', 'TOPIC_RIGHT'], ['files_topic', 'FILES_TOPIC']];
$topicDownload = $topic;
$topicDownload[3][] = 'SELECT files_topic.*, files_topic.id AS base_id FROM files_topic';
$topicDownload[] = ['topic_access', 'V_TOPIC_ACCESS'];
array_push($topicDownload, ...$references);
define_set($db, $folder, 'GET_TOPIC', 'Разделы: просмотр', $topicDownload, $readers, english: 'Topics: view');
define_set($db, $folder, 'PUT_TOPIC', 'Разделы', $topic, $managers, english: 'Topics');
define_set($db, 'Команды сервера', 'SEARCH_UNUSED_INFO_VALUE', 'Инфо-поля: поиск неиспользуемых значений', [],
           $readers, english: 'Info fields: unused values');

// The picker and the goods import get the tree's columns only, not the topics' texts.
$source = $db->prepare('INSERT OR IGNORE INTO oper_table_source (command, server_table, select_sql) VALUES (?, ?, ?)');
foreach (['GET_SELECT_TOPIC', 'GET_DATA_EXCHANGE_RELATIVE'] as $command) {
    $source->execute([$command, 'topic', 'SELECT id, name, tindex, tlevel, absindex, no_visible, kind_key FROM topic']);
}
// A backup takes the files of topics, fields and values with the shop's other files.
$backup = $db->query("SELECT id FROM operation WHERE command = 'SHOP_DOWNLOAD' AND COALESCE(folder, 0) = 0")
    ->fetchColumn();
if ($backup !== false) {
    $pos = (int)$db->query("SELECT COALESCE(MAX(pos), 0) FROM oper_table WHERE oper_id = $backup")->fetchColumn();
    $table = $db->prepare('INSERT INTO oper_table (id, oper_id, server_table, local_table, fields_list, pos)
                           VALUES (?, ?, ?, ?, ?, ?)');
    $sourceOf = $db->prepare('INSERT OR IGNORE INTO oper_table_source (command, server_table, select_sql) VALUES (?, ?, ?)');
    foreach (['files_topic' => 'FILES_TOPIC', 'files_info' => 'FILES_INFO', 'files_info_value' => 'FILES_INFO_VALUE']
             as $server => $local) {
        $table->execute([1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM oper_table')->fetchColumn(), $backup,
                         $server, $local, 'id', ++$pos]);
        $sourceOf->execute(['SHOP_DOWNLOAD', $server, "SELECT $server.*, $server.id AS base_id FROM $server"]);
    }
}

// The key sets of both windows, each where the shop has no set of its code (under the folder of that name, made
// where the shop has none), and each key where its set lacks it: the demo's alternative tree is of kind kGift.
$next = fn(string $table, string $column = 'id') => 1 + (int)$db->query("SELECT COALESCE(MAX($column), 0) FROM $table")
    ->fetchColumn();
$tree = [
    ['Разделы', [
        ['TOPIC_KIND_KEY', 'Виды разделов', [['kGoods', 'Товары', 1], ['kLink', 'Ссылка', 1], ['kText', 'Статья', 0]]],
        ['TOPIC_TEMPL_KEY', 'Шаблоны разделов', [['kDefault', 'Обычный', 1], ['kTiles', 'Плитка', 0]]],
        ['TOPIC_ORDER_KEY', 'Порядок товаров', [['kDefault', 'По позиции', 1], ['kName', 'По названию', 0],
                                                 ['kPrice', 'По цене', 0]]],
        ['ALT_TOPIC_KIND_KEY', 'Виды дополнительных разделов', [['kDefault', 'Обычный', 1], ['kGift', 'Подарки', 0]]],
    ]],
    ['Инфо-поля', [
        ['INFO_TYPE_KEY', 'Типы инфо-полей', [['kDefault', 'Текст', 1], ['kSet', 'Список значений', 1],
                                              ['kDecimal', 'Число', 1]]],
        ['INFO_KIND_KEY', 'Виды инфо-полей', [['kDefault', 'Обычное', 1], ['kFilter', 'Для фильтра', 0]]],
        ['INFO_VALUE_KIND_KEY', 'Виды значений', [['kDefault', 'Обычное', 1], ['kColor', 'Цвет', 0]]],
    ]],
    ['Файлы', [
        ['FILES_TOPIC', 'Файлы разделов', [['kDefault', 'Файл', 1], ['kPicture', 'Картинка', 0]]],
        ['FILES_INFO', 'Файлы инфо-полей', [['kDefault', 'Файл', 1], ['kPicture', 'Картинка', 0]]],
        ['FILES_INFO_VALUE', 'Файлы значений', [['kDefault', 'Файл', 1], ['kPicture', 'Картинка', 0]]],
    ]],
];
$hasSet = $db->prepare('SELECT COUNT(*) FROM key_set WHERE code = ?');
$folderOf = $db->prepare('SELECT id FROM key_set WHERE folder = 1 AND name = ? ORDER BY id LIMIT 1');
$hasKey = $db->prepare('SELECT COUNT(*) FROM key_value WHERE key_set_code = ? AND key_name = ?');
$lastPos = $db->prepare('SELECT COALESCE(MAX(pos), 0) FROM key_value WHERE key_set_code = ?');
$node = $db->prepare('INSERT INTO key_set (id, code, name, tindex, tlevel, absindex, folder) VALUES (?, ?, ?, ?, ?, ?, ?)');
$key = $db->prepare('INSERT INTO key_value (id, key_set_code, key_name, value_txt, sys_key, pos) VALUES (?, ?, ?, ?, ?, ?)');
foreach ($tree as [$folderName, $sets]) {
    foreach ($sets as [$code, $name, $values]) {
        $hasSet->execute([$code]);
        if ((int)$hasSet->fetchColumn() === 0) {
            $folderOf->execute([$folderName]);
            $folderId = $folderOf->fetchColumn();
            if ($folderId === false) {
                $folderId = $next('key_set');
                $node->execute([$folderId, null, $folderName, 0, 0, $next('key_set', 'absindex'), 1]);
            }
            // Right after the folder's last set: the tree reads its parents from the order.
            $at = 1 + (int)$db->query('SELECT MAX(absindex) FROM key_set WHERE id = ' . (int)$folderId
                                      . ' OR tindex = ' . (int)$folderId)->fetchColumn();
            $db->prepare('UPDATE key_set SET absindex = absindex + 1 WHERE absindex >= ?')->execute([$at]);
            $node->execute([$next('key_set'), $code, $name, (int)$folderId, 1, $at, 0]);
        }
        foreach ($values as [$keyName, $text, $system]) {
            $hasKey->execute([$code, $keyName]);
            if ((int)$hasKey->fetchColumn() === 0) {
                $lastPos->execute([$code]);
                $key->execute([$next('key_value'), $code, $keyName, $text, $system, 1 + (int)$lastPos->fetchColumn()]);
            }
        }
    }
}

// Demo info fields, in a shop that has none: two folders, listed fields with values, a decimal and a text field.
if ((int)$db->query('SELECT COUNT(*) FROM info')->fetchColumn() === 0) {
    $field = $db->prepare('INSERT INTO info (id, skey, name, descr, tindex, tlevel, absindex, folder, kind_key, type_key,
                                             in_topic, in_goods, seo_code) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)');
    foreach ([[1, null, 'Общие', null, 0, 0, 1, 1, 'kDefault', 'kDefault', 0, 0, null],
              [2, 'COUNTRY', 'Страна', '<p>Страна, где вырос чай или кофе.</p>', 1, 1, 2, 0, 'kFilter', 'kSet', 1, 1,
               'country'],
              [3, 'WEIGHT', 'Вес, г', null, 1, 1, 3, 0, 'kDefault', 'kDecimal', 0, 1, 'weight'],
              [4, null, 'Чай', null, 0, 0, 4, 1, 'kDefault', 'kDefault', 0, 0, null],
              [5, 'TEA_SORT', 'Сорт чая', '<p>Как обработан лист.</p>', 4, 1, 5, 0, 'kFilter', 'kSet', 1, 1, 'sort'],
              [6, 'BREWING', 'Заваривание', null, 4, 1, 6, 0, 'kDefault', 'kDefault', 0, 1, null]] as $f) {
        $field->execute($f);
    }
    $value = $db->prepare('INSERT INTO info_value (id, info_id, name, descr, kind_key, params, seo_code, pos)
                           VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
    foreach ([[1, 2, 'Китай', null, 'kDefault', null, 'china', 1],
              [2, 2, 'Индия', null, 'kDefault', null, 'india', 2],
              [3, 2, 'Кения', null, 'kDefault', null, 'kenya', 3],
              [4, 2, 'Бразилия', null, 'kDefault', null, 'brazil', 4],
              [5, 5, 'Зелёный', '<p>Лист не ферментирован.</p>', 'kColor', '#3A8F3A', 'green', 1],
              [6, 5, 'Чёрный', null, 'kColor', '#3B2418', 'black', 2],
              [7, 5, 'Улун', null, 'kColor', '#A0652D', 'oolong', 3]] as $v) {
        $value->execute($v);
    }
    // The goods of the goods import use some values: China, India and Brazil, green and black tea.
    $goodsInfo = $db->prepare('INSERT INTO store_info (id, store_id, info_id, value_id, value_dec) VALUES (?, ?, ?, ?, ?)');
    foreach ([[1, 1, 2, 1, null], [2, 1, 5, 5, null], [3, 1, 3, null, 100], [4, 2, 2, 1, null], [5, 2, 5, 5, null],
              [6, 3, 2, 2, null], [7, 3, 5, 6, null], [8, 4, 2, 4, null], [9, 5, 2, 4, null]] as $g) {
        $goodsInfo->execute($g);
    }
}

// Demo topic options, texts and pictures, an alternative tree, rights and full access, in a shop without any.
if ((int)$db->query('SELECT COUNT(*) FROM topic_right')->fetchColumn() === 0
    && (int)$db->query('SELECT COUNT(*) FROM alt_topic')->fetchColumn() === 0) {
    $db->exec("UPDATE topic SET in_xml = 1, templ_key = 'kDefault', order_key = 'kDefault', order_asc = 0");
    $text = $db->prepare('UPDATE topic SET intro = ?, descr = ?, seo_title = ?, link = ? WHERE id = ?');
    foreach ([[1, '<p>Чай и кофе со всего света.</p>', '<h1>Наш магазин</h1><p>Чай, кофе и сладости.</p>',
               'Чай и кофе', null],
              [2, '<p>Зелёный и чёрный чай.</p>', '<p>Чай из Китая, Индии и Кении.</p>', 'Чай', null],
              [5, '<p>Кофе в зёрнах и молотый.</p>', null, 'Кофе', null],
              [7, null, null, null, 'https://example.org/articles']] as [$id, $intro, $descr, $title, $link]) {
        $text->execute([$intro, $descr, $title, $link, $id]);
    }
    $db->exec("UPDATE topic SET templ_key = 'kTiles', order_key = 'kName' WHERE id IN (2, 3, 4)");
    $picture = file_get_contents(__DIR__ . '/pictures/tea.jpg');
    if ($picture !== false) {
        $uploaded = '2024-03-05 13:05:00';
        $onDisk = shop_files_folder() . '/' . date('Y/m_d/H_i', strtotime($uploaded));
        @mkdir($onDisk, 0777, true);
        file_put_contents($onDisk . '/files_topic_1_1.jpg', $picture);
        $db->prepare('INSERT INTO files_topic (id, elem_id, kind_key, file_name, file_size, upload_time, real_name, pos)
                      VALUES (?, ?, ?, ?, ?, ?, ?, ?)')
            ->execute([1, 2, 'kPicture', 'files_topic_1_1.jpg', strlen($picture), $uploaded, 'tea.jpg', 1]);
    }
    $alt = $db->prepare('INSERT INTO alt_topic (id, kind_key, topic_id, name, tindex, tlevel, absindex) VALUES (?, ?, ?, ?, ?, ?, ?)');
    foreach ([[1, 'kGift', 2, 'Чай в подарок', 0, 0, 1],
              [2, 'kGift', 3, 'Зелёный', 1, 1, 2],
              [3, 'kGift', 4, 'Чёрный', 1, 1, 3],
              [4, 'kGift', 5, 'Кофе в подарок', 0, 0, 4]] as $a) {
        $alt->execute($a);
    }
    // The managers handle the goods of every topic but the archive in the user frame and the price manager; the
    // reader sees the coffee in the user frame; the administrators may do everything everywhere.
    $right = $db->prepare('INSERT INTO topic_right (id, topic_id, group_id, user_id, for_frame, for_price, for_ctrl)
                           VALUES (?, ?, ?, ?, ?, ?, ?)');
    $id = 0;
    foreach ($managers as $group) {
        foreach ([1, 2, 3, 4, 5, 6, 7] as $t) {
            $right->execute([++$id, $t, $group, null, 1, 1, $t === 1 ? 1 : 0]);
        }
    }
    $reader = $db->query("SELECT id FROM user_shop WHERE login = 'reader'")->fetchColumn();
    if ($reader !== false) {
        $right->execute([++$id, 5, null, (int)$reader, 1, 0, 0]);
    }
    $db->exec('INSERT INTO topic_access (id, group_id, user_id) VALUES (1, 1, NULL)');
}
