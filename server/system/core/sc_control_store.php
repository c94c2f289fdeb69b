<?php
// The control store's command: PREPARE_CONTROL_STORE names the topics (each topic id is a field name with an
// empty value) whose links the sender's next GET_CONTROL_STORE brings, with their goods. The link changes
// come as UPDATE_CONTROL_STORE row uploads of sc_table.php.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';

function control_prepare(ShopRequest $r): never
{
    require_right($r, 'PREPARE_CONTROL_STORE');
    $topics = topic_id_fields($r);
    $count = db_write(function (PDO $db) use ($r, $topics) {
        $user = (int)$r->user['id'];
        user_choice_replace($db, 'control_part', 'topic_id', $user, $topics);
        $q = $db->prepare('SELECT COUNT(*) FROM topic_store WHERE topic_id IN
                           (SELECT topic_id FROM control_part WHERE user_id = ?)');
        $q->execute([$user]);
        return (int)$q->fetchColumn();
    });
    answer_return_value((string)$count);
}

shop_run([
    'PREPARE_CONTROL_STORE' => 'control_prepare',
]);
