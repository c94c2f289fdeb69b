<?php
// The commands that make and change orders, each a right of its own: the managers may run them, the reader
// may not.
require_once __DIR__ . '/../system/core/lib/setdefine.php';

$managers = array_values(array_filter([demo_group_of($db, 'менеджер')]));
$folder = 'Заказы';
define_set($db, $folder, 'ORDER_ADD', 'Заказы: новый заказ', [], $managers, english: 'Orders: new order');
define_set($db, $folder, 'ORDER_VERSION_ADD', 'Заказы: новая версия', [], $managers, english: 'Orders: new version');
define_set($db, $folder, 'ORDER_DELETE', 'Заказы: удаление', [], $managers, english: 'Orders: deletion');
define_set($db, $folder, 'ORDER_STORE_REFRESH', 'Заказы: данные товаров', [], $managers,
           english: 'Orders: goods data');
