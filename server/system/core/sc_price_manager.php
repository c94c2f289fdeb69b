<?php
// The price manager's commands: PREPARE_PART_PRICE_STORE chooses the goods placed in the topics the
// request names (each topic id is a field name with an empty value) for the sender's next
// GET_PART_PRICE_STORE; ADD_PRICE_STORE makes a hidden goods item named "name" and answers its id (its place
// in "topic_id" comes with the client's next save; it is refused like a save while another user holds the
// goods' tables). PREPARE_EXTEND_PRICE_STORE chooses, in the same place, the goods that the request's
// search lines find (within the topic sub_topic_id and its subtopics when it is above 0) and answers their
// number, so the client asks before it fetches many; GET_EXTEND_PRICE_STORE then sends them. The changes
// themselves come as UPDATE_PRICE_STORE row uploads of sc_table.php.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/goodspicker.php';

function price_prepare_part(ShopRequest $r): never
{
    require_right($r, 'PREPARE_PART_PRICE_STORE');
    $topics = topic_id_fields($r);
    $count = db_write(function (PDO $db) use ($r, $topics) {
        $ids = goods_of_topics($db, $topics);
        user_choice_replace($db, 'price_part', 'store_id', (int)$r->user['id'], $ids);
        return count($ids);
    });
    answer_return_value((string)$count);
}

function price_prepare_extend(ShopRequest $r): never
{
    require_right($r, 'PREPARE_EXTEND_PRICE_STORE');
    // Read (and refused) before the write lock: a stored query runs on a read-only connection of its own.
    $found = goods_search_ids($r);
    $count = db_write(function (PDO $db) use ($r, $found) {
        user_choice_replace($db, 'price_part', 'store_id', (int)$r->user['id'], $found);
        return count($found);
    });
    answer_return_value((string)$count);
}

function price_add_store(ShopRequest $r): never
{
    require_right($r, 'ADD_PRICE_STORE');
    // New goods wait, as a price save does, while another user holds the goods' tables.
    lock_not_busy($r, 'UPDATE_PRICE_STORE');
    $topic = (string)$r->param('topic_id', '');
    if (!preg_match('/^\d{1,18}$/', $topic)) {
        throw new ShopAnswer('PHP_ERROR', 'The parameter topic_id is not a topic id');
    }
    $name = trim((string)$r->param('name', ''));
    if ($name === '') {
        throw new ShopAnswer('PHP_ERROR', 'New goods need a name');
    }
    $id = db_write(function (PDO $db) use ($topic, $name) {
        $q = $db->prepare('SELECT COUNT(*) FROM topic WHERE id = ?');
        $q->execute([$topic]);
        if ((int)$q->fetchColumn() === 0) {
            return null;
        }
        $id = generator_next('store');
        $now = date('Y-m-d H:i:s');
        $db->prepare("INSERT INTO store (id, name, no_visible, kind_key, status_key, state_key, create_time, update_time)
                      VALUES (?, ?, 1, 'kDefault', 'kAbsent', 'kDefault', ?, ?)")
            ->execute([$id, $name, $now, $now]);
        return $id;
    });
    answer_return_value($id === null ? 'NO_TOPIC' : (string)$id);
}

shop_run([
    'PREPARE_PART_PRICE_STORE' => 'price_prepare_part',
    'ADD_PRICE_STORE' => 'price_add_store',
    'PREPARE_EXTEND_PRICE_STORE' => 'price_prepare_extend',
]);
