<?php
// The user frame's copy: the command COPY_USER_FRAME of sc_user_frame.php, and the read-only set
// GET_USER_FRAME_USERS, the staff groups and users the copy dialog chooses from. The managers copy frames.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
define_set($db, 'Мои товары', 'GET_USER_FRAME_USERS', 'Мои товары: пользователи для копирования', [
    ['user_group', 'CUT_USER_GROUP', 'SELECT id, name, pos FROM user_group'],
    ['user_shop', 'CUT_USER_SHOP', 'SELECT id, group_id, login, name FROM user_shop'],
], $managers, english: 'My goods: users to copy a frame to');
define_set($db, 'Команды сервера', 'COPY_USER_FRAME', 'Мои товары: копирование рамки', [], $managers,
           english: 'My goods: frame copy');
