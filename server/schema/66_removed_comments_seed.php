<?php
// The sets and commands of the removed goods and the store comments with their rights and captions, and the
// demo's rows: four goods removed from the catalogue earlier and a dozen visitors' reviews of the demo goods
// (one of them with markup in its text, which the client must show as text). The managers restore goods
// and moderate reviews, the guests' group (the reader) only reads; deleting goods for good is a right of
// its own, which only the administrators have.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$manager = demo_group_of($db, 'менеджер');
$managers = $manager === null ? [] : [$manager];
$reading = array_values(array_unique(array_filter([$manager, demo_group_of($db, 'reader')])));

define_set($db, 'Удалённые товары', 'GET_REMOVE_STORE', 'Удалённые товары: просмотр', [
    ['remove_store', 'REMOVE_STORE', 'SELECT id, code_shop, code_prov, code_made, name FROM remove_store'],
], $reading, english: 'Removed goods: view');
define_set($db, 'Команды сервера', 'RESTORE_REMOVE_STORE', 'Восстановление удалённых товаров', [], $managers,
           english: 'Restoring removed goods');
define_set($db, 'Команды сервера', 'DELETE_REMOVE_STORE', 'Окончательное удаление товаров', [],
           english: 'Deleting goods for good');

// The reviews the sender's last PREPARE_EXTEND_STORE_COMMENT chose, with their goods' code and name.
define_set($db, 'Отзывы', 'GET_STORE_COMMENT', 'Отзывы: просмотр', [
    ['store_comment', 'STORE_COMMENT',
     'SELECT c.id, 0 AS was_update, 0 AS will_delete, c.store_id, s.code_shop AS store_code, s.name AS store_name,
             c.user_name, c.user_email, c.user_ip, c.params, c.award, c.positive, c.negative, c.summary, c.pro_cnt,
             c.contra_cnt, c.create_time
      FROM store_comment c LEFT JOIN store s ON s.id = c.store_id
      WHERE c.id IN (SELECT comment_id FROM comment_prepared WHERE user_id = shop_user_id())'],
], $reading, english: 'Reviews: view');
define_set($db, 'Отзывы', 'UPDATE_STORE_COMMENT', 'Отзывы: правка', [['store_comment', 'V_STORE_COMMENT_UPDATE']],
           $managers, english: 'Reviews: editing');
$db->exec("INSERT INTO oper_table_commands (command, server_table, commands) VALUES
    ('UPDATE_STORE_COMMENT', 'store_comment', 'Update Delete')");
define_set($db, 'Команды сервера', 'PREPARE_EXTEND_STORE_COMMENT', 'Отзывы: поиск', [], $reading,
           english: 'Reviews: search');
define_set($db, 'Команды сервера', 'STORE_COMMENT_CREATE', 'Отзывы: новый отзыв', [], $managers,
           english: 'Reviews: new review');

// Goods removed earlier: their rows as they were, ids far above the catalogue's.
$removed = $db->prepare('INSERT INTO remove_store (id, code_shop, code_prov, code_made, name, row_json, remove_time)
                         VALUES (?, ?, ?, ?, ?, ?, ?)');
foreach ([[9001, 'R-001', 'P-7781', 'M-11', 'Чай зелёный с жасмином, 100 г', 120],
          [9002, 'R-002', 'P-7782', 'M-12', 'Кофе молотый «Утро», 250 г', 340],
          [9003, 'R-003', 'P-7783', 'M-13', 'Печенье овсяное, 300 г', 95],
          [9004, 'R-004', 'P-7784', 'M-14', 'Мёд липовый, 500 г', 410]] as [$id, $shop, $prov, $made, $name, $price]) {
    $row = ['id' => $id, 'code_shop' => $shop, 'code_prov' => $prov, 'code_made' => $made, 'name' => $name,
            'meas' => 'шт.', 'no_visible' => 0, 'status_key' => 'kPresent', 'kind_key' => 'kDefault',
            'state_key' => 'kDefault', 'price' => $price, 'price_curr_id' => 1, 'create_time' => '2024-11-02 10:00:00',
            'update_time' => '2025-03-14 09:30:00'];
    $removed->execute([$id, $shop, $prov, $made, $name, json_encode($row, JSON_UNESCAPED_UNICODE), '2025-03-14 09:30:00']);
}

// Reviews of the demo goods (the catalogue's first goods always exist).
$goods = $db->query('SELECT id FROM store ORDER BY id LIMIT 6')->fetchAll(PDO::FETCH_COLUMN);
$review = $db->prepare('INSERT INTO store_comment (id, store_id, user_name, user_email, user_ip, params, award, positive,
                        negative, summary, pro_cnt, contra_cnt, create_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)');
$reviews = [
    [0, 'Анна', 'anna@example.org', '192.168.10.4', 5, 'Свежий, ароматный.', 'Нет.', 'Беру снова.', 4, 0, '2025-02-03 12:10:00'],
    [0, 'Пётр', 'petr@example.org', '10.0.0.17', 4, 'Хорошая упаковка.', 'Дороговато.', 'В целом доволен.', 2, 1, '2025-02-11 18:45:00'],
    [1, 'Olga', 'olga@example.com', '172.16.5.20', 3, 'Быстрая доставка.', 'Вкус на любителя.', 'Средне.', 1, 1, '2025-03-01 09:05:00'],
    [1, 'Игорь', 'igor@example.org', '192.168.10.77', 5, '<b>Лучший</b> в магазине!', '<script>alert(1)</script>', 'Советую.', 7, 0, '2025-03-07 20:30:00'],
    [2, 'Мария', 'maria@example.org', '10.0.3.2', 2, 'Цена.', 'Пришёл мятый.', 'Не понравилось.', 0, 3, '2025-03-15 11:00:00'],
    [2, 'Сергей', 'sergey@example.org', '10.0.3.9', 4, 'Качество.', 'Мало в наличии.', 'Хорошо.', 3, 0, '2025-04-02 14:20:00'],
    [3, 'Елена', 'elena@example.org', '192.168.1.15', 5, 'Отличный подарок.', '', 'Рекомендую.', 5, 0, '2025-04-18 16:40:00'],
    [3, 'John', 'john@example.com', '203.0.113.8', 1, '', 'Не то, что на фото.', 'Разочарован.', 0, 2, '2025-05-05 08:15:00'],
    [4, 'Дмитрий', 'dmitry@example.org', '198.51.100.23', 4, 'Удобно.', 'Долго ждал.', 'Нормально.', 1, 0, '2025-05-21 19:00:00'],
    [5, 'Светлана', 'svetlana@example.org', '192.168.10.31', 5, 'Всё понравилось.', 'Нет.', 'Спасибо!', 6, 0, '2025-06-09 10:25:00'],
    [5, 'Алексей', 'alex@example.org', '10.0.0.99', 3, 'Вкусно.', 'Маленькая порция.', 'Так себе.', 2, 2, '2025-06-30 13:35:00'],
    [0, 'Ирина', 'irina@example.org', '172.16.5.44', 5, 'Как всегда хорошо.', '', 'Постоянный покупатель.', 3, 0, '2025-07-12 17:50:00'],
];
foreach ($reviews as $n => [$g, $name, $email, $ip, $award, $positive, $negative, $summary, $pro, $contra, $time]) {
    if (!isset($goods[$g])) {
        continue;
    }
    $review->execute([$n + 1, (int)$goods[$g], $name, $email, $ip, '', $award, $positive, $negative, $summary, $pro,
                      $contra, $time]);
}
