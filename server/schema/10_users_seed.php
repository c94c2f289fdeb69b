<?php
// The demo users. The password digest is the MD5 of the password's bytes in the wire code page, as the
// client computes it.
$users = [
    [1, 'admin', 'admin', 'Administrator'],
    [2, 'менеджер', 'пароль', 'Менеджер магазина'],
];
$insert = $db->prepare('INSERT INTO users (id, login, pass_code, name) VALUES (?, ?, ?, ?)');
foreach ($users as [$id, $login, $password, $name]) {
    $insert->execute([$id, $login, md5(iconv('UTF-8', $codePage, $password)), $name]);
}
