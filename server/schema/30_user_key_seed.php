<?php
// Demo user keys: two groups of contacts and delivery terms under the shop, and the prices group. The
// administrator may change every value (a right on group 0), the managers' group the contacts, the
// reader only the delivery terms.
$db->exec("INSERT INTO user_group (id, name) VALUES (1, 'Managers')");
$db->exec('INSERT INTO user_shop (id, group_id) VALUES (2, 1)');
$keys = $db->prepare('INSERT INTO user_key (id, name, tindex, tlevel, absindex, folder) VALUES (?, ?, ?, ?, ?, ?)');
foreach ([[1, 'Магазин', 0, 0, 1, 1], [2, 'Контакты', 1, 1, 2, 0], [3, 'Доставка', 1, 1, 3, 0],
          [4, 'Цены', 0, 0, 4, 0]] as $key) {
    $keys->execute($key);
}
$values = $db->prepare('INSERT INTO user_key_value (id, user_key_id, code, name, descr, value_txt, pos)
                        VALUES (?, ?, ?, ?, ?, ?, ?)');
foreach ([
    [1, 2, 'PHONE', 'Телефон', 'Телефон в шапке сайта', '+7 495 000-00-00', 1],
    [2, 2, 'EMAIL', 'Почта', 'Адрес для писем покупателей', 'shop@example.org', 2],
    [3, 2, 'ADDRESS', 'Адрес', 'Адрес пункта выдачи', 'Москва, ул. Примерная, 1', 3],
    [4, 3, 'FREE_FROM', 'Бесплатно от', 'Сумма заказа, с которой доставка бесплатна', '5000', 1],
    [5, 3, 'DAYS', 'Срок, дней', 'Обычный срок доставки', '2', 2],
    [6, 4, 'CURRENCY', 'Валюта', 'Валюта цен на сайте', 'RUB', 1],
] as $value) {
    $values->execute($value);
}
$rights = $db->prepare('INSERT INTO user_key_right (id, user_key_id, group_id, user_id) VALUES (?, ?, ?, ?)');
foreach ([[1, 0, null, 1], [2, 2, 1, null], [3, 3, null, 3]] as $right) {
    $rights->execute($right);
}
$db->exec("INSERT INTO generators (table_name, value) VALUES ('user_key_value', 6)");
$grant = $db->prepare('INSERT OR IGNORE INTO user_rights (user_id, operation, can_write) VALUES (?, ?, ?)');
foreach ([[2, 'GET_USER_KEY', 0], [2, 'UPDATE_USER_KEY', 1], [3, 'GET_USER_KEY', 0], [3, 'UPDATE_USER_KEY', 1]] as $r) {
    $grant->execute($r);
}
