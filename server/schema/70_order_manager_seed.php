<?php
// The order windows' sets and commands with their rights, the key sets they read, and a demo: a buyers'
// profile, two goods options, two order options with coloured values, and some thirty orders over half a
// year with one to three versions each, their lines of the demo goods. The managers and the reader may
// fetch orders; later order commands are the managers'.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = demo_group_of($db, 'менеджер');
$readers = array_values(array_unique(array_filter([$managers, demo_group_of($db, 'reader')])));

// Key sets the order windows read, where the key set area has not made them.
$keySets = [
    'ORDER_TRANSPORT' => ['Отправка заказа', [['kDefault', 'Сохранить и уведомить покупателя', 1],
                                              ['kSilent', 'Сохранить без уведомления', 0],
                                              ['kManager', 'Уведомить только менеджера', 0]]],
    'STORE_STATUS_KEY' => ['Наличие товара', [['kDefault', 'В наличии', 1], ['kOrder', 'Под заказ', 0],
                                              ['kAbsent', 'Нет в наличии', 1]]],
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

// The profile: a tree of folders and fields, the city with a list of values.
$field = $db->prepare('INSERT INTO client_field (id, skey, name, tindex, tlevel, absindex, folder, kind_key, spec_key)
                       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)');
$fields = [
    [1, 'BUYER', 'Покупатель', 0, 0, 0, 1, 'kDefault', 'kDefault'],
    [2, 'LAST_NAME', 'Фамилия', 1, 1, 1, 0, 'kDefault', 'kLastName'],
    [3, 'FIRST_NAME', 'Имя', 1, 1, 2, 0, 'kDefault', 'kFirstName'],
    [4, 'PHONE', 'Телефон', 1, 1, 3, 0, 'kDefault', 'kPhone'],
    [5, 'EMAIL', 'E-mail', 1, 1, 4, 0, 'kDefault', 'kEmail'],
    [6, 'DELIVERY', 'Доставка', 0, 0, 5, 1, 'kDefault', 'kDefault'],
    [7, 'CITY', 'Город', 6, 1, 6, 0, 'kSet', 'kDefault'],
    [8, 'ADDRESS', 'Адрес', 6, 1, 7, 0, 'kDefault', 'kDefault'],
    [9, 'NOTE', 'Комментарий', 0, 0, 8, 0, 'kMemo', 'kDefault'],
];
foreach ($fields as $f) {
    $field->execute($f);
}
$cities = ['Москва', 'Санкт-Петербург', 'Казань', 'Екатеринбург'];
$citySet = $db->prepare('INSERT INTO client_field_set (id, field_id, code, name, kind_key, pos) VALUES (?, 7, ?, ?, ?, ?)');
foreach ($cities as $n => $city) {
    $citySet->execute([$n + 1, sprintf('%02d', $n + 1), $city, 'kDefault', $n + 1]);
}

// Goods options and order options with their values.
$storeOption = $db->prepare('INSERT INTO store_option (id, skey, name, kind_key, pos) VALUES (?, ?, ?, ?, ?)');
$storeOption->execute([1, 'GRIND', 'Помол', 'kDefault', 1]);
$storeOption->execute([2, 'PACK', 'Упаковка', 'kDefault', 2]);
$storeValue = $db->prepare('INSERT INTO store_option_value (id, skey, option_id, name, value_sum, pos) VALUES (?, ?, ?, ?, ?, ?)');
foreach ([[1, 'BEANS', 1, 'В зёрнах', 0, 1], [2, 'TURK', 1, 'Для турки', 0, 2], [3, 'ESPRESSO', 1, 'Для эспрессо', 0, 3],
          [4, 'PLAIN', 2, 'Обычная', 0, 1], [5, 'GIFT', 2, 'Подарочная', 150, 2]] as $v) {
    $storeValue->execute($v);
}
$option = $db->prepare('INSERT INTO order_option (id, skey, name, kind_key, pos) VALUES (?, ?, ?, ?, ?)');
$option->execute([1, 'STATE', 'Состояние', 'kDefault', 1]);
$option->execute([2, 'DELIVERY', 'Доставка', 'kDefault', 2]);
$optionValue = $db->prepare('INSERT INTO order_option_value (id, skey, option_id, name, kind_key, modify_sum, oper_num,
                                 source_num, color_set, pos) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)');
$values = [
    1 => ['NEW', 1, 'Новый', 0, '#FFF2A8'],
    2 => ['WORK', 1, 'В работе', 0, '#B8DCFF'],
    3 => ['SENT', 1, 'Отправлен', 0, '#C8F0C0'],
    4 => ['DONE', 1, 'Выполнен', 0, '#2E7D32'],
    5 => ['CANCEL', 1, 'Отменён', 0, '#F2B8B8'],
    6 => ['PICKUP', 2, 'Самовывоз', 0, '#FFFFFF'],
    7 => ['COURIER', 2, 'Курьер', 300, '#FFD8A8'],
    8 => ['POST', 2, 'Почта', 450, '#D8C8F0'],
];
$valuePos = [];
foreach ($values as $id => [$skey, $optionId, $name, $sum, $color]) {
    $valuePos[$optionId] = ($valuePos[$optionId] ?? 0) + 1;
    $optionValue->execute([$id, $skey, $optionId, $name, 'kDefault', $sum, 1, 1, $color, $valuePos[$optionId]]);
}
if ($managers !== null) {
    $db->exec("INSERT INTO order_right (id, option_id, group_id) VALUES (1, 1, $managers), (2, 2, $managers)");
}
$db->exec('INSERT INTO order_access (id, group_id) VALUES (1, 1)');

// Ten buyers and thirty orders, the same every time (a fixed seed and fixed dates).
$buyers = [
    [101, 'Иванов', 'Пётр', '+7 916 100-10-01', 'ivanov@example.ru', 0, 'ул. Тверская, 7, кв. 12'],
    [102, 'Смирнова', 'Анна', '+7 921 200-20-02', 'smirnova@example.ru', 1, 'Невский пр., 28'],
    [103, 'Кузнецов', 'Игорь', '+7 843 300-30-03', 'kuznetsov@example.ru', 2, 'ул. Баумана, 15'],
    [104, 'Попова', 'Мария', '+7 343 400-40-04', 'popova@example.ru', 3, 'ул. Ленина, 40, кв. 3'],
    [105, 'Соколов', 'Дмитрий', '+7 916 500-50-05', 'sokolov@example.ru', 0, 'Ленинский пр., 61'],
    [106, 'Лебедева', 'Ольга', '+7 921 600-60-06', 'lebedeva@example.ru', 1, 'ул. Марата, 9'],
    [107, 'Новиков', 'Сергей', '+7 843 700-70-07', 'novikov@example.ru', 2, 'ул. Пушкина, 2'],
    [108, 'Морозова', 'Елена', '+7 343 800-80-08', 'morozova@example.ru', 3, 'ул. Малышева, 33'],
    [109, 'Волков', 'Андрей', '+7 916 900-90-09', 'volkov@example.ru', 0, 'ул. Арбат, 20'],
    [110, 'Фёдорова', 'Наталья', '+7 921 010-01-10', 'fedorova@example.ru', 1, 'Лиговский пр., 50'],
];
$goods = $db->query('SELECT id, provider_id, code_shop, code_prov, code_made, meas, name, price, pprice, status_key
                     FROM store ORDER BY id')->fetchAll();
$orderInsert = $db->prepare('INSERT INTO orders (id, code, version_id, date_time) VALUES (?, ?, ?, ?)');
$versionInsert = $db->prepare('INSERT INTO order_version (id, order_id, user_id, client_id, date_time, total_sum)
                               VALUES (?, ?, ?, ?, ?, ?)');
$fieldInsert = $db->prepare('INSERT INTO order_client_field (id, version_id, field_id, skey, name, tindex, tlevel, absindex,
                                 folder, kind_key, spec_key, content) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)');
$lineInsert = $db->prepare('INSERT INTO order_store (id, version_id, store_id, recalc, provider_id, pprice, rprice, price,
                                out_price, how, how_count, code_shop, code_prov, code_made, meas, name, kind_key, status_key,
                                state_key, notice, pos) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, 100, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)');
$lineOptionInsert = $db->prepare('INSERT INTO order_store_option (id, version_id, order_store_id, option_id, option_skey,
                                      option_name, option_kind_key, option_pos, skey, name, modify_sum)
                                      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)');
$optionInsert = $db->prepare('INSERT INTO order_option_set (id, version_id, option_id, option_skey, option_name,
                                  option_kind_key, option_pos, value_id, skey, name, kind_key, modify_sum, oper_num,
                                  source_num, notice) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)');
$options = $db->query('SELECT id, skey, name, kind_key, pos FROM order_option ORDER BY pos')->fetchAll();
$ids = ['version' => 0, 'field' => 0, 'line' => 0, 'line_option' => 0, 'option' => 0];
$next = function (string $table) use (&$ids) {
    return ++$ids[$table];
};
mt_srand(37);
$start = strtotime('2025-01-09 10:15:00');
for ($n = 1; $n <= 30; $n++) {
    $buyer = $buyers[($n * 7) % count($buyers)];
    $placed = $start + ($n - 1) * 6 * 86400 + mt_rand(0, 9) * 3600 + mt_rand(0, 59) * 60;
    $versions = 1 + ($n % 3);
    // The newest order was just placed: one version, no goods chosen yet.
    $last = $n === 30;
    if ($last) {
        $versions = 1;
    }
    $lines = [];
    if (!$last) {
        $picked = array_rand($goods, 1 + ($n % 3));
        foreach ((array)$picked as $g) {
            $lines[] = [$goods[$g], 1 + mt_rand(0, 3)];
        }
    }
    $delivery = 6 + ($n % 3);
    $versionId = 0;
    for ($k = 1; $k <= $versions; $k++) {
        $versionId = $next('version');
        $made = date('Y-m-d H:i:s', $placed + ($k - 1) * 86400 + $k * 1800);
        $state = $k === 1 ? 1 : ($n % 7 === 0 ? 5 : min(4, $k + ($n % 2)));
        if ($k === 2 && count($lines) > 1 && $n % 4 === 1) {
            // The buyer changed his mind: one goods line fewer from the second version on.
            array_pop($lines);
        }
        $total = $values[$delivery][3];
        foreach ($lines as [$g, $count]) {
            $total += $g['price'] * $count;
        }
        $versionInsert->execute([$versionId, $n, $k % 2 === 1 ? 1 : 2, $buyer[0], $made, $total]);
        $city = $cities[$buyer[5]];
        $content = [1 => '', 2 => $buyer[1], 3 => $buyer[2], 4 => $buyer[3], 5 => $buyer[4], 6 => '', 7 => $city,
                    8 => $buyer[6], 9 => $k === 1 && $n % 4 === 0 ? 'Позвонить перед доставкой' : ''];
        foreach ($fields as [$fieldId, $skey, $name, $tindex, $tlevel, $absindex, $folder, $kind, $spec]) {
            $fieldInsert->execute([$next('field'), $versionId, $fieldId, $skey, $name, $tindex, $tlevel, $absindex,
                                   $folder, $kind, $spec, $content[$fieldId]]);
        }
        foreach ($lines as $pos => [$g, $count]) {
            $lineId = $next('line');
            $lineInsert->execute([$lineId, $versionId, $g['id'], $g['provider_id'], $g['pprice'], $g['price'], $g['price'],
                                  $g['price'], $count, $g['code_shop'], $g['code_prov'], $g['code_made'], $g['meas'],
                                  $g['name'], 'kDefault', $g['status_key'] ?? 'kDefault', 'kDefault',
                                  $pos === 0 && $n % 5 === 0 ? 'Упаковать отдельно' : null, $pos + 1]);
            if (str_starts_with((string)$g['code_shop'], 'C-')) {
                $grind = 1 + ($n % 3);
                $lineOptionInsert->execute([$next('line_option'), $versionId, $lineId, 1, 'GRIND', 'Помол', 'kDefault', 1,
                                            ['BEANS', 'TURK', 'ESPRESSO'][$grind - 1],
                                            ['В зёрнах', 'Для турки', 'Для эспрессо'][$grind - 1], 0]);
            }
        }
        foreach ($options as $o) {
            $valueId = (int)$o['id'] === 1 ? $state : $delivery;
            [$skey, , $name, $sum] = $values[$valueId];
            $optionInsert->execute([$next('option'), $versionId, $o['id'], $o['skey'], $o['name'], $o['kind_key'], $o['pos'],
                                    $valueId, $skey, $name, 'kDefault', $sum, 1, 1,
                                    (int)$o['id'] === 2 && $valueId === 7 ? 'с 10 до 18' : null]);
        }
    }
    $orderInsert->execute([$n, (string)(1000 + $n), $versionId, date('Y-m-d H:i:s', $placed)]);
}

// The sets of the order windows and the searches before their downloads. Each prepare keeps what it chose
// for the sender (order_prepared); the download reads the sender's choice alone.
$chosen = 'SELECT order_id FROM order_prepared WHERE user_id = shop_user_id()';
$chosenVersions = "SELECT v.id FROM order_version v WHERE v.order_id IN ($chosen)";
$cache = [
    ['orders', 'ORDERS', "SELECT id, code, version_id, date_time FROM orders WHERE id IN ($chosen)"],
    ['order_version', 'ORDER_VERSION', "SELECT * FROM order_version WHERE order_id IN ($chosen)"],
    ['order_client_field', 'ORDER_CLIENT_FIELD', "SELECT * FROM order_client_field WHERE version_id IN ($chosenVersions)"],
    ['order_store', 'ORDER_STORE', "SELECT * FROM order_store WHERE version_id IN ($chosenVersions)"],
    ['order_store_option', 'ORDER_STORE_OPTION', "SELECT * FROM order_store_option WHERE version_id IN ($chosenVersions)"],
    ['order_option_set', 'ORDER_OPTION_SET', "SELECT * FROM order_option_set WHERE version_id IN ($chosenVersions)"],
];
$folder = 'Заказы';
define_set($db, $folder, 'GET_ORDER_RELATIVE', 'Заказы: справочники', [
    ['user_shop', 'CUT_USER_SHOP', 'SELECT id, group_id, login, name FROM user_shop'],
    ['user_group', 'CUT_USER_GROUP', 'SELECT id, name, pos FROM user_group'],
    ['provider', 'CUT_PROVIDER'],
    ['currency', 'CUT_CURRENCY'],
    ['brand', 'CUT_BRAND'],
    ['key_value', 'CUT_KEY_VALUE'],
    ['client_field', 'CUT_CLIENT_FIELD'],
    ['client_field_set', 'CUT_CLIENT_FIELD_SET'],
    ['order_option', 'CUT_ORDER_OPTION'],
    ['order_option_value', 'CUT_ORDER_OPTION_VALUE'],
    ['store_option', 'CUT_STORE_OPTION'],
    ['store_option_value', 'CUT_STORE_OPTION_VALUE'],
    ['order_right', 'CUT_ORDER_RIGHT'],
    ['order_access', 'V_ORDER_ACCESS'],
], $readers, english: 'Orders: lists');
define_set($db, $folder, 'PREPARE_SEARCH_ORDERS', 'Заказы: поиск', [], $readers, english: 'Orders: search');
define_set($db, $folder, 'PREPARE_EXTEND_ORDERS', 'Заказы: отбор по условиям', [], $readers,
           english: 'Orders: choice by conditions');
define_set($db, $folder, 'GET_ORDERS', 'Заказы: получение', $cache, $readers, english: 'Orders: fetch');
define_set($db, $folder, 'GET_ORDER_VERSION', 'Заказы: обновление заказа',
           array_map(fn($t) => [$t[0], 'PART_' . $t[1], $t[2]], $cache), $readers, english: 'Orders: refresh of an order');
// A fetch adds the orders it brings to the client's cache; the refresh of one order lands in emptied tables.
$db->exec("UPDATE oper_table_source SET answer_command = 'PartInsert' WHERE command = 'GET_ORDERS'");
