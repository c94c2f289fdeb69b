<?php
// The order windows' searches, and the commands that make and change orders. A prepare chooses orders and keeps the choice for the sender; the table set
// that follows in the same transfer (GET_ORDERS into the cache, GET_ORDER_VERSION into the landing tables
// of the refresh of one order) downloads that user's choice alone. The answer is the number of orders
// chosen, so the client can ask before it fetches many.
require __DIR__ . '/lib/shop.php';
require_once __DIR__ . '/lib/tablesets.php';
require_once __DIR__ . '/lib/searchlines.php';
require_once __DIR__ . '/lib/orderversions.php';
require_once __DIR__ . '/lib/ordercalc.php';

// What the order searches may name: orders, and through the current version of an order its buyer's
// profile fields (a line's key is the field's id), its option values (key: the option's id) and its
// goods lines; an SQL condition on the orders and the stored queries of place 1 for the users with their
// rights.
function order_search_host(): SearchHost
{
    $ofVersion = 't.version_id = r.version_id';
    return new SearchHost('orders', [
        'orders' => ['belongs' => null, 'columns' => ['id' => 'int', 'code' => 'text', 'date_time' => 'date']],
        'order_version' => ['belongs' => 't.id = r.version_id', 'columns' => [
            'user_id' => 'int', 'client_id' => 'int', 'total_sum' => 'money', 'date_time' => 'date']],
        'order_client_field' => ['belongs' => $ofVersion, 'key' => 'field_id', 'columns' => ['content' => 'text']],
        'order_option_set' => ['belongs' => $ofVersion, 'key' => 'option_id', 'columns' => [
            'value_id' => 'int', 'notice' => 'text']],
        'order_store' => ['belongs' => $ofVersion, 'columns' => [
            'store_id' => 'int', 'provider_id' => 'int', 'brand_id' => 'int', 'code_shop' => 'text',
            'code_prov' => 'text', 'code_made' => 'text', 'name' => 'text', 'notice' => 'text',
            'status_key' => 'key', 'state_key' => 'key', 'kind_key' => 'key', 'how_count' => 'int',
            'out_price' => 'money', 'pprice' => 'money', 'rprice' => 'money', 'price' => 'money',
            'price2' => 'money', 'price3' => 'money']],
    ], 1);
}

// Keeps the orders the lines choose as the sender's choice and answers their number.
function order_prepare(ShopRequest $r, array $lines): never
{
    $where = search_lines_where(order_search_host(), $lines, [], $r->user);
    $count = db_write(function (PDO $db) use ($r, $where) {
        search_register($db);
        $user = (int)$r->user['id'];
        $db->prepare('DELETE FROM order_prepared WHERE user_id = ?')->execute([$user]);
        $q = $db->prepare('INSERT INTO order_prepared (user_id, order_id) SELECT ?, r.id FROM orders r WHERE ' . $where->sql);
        $q->execute([$user, ...$where->params]);
        return $q->rowCount();
    });
    answer_return_value((string)$count);
}

shop_run([
    // The quick search: orders whose number, or a field of whose buyer's profile, holds the text.
    'PREPARE_SEARCH_ORDERS' => function (ShopRequest $r) {
        require_right($r, 'PREPARE_SEARCH_ORDERS');
        $text = trim((string)$r->param('search', ''));
        if ($text === '') {
            throw new ShopAnswer('PHP_ERROR', 'Search refused: no text');
        }
        order_prepare($r, [['mode', 'or'], ['?orders:code:like', $text], ['?order_client_field:content:like', $text]]);
    },
    // Orders by search lines: a buyer's orders, one order to refresh, a smart filter profile.
    'PREPARE_EXTEND_ORDERS' => function (ShopRequest $r) {
        require_right($r, 'PREPARE_EXTEND_ORDERS');
        order_prepare($r, $r->paramLines);
    },
    // Orders change by whole versions (lib/orderversions.php).
    'ORDER_ADD' => 'order_add',
    'ORDER_VERSION_ADD' => 'order_version_add',
    'ORDER_DELETE' => 'order_delete',
    'ORDER_STORE_REFRESH' => 'order_store_refresh',
    // The order editor's calculation and buyer search (lib/ordercalc.php).
    'ORDER_VERSION_CALC' => 'order_version_calc',
    'ORDER_CLIENT_SEARCH' => 'order_client_search',
]);
