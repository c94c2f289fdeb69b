<?php
// The order editor's calculation and buyer search, each a right of its own (the managers have both, the
// reader neither). The editor's service panels show the order pages of place 1: the demo's "Заказ на
// сайте" shows the ids it was posted (outside/page.php).
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$folder = 'Заказы';
define_set($db, $folder, 'ORDER_VERSION_CALC', 'Заказы: расчёт версии', [], $managers,
           english: 'Orders: version calculation');
define_set($db, $folder, 'ORDER_CLIENT_SEARCH', 'Заказы: поиск покупателя', [], $managers,
           english: 'Orders: buyer search');
