<?php
// Quick changes of the topic tree, each under the server lock named like its command, which the client
// takes with LOCK_TABLES before and releases with UNLOCK_TABLES after: ADD_FAST_TOPIC (a new last child of
// "parent_id" named "name"), RENAME_FAST_TOPIC ("topic_id", "name"), DELETE_FAST_TOPIC ("topic_id" with its
// subtopics, their goods places, rights, alternative entries and files; the shop's root topic 1 stays). While
// another user holds a set over the tables a command changes (COMMAND_TABLES of lib/tablesets.php), its lock
// and the command are refused. NEW_CLANN hands out a goods clan number; SEARCH_UNUSED_INFO_VALUE names the
// values of an info field that no goods item uses. The goods picker's commands are in lib/goodspicker.php.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/goodspicker.php';

// The topic of a parameter, read inside the command's transaction.
function universal_topic(PDO $db, ShopRequest $r, string $name): array
{
    $id = (string)$r->param($name, '');
    if (!preg_match('/^\d+$/', $id)) {
        throw new ShopAnswer('PHP_ERROR', "The parameter $name is not a topic id");
    }
    $q = $db->prepare('SELECT * FROM topic WHERE id = ?');
    $q->execute([$id]);
    $topic = $q->fetch();
    $q->closeCursor();
    if ($topic === false) {
        throw new ShopAnswer('PHP_ERROR', 'There is no topic ' . $id);
    }
    return $topic;
}

function universal_name(ShopRequest $r): string
{
    $name = trim((string)$r->param('name', ''));
    if ($name === '') {
        throw new ShopAnswer('PHP_ERROR', 'A topic needs a name');
    }
    return $name;
}

function universal_change(ShopRequest $r, string $command, callable $change): never
{
    quick_tree_change($r, $command, 'topic', $change);
}

function universal_add_fast_topic(ShopRequest $r): never
{
    universal_change($r, 'ADD_FAST_TOPIC', function (PDO $db) use ($r) {
        $name = universal_name($r);
        $parent = universal_topic($db, $r, 'parent_id');
        $last = $db->query('SELECT COALESCE(MAX(absindex), 0) FROM topic')->fetchColumn();
        $db->prepare('INSERT INTO topic (id, name, tindex, tlevel, absindex, no_visible, kind_key)
                      VALUES (?, ?, ?, ?, ?, 0, ?)')
            ->execute([generator_next('topic'), $name, $parent['id'], (int)$parent['tlevel'] + 1, (int)$last + 1,
                       $parent['kind_key'] ?? 'kGoods']);
    });
}

function universal_rename_fast_topic(ShopRequest $r): never
{
    universal_change($r, 'RENAME_FAST_TOPIC', function (PDO $db) use ($r) {
        $name = universal_name($r);
        $topic = universal_topic($db, $r, 'topic_id');
        $db->prepare('UPDATE topic SET name = ? WHERE id = ?')->execute([$name, $topic['id']]);
    });
}

function universal_delete_fast_topic(ShopRequest $r): never
{
    universal_change($r, 'DELETE_FAST_TOPIC', function (PDO $db) use ($r) {
        $topic = universal_topic($db, $r, 'topic_id');
        if ((int)$topic['id'] === 1) {
            throw new ShopAnswer('PHP_ERROR', 'The shop\'s root topic cannot be deleted');
        }
        $ids = [(int)$topic['id']];
        for ($i = 0; $i < count($ids); $i++) {
            $q = $db->prepare('SELECT id FROM topic WHERE tindex = ?');
            $q->execute([$ids[$i]]);
            array_push($ids, ...array_map('intval', $q->fetchAll(PDO::FETCH_COLUMN)));
        }
        $marks = implode(', ', array_fill(0, count($ids), '?'));
        // What points at the topics goes with them, as a topic set sent back takes it (table_dependents).
        $q = $db->query("SELECT dependent_table, dependent_column FROM table_dependents WHERE server_table = 'topic'");
        foreach ($q->fetchAll() as $d) {
            $db->prepare('DELETE FROM ' . quoted_name($d['dependent_table']) . ' WHERE '
                         . quoted_name($d['dependent_column']) . " IN ($marks)")->execute($ids);
        }
        $db->prepare("DELETE FROM topic_store WHERE topic_id IN ($marks)")->execute($ids);
        $db->prepare("DELETE FROM topic WHERE id IN ($marks)")->execute($ids);
    });
}

// The values of the field "info_id" (a number, nothing else) that no goods item uses, as their ids joined by
// ";" in the list's order; empty when every value is in use.
function universal_search_unused_info_value(ShopRequest $r): never
{
    require_right($r, 'SEARCH_UNUSED_INFO_VALUE');
    $id = (string)$r->param('info_id', '');
    if (!preg_match('/^\d{1,18}$/', $id)) {
        throw new ShopAnswer('PHP_ERROR', 'The parameter info_id is not an info field id');
    }
    $q = shop_db()->prepare('SELECT v.id FROM info_value v WHERE v.info_id = ?
                             AND NOT EXISTS (SELECT 1 FROM store_info s WHERE s.value_id = v.id) ORDER BY v.pos, v.id');
    $q->execute([(int)$id]);
    answer_return_value(implode(';', $q->fetchAll(PDO::FETCH_COLUMN)));
}

// A clan number for goods the client joins into one clan (NEW_CLANN): above every clan in use and every one
// handed out before, so two clients that have not saved yet never get the same.
function universal_new_clann(ShopRequest $r): never
{
    require_right($r, 'NEW_CLANN');
    $clann = db_write(function (PDO $db) {
        $given = (int)$db->query("SELECT COALESCE(MAX(value), 0) FROM generators WHERE table_name = 'store_clann'")
            ->fetchColumn();
        $used = (int)$db->query('SELECT COALESCE(MAX(clann), 0) FROM store')->fetchColumn();
        $next = max($given, $used) + 1;
        $db->prepare("INSERT OR REPLACE INTO generators (table_name, value) VALUES ('store_clann', ?)")->execute([$next]);
        return $next;
    });
    answer_return_value((string)$clann);
}

shop_run([
    'NEW_CLANN' => 'universal_new_clann',
    'ADD_FAST_TOPIC' => 'universal_add_fast_topic',
    'RENAME_FAST_TOPIC' => 'universal_rename_fast_topic',
    'DELETE_FAST_TOPIC' => 'universal_delete_fast_topic',
    'SEARCH_UNUSED_INFO_VALUE' => 'universal_search_unused_info_value',
] + goods_picker_commands() + (test_mode() ? goods_picker_test_commands() : []));
