<?php
// The control store's command: PREPARE_CONTROL_STORE names the topics (each topic id is a field name with an
// empty value) whose links the sender's next GET_CONTROL_STORE brings, with their goods. The link changes
// come as UPDATE_CONTROL_STORE row uploads of sc_table.php.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';

function control_prepare(ShopRequest $r): never
{
    require_right($r, 'PREPARE_CONTROL_STORE');
    $topics = [];
    foreach (array_keys($r->params) as $name) {
        if (preg_match('/^\d{1,18}$/', (string)$name)) {
            $topics[] = (int)$name;
        }
    }
    $count = db_write(function (PDO $db) use ($r, $topics) {
        $user = (int)$r->user['id'];
        $db->prepare('DELETE FROM control_part WHERE user_id = ?')->execute([$user]);
        $insert = $db->prepare('INSERT OR IGNORE INTO control_part (user_id, topic_id) VALUES (?, ?)');
        foreach (array_unique($topics) as $topic) {
            $insert->execute([$user, $topic]);
        }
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
