<?php
// The removed goods' commands. RESTORE_REMOVE_STORE puts goods removed from the catalogue back (their rows
// as they were) and places each at the end of the topic "topic_id"; the answer NO_TOPIC says the topic is
// gone and changes nothing. DELETE_REMOVE_STORE drops them for good. The goods are the fields "0", "1", ...
// (integer ids); every id of one request is dealt with in one transaction, or none when one cannot be.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';

// The goods ids of the numbered fields, in their order; anything else among the fields is refused.
function removed_ids(ShopRequest $r, array $others): array
{
    $ids = [];
    foreach ($r->paramLines as [$name, $value]) {
        if (in_array($name, $others, true)) {
            continue;
        }
        if (!preg_match('/^\d{1,9}$/', (string)$name) || !preg_match('/^\d{1,18}$/', (string)$value)) {
            throw new ShopAnswer('PHP_ERROR', 'The goods must be the fields 0, 1, ... with integer ids');
        }
        $ids[] = (int)$value;
    }
    $ids = array_values(array_unique($ids));
    if (count($ids) === 0) {
        throw new ShopAnswer('PHP_ERROR', 'No goods named');
    }
    return $ids;
}

// The row of a removed goods item; the whole command is refused when one is not among them.
function removed_row(PDO $db, int $id): array
{
    $q = $db->prepare('SELECT row_json FROM remove_store WHERE id = ?');
    $q->execute([$id]);
    $json = $q->fetchColumn();
    $q->closeCursor();
    if ($json === false) {
        throw new ShopAnswer('PHP_ERROR', 'The goods ' . $id . ' are not among the removed goods');
    }
    $row = json_decode((string)$json, true);
    return is_array($row) ? $row : [];
}

function remove_store_restore(ShopRequest $r): never
{
    require_right($r, 'RESTORE_REMOVE_STORE');
    // The goods and their places change: not while another user holds them.
    lock_not_busy($r, 'UPDATE_PRICE_STORE');
    $topic = (string)$r->param('topic_id', '');
    if (!preg_match('/^\d{1,18}$/', $topic)) {
        throw new ShopAnswer('PHP_ERROR', 'The parameter topic_id is not a topic id');
    }
    $ids = removed_ids($r, ['topic_id']);
    $answer = db_write(function (PDO $db) use ($topic, $ids) {
        $q = $db->prepare('SELECT COUNT(*) FROM topic WHERE id = ?');
        $q->execute([$topic]);
        if ((int)$q->fetchColumn() === 0) {
            return 'NO_TOPIC';
        }
        $columns = table_columns('store');
        $taken = $db->prepare('SELECT COUNT(*) FROM store WHERE id = ?');
        $last = $db->prepare('SELECT COALESCE(MAX(pos), 0) FROM topic_store WHERE topic_id = ?');
        $place = $db->prepare('INSERT INTO topic_store (id, topic_id, store_id, pos) VALUES (?, ?, ?, ?)');
        $drop = $db->prepare('DELETE FROM remove_store WHERE id = ?');
        foreach ($ids as $id) {
            $row = removed_row($db, $id);
            $taken->execute([$id]);
            if ((int)$taken->fetchColumn() > 0) {
                throw new ShopAnswer('PHP_ERROR', 'The catalogue has goods ' . $id . ' already');
            }
            // Only the columns the catalogue still has; the id is the removed goods' own.
            $values = ['id' => $id];
            foreach ($row as $name => $value) {
                $name = strtolower((string)$name);
                if ($name !== 'id' && in_array($name, $columns, true) && (is_scalar($value) || $value === null)) {
                    $values[$name] = $value;
                }
            }
            insert_row('store', $values);
            $last->execute([$topic]);
            $pos = (int)$last->fetchColumn() + 1;
            $place->execute([generator_next('topic_store'), $topic, $id, $pos]);
            $drop->execute([$id]);
        }
        return (string)count($ids);
    });
    answer_return_value($answer);
}

function remove_store_delete(ShopRequest $r): never
{
    require_right($r, 'DELETE_REMOVE_STORE');
    $ids = removed_ids($r, []);
    $count = db_write(function (PDO $db) use ($ids) {
        $drop = $db->prepare('DELETE FROM remove_store WHERE id = ?');
        foreach ($ids as $id) {
            removed_row($db, $id);
            $drop->execute([$id]);
        }
        return count($ids);
    });
    answer_return_value((string)$count);
}

shop_run([
    'RESTORE_REMOVE_STORE' => 'remove_store_restore',
    'DELETE_REMOVE_STORE' => 'remove_store_delete',
]);
