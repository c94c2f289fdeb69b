<?php
// The demo set's rows and files, and who may do what with it: the administrator everything, the manager
// edits the demo set, the reader only reads it.
$reader = 3;
$db->prepare('INSERT INTO users (id, login, pass_code, name) VALUES (?, ?, ?, ?)')
    ->execute([$reader, 'reader', md5(iconv('UTF-8', $codePage, 'reader')), 'Reader']);
$rights = $db->prepare('INSERT INTO user_rights (user_id, operation, can_write) VALUES (?, ?, ?)');
foreach ([[1, '*', 1], [2, 'GET_DEMO', 0], [2, 'PUT_DEMO', 1], [2, 'UPDATE_DEMO', 1], [$reader, 'GET_DEMO', 0],
          [$reader, 'PUT_DEMO', 0]] as $right) {
    $rights->execute($right);
}

$goods = $db->prepare('INSERT INTO demo (id, name, price, made, note, pos) VALUES (?, ?, ?, ?, ?, ?)');
$goods->execute([1, 'Чай зелёный', 120.5, '2024-03-05 13:05:00', "Две\nстроки", 1]);
$goods->execute([2, 'Кофе', null, '2024-03-05', null, 2]);
$goods->execute([3, 'Сахар "Белый" & <сладкий>', 45, '2023-12-31 23:59:59', 'примечание', 3]);
$db->exec("INSERT INTO generators (table_name, value) VALUES ('demo', 10), ('files_demo', 20)");

// The attached files lie in the shop's file store by upload time, as the client keeps them.
$store = shop_files_folder();
$files = [
    [1, 1, 'kPicture', 'files_demo_1_1.jpg', '2024-03-05 13:05:00', 'tea.jpg', str_repeat("\xff\xd8tea", 100)],
    [2, 1, 'kPicture', 'files_demo_1_2.txt', '2024-03-05 13:05:00', 'tea.txt', 'about tea'],
    [3, 3, 'kLink', 'files_demo_1_3.pdf', '2024-01-02 08:30:00', 'sugar.pdf', '%PDF sugar'],
];
$insert = $db->prepare('INSERT INTO files_demo (id, elem_id, kind_key, file_name, file_size, upload_time, real_name, pos)
                        VALUES (?, ?, ?, ?, ?, ?, ?, ?)');
foreach ($files as [$id, $elem, $kind, $name, $time, $real, $bytes]) {
    $folder = $store . '/' . date('Y/m_d/H_i', strtotime($time));
    @mkdir($folder, 0777, true);
    file_put_contents($folder . '/' . $name, $bytes);
    $insert->execute([$id, $elem, $kind, $name, strlen($bytes), $time, $real, $id]);
}
