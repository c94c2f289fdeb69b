<?php
// The price manager's sets and commands with their rights and captions, and the demo catalogue's selling
// data: two currencies, brands, the goods' key sets and some forty goods (the six of the goods import among
// them), a few of them in two topics (the params and discounts area makes the parameters and discount
// groups). The managers' group edits prices; the guests' group (the reader) may only fetch.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$readers = array_values(array_filter([demo_group_of($db, 'reader')]));
$fetching = array_values(array_unique([...$managers, ...$readers]));

// Only the columns the client's working copy has, in any order: the client stores them by name.
$storeColumns = 'id, provider_id, brand_id, disc_group_id, code_shop, code_prov, code_made, name, meas, no_visible,
    in_xml, status_key, kind_key, state_key, clann, relate_id, rating, how, min_order, step_order, pprice,
    pprice_curr_id, rprice, rprice_curr_id, price, price_curr_id, price2, price2_curr_id, price3, price3_curr_id,
    relate_type, relate_proc, proc_price2, proc_price3, create_time, update_time, exist_time, award_cnt, award_avg';
$chosen = 'SELECT store_id FROM price_part WHERE user_id = shop_user_id()';

define_set($db, 'Цены', 'GET_PRICE_STORE_RELATIVE', 'Цены: списки', [
    ['provider', 'CUT_PROVIDER'],
    ['brand', 'CUT_BRAND'],
    ['currency', 'CUT_CURRENCY'],
    ['disc_group', 'CUT_DISC_GROUP'],
    ['disc_rate', 'CUT_DISC_RATE'],
    ['param', 'CUT_PARAM'],
    ['key_value', 'CUT_KEY_VALUE'],
    // The reports the window runs, with their rights and the full access; the service pages; the stored
    // queries of the goods searches.
    ['report', 'CUT_REPORT', 'SELECT id, name, folder, report_file, tlevel, absindex FROM report'],
    ['report_right', 'CUT_REPORT_RIGHT'],
    ['report_access', 'V_REPORT_ACCESS'],
    ...service_page_tables(),
    ['smart_filter', 'CUT_SMART_FILTER', 'SELECT id, place, name, pos FROM smart_filter'],
], $fetching, english: 'Prices: lists');
define_set($db, 'Цены', 'GET_PART_PRICE_STORE', 'Цены: товары разделов', [
    ['store', 'PART_PRICE_STORE', "SELECT $storeColumns, 0 AS was_update FROM store WHERE id IN ($chosen)"],
    ['topic_store', 'PART_PRICE_TOPIC_STORE',
     "SELECT id, topic_id, store_id, pos FROM topic_store WHERE store_id IN ($chosen)"],
    ['store_param', 'PART_PRICE_STORE_PARAM',
     "SELECT id, store_id, param_id, value_name, value_sum, value_curr_id, pos FROM store_param
      WHERE store_id IN ($chosen)"],
], $fetching, english: 'Prices: goods of topics');
// The goods the user's last PREPARE_EXTEND_PRICE_STORE found, as a topic's fetch sends them.
define_set($db, 'Цены', 'GET_EXTEND_PRICE_STORE', 'Цены: найденные товары', [
    ['store', 'PART_PRICE_STORE', "SELECT $storeColumns, 0 AS was_update FROM store WHERE id IN ($chosen)"],
    ['topic_store', 'PART_PRICE_TOPIC_STORE',
     "SELECT id, topic_id, store_id, pos FROM topic_store WHERE store_id IN ($chosen)"],
    ['store_param', 'PART_PRICE_STORE_PARAM',
     "SELECT id, store_id, param_id, value_name, value_sum, value_curr_id, pos FROM store_param
      WHERE store_id IN ($chosen)"],
], $fetching, english: 'Prices: goods found');
define_set($db, 'Цены', 'UPDATE_PRICE_STORE', 'Цены: изменения товаров', [
    ['store', 'V_PRICE_STORE_UPDATE'],
    ['topic_store', 'PRICE_TOPIC_STORE'],
    ['store_param', 'PRICE_STORE_PARAM'],
], $managers, english: 'Prices: changes of goods');
// The goods themselves are only changed by a price save; they are made by ADD_PRICE_STORE and removed
// elsewhere.
$db->exec("INSERT INTO oper_table_commands (command, server_table, commands) VALUES
    ('UPDATE_PRICE_STORE', 'store', 'Update'),
    ('UPDATE_PRICE_STORE', 'topic_store', 'Update InsertAutoGen Delete'),
    ('UPDATE_PRICE_STORE', 'store_param', 'Update InsertAutoGen Delete')");
define_set($db, 'Команды сервера', 'PREPARE_PART_PRICE_STORE', 'Цены: выбор товаров разделов', [], $fetching,
           english: 'Prices: choosing the goods of topics');
define_set($db, 'Команды сервера', 'PREPARE_EXTEND_PRICE_STORE', 'Цены: поиск товаров', [], $fetching,
           english: 'Prices: searching goods');
define_set($db, 'Команды сервера', 'ADD_PRICE_STORE', 'Цены: новый товар', [], $managers, english: 'Prices: new goods');
define_set($db, 'Команды сервера', 'NEW_CLANN', 'Новое семейство товаров', [], $managers, english: 'New goods clan');

// The goods' key sets, where the shop has none yet.
$keys = $db->prepare('INSERT INTO key_value (id, key_set_code, key_name, value_txt, sys_key, pos) VALUES (?, ?, ?, ?, ?, ?)');
$has = $db->prepare('SELECT COUNT(*) FROM key_value WHERE key_set_code = ?');
$nextKey = 1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM key_value')->fetchColumn();
foreach (['STORE_STATUS_KEY' => [['kDefault', 'Обычный'], ['kAbsent', 'Нет в наличии'], ['kPresent', 'В наличии'],
                                 ['kExpected', 'Ожидается'], ['kOrder', 'Под заказ']],
          'STORE_KIND_KEY' => [['kDefault', 'Товар'], ['kService', 'Услуга'], ['kSet', 'Набор']],
          'STORE_STATE_KEY' => [['kDefault', 'Обычный'], ['kNew', 'Новинка'], ['kSale', 'Распродажа']]]
         as $code => $values) {
    $has->execute([$code]);
    if ((int)$has->fetchColumn() > 0) {
        continue;
    }
    foreach ($values as $pos => [$name, $text]) {
        $keys->execute([$nextKey++, $code, $name, $text, $name === 'kDefault' ? 1 : 0, $pos + 1]);
    }
}

$db->exec("INSERT INTO currency (id, skey, name, multiplex, division, pos) VALUES
    (1, 'RUB', 'руб.', 1, 0, 1),
    (2, 'USD', 'USD', 90, 0, 2)");
$db->exec("INSERT INTO brand (id, skey, name, kind_key, pos) VALUES
    (1, 'GREENFIELD', 'Зелёное поле', 'kDefault', 1),
    (2, 'HIGHLAND', 'Highland', 'kDefault', 2),
    (3, 'SWEET', 'Сладкий край', 'kDefault', 3)");

// The six goods of the import get their selling data, then the rest of the catalogue follows.
$db->exec("UPDATE store SET price_curr_id = 1, pprice_curr_id = 1, status_key = 'kPresent', kind_key = 'kDefault',
           state_key = 'kDefault', in_xml = 1, how = 10, min_order = 1, step_order = 1 WHERE id BETWEEN 1 AND 6");
$db->exec('UPDATE store SET brand_id = 1 WHERE id IN (1, 2, 3)');
$db->exec('UPDATE store SET brand_id = 2, price_curr_id = 2, pprice_curr_id = 2, price = price / 90.0,
           pprice = pprice / 90.0 WHERE id IN (4, 5)');
$db->exec('UPDATE store SET brand_id = 3, disc_group_id = 1 WHERE id = 6');

$goods = $db->prepare('INSERT INTO store (id, provider_id, brand_id, disc_group_id, code_shop, code_prov, code_made,
                                          meas, name, no_visible, status_key, kind_key, state_key, how, price,
                                          price_curr_id, pprice, pprice_curr_id, in_xml, min_order, step_order,
                                          create_time, update_time)
                       VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, 1, ?, ?)');
$links = $db->prepare('INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (?, ?, ?, ?)');
$made = '2024-04-10 09:30:00';
$linkId = 1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM topic_store')->fetchColumn();
$pos = [];
foreach ($db->query('SELECT topic_id, MAX(pos) AS pos FROM topic_store GROUP BY topic_id')->fetchAll() as $row) {
    $pos[(int)$row['topic_id']] = (int)$row['pos'];
}
$place = function (int $topic, int $store) use ($links, &$linkId, &$pos) {
    $pos[$topic] = ($pos[$topic] ?? 0) + 1;
    $links->execute([$linkId++, $topic, $store, $pos[$topic]]);
};
$kinds = [
    3 => ['T', 1, 1, 'Чай зелёный', 'уп.', 1, 240],
    4 => ['B', 1, 1, 'Чай чёрный', 'уп.', 1, 260],
    5 => ['C', 2, 2, 'Кофе', 'кг', 2, 14],
    2 => ['H', 1, 3, 'Травяной сбор', 'уп.', 1, 180],
    8 => ['A', 3, 3, 'Архивный товар', 'шт.', 1, 90],
];
$names = ['№1', '№2', '№3', '№4', '№5', '№6', '№7'];
$statuses = ['kPresent', 'kPresent', 'kAbsent', 'kExpected', 'kOrder', 'kPresent', 'kDefault'];
$id = 7;
foreach ($kinds as $topic => [$prefix, $provider, $brand, $title, $meas, $currency, $base]) {
    foreach ($names as $n => $suffix) {
        if ($id > 40) {
            break 2;
        }
        $price = $base + 10 * $n;
        $goods->execute([$id, $provider, $brand, $topic === 8 ? null : 1, sprintf('%s-%03d', $prefix, 100 + $id),
                         sprintf('P%d-%d', $provider, $id), sprintf('M-%d', $id), $meas, "$title $suffix",
                         $statuses[$n], 'kDefault', $n === 0 ? 'kNew' : 'kDefault', 5 + $n, $price, $currency,
                         round($price * 0.7, 2), $currency, $made, $made]);
        $place($topic, $id);
        $id++;
    }
}
// Some goods stand in a second topic too, and the newest ones in "Новинки".
foreach ([[6, 7], [6, 14], [6, 21], [6, 28], [6, 1], [2, 8]] as [$topic, $store]) {
    $place($topic, $store);
}
