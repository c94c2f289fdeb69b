<?php
// The params and discounts sets, the two key sets their kinds come from (where the key set area has not made
// them), and demo data: four parameters, two discount groups with rates in the currencies 1 and 2. The
// manager's group edits both sets, the reader's group reads them.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$editors = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$readers = array_values(array_unique(array_filter([demo_group_of($db, 'менеджер'), demo_group_of($db, 'reader')])));

$folder = 'Наборы таблиц';
$param = [['param', 'PARAM']];
define_set($db, $folder, 'GET_PARAM', 'Параметры товаров: просмотр', $param, $readers, english: 'Goods parameters: view');
define_set($db, $folder, 'PUT_PARAM', 'Параметры товаров', $param, $editors, english: 'Goods parameters');
$discount = [['disc_group', 'DISC_GROUP'], ['disc_rate', 'DISC_RATE']];
define_set($db, $folder, 'GET_DISCOUNT', 'Скидки: просмотр', $discount, $readers, english: 'Discounts: view');
define_set($db, $folder, 'PUT_DISCOUNT', 'Скидки', $discount, $editors, english: 'Discounts');

// The kinds of parameters and of discounts, unless the shop has keys of those sets.
$keySets = [
    'PARAM_KIND_KEY' => ['Виды параметров', [['kDefault', 'Обычный', 1], ['kMeasure', 'Мера (вес, объём)', 0],
                                             ['kText', 'Описание', 0]]],
    'DISC_KIND_KEY' => ['Виды скидок', [['kGoods', 'На товары', 1], ['kDelivery', 'На доставку', 0]]],
];
$hasKeys = $db->prepare('SELECT COUNT(*) FROM key_value WHERE key_set_code = ?');
$hasSet = $db->prepare('SELECT COUNT(*) FROM key_set WHERE code = ?');
$set = $db->prepare('INSERT INTO key_set (code, name, tindex, tlevel, absindex, folder) VALUES (?, ?, 0, 0, ?, 0)');
$key = $db->prepare('INSERT INTO key_value (key_set_code, key_name, value_txt, sys_key, pos) VALUES (?, ?, ?, ?, ?)');
foreach ($keySets as $code => [$name, $keys]) {
    $hasSet->execute([$code]);
    if ((int)$hasSet->fetchColumn() === 0) {
        $set->execute([$code, $name, 1 + (int)$db->query('SELECT COALESCE(MAX(absindex), 0) FROM key_set')->fetchColumn()]);
    }
    $hasKeys->execute([$code]);
    if ((int)$hasKeys->fetchColumn() === 0) {
        foreach ($keys as $pos => [$keyName, $text, $system]) {
            $key->execute([$code, $keyName, $text, $system, $pos + 1]);
        }
    }
}

// Demo rows, in a shop that has none yet.
if ((int)$db->query('SELECT COUNT(*) FROM param')->fetchColumn() === 0) {
    $param = $db->prepare('INSERT INTO param (id, skey, name, kind_key, pos) VALUES (?, ?, ?, ?, ?)');
    foreach ([[1, 'WEIGHT', 'Вес упаковки', 'kMeasure', 1],
              [2, 'COUNTRY', 'Страна', 'kDefault', 2],
              [3, 'SORT', 'Сорт', 'kDefault', 3],
              [4, 'CONTENT', 'Состав', 'kText', 4]] as $p) {
        $param->execute($p);
    }
}
if ((int)$db->query('SELECT COUNT(*) FROM disc_group')->fetchColumn() === 0) {
    $group = $db->prepare('INSERT INTO disc_group (id, skey, name, pos) VALUES (?, ?, ?, ?)');
    $group->execute([1, 'REGULAR', 'Постоянные покупатели', 1]);
    $group->execute([2, 'WHOLESALE', 'Оптовые покупатели', 2]);
    $rate = $db->prepare('INSERT INTO disc_rate (id, group_id, kind_key, from_sum, sum_curr_id, disc_proc, begin_time,
                                                 end_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
    foreach ([[1, 1, 'kGoods', 3000, 1, 3, '2024-01-01', '2034-01-01'],
              [2, 1, 'kGoods', 10000, 1, 5, '2024-01-01', '2034-01-01'],
              [3, 1, 'kDelivery', 5000, 1, 100, '2024-01-01', '2034-01-01'],
              [4, 2, 'kGoods', 500, 2, 7.5, '2024-01-01', '2034-01-01'],
              [5, 2, 'kGoods', 2000, 2, 12, '2024-01-01 09:00:00', '2034-01-01']] as $r) {
        $rate->execute($r);
    }
}
