<?php
// The user frame's commands. PREPARE_IMPORT_GOODS (one field per topic id, named by the id, with an empty
// value) chooses the goods placed in those topics; PREPARE_EXTEND_IMPORT_GOODS the goods that search lines
// find (lib/searchlines.php, optional sub_topic_id), answering their number. Both run under the sender's
// IMPORT_GOODS lock, and GET_IMPORT_GOODS then serves the chosen goods. TEST_UPDATE_GOODS names the published goods of the sender's frame that were
// changed in the shop after they came into the frame (the shop's edit_time later than the frame's):
// <ANSWER><TABLE><ROW id="shop id"/>...</TABLE></ANSWER>.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/goodspicker.php';

// The sender's choice replaced by the goods ids given; inside the caller's write.
function user_frame_choose(PDO $db, int $user, array $ids): void
{
    $db->prepare('DELETE FROM user_frame_import WHERE user_id = ?')->execute([$user]);
    $add = $db->prepare('INSERT OR IGNORE INTO user_frame_import (user_id, store_id) VALUES (?, ?)');
    foreach ($ids as $id) {
        $add->execute([$user, (int)$id]);
    }
}

function user_frame_prepare_import(ShopRequest $r): never
{
    require_right($r, 'PREPARE_IMPORT_GOODS');
    lock_require($r, 'IMPORT_GOODS');
    $topics = [];
    foreach (array_keys($r->params) as $name) {
        if (!preg_match('/^\d{1,18}$/', (string)$name)) {
            throw new ShopAnswer('PHP_ERROR', 'Only topic ids are taken as fields, not "' . $name . '"');
        }
        $topics[] = (int)$name;
    }
    if (count($topics) === 0) {
        throw new ShopAnswer('PHP_ERROR', 'No topic was given');
    }
    $count = db_write(function (PDO $db) use ($r, $topics) {
        $q = $db->prepare('SELECT DISTINCT store_id FROM topic_store WHERE topic_id IN (SELECT value FROM json_each(?))');
        $q->execute([json_encode($topics)]);
        $ids = $q->fetchAll(PDO::FETCH_COLUMN);
        user_frame_choose($db, (int)$r->user['id'], $ids);
        return count($ids);
    });
    answer_return_value((string)$count);
}

function user_frame_prepare_extend_import(ShopRequest $r): never
{
    require_right($r, 'PREPARE_EXTEND_IMPORT_GOODS');
    lock_require($r, 'IMPORT_GOODS');
    $ids = goods_search_ids($r);
    db_write(fn(PDO $db) => user_frame_choose($db, (int)$r->user['id'], $ids));
    answer_return_value((string)count($ids));
}

function user_frame_test_update_goods(ShopRequest $r): never
{
    require_right($r, 'TEST_UPDATE_GOODS');
    $q = shop_db()->prepare(
        "SELECT DISTINCT s.id FROM u_store u JOIN store s ON s.id = u.base_id
         WHERE u.user_id = ? AND COALESCE(s.edit_time, '') > COALESCE(u.edit_time, '') ORDER BY s.id");
    $q->execute([(int)$r->user['id']]);
    $ids = $q->fetchAll(PDO::FETCH_COLUMN);
    // What a re-import after the test downloads.
    db_write(fn(PDO $db) => user_frame_choose($db, (int)$r->user['id'], $ids));
    $doc = new DOMDocument('1.0', 'UTF-8');
    $table = $doc->appendChild($doc->createElement('ANSWER'))->appendChild($doc->createElement('TABLE'));
    foreach ($ids as $id) {
        $table->appendChild($doc->createElement('ROW'))->setAttribute('id', (string)$id);
    }
    answer_zip_result(xml_text($doc));
}

shop_run([
    'PREPARE_IMPORT_GOODS' => 'user_frame_prepare_import',
    'PREPARE_EXTEND_IMPORT_GOODS' => 'user_frame_prepare_extend_import',
    'TEST_UPDATE_GOODS' => 'user_frame_test_update_goods',
]);
