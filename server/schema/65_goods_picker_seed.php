<?php
// The goods picker's sets and commands with their rights and captions, the goods columns the catalogue's
// windows read where the shop lacks them, and the demo catalogue's selling data where it has none yet:
// brands, currencies, the goods' key sets, some forty goods (the six of the goods import among them), a few
// in two topics, and two stored queries. Staff groups may pick goods; the managers may also run the stored
// queries, SQL conditions are the administrators' own.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

// Columns of the goods that another area may have added already: each only where it is missing.
$columns = [];
foreach ($db->query('PRAGMA table_info(store)')->fetchAll(PDO::FETCH_ASSOC) as $c) {
    $columns[strtolower($c['name'])] = true;
}
foreach (['brand_id' => 'INTEGER', 'intro' => 'TEXT', 'descr' => 'TEXT', 'review' => 'TEXT', 'clann' => 'INTEGER',
          'relate_id' => 'INTEGER', 'relate_type' => 'INTEGER', 'seo_title' => 'TEXT', 'seo_descr' => 'TEXT',
          'seo_keywords' => 'TEXT', 'seo_link' => 'TEXT', 'seo_alt' => 'TEXT', 'edit_time' => 'TEXT',
          'exist_time' => 'TEXT'] as $name => $type) {
    if (!isset($columns[$name])) {
        $db->exec("ALTER TABLE store ADD COLUMN $name $type");
    }
}

// The reference tables the picker reads, where no other area has made them.
$db->exec('CREATE TABLE IF NOT EXISTS brand (id INTEGER PRIMARY KEY, skey TEXT, name TEXT, descr TEXT, kind_key TEXT,
           params TEXT, seo_code TEXT, pos INTEGER NOT NULL DEFAULT 0)');
$db->exec('CREATE TABLE IF NOT EXISTS currency (id INTEGER PRIMARY KEY, skey TEXT, name TEXT, multiplex NUMERIC,
           division INTEGER, pos INTEGER NOT NULL DEFAULT 0)');
$db->exec('CREATE TABLE IF NOT EXISTS key_value (id INTEGER PRIMARY KEY, key_set_code TEXT, key_name TEXT,
           value_txt TEXT, sys_key INTEGER NOT NULL DEFAULT 0, pos INTEGER NOT NULL DEFAULT 0)');

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$staff = array_values(array_unique(array_filter([...$managers, demo_group_of($db, 'reader')])));

define_set($db, 'Выбор товаров', 'GET_SELECT_STORE_RELATIVE', 'Выбор товаров: списки', [
    ['key_value', 'CUT_KEY_VALUE'],
    ['currency', 'CUT_CURRENCY'],
    ['brand', 'CUT_BRAND'],
    ['provider', 'CUT_PROVIDER'],
    // Only the links the user may open, and only the rights that say so.
    ...service_page_tables(),
], $staff, english: 'Goods picker: lists');
// The goods placed in the topics the user's last PREPARE_PART_SELECT_STORE chose, with those placements;
// the columns in the order of the client's cache.
$chosen = 'SELECT topic_id FROM select_part WHERE user_id = shop_user_id()';
define_set($db, 'Выбор товаров', 'GET_PART_SELECT_STORE', 'Выбор товаров: товары разделов', [
    ['store', 'PART_SELECT_STORE', "SELECT id, code_shop, code_prov, code_made, name, brand_id, provider_id, price,
         price_curr_id, status_key, state_key, kind_key, no_visible, in_xml, clann, relate_id, create_time,
         update_time, exist_time FROM store
         WHERE id IN (SELECT store_id FROM topic_store WHERE topic_id IN ($chosen))"],
    ['topic_store', 'PART_SELECT_TOPIC_STORE',
     "SELECT id, topic_id, store_id, pos FROM topic_store WHERE topic_id IN ($chosen)"],
], $staff, english: 'Goods picker: goods of topics');
define_set($db, 'Команды сервера', 'PREPARE_PART_SELECT_STORE', 'Выбор товаров: разделы', [], $staff,
           english: 'Goods picker: topics');
define_set($db, 'Команды сервера', 'PREPARE_SEARCH_SELECT_STORE', 'Выбор товаров: поиск', [], $staff,
           english: 'Goods picker: search');
define_set($db, 'Команды сервера', 'SEARCH_QUERY', 'Поиск: сохранённые запросы', [], $managers,
           english: 'Search: stored queries');
define_set($db, 'Команды сервера', 'SEARCH_SQL', 'Поиск: условие SQL', [], [], english: 'Search: SQL condition');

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
if ((int)$db->query('SELECT COUNT(*) FROM currency')->fetchColumn() === 0) {
    $db->exec("INSERT INTO currency (id, skey, name, multiplex, division, pos) VALUES
        (1, 'RUB', 'руб.', 1, 0, 1), (2, 'USD', 'USD', 90, 0, 2)");
}
if ((int)$db->query('SELECT COUNT(*) FROM brand')->fetchColumn() === 0) {
    $db->exec("INSERT INTO brand (id, skey, name, kind_key, pos) VALUES
        (1, 'GREENFIELD', 'Зелёное поле', 'kDefault', 1), (2, 'HIGHLAND', 'Highland', 'kDefault', 2),
        (3, 'SWEET', 'Сладкий край', 'kDefault', 3)");
}
if ((int)$db->query('SELECT COUNT(*) FROM smart_filter')->fetchColumn() === 0) {
    $db->exec("INSERT INTO smart_filter (id, place, name, sql_txt, pos) VALUES
        (1, 0, 'Дороже тысячи', 'SELECT id FROM {DBNICK}_store WHERE price > 1000', 1),
        (2, 0, 'Скрытые', 'SELECT id FROM {DBNICK}_store WHERE no_visible = 1', 2)");
}

// Forty goods, where the catalogue has fewer: the first six get their selling data, the rest follow.
if ((int)$db->query('SELECT COUNT(*) FROM store')->fetchColumn() < 40) {
    $db->exec("UPDATE store SET price_curr_id = 1, status_key = 'kPresent', kind_key = 'kDefault', state_key = 'kDefault',
               in_xml = 1 WHERE id BETWEEN 1 AND 6 AND status_key IS NULL");
    $db->exec('UPDATE store SET brand_id = 1 WHERE id IN (1, 2, 3) AND brand_id IS NULL');
    $db->exec('UPDATE store SET brand_id = 2 WHERE id IN (4, 5) AND brand_id IS NULL');
    $db->exec('UPDATE store SET brand_id = 3 WHERE id = 6 AND brand_id IS NULL');
    $goods = $db->prepare('INSERT INTO store (id, provider_id, brand_id, code_shop, code_prov, code_made, meas, name,
                                              no_visible, status_key, kind_key, state_key, price, price_curr_id,
                                              pprice, in_xml, clann, relate_id, create_time, update_time, exist_time)
                           VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)');
    $links = $db->prepare('INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (?, ?, ?, ?)');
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
        3 => ['T', 1, 1, 'Чай зелёный', 'уп.', 240],
        4 => ['B', 1, 1, 'Чай чёрный', 'уп.', 260],
        5 => ['C', 2, 2, 'Кофе', 'кг', 1400],
        2 => ['H', 1, 3, 'Травяной сбор', 'уп.', 180],
        8 => ['A', 3, 3, 'Архивный товар', 'шт.', 90],
    ];
    $statuses = ['kPresent', 'kPresent', 'kAbsent', 'kExpected', 'kOrder', 'kPresent', 'kDefault'];
    $id = 1 + (int)$db->query('SELECT COALESCE(MAX(id), 0) FROM store')->fetchColumn();
    $made = '2024-04-10 09:30:00';
    while ((int)$db->query('SELECT COUNT(*) FROM store')->fetchColumn() < 40) {
        foreach ($kinds as $topic => [$prefix, $provider, $brand, $title, $meas, $base]) {
            $n = ($id - 1) % 7;
            $price = $base + 10 * $n;
            $goods->execute([$id, $provider, $brand, sprintf('%s-%03d', $prefix, 100 + $id), sprintf('P%d-%d', $provider, $id),
                             sprintf('M-%d', $id), $meas, "$title №" . ($n + 1), $topic === 8 ? 1 : 0, $statuses[$n],
                             $n === 6 ? 'kService' : 'kDefault', $n === 0 ? 'kNew' : 'kDefault', $price,
                             $topic === 5 ? 2 : 1, round($price * 0.7, 2), $n < 2 ? 1 : null,
                             $n === 3 ? 1 : null, $made, $made, $n === 2 ? null : $made]);
            $place($topic, $id);
            $id++;
            if ((int)$db->query('SELECT COUNT(*) FROM store')->fetchColumn() >= 40) {
                break;
            }
        }
    }
    // Some goods stand in a second topic too, the newest ones in "Новинки".
    foreach ([[6, 7], [6, 14], [6, 21], [2, 8]] as [$topic, $store]) {
        $place($topic, $store);
    }
}
