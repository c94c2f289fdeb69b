<?php
// The adverts, filter topics and brands sets, the key sets of their kinds (where the shop has none), and demo
// data: a folder of adverts, one advert with a text holding a picture, goods and links to a topic and to a
// goods item; descriptions and a logo for the brands; filters on two topics. The managers' group edits the
// three sets, the reader's group reads them.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = demo_group_of($db, 'менеджер');
$editors = array_values(array_filter([$managers]));
$readers = array_values(array_unique(array_filter([$managers, demo_group_of($db, 'reader')])));

// Files tables travel with their server ids as base_id; the kinds of every combo come along read only.
$files = fn(string $table) => [$table, strtoupper($table), "SELECT $table.*, $table.id AS base_id FROM $table"];
$keys = ['key_value', 'CUT_KEY_VALUE', 'SELECT id, key_set_code, key_name, value_txt, sys_key, pos FROM key_value'];
$sent = fn(array $tables) => array_map(fn($t) => [$t[0], $t[1]], $tables);
$advert = [['advert', 'ADVERT'], ['advert_text', 'ADVERT_TEXT'], ['advert_goods', 'ADVERT_GOODS'],
           ['advert_link', 'ADVERT_LINK'], $files('files_advert_text')];
$filter = [['filter_topic', 'FILTER_TOPIC']];
$brand = [['brand', 'BRAND'], $files('files_brand')];
$folder = 'Наборы таблиц';
define_set($db, $folder, 'GET_ADVERT', 'Реклама: просмотр', [...$advert, $keys], $readers, english: 'Adverts: view');
define_set($db, $folder, 'PUT_ADVERT', 'Реклама', $sent($advert), $editors, english: 'Adverts');
define_set($db, $folder, 'GET_FILTER_TOPIC', 'Фильтры разделов: просмотр', [...$filter, $keys], $readers,
           english: 'Filter topics: view');
define_set($db, $folder, 'PUT_FILTER_TOPIC', 'Фильтры разделов', $filter, $editors, english: 'Filter topics');
define_set($db, $folder, 'GET_BRAND', 'Бренды: просмотр', [...$brand, $keys], $readers, english: 'Brands: view');
define_set($db, $folder, 'PUT_BRAND', 'Бренды', $sent($brand), $editors, english: 'Brands');

define_key_sets($db, [
    'ADVERT_KIND_KEY' => ['Виды рекламы', [['kDefault', 'Обычная', 1], ['kBanner', 'Баннер', 0],
                                           ['kSlider', 'Слайдер', 0]]],
    'ADVERT_TEXT_KIND_KEY' => ['Виды рекламных текстов', [['kDefault', 'Обычный', 1], ['kNews', 'Новость', 0]]],
    'ADVERT_GOODS_KIND_KEY' => ['Виды рекламных товаров', [['kDefault', 'Обычный', 1], ['kHit', 'Хит продаж', 0]]],
    'ADVERT_LINK_OBJ_KEY' => ['Что связано с рекламой', [['kTopic', 'Раздел', 1], ['kGoods', 'Товар', 1],
                                                        ['kPage', 'Страница', 0]]],
    'ADVERT_LINK_KIND_KEY' => ['Как названа связь', [['kId', 'По коду', 1], ['kSkey', 'По ключу', 0]]],
    'FILTER_TOPIC_KIND_KEY' => ['Виды фильтров', [['kDefault', 'Список', 1], ['kCheck', 'Флажки', 0],
                                                  ['kRange', 'Диапазон', 0]]],
    'BRAND_KIND_KEY' => ['Виды брендов', [['kDefault', 'Обычный', 1], ['kOwn', 'Собственная марка', 0]]],
    'FILES_ADVERT_TEXT' => ['Файлы рекламы', [['kDefault', 'Файл', 1], ['kPicture', 'Картинка', 0]]],
    'FILES_BRAND' => ['Файлы брендов', [['kDefault', 'Файл', 1], ['kLogo', 'Логотип', 0]]],
]);

// A backup takes the texts' and brands' files with the shop's other files.
$backup = $db->query("SELECT id FROM operation WHERE command = 'SHOP_DOWNLOAD' AND COALESCE(folder, 0) = 0")
    ->fetchColumn();
if ($backup !== false) {
    $pos = (int)$db->query("SELECT COALESCE(MAX(pos), 0) FROM oper_table WHERE oper_id = $backup")->fetchColumn();
    $table = $db->prepare('INSERT INTO oper_table (id, oper_id, server_table, local_table, fields_list, pos)
                           VALUES (?, ?, ?, ?, ?, ?)');
    $sourceOf = $db->prepare('INSERT OR IGNORE INTO oper_table_source (command, server_table, select_sql) VALUES (?, ?, ?)');
    foreach (['files_advert_text' => 'FILES_ADVERT_TEXT', 'files_brand' => 'FILES_BRAND'] as $server => $local) {
        $table->execute([1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM oper_table')->fetchColumn(), $backup,
                         $server, $local, 'id', ++$pos]);
        $sourceOf->execute(['SHOP_DOWNLOAD', $server, "SELECT $server.*, $server.id AS base_id FROM $server"]);
    }
}

// A file of the demo in the shop's file store, by its upload time, with its row.
$store = shop_files_folder();
$putFile = function (string $table, array $row, string $picture) use ($db, $store) {
    [$id, $elem, $kind, $name, $time, $real] = $row;
    $bytes = file_get_contents(__DIR__ . '/pictures/' . $picture);
    $folder = $store . '/' . date('Y/m_d/H_i', strtotime($time));
    @mkdir($folder, 0777, true);
    file_put_contents($folder . '/' . $name, $bytes);
    $db->prepare("INSERT INTO $table (id, elem_id, kind_key, file_name, file_size, upload_time, real_name, pos)
                  VALUES (?, ?, ?, ?, ?, ?, ?, ?)")->execute([$id, $elem, $kind, $name, strlen($bytes), $time, $real, 1]);
};

if ((int)$db->query('SELECT COUNT(*) FROM advert')->fetchColumn() === 0) {
    $node = $db->prepare('INSERT INTO advert (id, skey, name, tindex, tlevel, absindex, folder, kind_key)
                          VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
    foreach ([[1, 'MAIN', 'Главная страница', 0, 0, 0, 1, 'kDefault'],
              [2, 'SPRING_TEA', 'Весенний чай', 1, 1, 1, 0, 'kBanner'],
              [3, 'COFFEE_WEEK', 'Неделя кофе', 1, 1, 2, 0, 'kDefault'],
              [4, 'ARCHIVE', 'Прошлые акции', 0, 0, 3, 1, 'kDefault']] as $a) {
        $node->execute($a);
    }
    $text = $db->prepare('INSERT INTO advert_text (id, advert_id, date_time, name, descr, kind_key, params, pos)
                          VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
    $text->execute([1, 2, '2024-04-01 10:00:00', 'Зелёный чай нового урожая',
                    '<p>Первый сбор уже в магазине.</p><p><img src="files/2024/04_01/10_00/files_advert_text_1_1.jpg"'
                    . ' alt="Чай"></p>', 'kDefault', null, 1]);
    $text->execute([2, 2, '2024-04-02 09:30:00', 'Скидка на улуны', '<p>Неделю &mdash; на 10% дешевле.</p>', 'kNews',
                    null, 2]);
    $text->execute([3, 3, '2024-05-10 12:00:00', 'Кофе недели', '<p>Каждый день новый сорт.</p>', 'kDefault', null,
                    3]);
    $goods = $db->prepare('INSERT INTO advert_goods (id, advert_id, kind_key, elem_id, params, comment, pos)
                           VALUES (?, ?, ?, ?, ?, ?, ?)');
    $name = $db->prepare('SELECT name FROM store WHERE id = ?');
    foreach ([[1, 2, 'kHit', 1, 1], [2, 2, 'kDefault', 2, 2], [3, 2, 'kDefault', 3, 3], [4, 3, 'kDefault', 4, 4]] as
             [$id, $advertId, $kind, $store_id, $pos]) {
        $name->execute([$store_id]);
        $goods->execute([$id, $advertId, $kind, $store_id, null, (string)$name->fetchColumn(), $pos]);
    }
    $link = $db->prepare('INSERT INTO advert_link (id, advert_id, obj_key, kind_key, param_id, params, comment, pos)
                          VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
    $link->execute([1, 2, 'kTopic', 'kId', 3, null, 'Зелёный чай', 1]);
    $link->execute([2, 2, 'kGoods', 'kId', 1, null, 'Товар недели', 2]);
    $link->execute([3, 3, 'kTopic', 'kId', 5, null, 'Кофе', 3]);
    $putFile('files_advert_text', [1, 1, 'kPicture', 'files_advert_text_1_1.jpg', '2024-04-01 10:00:00', 'tea.jpg'],
             'tea.jpg');
}

if ((int)$db->query('SELECT COUNT(*) FROM files_brand')->fetchColumn() === 0) {
    $descr = $db->prepare('UPDATE brand SET descr = ?, seo_code = ? WHERE id = ? AND descr IS NULL');
    $descr->execute(['<p>Чай с собственных плантаций.</p><p><img src="files/2024/03_01/09_00/files_brand_1_1.png"'
                     . ' alt="Логотип"></p>', 'greenfield', 1]);
    $descr->execute(['<p>Горные сорта кофе.</p>', 'highland', 2]);
    $descr->execute(['<p>Сладости к чаю.</p>', 'sweet', 3]);
    if ((int)$db->query('SELECT COUNT(*) FROM brand WHERE id = 1')->fetchColumn() === 1) {
        $putFile('files_brand', [1, 1, 'kLogo', 'files_brand_1_1.png', '2024-03-01 09:00:00', 'logo.png'],
                 'mask.png');
    }
}

if ((int)$db->query('SELECT COUNT(*) FROM filter_topic')->fetchColumn() === 0) {
    $filterRow = $db->prepare('INSERT INTO filter_topic (id, skey, topic_id, info_id, name, kind_key, use_sub_topic, pos)
                               VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
    foreach ([[1, 'COUNTRY', 2, 2, 'Страна', 'kDefault', 1, 1],
              [2, 'SORT', 2, 5, 'Сорт', 'kCheck', 1, 2],
              [3, 'WEIGHT', 2, 3, 'Вес', 'kRange', 0, 3],
              [4, 'COUNTRY', 5, 2, 'Страна', 'kDefault', 0, 1]] as $f) {
        $filterRow->execute($f);
    }
}
