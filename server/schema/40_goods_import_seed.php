<?php
// A small demo catalogue: three providers, a topic tree under the shop's root topic (1), six goods with
// their places. The manager may import goods and change topics; the reader only sees the topic tree.
$providers = $db->prepare('INSERT INTO provider (id, skey, name, manager, phones, pos) VALUES (?, ?, ?, ?, ?, ?)');
foreach ([[1, 'TEA', 'Чайный дом', 'Анна Петрова', '+7 495 111-11-11', 1],
          [2, 'COFFEE', 'Coffee Trade', 'John Smith', '+44 20 0000 0000', 2],
          [3, 'SUGAR', 'Сахарный завод', null, null, 3]] as $p) {
    $providers->execute($p);
}

$topics = $db->prepare('INSERT INTO topic (id, name, tindex, tlevel, absindex, no_visible, kind_key)
                        VALUES (?, ?, ?, ?, ?, ?, ?)');
foreach ([[1, 'Магазин', 0, 0, 0, 0, 'kGoods'],
          [2, 'Чай', 1, 1, 1, 0, 'kGoods'],
          [3, 'Зелёный чай', 2, 2, 2, 0, 'kGoods'],
          [4, 'Чёрный чай', 2, 2, 3, 0, 'kGoods'],
          [5, 'Кофе', 1, 1, 4, 0, 'kGoods'],
          [6, 'Новинки', 1, 1, 5, 0, 'kGoods'],
          [7, 'Статьи', 1, 1, 6, 0, 'kLink'],
          [8, 'Архив', 1, 1, 7, 1, 'kGoods']] as $t) {
    $topics->execute($t);
}

$goods = $db->prepare('INSERT INTO store (id, provider_id, code_shop, code_prov, code_made, meas, name, no_visible,
                                          price, pprice, create_time, update_time)
                       VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)');
$links = $db->prepare('INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (?, ?, ?, ?)');
$made = '2024-03-05 13:05:00';
foreach ([[1, 1, 'T-001', 'ЧД-17', 'GT-100', 'уп.', 'Чай зелёный «Сенча»', 250, 180, 3],
          [2, 1, 'T-002', 'ЧД-18', 'GT-200', 'уп.', 'Чай зелёный с жасмином', 290, 200, 3],
          [3, 1, 'T-003', 'ЧД-30', 'BT-001', 'уп.', 'Чай чёрный «Ассам»', 310, 210, 4],
          [4, 2, 'C-001', 'CT-1', 'AR-1', 'кг', 'Кофе арабика в зёрнах', 1450, 1000, 5],
          [5, 2, 'C-002', 'CT-2', 'RB-1', 'кг', 'Кофе робуста молотый', 990, 700, 5],
          [6, 3, 'S-001', 'СЗ-1', 'SG-1', 'кг', 'Сахар тростниковый', 120, 80, 1]] as $n => $g) {
    [$id, $provider, $shop, $prov, $maker, $meas, $name, $price, $pprice, $topic] = $g;
    $goods->execute([$id, $provider, $shop, $prov, $maker, $meas, $name, $price, $pprice, $made, $made]);
    $links->execute([$id, $topic, $id, $n + 1]);
}

$grant = $db->prepare('INSERT OR IGNORE INTO user_rights (user_id, operation, can_write) VALUES (?, ?, ?)');
foreach ([[2, 'GET_DATA_EXCHANGE_RELATIVE', 0], [2, 'GET_SELECT_TOPIC', 0], [2, 'IMPORT_UPDATE_STORE', 1],
          [2, 'ADD_FAST_TOPIC', 1], [2, 'RENAME_FAST_TOPIC', 1], [2, 'DELETE_FAST_TOPIC', 1],
          [3, 'GET_SELECT_TOPIC', 0]] as $r) {
    $grant->execute($r);
}
