<?php
// The store comments' commands. PREPARE_EXTEND_STORE_COMMENT chooses the visitors' reviews that the
// request's search lines find, keeps the choice for the sender (comment_prepared) and answers their number,
// so the client can ask before it fetches many; the set GET_STORE_COMMENT then sends those reviews.
// STORE_COMMENT_CREATE makes an empty review of the goods "store_id" (award 5, now) and answers its id. The
// edits and deletions come as UPDATE_STORE_COMMENT row uploads of sc_table.php.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/searchlines.php';

// What a review search may name: the review's own columns, and through its goods their shop code and name.
function comment_search_host(): SearchHost
{
    return new SearchHost('store_comment', [
        'store_comment' => ['belongs' => null, 'columns' => [
            'id' => 'int', 'store_id' => 'int', 'user_name' => 'text', 'user_email' => 'text', 'user_ip' => 'ip',
            'params' => 'text', 'award' => 'int', 'positive' => 'text', 'negative' => 'text', 'summary' => 'text',
            'pro_cnt' => 'int', 'contra_cnt' => 'int', 'create_time' => 'date']],
        'store' => ['belongs' => 't.id = r.store_id', 'columns' => ['code_shop' => 'text', 'name' => 'text']],
    ]);
}

function comment_prepare(ShopRequest $r): never
{
    require_right($r, 'PREPARE_EXTEND_STORE_COMMENT');
    $where = search_lines_where(comment_search_host(), $r->paramLines);
    $count = db_write(function (PDO $db) use ($r, $where) {
        search_register($db);
        $user = (int)$r->user['id'];
        $db->prepare('DELETE FROM comment_prepared WHERE user_id = ?')->execute([$user]);
        $q = $db->prepare('INSERT INTO comment_prepared (user_id, comment_id)
                           SELECT ?, r.id FROM store_comment r WHERE ' . $where->sql);
        $q->execute([$user, ...$where->params]);
        return $q->rowCount();
    });
    answer_return_value((string)$count);
}

function comment_create(ShopRequest $r): never
{
    require_right($r, 'STORE_COMMENT_CREATE');
    $store = (string)$r->param('store_id', '');
    if (!preg_match('/^\d{1,18}$/', $store)) {
        throw new ShopAnswer('PHP_ERROR', 'The parameter store_id is not a goods id');
    }
    $id = db_write(function (PDO $db) use ($store) {
        $q = $db->prepare('SELECT COUNT(*) FROM store WHERE id = ?');
        $q->execute([$store]);
        if ((int)$q->fetchColumn() === 0) {
            throw new ShopAnswer('PHP_ERROR', 'The shop has no goods ' . $store);
        }
        $id = generator_next('store_comment');
        $db->prepare('INSERT INTO store_comment (id, store_id, award, pro_cnt, contra_cnt, create_time)
                      VALUES (?, ?, 5, 0, 0, ?)')->execute([$id, $store, date('Y-m-d H:i:s')]);
        return $id;
    });
    answer_return_value((string)$id);
}

shop_run([
    'PREPARE_EXTEND_STORE_COMMENT' => 'comment_prepare',
    'STORE_COMMENT_CREATE' => 'comment_create',
]);
