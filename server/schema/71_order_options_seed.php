<?php
// The order options and client rules sets, the key sets of their kinds (where the shop has none), demo
// buyer groups with two rules, an input mask on the demo phone field, and the demo order rights: the
// managers' group may set the order state, the manager himself (not his group) the delivery. The managers'
// group checks both sets out and sends them, the reader's group only reads them.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = demo_group_of($db, 'менеджер');
$editors = array_values(array_filter([$managers]));
$readers = array_values(array_unique(array_filter([$managers, demo_group_of($db, 'reader')])));

// What the rights page and the lists show beside the set: the staff, who has full access to orders, the
// currencies and the key sets; read only, never sent back.
$files = fn(string $table) => [$table, strtoupper($table), "SELECT $table.*, $table.id AS base_id FROM $table"];
$references = [
    ['user_group', 'CUT_USER_GROUP', 'SELECT id, name, pos FROM user_group'],
    ['user_shop', 'CUT_USER_SHOP', 'SELECT id, group_id, login, name FROM user_shop'],
    ['order_access', 'V_ORDER_ACCESS'],
    ['currency', 'CUT_CURRENCY'],
    ['key_value', 'CUT_KEY_VALUE'],
];
$options = [
    ['order_option', 'ORDER_OPTION'],
    ['order_option_value', 'ORDER_OPTION_VALUE'],
    ['store_option', 'STORE_OPTION'],
    ['store_option_value', 'STORE_OPTION_VALUE'],
    ['order_right', 'ORDER_RIGHT'],
    ['order_opt_right', 'ORDER_OPT_RIGHT'],
    $files('files_order_option'),
    $files('files_order_option_value'),
];
$rules = [
    ['client_field', 'CLIENT_FIELD'],
    ['client_field_set', 'CLIENT_FIELD_SET'],
    ['client_group', 'CLIENT_GROUP'],
    ['client_rules', 'CLIENT_RULES'],
    $files('files_client_field'),
];
$sent = fn(array $tables) => array_map(fn($t) => [$t[0], $t[1]], $tables);
$folder = 'Наборы таблиц';
define_set($db, $folder, 'GET_ORDER_OPTION', 'Опции заказа: просмотр', [...$options, ...$references], $readers,
           english: 'Order options: view');
define_set($db, $folder, 'PUT_ORDER_OPTION', 'Опции заказа', $sent($options), $editors, english: 'Order options');
define_set($db, $folder, 'GET_CLIENT_RULES', 'Правила клиентов: просмотр',
           [...$rules, ...array_slice($references, 3)], $readers, english: 'Client rules: view');
define_set($db, $folder, 'PUT_CLIENT_RULES', 'Правила клиентов', $sent($rules), $editors, english: 'Client rules');

define_key_sets($db, [
    'STORE_OPTION_KIND_KEY' => ['Виды опций товаров', [['kDefault', 'Выбор из списка', 1], ['kColor', 'Цвет', 0]]],
    'ORDER_OPTION_KIND_KEY' => ['Виды опций заказа', [['kDefault', 'Видна покупателю', 1],
                                                      ['kHidden', 'Только для менеджеров', 0]]],
    'ORDER_OPTION_VALUE_KIND_KEY' => ['Виды значений опций заказа', [['kDefault', 'Обычное', 1],
                                                                    ['kClosed', 'Заказ закрыт', 0]]],
    'ORDER_OPTION_VALUE_EMAIL_KEY' => ['Письма при выборе значения', [['kDefault', 'Не отправлять', 1],
                                                                     ['kBuyer', 'Покупателю', 0],
                                                                     ['kManager', 'Менеджерам', 0],
                                                                     ['kAll', 'Покупателю и менеджерам', 0]]],
    'CLIENT_FIELD_KIND_KEY' => ['Виды полей покупателя', [['kDefault', 'Строка', 1], ['kSet', 'Список значений', 1],
                                                          ['kMemo', 'Текст', 0]]],
    'CLIENT_FIELD_SPEC_KEY' => ['Назначение полей покупателя', [['kDefault', 'Обычное', 1], ['kLastName', 'Фамилия', 1],
                                                                ['kFirstName', 'Имя', 1], ['kPhone', 'Телефон', 1],
                                                                ['kEmail', 'E-mail', 1]]],
    'CLIENT_FIELD_SET_KIND_KEY' => ['Виды значений полей покупателя', [['kDefault', 'Обычное', 1],
                                                                       ['kHidden', 'Скрытое', 0]]],
]);

if ((int)$db->query('SELECT COUNT(*) FROM client_group')->fetchColumn() === 0) {
    $group = $db->prepare('INSERT INTO client_group (id, skey, name, price_num, discount, pos) VALUES (?, ?, ?, ?, ?, ?)');
    foreach ([[1, 'RETAIL', 'Розничные покупатели', 0, 0, 1], [2, 'REGULAR', 'Постоянные покупатели', 0, 3, 2],
              [3, 'WHOLESALE', 'Оптовые покупатели', 1, 0, 3]] as $g) {
        $group->execute($g);
    }
    $rule = $db->prepare('INSERT INTO client_rules (id, order_sum, sum_curr_id, set_group_id, set_discount) VALUES (?, ?, ?, ?, ?)');
    $rule->execute([1, 10000, 1, 2, 3]);
    $rule->execute([2, 50000, 1, 3, 5]);
}
// The demo's sums are in the first currency.
$db->exec('UPDATE order_option_value SET sum_curr_id = 1 WHERE sum_curr_id IS NULL AND modify_sum > 0');
$db->exec('UPDATE store_option_value SET sum_curr_id = 1 WHERE sum_curr_id IS NULL AND value_sum > 0');
$db->exec("UPDATE client_field SET mask_edit = '!+7 000 000-00-00;1;_' WHERE skey = 'PHONE' AND mask_edit IS NULL");

// The delivery is the manager's own to set, no longer his group's.
$manager = $db->query("SELECT id FROM user_shop WHERE login = 'менеджер'")->fetchColumn();
if ($managers !== null && $manager !== false) {
    $db->prepare('DELETE FROM order_right WHERE option_id = 2 AND group_id = ?')->execute([$managers]);
    $db->prepare('INSERT INTO order_right (id, option_id, user_id)
                  VALUES ((SELECT COALESCE(MAX(id), 0) + 1 FROM order_right), 2, ?)')->execute([$manager]);
}
