<?php
// Every operation of the shop has a caption in Russian (its name in the rights tree, as the shop's other
// names) and in English, kept in operation_captions (caption, english). An operation still named by its bare
// command gets its Russian caption as its name; a name someone gave it stays. Every staff group may ask for
// the outside pages granted to it (GET_OUTSIDE gives none but those), so a user given a page can open it.
$captions = [
    'GET_DEMO' => ['Демо-набор: просмотр', 'Demo set: view'],
    'PUT_DEMO' => ['Демо-набор', 'Demo set'],
    'UPDATE_DEMO' => ['Демо-набор: строки', 'Demo set: rows'],
    'GET_USER_KEY' => ['Значения ключей: просмотр', 'Key values: view'],
    'UPDATE_USER_KEY' => ['Значения ключей', 'Key values'],
    'GET_DATA_EXCHANGE_RELATIVE' => ['Импорт товаров: списки', 'Goods import: lists'],
    'GET_SELECT_TOPIC' => ['Выбор раздела', 'Topic choice'],
    'SHOP_DOWNLOAD' => ['Резервная копия магазина', 'Shop backup'],
    'SHOP_UPLOAD' => ['Восстановление магазина', 'Shop restore'],
    'GET_OUTSIDE_RIGHT' => ['Внешние страницы и их права: просмотр', 'Outside pages and their rights: view'],
    'PUT_OUTSIDE_RIGHT' => ['Внешние страницы и их права', 'Outside pages and their rights'],
    'GET_OUTSIDE' => ['Внешние страницы', 'Outside pages'],
    'GET_USERS' => ['Пользователи и права: просмотр', 'Users and rights: view'],
    'PUT_USERS' => ['Пользователи и права', 'Users and rights'],
    'SERVER_SETUP' => ['Настройка сервера: просмотр', 'Server setup: view'],
    'CHANGE_SERVER_SETUP' => ['Настройка сервера', 'Server setup'],
    'UNLOCK_ANY_TABLES' => ['Снятие чужих блокировок', 'Releasing the locks of others'],
    'IMPORT_UPDATE_STORE' => ['Импорт товаров', 'Goods import'],
    'ADD_FAST_TOPIC' => ['Добавление раздела', 'Adding a topic'],
    'RENAME_FAST_TOPIC' => ['Переименование раздела', 'Renaming a topic'],
    'DELETE_FAST_TOPIC' => ['Удаление раздела', 'Deleting a topic'],
];
$db->exec('ALTER TABLE operation_captions ADD COLUMN english TEXT');
$caption = $db->prepare('INSERT INTO operation_captions (name, caption, english) VALUES (?, ?, ?)
                         ON CONFLICT (name) DO UPDATE SET english = excluded.english');
$name = $db->prepare("UPDATE operation SET name = ? WHERE command = ? AND COALESCE(folder, 0) = 0
                      AND (name IS NULL OR name = '' OR name = command)");
foreach ($captions as $command => [$russian, $english]) {
    $caption->execute([$command, $russian, $english]);
    $name->execute([$russian, $command]);
}

$db->exec("INSERT INTO oper_right (id, oper_id, group_id, user_id)
           SELECT (SELECT COALESCE(MAX(id), 0) FROM oper_right) + ROW_NUMBER() OVER (ORDER BY g.id), o.id, g.id, NULL
           FROM user_group g JOIN operation o ON o.command = 'GET_OUTSIDE' AND COALESCE(o.folder, 0) = 0
           WHERE g.id <> 1 AND NOT EXISTS (SELECT 1 FROM oper_right r WHERE r.oper_id = o.id AND r.group_id = g.id)");
