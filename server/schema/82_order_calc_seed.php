<?php
// The order editor's calculation and buyer search, each a right of its own (the managers have both, the
// reader neither), and two more order service pages for the editor's panels: "Покупатель заказа" without
// the login post and "Товары заказа" with it; both show the ids they were posted (outside/page.php).
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$folder = 'Заказы';
define_set($db, $folder, 'ORDER_VERSION_CALC', 'Заказы: расчёт версии', [], $managers,
           english: 'Orders: version calculation');
define_set($db, $folder, 'ORDER_CLIENT_SEARCH', 'Заказы: поиск покупателя', [], $managers,
           english: 'Orders: buyer search');

$next = fn(string $table) => 1 + (int)$db->query("SELECT COALESCE(MAX(id), 0) FROM $table")->fetchColumn();
$page = $db->prepare('INSERT INTO inside (id, skey, place, name, url, auth, pos) VALUES (?, ?, 1, ?, ?, ?, ?)');
$right = $db->prepare('INSERT INTO inside_right (id, inside_id, group_id, user_id) VALUES (?, ?, ?, NULL)');
$pos = 1 + (int)$db->query('SELECT COALESCE(MAX(pos), 0) FROM inside WHERE place = 1')->fetchColumn();
foreach ([['ORDER_BUYER', 'Покупатель заказа', '{SHOP}/outside/page.php?view=order_client', 0],
          ['ORDER_GOODS', 'Товары заказа', '{SHOP}/outside/page.php?view=order_goods', 1]] as [$skey, $name, $url, $auth]) {
    $id = $next('inside');
    $page->execute([$id, $skey, $name, $url, $auth, $pos++]);
    // Page rights and link rights share one sequence.
    $right->execute([max($next('inside_right'), $next('outside_right')), $id, 1]);
}
$db->prepare("INSERT INTO generators (table_name, value) VALUES ('inside', ?)
              ON CONFLICT (table_name) DO UPDATE SET value = MAX(value, excluded.value)")
    ->execute([$next('inside') - 1]);
