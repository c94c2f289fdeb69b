<?php
// The control store's sets and commands with their rights and captions: the lists, the links of the chosen
// topics with their goods, and the link changes over "topic_store" (only its three row commands, each row's
// topic and goods checked). The managers place goods; the guests' group (the reader) may only fetch.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$fetching = array_values(array_unique(array_filter([...$managers, demo_group_of($db, 'reader')])));

define_set($db, 'Размещение', 'GET_CONTROL_STORE_RELATIVE', 'Размещение: списки', [
    ['key_value', 'CUT_KEY_VALUE'],
    ['currency', 'CUT_CURRENCY'],
    ['provider', 'CUT_PROVIDER'],
    ['brand', 'CUT_BRAND'],
    ...service_page_tables(),
], $fetching, english: 'Placement: lists');
// The links of the topics the user's last PREPARE_CONTROL_STORE named, and the goods they link.
$chosen = 'SELECT topic_id FROM control_part WHERE user_id = shop_user_id()';
define_set($db, 'Размещение', 'GET_CONTROL_STORE', 'Размещение: товары разделов', [
    ['store', 'PART_CONTROL_STORE', "SELECT id, provider_id, code_shop, code_prov, code_made, name, no_visible,
         status_key, state_key, kind_key, clann, relate_id, rating, how, price, price_curr_id, create_time,
         update_time, exist_time, brand_id, award_cnt, award_avg FROM store
         WHERE id IN (SELECT store_id FROM topic_store WHERE topic_id IN ($chosen))"],
    ['topic_store', 'PART_CONTROL_TOPIC_STORE',
     "SELECT id, topic_id, store_id, pos FROM topic_store WHERE topic_id IN ($chosen)"],
], $fetching, english: 'Placement: goods of topics');
define_set($db, 'Размещение', 'UPDATE_CONTROL_STORE', 'Размещение: изменения', [
    ['topic_store', 'CONTROL_TOPIC_STORE'],
], $managers, english: 'Placement: changes');
$db->exec("INSERT INTO oper_table_commands (command, server_table, commands) VALUES
    ('UPDATE_CONTROL_STORE', 'topic_store', 'Update InsertAutoGen Delete')");
// A link written must name a topic and goods the shop has.
$db->exec("INSERT INTO row_guards (operation, server_table, check_sql) VALUES
    ('UPDATE_CONTROL_STORE', 'topic_store',
     'SELECT COUNT(*) FROM topic_store ts WHERE ts.id = :id AND :user_id > 0
        AND EXISTS (SELECT 1 FROM topic t WHERE t.id = ts.topic_id)
        AND EXISTS (SELECT 1 FROM store s WHERE s.id = ts.store_id)')");
define_set($db, 'Команды сервера', 'PREPARE_CONTROL_STORE', 'Размещение: выбор разделов', [], $fetching,
           english: 'Placement: choosing topics');
