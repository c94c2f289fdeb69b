<?php
// The user frame's info page and fast view: the quick info commands ADD_FAST_INFO, RENAME_FAST_INFO and
// DELETE_FAST_INFO of sc_user_frame.php (each a right and a lock of its own, for the managers, as the quick
// topic commands have), and the service pages of the fast view in the frame's reference set.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));

foreach ([['ADD_FAST_INFO', 'Добавление инфо-поля', 'Adding an info field'],
          ['RENAME_FAST_INFO', 'Переименование инфо-поля', 'Renaming an info field'],
          ['DELETE_FAST_INFO', 'Удаление инфо-поля', 'Deleting an info field']] as [$command, $name, $english]) {
    define_set($db, 'Команды сервера', $command, $name, [], $managers, english: $english);
}

add_set_tables($db, 'GET_USER_FRAME_RELATIVE', service_page_tables());
