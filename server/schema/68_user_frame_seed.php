<?php
// The user frame's sets: GET_USER_FRAME / PUT_USER_FRAME (the sender's own working copy, schema 68),
// GET_USER_FRAME_RELATIVE (the window's reference tables and the shop's info values), and the command
// TEST_UPDATE_GOODS of sc_user_frame.php. The staff groups hold frames of their own.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$staff = array_values(array_unique(array_filter([...$managers, demo_group_of($db, 'reader')])));

$own = fn(string $table) => "SELECT * FROM $table WHERE user_id = shop_user_id()";
$frame = [];
foreach ([['u_store', 'U_STORE'], ['u_topic_store', 'U_TOPIC_STORE'], ['u_store_info', 'U_STORE_INFO'],
          ['u_store_set', 'U_STORE_SET'], ['u_info_value', 'U_INFO_VALUE'], ['u_files_store', 'U_FILES_STORE'],
          ['u_files_info_value', 'U_FILES_INFO_VALUE']] as [$server, $local]) {
    $frame[] = [$server, $local, $own($server)];
}
define_set($db, 'Мои товары', 'GET_USER_FRAME', 'Мои товары: просмотр', $frame, $staff,
           english: 'My goods: view');
// The readers look at their frames; the managers edit theirs.
define_set($db, 'Мои товары', 'PUT_USER_FRAME', 'Мои товары', $frame, $managers, english: 'My goods');
define_set($db, 'Мои товары', 'GET_USER_FRAME_RELATIVE', 'Мои товары: справочники', [
    ['topic', 'CUT_TOPIC'],
    ['info', 'CUT_INFO'],
    ['key_value', 'CUT_KEY_VALUE'],
    ['files_key_value', 'CUT_FILES_KEY_VALUE'],
    ['brand', 'CUT_BRAND'],
    ['provider', 'CUT_PROVIDER'],
    ['currency', 'CUT_CURRENCY'],
    ['info_value', 'IMP_INFO_VALUE'],
], $staff, english: 'My goods: reference lists');
// The goods the sender's last prepare chose, with their links, info rows, sets and files, into the landing
// tables of the import.
$chosen = 'SELECT store_id FROM user_frame_import WHERE user_id = shop_user_id()';
define_set($db, 'Мои товары', 'GET_IMPORT_GOODS', 'Мои товары: загрузка товаров', [
    ['store', 'IMP_STORE', "SELECT id, provider_id, brand_id, code_shop, code_prov, code_made, meas, name, intro,
         descr, review, no_visible, status_key, kind_key, state_key, clann, relate_id, price, price_curr_id, seo_psu,
         seo_title, seo_descr, seo_keywords, seo_link, seo_alt, templ_key, create_time, update_time, edit_time,
         option_code FROM store WHERE id IN ($chosen)"],
    ['topic_store', 'IMP_TOPIC_STORE', "SELECT id, topic_id, store_id, pos FROM topic_store WHERE store_id IN ($chosen)"],
    ['store_info', 'IMP_STORE_INFO', "SELECT id, store_id, info_id, value_id, value_dec FROM store_info
         WHERE store_id IN ($chosen)"],
    ['store_set', 'IMP_STORE_SET', "SELECT * FROM store_set WHERE store_id IN ($chosen)"],
    ['files_store', 'IMP_FILES_STORE', "SELECT * FROM files_store WHERE elem_id IN ($chosen)"],
], $staff, english: 'My goods: import');
define_set($db, 'Команды сервера', 'IMPORT_GOODS', 'Мои товары: блокировка загрузки', [], $managers,
           english: 'My goods: import lock');
define_set($db, 'Команды сервера', 'PREPARE_IMPORT_GOODS', 'Мои товары: загрузка раздела', [], $managers,
           english: 'My goods: topic import');
define_set($db, 'Команды сервера', 'PREPARE_EXTEND_IMPORT_GOODS', 'Мои товары: поиск для загрузки', [], $managers,
           english: 'My goods: search import');
define_set($db, 'Команды сервера', 'MERGE_TABLES', 'Мои товары: публикация', [], $managers,
           english: 'My goods: publishing');
define_set($db, 'Команды сервера', 'TEST_UPDATE_GOODS', 'Мои товары: проверка изменений', [], $staff,
           english: 'My goods: changes in the shop');

// Demo: goods sets, a listed and a decimal info value and a picture on the first goods of the demo shop.
$first = $db->query('SELECT id FROM store ORDER BY id LIMIT 2')->fetchAll(PDO::FETCH_COLUMN);
if (count($first) === 2 && (int)$db->query('SELECT COUNT(*) FROM store_set')->fetchColumn() === 0) {
    $db->prepare("INSERT INTO store_set (id, store_id, kind_key, elem_id, params, comment, pos)
                  VALUES (1, ?, 'kDefault', ?, '', 'Вместе дешевле', 1)")->execute([$first[0], $first[1]]);
    $db->prepare("UPDATE store SET edit_time = '2026-01-01 10:00:00' WHERE id IN (?, ?) AND edit_time IS NULL")
        ->execute([$first[0], $first[1]]);
    $picture = file_get_contents(__DIR__ . '/pictures/tea.jpg');
    if ($picture !== false) {
        $uploaded = '2024-03-05 13:06:00';
        $onDisk = shop_files_folder() . '/' . date('Y/m_d/H_i', strtotime($uploaded));
        @mkdir($onDisk, 0777, true);
        file_put_contents($onDisk . '/files_store_1_1.jpg', $picture);
        $db->prepare("INSERT INTO files_store (id, elem_id, kind_key, file_name, file_size, upload_time, upload_ok,
                          real_name, pos) VALUES (1, ?, 'kPicture', 'files_store_1_1.jpg', ?, ?, 1, 'tea.jpg', 1)")
            ->execute([$first[0], strlen($picture), $uploaded]);
    }
}
